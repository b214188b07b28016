/*
 * Checks that a gallery page can be written, opened again in the main window and written once more
 * with the same bytes. Each test makes images and a page in a temporary folder, queues the path as
 * the answer of the file dialog, triggers the open action and waits for the load to end. It then
 * compares rows, settings and messages, and where the page was accepted mostly saves it again over
 * itself. A refused page has to leave the window as it was.
 */
#include "app/app_form.h"
#include "gallery/gallery_run.h"
#include "imagelist/image_rows_model.h"
#include "page/gallery_page.h"
#include "support/app_test_main.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "versioninfo/hosts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace mirevo;

// QTest keeps test data in QVariants, so the enum has to be a known metatype before addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(mirevo::page::TLinkMode)

class TestOpenPage : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // Made anew for each test, so no page or image of one test can be found by the next.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes an image of the given size below the test's folder, making the folders on the way,
    // and returns its full path. A failed write ends the whole run through qFatal, because QVERIFY
    // cannot return from a function that has a result.
    QString png(const QString& relativePath, QSize size = { 4, 3 })
    {
        const QString path = m_dir->filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!test::writeFile(path, test::qtImage(size, "png")))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A page as Mirevo writes it, with settings that are none of the panel's defaults.
    QString writePage(const QString& name, const QStringList& images, const page::TGallerySettings& settings)
    {
        const QString path = m_dir->filePath(name);
        page::writeGalleryPage(
            path, page::buildGalleryPageBytes(images, settings, path, QLatin1String(versioninfo::CdnHost)));
        return path;
    }

    // The header holds markup, a line break and a bare ampersand, so a round trip that escapes or
    // trims the text differently shows up in the comparison.
    static page::TGallerySettings ownSettings()
    {
        page::TGallerySettings s;
        s.ThumbnailHeight = QStringLiteral("120px");
        s.ThumbnailWidth = QStringLiteral("auto");
        s.Columns = 2;
        s.BackgroundColor = QStringLiteral("#102030");
        s.Border = QStringLiteral("2px dotted #ff0000");
        s.Margin = QStringLiteral("4px");
        s.HeaderText = QStringLiteral("Summer <em>2024</em>\r\nby the sea & the hills");
        s.FooterText = QStringLiteral("<a href=\"https://example.org/\">ours</a>");
        s.LinkMode = page::TLinkMode::NewTab;
        return s;
    }

    // The load runs on after the action has returned; its end is seen by ToolButton4 being enabled
    // again. The wait keeps the event loop turning and gives up after 10 seconds.
    bool loadEnded()
    {
        return QTest::qWaitFor([this] { return child<QToolButton>("ToolButton4")->isEnabled(); }, 10000);
    }

    // The answer is queued before the trigger, because the dialog asks for it at once. A failed
    // QVERIFY leaves only this helper, and the calling test runs on to its own checks.
    void openPage(const QString& path)
    {
        m_dialogs.openFilesAnswers = { { path } };
        m_form->findChild<QAction*>(QStringLiteral("OpenPage1"))->trigger();
        QVERIFY(loadEnded());
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        openWindow(QStringLiteral(MIREVO_EXECUTABLE));
        m_form->show();
        m_form->activateWindow();
        // Key presses and shortcuts such as Ctrl+O need the active window, so no test starts
        // before it is.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup()
    {
        // The window goes before the folder that holds the files it has listed.
        m_form.reset();
        m_dir.reset();
    }

    void aPageComesBackAndIsWrittenAgainTheSame()
    {
        // The list holds a repeated image, a file that does not exist, and names with a space, #,
        // & and a letter outside ASCII. All four entries have to come back in this order, the
        // repeated one as a row of its own.
        const QStringList images { png("beach #1.png", { 8, 6 }), png("sub/ä & b.png"), m_dir->filePath("gone.png"),
            png("beach #1.png", { 8, 6 }) };
        const QString path = writePage("trip.html", images, ownSettings());
        const QByteArray written = read(path);
        addRows({ "/elsewhere/old.png" });

        // Ctrl+O, as a user opens it.
        m_dialogs.openFilesAnswers = { { path } };
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_dialogs.openFilesRequests.size(), 1);
        QVERIFY(!m_dialogs.openFilesRequests[0].multiple);
        QCOMPARE(m_dialogs.openFilesRequests[0].filters.constFirst().patterns, QStringLiteral("*.html;*.htm"));
        QVERIFY(loadEnded());

        QCOMPARE(m_form->rows().paths(), images);
        QCOMPARE(m_form->rows().rows()[0].width, 8);
        QCOMPARE(m_form->rows().rows()[2].width, -1); // kept, without a size
        QCOMPARE(m_form->gallerySettings(), ownSettings());
        // The image that is gone is named once, in the summary of the load.
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY2(m_dialogs.messages[0].text.contains(images[2]), qPrintable(m_dialogs.messages[0].text));

        // Create offers the page it came from, and writes the same bytes there.
        m_dialogs.messages.clear();
        m_dialogs.saveFileAnswers = { path };
        create();
        QCOMPARE(m_dialogs.saveFileRequests.constLast().startFolder, path);
        QCOMPARE(read(path), written);
    }

    void thumbnailsComeBackAtTheirSize_data()
    {
        QTest::addColumn<page::TLinkMode>("mode");
        QTest::addColumn<int>("box");
        QTest::newRow("without links, their own size") << page::TLinkMode::NoLink << 100;
        QTest::newRow("popup, the size the panel would choose") << page::TLinkMode::Popup << 256;
    }

    void thumbnailsComeBackAtTheirSize()
    {
        QFETCH(page::TLinkMode, mode);
        QFETCH(int, box);
        const QStringList images { png("a.png", { 300, 200 }), png("deep/b c.png", { 20, 40 }) };
        page::TGallerySettings settings = ownSettings();
        settings.LinkMode = mode;
        const QString path = m_dir->filePath("thumbs.html");
        // Unlike writePage, this also takes the box for the thumbnails. Equal bytes after the
        // second save therefore show that the box was read back from the page too.
        gallery::writeGallery({ images, settings, path, QLatin1String(versioninfo::CdnHost), box });
        const QByteArray bytes = read(path);
        openPage(path);
        QCOMPARE(m_form->rows().paths(), images);
        QVERIFY(child<QCheckBox>("MakeThumbnails")->isChecked());
        m_dialogs.saveFileAnswers = { path };
        create();
        QCOMPARE(read(path), bytes);
    }

    void columnsThatThePageCannotTell_data()
    {
        QTest::addColumn<int>("written"); // the page's Columns: any above the image count writes the same page
        QTest::addColumn<int>("panel"); // the panel's before
        QTest::addColumn<int>("shown");
        // With three images and 2 columns the first row, a and b, is full and c starts the next,
        // so the page itself tells the 2.
        QTest::newRow("a full row tells") << 2 << 7 << 2;
        QTest::newRow("no full row, the panel's writes the same") << 9 << 7 << 7;
        // Nine columns leave a, b and c in one unfinished row. The panel's 2 would break that row
        // after b, so the panel goes to 4, one more than the images.
        QTest::newRow("no full row, the panel's would break it") << 9 << 2 << 4;
        // Zero columns write no row end either, and the panel's 3 would make a full row of the
        // three images, so again 4 is shown.
        QTest::newRow("none") << 0 << 3 << 4;
    }

    void columnsThatThePageCannotTell()
    {
        QFETCH(int, written);
        QFETCH(int, panel);
        QFETCH(int, shown);
        const QStringList images { png("a.png"), png("b.png"), png("c.png") };
        page::TGallerySettings settings = ownSettings();
        settings.Columns = written;
        const QString path = writePage("columns.html", images, settings);
        const QByteArray bytes = read(path);
        auto* columns = child<QAbstractSpinBox>("SpinEdit1");
        columns->setFocus();
        // Selects the old number, so that the typed one replaces it.
        QTest::keyClick(columns, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(columns, QString::number(panel));
        openPage(path);
        QCOMPARE(m_form->gallerySettings().Columns, shown);
        m_dialogs.saveFileAnswers = { path };
        create();
        QCOMPARE(read(path), bytes);
    }

    void openingReplacesTheListAsOneStep()
    {
        addRows({ "/old/1.png", "/old/2.png" });
        const QStringList images { png("x.png"), png("y.png") };
        openPage(writePage("p.html", images, ownSettings()));
        QCOMPARE(m_form->rows().paths(), images);
        auto* undo = m_form->findChild<QAction*>(QStringLiteral("Undo1"));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Open Page"));
        undo->trigger();
        QCOMPARE(m_form->rows().paths(), (QStringList { "/old/1.png", "/old/2.png" }));
        m_form->findChild<QAction*>(QStringLiteral("Redo1"))->trigger();
        QCOMPARE(m_form->rows().paths(), images);
    }

    void aPageWeDidNotWriteChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        // The first two lines match what Mirevo writes, so the message names the third.
        QTest::newRow("a page of someone else") << QByteArray("<!DOCTYPE html>\r\n<html>\r\n<body>hello</body>\r\n")
                                                << "other.html: line 3 is not part of a page that Mirevo writes";
        QTest::newRow("not a page at all")
            << test::qtImage({ 2, 2 }, "png") << "other.html: line 1 is not part of a page that Mirevo writes";
    }

    void aPageWeDidNotWriteChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        const QString path = m_dir->filePath("other.html");
        QVERIFY(test::writeFile(path, bytes));
        addRows({ "/kept.png" });
        const page::TGallerySettings before = m_form->gallerySettings();
        openPage(path);
        QCOMPARE(m_form->rows().paths(), QStringList { "/kept.png" });
        QCOMPARE(m_form->gallerySettings(), before);
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].text, said);
        // Neither addRows nor the refused page may leave a step to undo.
        QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("Undo1"))->isEnabled());
    }
};

MIREVO_APP_TEST_MAIN(TestOpenPage)
#include "tst_open_page.moc"
