// The settings panel: its defaults, its fields as typed, its colour swatch, its layout at any font, and each
// value as the page receives it.

#include "app/app_form.h"
#include "app/settings_panel.h"
#include "support/app_test_main.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "versioninfo/hosts.h"
#include "widgets/input_fields.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace mirevo;

// Drives the panel in a real window through its object names and through keys and clicks, then
// reads the result from the fields, from gallerySettings() or from a page written by create().
// Colour and save dialogs are answered from lists in m_dialogs, which also record what was asked.
class TestSettingsPanel : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // Holds the pages that the tests save. The image paths made from it name no real files; the
    // tests need only their names.
    std::unique_ptr<QTemporaryDir> m_dir;

    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }

    // The colour now painted in the swatch, which can differ from the text in Edit5 while that
    // text is not a readable colour.
    QColor swatch() { return child<widgets::ColorSwatch>("Shape1")->color(); }

private slots:
    // Waits only until the window is on the screen. Tests that depend on the keyboard focus
    // staying in this window activate it themselves.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        openWindow(QStringLiteral(MIREVO_EXECUTABLE));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
    }

    // Each row names a field and the text it has to hold in a window nobody has touched.
    void defaultTexts_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::newRow("thumbnail height") << "Edit1"
                                          << "100px";
        QTest::newRow("thumbnail width") << "Edit2"
                                         << "100px";
        QTest::newRow("margin") << "Edit3"
                                << "10px";
        QTest::newRow("border") << "Edit4"
                                << "1px solid #000000";
        QTest::newRow("background") << "Edit5"
                                    << "#E6E6FA";
        QTest::newRow("header") << "Edit6"
                                << "My Gallery";
        // The address in the footer follows the host named by the build, so the expected text is
        // put together from the same constant.
        QTest::newRow("footer") << "Edit7"
                                << QStringLiteral("Generated using <a href=\"http://%1/software/mirevo/\">Mirevo</a>")
                                       .arg(QLatin1String(versioninfo::SiteHost));
    }

    void defaultTexts()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        // The fetched variable edit hides the method of the same name, hence this->.
        QCOMPARE(this->edit(edit.toLatin1().constData())->text(), text);
    }

    void defaults()
    {
        QCOMPARE(child<widgets::ColumnsSpinBox>("SpinEdit1")->value(), 5);
        QVERIFY(child<QRadioButton>("RadioButton4")->isChecked());
        QCOMPARE(swatch(), QColor(0xE6, 0xE6, 0xFA));
        // The panel starts hidden. Tests that move the focus into it or measure it click
        // ToolButton3 first, since a hidden widget cannot take the focus.
        QVERIFY(!child<QWidget>("Panel3")->isVisible());
        const page::TGallerySettings s = m_form->gallerySettings();
        QCOMPARE(s.LinkMode, page::TLinkMode::Popup);
        QCOMPARE(s.Columns, 5);
    }

    void tabWalksThePanelInItsOrder()
    {
        // Forward from the height field to the checked link choice, then back the same way.
        const QStringList order
            = { "Edit1", "SpinEdit1", "Edit5", "Shape1", "Edit2", "Edit3", "Edit4", "Edit6", "Edit7", "RadioButton4" };
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        child<QToolButton>("ToolButton3")->click();
        edit("Edit1")->setFocus();
        QTRY_VERIFY(edit("Edit1")->hasFocus());
        // Names the focused control by climbing to the nearest parent that has an object name.
        // With no focus at all it gives an empty string, which matches no entry of the order.
        const auto focusName = [] {
            QWidget* w = QApplication::focusWidget();
            // The spin box's own line edit stands for it.
            while (w && w->objectName().isEmpty())
                w = w->parentWidget();
            return w ? w->objectName() : QString();
        };
        // Starts at 1 because Edit1, the entry at 0, already has the focus.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focusName(), order[i]);
        }
        // The thumbnail switch comes last, and Space turns it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("MakeThumbnails"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(child<QCheckBox>("MakeThumbnails")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("RadioButton4"));
        // The arrow keys change the choice, and Tab comes back to the new one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        // In a group of radio buttons an arrow key moves the focus and the check mark together, so
        // RadioButton4 loses its mark here.
        QCOMPARE(focusName(), QStringLiteral("RadioButton3"));
        QVERIFY(child<QRadioButton>("RadioButton3")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("Edit7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab enters the group at the checked button, not at its first or last one.
        QCOMPARE(focusName(), QStringLiteral("RadioButton3"));
        // Starts one before the end: the last entry, RadioButton4, is no longer the checked
        // choice. From RadioButton3 the first step back is therefore Edit7, entry 8 of the ten.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(focusName(), order[i]);
        }
    }

    // At the panel's real size every field, box and choice shows whole and none covers another: with the window's
    // own font in the design's 144 pixels and the window's width, and with larger fonts in a taller panel.
    void theSettingsPanelShowsEveryControlWhole_data()
    {
        QTest::addColumn<int>("largerBy"); // pixels added to the window's font
        QTest::newRow("the window's font") << 0;
        QTest::newRow("a font 4 pixels larger") << 4;
        QTest::newRow("a font 9 pixels larger") << 9;
    }

    void theSettingsPanelShowsEveryControlWhole()
    {
        QFETCH(int, largerBy);
        // Taken before the panel opens, so the comparison at the end also shows that opening it
        // did not resize the window.
        const QSize designSize = m_form->size();
        QFont font = m_form->font();
        // Counts on the window's font being set in pixels; for a font set in points pixelSize() is
        // -1 and the sum would mean nothing.
        font.setPixelSize(font.pixelSize() + largerBy);
        m_form->setFont(font);
        child<QToolButton>("ToolButton3")->click();
        auto* panel = child<QWidget>("Panel3");
        QTRY_VERIFY(panel->isVisible());
        // The first control that does not show whole, or an empty text.
        const auto firstFault = [panel]() -> QString {
            QList<const QWidget*> controls;
            // Only direct children are compared. Parts inside a control, such as the line edit of
            // the spin box, lie within their parent and would count as covering it.
            for (const QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w->isVisibleTo(panel))
                    controls << w;
            }
            // Guards against passing on an empty or half-filled panel, where the loops below would
            // find nothing to complain about.
            if (controls.size() < 20)
                return QStringLiteral("only %1 controls").arg(controls.size());
            // Labels are named by their text, other controls by their object name, so that a
            // failure can be traced to one control.
            const auto name = [](const QWidget* w) {
                const auto* text = qobject_cast<const QLabel*>(w);
                return QStringLiteral("%1 %2").arg(
                    QString::fromLatin1(w->metaObject()->className()), text ? text->text() : w->objectName());
            };
            for (qsizetype i = 0; i < controls.size(); ++i) {
                const QWidget* w = controls[i];
                // The larger of the two hints counts. A widget without a hint reports -1, which no
                // real height falls below.
                const int needed = std::max(w->minimumSizeHint().height(), w->sizeHint().height());
                if (w->height() < needed)
                    return QStringLiteral("%1: %2 of %3 pixels high").arg(name(w)).arg(w->height()).arg(needed);
                // A child's geometry is given in its parent's coordinates, and so is rect(), so
                // the two can be compared directly.
                if (!panel->rect().contains(w->geometry()))
                    return name(w) + QStringLiteral(" is cut by the panel's edge");
                // Starting at i + 1 looks at each pair once and keeps a control from being
                // compared with itself. Controls that only touch pass: one from x 0 to 9 and one
                // from x 10 on share no pixel.
                for (qsizetype j = i + 1; j < controls.size(); ++j) {
                    if (w->geometry().intersects(controls[j]->geometry()))
                        return name(w) + QStringLiteral(" covers ") + name(controls[j]);
                }
            }
            return {};
        };
        // The macro calls firstFault again until it returns an empty text or the time is up, and
        // then prints the last fault as the actual value.
        QTRY_COMPARE(firstFault(), QString()); // once the layout has taken the font
        // The exact height holds only for the unchanged font; with the larger ones the panel may
        // grow.
        if (largerBy == 0) {
            QCOMPARE(panel->height(), 144);
            QCOMPARE(m_form->size(), designSize);
        }
    }

    void theSwatchOpensFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        // The keys travel as plain int, which QTest can store without a metatype declaration, and
        // are cast back where they are pressed.
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    void theSwatchOpensFromTheKeyboard()
    {
        QFETCH(int, key);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        child<QToolButton>("ToolButton3")->click();
        auto* shape = child<widgets::ColorSwatch>("Shape1");
        shape->setFocus();
        QTRY_VERIFY(shape->hasFocus());
        m_dialogs.colorAnswers = { QColor(0x12, 0x34, 0x56) };
        QTest::keyClick(shape, Qt::Key(key));
        QCOMPARE(m_dialogs.colorRequests.size(), 1);
        // Each part of the chosen colour becomes two hex digits: 0x12, 0x34 and 0x56 give #123456.
        QCOMPARE(edit("Edit5")->text(), QStringLiteral("#123456"));
    }

    void withoutIdentityTheTextsStayEmpty()
    {
        // Opens the window a second time in this test, now with a program path that does not
        // exist. Header and footer then stay empty, while the background keeps its default.
        openWindow(QStringLiteral("/nonexistent"));
        QVERIFY(edit("Edit6")->text().isEmpty());
        QVERIFY(edit("Edit7")->text().isEmpty());
        QCOMPARE(edit("Edit5")->text(), QStringLiteral("#E6E6FA"));
    }

    void swatchFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red") << "#FF0000" << QColor(255, 0, 0);
        QTest::newRow("lower case") << "#00ff80" << QColor(0, 255, 128);
        // Three digits are not doubled as in CSS. The expected colour is what pairs from the left
        // give: FF, then a lone F as 0F, then nothing as 00.
        QTest::newRow("three digits") << "#FFF" << QColor(0xFF, 0x0F, 0x00);
        QTest::newRow("empty keeps the colour") << "" << QColor(0xE6, 0xE6, 0xFA);
        QTest::newRow("a name keeps the colour") << "green" << QColor(0xE6, 0xE6, 0xFA);
    }

    void swatchFollowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QLineEdit* field = edit("Edit5");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // The keys arrive one by one, so the field passes through unfinished texts such as # and
        // #F. Only the colour after the last key is compared.
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);
        QCOMPARE(swatch(), color);
        // The setting is the text as typed, even when the swatch cannot show it: "green" reaches
        // the page although the colour stays at the default.
        QCOMPARE(m_form->gallerySettings().BackgroundColor, text);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void colourDialog()
    {
        auto* shape = child<widgets::ColorSwatch>("Shape1");
        // One answer for two clicks: the first click uses it up, and the second ends like a
        // cancelled dialog.
        m_dialogs.colorAnswers = { QColor(255, 0, 0) };
        QTest::mouseClick(shape, Qt::RightButton);
        // The request records the colour the dialog starts from, here the default. The right
        // button opens it just as the left one does below.
        QCOMPARE(m_dialogs.colorRequests, QList<QColor> { QColor(0xE6, 0xE6, 0xFA) });
        QCOMPARE(edit("Edit5")->text(), QStringLiteral("#FF0000"));
        QCOMPARE(swatch(), QColor(255, 0, 0));

        // An unreadable text leaves the dialog at the colour it had; a cancel changes nothing.
        edit("Edit5")->setText(QStringLiteral("not a colour"));
        QTest::mouseClick(shape, Qt::LeftButton);
        QCOMPARE(m_dialogs.colorRequests.last(), QColor(255, 0, 0));
        QCOMPARE(edit("Edit5")->text(), QStringLiteral("not a colour"));
        QCOMPARE(swatch(), QColor(255, 0, 0));
    }

    // The column columns is the number the settings give, shown the text left in the field. Going
    // straight to Create takes the number as typed, even 0 or -3; leaving the field first brings
    // it into the range 1 to 999999.
    void columnsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leaveField");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0 straight to Create") << "0" << false << 0 << "0";
        QTest::newRow("0, field left") << "0" << true << 1 << "1";
        QTest::newRow("too big, field left") << "1234567" << true << 999999 << "999999";
        QTest::newRow("too big for any number, field left") << "12345678901234567890" << true << 999999 << "999999";
        QTest::newRow("too small for any number, field left") << "-12345678901234567890" << true << 1 << "1";
        QTest::newRow("negative straight to Create") << "-3" << false << -3 << "-3";
        // A text that is no whole number is left standing in the field, but counts as 1 column.
        // The empty field behaves the same way.
        QTest::newRow("decimal") << "2.5" << true << 1 << "2.5";
        QTest::newRow("empty") << "" << true << 1 << "";
        // The x is refused as it is typed, so 7 remains without the field being left.
        QTest::newRow("letters cannot be typed") << "7x" << false << 7 << "7";
    }

    void columnsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, leaveField);
        QFETCH(int, columns);
        QFETCH(QString, shown);
        child<QToolButton>("ToolButton3")->click();
        auto* spin = child<widgets::ColumnsSpinBox>("SpinEdit1");
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Delete);
        QTest::keyClicks(spin, typed);
        if (leaveField) {
            edit("Edit1")->setFocus();
            QTRY_VERIFY(!spin->hasFocus());
        }
        QCOMPARE(spin->text(), shown);
        QCOMPARE(m_form->gallerySettings().Columns, columns);

        // Pressing Create leaves the focus where it is; the page gets the number as it stands.
        addRows({ m_dir->filePath("a.png"), m_dir->filePath("b.png") });
        m_dialogs.saveFileAnswers = { m_dir->filePath("page.html") };
        create();
        const QString page = QString::fromUtf8(read(m_dir->filePath("page.html")));
        // With two images, one column ends a row after each of them and gives two breaks. The
        // other numbers, 0, -3, 7 and 999999, give none, as no row of two images gets full.
        QCOMPARE(page.count(QStringLiteral("<br>")), columns == 1 ? 2 : 0);
    }

    // An opened page's thumbnails keep their box while the thumbnail size is the page's, as on the command line;
    // a size typed anew works the box out anew.
    void thumbnailBoxOfAnOpenedPage_data()
    {
        QTest::addColumn<QString>("height"); // typed into the field; empty leaves the page's
        QTest::addColumn<int>("box");
        QTest::newRow("the page's size") << "" << 300;
        // Typing 200px again passes through other texts such as 2 and 20. The box must therefore
        // depend on the text as it stands and not on whether the field was touched.
        QTest::newRow("the page's height typed again") << "200px" << 300;
        // A new height in pixels gives a box of twice that height, 400 to 800. For a height in
        // another unit, as in the next row, the box is 256.
        QTest::newRow("a new height") << "400px" << 800;
        QTest::newRow("a height not in pixels") << "12em" << 256;
    }

    void thumbnailBoxOfAnOpenedPage()
    {
        QFETCH(QString, height);
        QFETCH(int, box);
        child<QToolButton>("ToolButton3")->click();
        auto* panel = child<app::SettingsPanel>("Panel3");
        page::PageContents contents;
        contents.images = QStringList { m_dir->filePath("a.png") };
        contents.settings.ThumbnailHeight = QStringLiteral("200px");
        contents.thumbnails = true;
        contents.thumbnailBox = 300;
        // Hands the page's contents straight to the panel, so no page file has to be written or
        // read.
        panel->showPage(contents);
        if (!height.isEmpty()) {
            QLineEdit* field = edit("Edit1");
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, height);
            QCOMPARE(field->text(), height);
        }
        QCOMPARE(panel->thumbnailBox(), box);
    }

    // A spin box also loses the focus when another window opens. That must not count as leaving
    // the field, or the typed 0 would turn into 1 before the page is written.
    void typedColumnsSurviveOtherWindowsTakingTheFocus_data()
    {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("the save dialog") << "save";
        QTest::newRow("the TIFF warning, then the save dialog") << "tiff";
        QTest::newRow("another window, then back") << "window";
    }

    void typedColumnsSurviveOtherWindowsTakingTheFocus()
    {
        QFETCH(QString, interruption);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        child<QToolButton>("ToolButton3")->click();
        auto* spin = child<widgets::ColumnsSpinBox>("SpinEdit1");
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("0"));
        if (interruption == u"window") {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            // Makes sure that the focus really left; otherwise the check after the block would
            // prove nothing.
            QVERIFY(!spin->hasFocus());
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        }
        QCOMPARE(spin->text(), QStringLiteral("0"));

        addRows({ m_dir->filePath(interruption == u"tiff" ? "a.tif" : "a.png"), m_dir->filePath("b.png") });
        // Lets the answered dialogs open real windows that take the focus from the spin box.
        m_dialogs.realModalWindows = true;
        m_dialogs.saveFileAnswers = { m_dir->filePath("page.html") };
        create();
        // The count shows that the interruption took place: the warning and the save dialog with
        // a.tif, the save dialog alone with a.png.
        QCOMPARE(m_dialogs.modalWindowsActivated, interruption == u"tiff" ? 2 : 1);
        QCOMPARE(spin->text(), QStringLiteral("0"));
        // Had the 0 been corrected to 1 on the way, the two images would have given two breaks.
        QCOMPARE(QString::fromUtf8(read(m_dir->filePath("page.html"))).count(QStringLiteral("<br>")), 0);
    }
};

MIREVO_APP_TEST_MAIN(TestSettingsPanel)
#include "tst_settings_panel.moc"
