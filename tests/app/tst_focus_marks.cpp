#include "about/about_box.h"
#include "app/app_form.h"
#include "app/feedback_form.h"
#include "support/app_test_main.h"
#include "versioninfo/hosts.h"
#include "widgets/input_fields.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QPainter>
#include <QTableView>
#if MIREVO_SVG_ARTWORK
#include <QSvgRenderer>
#endif
#include <QtTest>

using namespace mirevo;

namespace {

// Pixels whose brightness changed by more than a third of the range: what an eye finds at a glance.
int contrastingChanges(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return -1;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 85;
    return changed;
}

} // namespace

class TestFocusMarks : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    enum class Window { Main, Feedback, About };

    // The window that holds the control, shown and active.
    QWidget* show(Window which)
    {
        QWidget* window = m_form.get();
        if (which == Window::Feedback)
            window = new app::TFeedbackForm(m_dialogs, online::Site {}, m_form.get());
        else if (which == Window::About)
            window = new about::TAboutBox(m_dialogs, m_shell, QString(),
                online::makerSite(QString::fromUtf8(versioninfo::SiteHost)), m_form.get());
        if (window != m_form.get())
            window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the window did not become active");
        return window;
    }

private slots:
    void init() { openWindow(QString()); }
    void cleanup() { m_form.reset(); }

    // The focused control looks plainly different from the same control without the focus, on its own fill.
    void theFocusShows_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("color");

        QTest::newRow("Send") << Window::Feedback << "BitBtn1" << QString();
        QTest::newRow("About OK") << Window::About << "BitBtn1" << QString();
        QTest::newRow("About Info") << Window::About << "BitBtn2" << QString();
        QTest::newRow("empty list") << Window::Main << "ListView1" << QString();
        QTest::newRow("reorder button") << Window::Main << "Button1" << QString();
        QTest::newRow("tool button") << Window::Main << "ToolButton1" << QString();
        QTest::newRow("check box") << Window::Main << "MakeThumbnails" << QString();
        QTest::newRow("blue swatch") << Window::Main << "Shape1"
                                     << "#0000ff";
        QTest::newRow("white swatch") << Window::Main << "Shape1"
                                      << "#ffffff";
        QTest::newRow("grey swatch") << Window::Main << "Shape1"
                                     << "#808080";
    }
    void theFocusShows()
    {
        QFETCH(Window, window);
        QFETCH(QString, control);
        QFETCH(QString, color);
        if (control == QLatin1String("Shape1") || control == QLatin1String("MakeThumbnails"))
            child<QAbstractButton>("ToolButton3")->click(); // the settings panel
        QWidget* shown = show(window);
        auto* widget = shown->findChild<QWidget*>(control);
        QVERIFY(widget);
        QVERIFY(widget->isVisible());
        if (auto* swatch = qobject_cast<widgets::ColorSwatch*>(widget))
            swatch->setColor(QColor(color));
        // Somewhere else first: the window's first control may hold the focus from the start.
        shown->setFocus(Qt::OtherFocusReason);
        widget->clearFocus();
        QTRY_VERIFY(!widget->hasFocus());
        const QImage before = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        const QImage after = widget->grab().toImage();
        const int perimeter = 2 * (widget->width() + widget->height());
        const int changed = contrastingChanges(before, after);
        // A dotted line along a quarter of the outline at least: a check box marks only its label.
        QVERIFY2(changed >= perimeter / 4,
            qPrintable(QStringLiteral("%1 of %2 pixels changed plainly").arg(changed).arg(perimeter)));
        if (shown != m_form.get())
            shown->close();
    }

#if MIREVO_SVG_ARTWORK
    // Every picture of the program lies inside its box: drawn with room around it, nothing falls outside. A build
    // without SVG holds PNGs already cut at their box; their drawings are the same.
    void everyPictureInsideItsBox_data()
    {
        QTest::addColumn<QString>("file");
        QDirIterator pictures(
            QStringLiteral(":/"), { QStringLiteral("*.svg") }, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (pictures.hasNext()) {
            const QString file = pictures.next();
            if (file.startsWith(QLatin1String(":/qt-project.org/")))
                continue; // the toolkit's own
            QTest::newRow(qPrintable(file)) << file;
            ++count;
        }
        QVERIFY(count > 0);
    }
    void everyPictureInsideItsBox()
    {
        QFETCH(QString, file);
        QSvgRenderer picture(file);
        QVERIFY(picture.isValid());
        const QRectF box = picture.viewBoxF();
        const qreal room = box.width() / 4;
        picture.setViewBox(box.adjusted(-room, -room, room, room));
        const qreal scale = 4; // fine enough to see a stroke cross the edge
        QImage image((box.size() + QSizeF(2 * room, 2 * room)).toSize() * scale, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        picture.render(&painter);
        painter.end();
        const QRect inside = QRectF(room * scale, room * scale, box.width() * scale, box.height() * scale).toRect();
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                outside += !inside.contains(x, y) && qAlpha(image.pixel(x, y)) > 32;
        QCOMPARE(outside, 0);
    }
#endif
};

MIREVO_APP_TEST_MAIN(TestFocusMarks)
#include "tst_focus_marks.moc"
