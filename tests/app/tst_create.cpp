/*
 * Drives the main window through whole runs of Create and checks what comes out: the page's
 * content, the thumbnail or script folder beside it, the messages shown and the file handed to the
 * shell. Each test starts with a new window and an empty temporary folder. It adds rows, sets the
 * panel, queues the answer to the save dialog in m_dialogs.saveFileAnswers and only then starts
 * the run, because the dialog is asked during it. Timers set up beforehand look at the window, or
 * cancel, while a run is going on. m_dialogs and m_shell record what was asked of them, for the
 * checks afterwards.
 */
#include "app/app_form.h"
#include "imagelist/image_rows_model.h"
#include "page/gallery_page.h"
#include "support/app_test_main.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "support/lightbox_packages.h"
#include "thumbs/thumbnails.h"
#include "versioninfo/hosts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirevo;

class TestCreate : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // New for each test and for each data row, as init runs before every one; the folder and its
    // contents go when this is reset.
    std::unique_ptr<QTemporaryDir> m_dir;

    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }

    void turnThumbnailsOn()
    {
        child<QToolButton>("ToolButton3")->click();
        auto* box = child<QCheckBox>("MakeThumbnails");
        QVERIFY(!box->isChecked());
        // The click goes near the left edge, where the box itself is drawn. A check box wider than
        // its label does not react to a click in the empty part, and the centre could lie there.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
    }

    // `count` names of one photo, each a thumbnail of its own; enough work that a run takes a while.
    QStringList manyPhotos(int count)
    {
        // One large JPEG is written and then hard-linked under the other names, which costs no
        // further encoding and no further disk space for its data.
        const QString photo = test::writeFileIn(*m_dir, "photo.jpg", test::jpegWithOrientation({ 2400, 1800 }, 1));
        QStringList photos;
        for (int i = 0; i < count; ++i) {
            photos << m_dir->filePath(QStringLiteral("photo%1.jpg").arg(i));
            // An empty list tells the caller that a link could not be made; cancel() checks the
            // size before it goes on.
            if (::link(QFile::encodeName(photo).constData(), QFile::encodeName(photos.last()).constData()) != 0)
                return {};
        }
        return photos;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        openWindow(QStringLiteral(MIREVO_EXECUTABLE));
        m_form->show();
        // The mouse and key events of the tests need the window on screen, so wait until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        // The window goes first, while the folder it works in still exists.
        m_form.reset();
        m_dir.reset();
    }

    void createWritesAndOpensThePage()
    {
        // Neither file exists: without thumbnails the page is written from the names alone. The
        // names bring a space and a subfolder into the page.
        const QStringList images = { m_dir->filePath("a b.png"), m_dir->filePath("sub/c.jpg") };
        addRows(images);
        child<QRadioButton>("RadioButton3")->click();
        edit("Edit6")->setText(QStringLiteral("<i>Header</i>"));
        const QString page = m_dir->filePath("out.html");
        m_dialogs.saveFileAnswers = { page };
        create();

        QCOMPARE(m_dialogs.saveFileRequests.size(), 1);
        const auto& request = m_dialogs.saveFileRequests[0];
        QCOMPARE(request.filters, (QList<platform::FileFilter> { { "HTML", "*.html" } }));
        QCOMPARE(request.defaultSuffix, QStringLiteral("html"));
        QVERIFY(request.confirmOverwrite);
        QVERIFY(m_dialogs.messages.isEmpty());

        // The builder is given the same list, settings and path, so the comparison below shows
        // that the window passes them on. What the builder makes of each field is checked against
        // written-out HTML in the next test.
        page::TGallerySettings expected = m_form->gallerySettings();
        QCOMPARE(expected.LinkMode, page::TLinkMode::NewTab);
        QCOMPARE(read(page), page::buildGalleryPageBytes(images, expected, page, QLatin1String(versioninfo::CdnHost)));
        QVERIFY(read(page).contains("<h1><i>Header</i></h1>"));
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openFile", page } }));

        // The next save starts from the name chosen last.
        create();
        QCOMPARE(m_dialogs.saveFileRequests[1].startFolder, page);
    }

    void eachFieldReachesItsPlaceInThePage_data()
    {
        // Every field of the panel given a value of its own, and where the page must show it, written out here.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // %1 to %4 take height, width, margin and border. A row changes one of them and leaves the
        // others at the panel's starting values, 100px, 100px, 10px and 1px solid #000000, so a
        // value that landed in the wrong place fails the match.
        const QString style = "<img src=\"a.png\" alt=\"a\" style=\"height: %1; width: %2; margin: %3; border: %4\">";
        QTest::newRow("height") << "Edit1"
                                << "31px" << style.arg("31px", "100px", "10px", "1px solid #000000");
        QTest::newRow("width") << "Edit2"
                               << "32px" << style.arg("100px", "32px", "10px", "1px solid #000000");
        QTest::newRow("margin") << "Edit3"
                                << "33px" << style.arg("100px", "100px", "33px", "1px solid #000000");
        QTest::newRow("border") << "Edit4"
                                << "4px dotted red" << style.arg("100px", "100px", "10px", "4px dotted red");
        QTest::newRow("background") << "Edit5"
                                    << "#123456"
                                    << "<body style=\"background-color: #123456\">";
        // The header goes into the page as markup: its bold element must arrive unescaped.
        QTest::newRow("header") << "Edit6"
                                << "Trip <b>2026</b>"
                                << "<div style=\"text-align: center\"><h1>Trip <b>2026</b></h1></div>";
        QTest::newRow("footer") << "Edit7"
                                << "Made by me"
                                << "<div style=\"text-align: center\"><p>Made by me</p></div>";
        // With one column a line break follows the very first image, after its link has been
        // closed.
        QTest::newRow("columns") << "SpinEdit1"
                                 << "1" << style.arg("100px", "100px", "10px", "1px solid #000000") + "</a><br>";
        QTest::newRow("no link") << "RadioButton1"
                                 << "" << style.arg("100px", "100px", "10px", "1px solid #000000");
        QTest::newRow("same tab") << "RadioButton2"
                                  << ""
                                  << "<a href=\"a.png\"><img src=\"a.png\"";
        QTest::newRow("new tab") << "RadioButton3"
                                 << ""
                                 << "<a href=\"a.png\" target=\"_blank\"><img src=\"a.png\"";
    }

    void eachFieldReachesItsPlaceInThePage()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        addRows({ m_dir->filePath("a.png") });
        child<QToolButton>("ToolButton3")->click();
        // A radio button has nothing to type into, which is why its rows leave the value empty.
        if (field.startsWith(u"RadioButton")) {
            QTest::mouseClick(child<QRadioButton>(qPrintable(field)), Qt::LeftButton);
        } else {
            // Looked up as a plain QWidget, so that SpinEdit1 and the line edits can go the same
            // way.
            auto* target = child<QWidget>(qPrintable(field));
            target->setFocus();
            // Select all first, so that the typed text replaces the starting value instead of
            // joining it.
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(target, value);
        }
        const QString page = m_dir->filePath("fields.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        const QString html = QString::fromUtf8(read(page));
        QVERIFY2(html.contains(expected), qPrintable(html));
        // The image tag alone would also match a page with links, so this row has to rule the link
        // out as well.
        if (field == u"RadioButton1")
            QVERIFY(!html.contains("<a href=\"a.png"));
    }

    void aLongPastedFooterReachesThePageWhole()
    {
        addRows({ m_dir->filePath("a.png") });
        QString footer;
        // A QLineEdit holds 32767 characters unless told otherwise, so a text of at least 40000
        // shows whether this field takes more. Whole phrases are added until that length is
        // reached.
        for (int i = 0; footer.size() < 40000; ++i)
            footer += QStringLiteral("line %1 of the licence; ").arg(i);
        QApplication::clipboard()->setText(footer);
        QLineEdit* field = edit("Edit7");
        field->selectAll();
        field->setFocus();
        // Pasted with the keys, because setText would bypass the clipboard and the field's own
        // handling of a paste.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text().size(), footer.size());
        const QString page = m_dir->filePath("long.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        QVERIFY(read(page).contains(("<p>" + footer + "</p>").toUtf8()));
    }

    // An image that opens but whose reads would wait (the kernel's log) gets no thumbnail: the run ends, the page
    // shows it as it is, and the window says why rather than nothing.
    void anImageThatCannotBeReadIsTold()
    {
        QString why;
        const QString kernelLog = test::kernelLogReadEmpty(&why);
        // An empty path means that this machine cannot offer such a file; why then holds the
        // reason for the skip.
        if (kernelLog.isEmpty())
            QSKIP(qPrintable(why));
        const QString photo = test::writeFileIn(*m_dir, "photo.png", test::qtImage({ 80, 60 }, "png"));
        addRows({ photo, kernelLog });
        turnThumbnailsOn();
        const QString page = m_dir->filePath("log.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        QVERIFY(idle());
        QCOMPARE(m_dialogs.messages.size(), 1);
        // Only the start is compared: the reason that follows the path in brackets is left open.
        QVERIFY2(m_dialogs.messages[0].text.startsWith(
                     "These images could not be read and have no thumbnail; the page shows them as they are:\r\r"
                     + kernelLog + " ("),
            qPrintable(m_dialogs.messages[0].text));
        QVERIFY(read(page).contains("kmsg\""));
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openFile", page } }));
    }

    void createWithThumbnails()
    {
        // Three cases in one run: a JPEG with EXIF orientation 6, which turns the picture by a
        // quarter; a PNG whose image data is damaged; and one whose thumbnail is a PNG rather than
        // a JPEG.
        const QStringList images = {
            test::writeFileIn(*m_dir, "photo.jpg", test::jpegWithOrientation({ 800, 600 }, 6)),
            test::writeFileIn(*m_dir, "broken.png", test::pngWithJunkData({ 80, 60 })),
            test::writeFileIn(*m_dir, "clear.png", test::qtImage({ 300, 100 }, "png", -1, true)),
        };
        addRows(images);
        turnThumbnailsOn();
        const QString page = m_dir->filePath("trip.html");
        m_dialogs.saveFileAnswers = { page };
        // What the window shows while the thumbnails are made.
        bool seenBusy = false;
        // A zero timer fires when the event loop next turns, which is inside the run that create()
        // starts, so the lambda sees the window busy. It has to be armed before create(), since
        // afterwards the window is idle again.
        QTimer::singleShot(0, m_form.get(), [&] {
            seenBusy = !child<QToolButton>("ToolButton4")->isEnabled() && !m_form->menuBar()->isEnabled()
                && !m_form->acceptDrops() && child<QProgressBar>("LoadProgress")->isVisible()
                && child<QToolButton>("CancelCreate")->isVisible()
                && child<QLabel>("StatusBar1Panel1")->text() == u"Making thumbnails..."
                // Shortcuts of the window that would change the list wait too.
                && !child<QAction>("OpenPage1")->isEnabled();
        });
        create();
        QVERIFY(seenBusy);
        QVERIFY(idle());
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].text,
            "These images have damaged image data and no thumbnail; the page shows them as they are:\r\r" + images[1]);

        const QString folder = m_dir->filePath("trip-thumbs");
        // The middle name is empty because the damaged image has no thumbnail; the page then shows
        // the image itself.
        const QStringList names = { thumbs::thumbnailKey(images[0], thumbs::DefaultBox) + ".jpg", "",
            thumbs::thumbnailKey(images[2], thumbs::DefaultBox) + ".png" };
        // Both fit a box of 256. The quarter turn makes 800 x 600 into 600 x 800, which shrinks to
        // 192 x 256; 300 x 100 shrinks to 256 x 85, from 85.33.
        QCOMPARE(QImage(QDir(folder).filePath(names[0])).size(), QSize(192, 256));
        QCOMPARE(QImage(QDir(folder).filePath(names[2])).size(), QSize(256, 85));
        QCOMPARE(read(page),
            page::buildGalleryPageBytes(images, m_form->gallerySettings(), page, QLatin1String(versioninfo::CdnHost),
                page::nativePathStyle(), page::PageThumbnails { "trip-thumbs", names, thumbs::DefaultBox }));
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openFile", page } }));

        // A page of fewer images: the thumbnail it no longer shows goes.
        m_form->rows().removeRowsAt({ 0 });
        m_dialogs.saveFileAnswers = { page };
        create();
        // QDir::Files without QDir::Hidden leaves out dot files, so a .lock in the folder would
        // not count here.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { names[2] });
    }

    // The lightbox's files beside the page, from a cache filled by hand and no way to the network: only a Popup
    // page has them, and the folder is named after the page.
    void scriptsBesideThePage()
    {
        const QString cache = m_dir->filePath("cache");
        QVERIFY(test::fillLightboxCache(cache + "/ZELMORA/Mirevo/cdn"));
        const auto restore = test::cacheAndProxy(cache);
        addRows({ test::writeFileIn(*m_dir, "a.png", test::qtImage({ 4, 3 }, "png")) });
        child<QToolButton>("ToolButton3")->click();
        auto* box = child<QCheckBox>("LocalScripts");
        // The box follows the link mode: it can be used at the start, not with RadioButton3, and
        // again with RadioButton4.
        QVERIFY(box->isEnabled());
        QTest::mouseClick(child<QRadioButton>("RadioButton3"), Qt::LeftButton);
        QVERIFY(!box->isEnabled());
        QTest::mouseClick(child<QRadioButton>("RadioButton4"), Qt::LeftButton);
        QVERIFY(box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());

        // The space in the name tests both spellings of the folder: "my trip-files" on disk and
        // "my%20trip-files" in the page.
        const QString page = m_dir->filePath("my trip.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        QCOMPARE(m_dialogs.messages.size(), 0);
        QVERIFY(idle());
        // The two tags are matched as one text, so their order and the CRLF line ends count too.
        QVERIFY(read(page).contains("<script src=\"my%20trip-files/jquery.magnific-popup.min.js\"></script>\r\n"
                                    "<link rel=\"stylesheet\" href=\"my%20trip-files/magnific-popup.css\">\r\n"));
        // The bytes must be those of the package, not just a file of the right name.
        QCOMPARE(read(m_dir->filePath("my trip-files/magnific-popup.css")),
            test::lightboxPackageFile("/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css"));
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openFile", page } }));

        // Unchecked again: the page loads the files from the network as it always did.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        m_dialogs.saveFileAnswers = { page };
        create();
        QVERIFY(read(page).contains("<script src=\"https://"));
    }

    // A proxy that takes the connection and never answers: the window stays live, says what it waits for, and
    // Escape ends the wait with nothing written and nothing to tell.
    void aSilentFetchIsCancelled()
    {
        // This socket listens but never accepts. The kernel completes the connection through the
        // backlog, so the client connects and then waits for an answer that does not come.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        // Closes the socket also when a check below fails and returns early.
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is 0 from the zeroed struct, so the system picks a free one. getsockname writes
        // it back into address, and only then can the proxy's address be put together.
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener, 4), 0);
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const auto restore = test::cacheAndProxy(m_dir->filePath("empty cache"),
            QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port)).toLatin1());
        addRows({ test::writeFileIn(*m_dir, "a.png", test::qtImage({ 4, 3 }, "png")) });
        child<QToolButton>("ToolButton3")->click();
        auto* box = child<QCheckBox>("LocalScripts");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        const QString page = m_dir->filePath("g.html");
        m_dialogs.saveFileAnswers = { page };
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // Escape key needs a widget to go to.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        bool seenWaiting = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, m_form.get(), [&] {
            // Once the Cancel button shows, Escape is sent even if the checks do not hold: the
            // wait then ends and the test fails instead of hanging. After the checks have held
            // once, seenWaiting stops further key presses.
            if (seenWaiting || !child<QToolButton>("CancelCreate")->isVisible())
                return;
            // No count of images that the fetch would never move.
            seenWaiting = child<QLabel>("StatusBar1Panel1")->text() == u"Fetching the lightbox's files..."
                && !child<QToolButton>("ToolButton4")->isEnabled() && !child<QProgressBar>("LoadProgress")->isVisible();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // Started before create(), because the wait inside it ends only through this timer's
        // Escape.
        poll.start(50);
        create();
        poll.stop();
        QVERIFY(seenWaiting);
        QVERIFY(idle());
        QVERIFY(!QFile::exists(page));
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_shell.calls.isEmpty());
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("escape"); // else a click on Cancel
        QTest::newRow("Cancel clicked") << false;
        QTest::newRow("Escape") << true;
    }

    // Cancel writes no page and keeps the thumbnails made so far, for the next Create.
    void cancel()
    {
        QFETCH(bool, escape);
        const QStringList photos = manyPhotos(400);
        QCOMPARE(photos.size(), 400);
        addRows(photos);
        turnThumbnailsOn();
        const QString page = m_dir->filePath("g.html");
        m_dialogs.saveFileAnswers = { page };
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTimer poll;
        // -1 means not cancelled yet; any later value keeps the timer from cancelling twice.
        int doneWhenCancelled = -1;
        connect(&poll, &QTimer::timeout, m_form.get(), [&] {
            // Wait until the bar has moved, so that there is at least one finished thumbnail to
            // keep.
            const int done = child<QProgressBar>("LoadProgress")->value();
            if (done <= 0 || doneWhenCancelled >= 0)
                return;
            doneWhenCancelled = done;
            if (escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(child<QToolButton>("CancelCreate"), Qt::LeftButton);
        });
        poll.start(5);
        create();
        poll.stop();
        QVERIFY(doneWhenCancelled > 0);
        // A fast machine might finish all 400 before the timer gets its turn, and then the checks
        // below would say nothing about cancelling.
        QVERIFY2(doneWhenCancelled < 400, "the run was over before Cancel");
        QVERIFY(!QFile::exists(page));
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_shell.calls.isEmpty());
        QVERIFY(idle());
        // Thumbnails under way when the count was read may still be finished, so the folder can
        // hold more than that count but not fewer. A cancel seen at 12 may leave 14 files, for
        // example; 400 would mean that the run went on to its end.
        const qsizetype kept = QDir(m_dir->filePath("g-thumbs")).entryList(QDir::Files).size();
        QVERIFY2(kept >= doneWhenCancelled && kept < 400, qPrintable(QString::number(kept)));
    }

    void imagesTooLargeForAThumbnailAreToldOnce()
    {
        const QString photo = test::writeFileIn(*m_dir, "photo.jpg", test::jpegWithOrientation({ 64, 48 }, 1));
        // The sizes given here, 2116 and 1200 million pixels, come back in the message.
        const QStringList crafted = {
            test::writeFileIn(*m_dir, "claims.png", test::claimingSize("png", { 46000, 46000 })),
            test::writeFileIn(*m_dir, "claims.jpg", test::claimingSize("jpg", { 40000, 30000 }, true)),
        };
        // The ordinary photo stands between the two, so the run has to go on after the first
        // refusal and report both together.
        addRows({ crafted[0], photo, crafted[1] });
        turnThumbnailsOn();
        const QString page = m_dir->filePath("g.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("WARNING"));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Warning);
        // The entries keep the order of the list, with one carriage return between them.
        QCOMPARE(m_dialogs.messages[0].text,
            "These images are too large to make a thumbnail; the page shows them as they are:\r\r" + crafted[0]
                + " (46000 x 46000)\r" + crafted[1] + " (40000 x 30000)");
        // The page is written and opened all the same, the originals in place of the missing thumbnails.
        QVERIFY(read(page).contains("<img src=\"claims.png\""));
        QVERIFY(read(page).contains("<img src=\"g-thumbs/"));
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openFile", page } }));
        QVERIFY(idle());
    }

    void aCreateWaitsForAnotherOfTheSamePage()
    {
        // Another copy of the program holds the page's thumbnail folder; once it lets go, this Create goes on.
        QStringList images;
        // Thirty images keep the run going long enough for a 5 ms timer to see its status text.
        for (int i = 0; i < 30; ++i)
            images << test::writeFileIn(*m_dir, QStringLiteral("p%1.jpg").arg(i), test::qtImage({ 1600, 1200 }, "jpg"));
        addRows(images);
        turnThumbnailsOn();
        QVERIFY(QDir().mkpath(m_dir->filePath("g-thumbs")));
        // QLockFile creates the file but not the folder, which therefore has to exist first.
        // tryLock(0) returns at once instead of waiting.
        auto other = std::make_unique<QLockFile>(m_dir->filePath("g-thumbs/.lock"));
        QVERIFY(other->tryLock(0));
        const QString page = m_dir->filePath("g.html");
        m_dialogs.saveFileAnswers = { page };
        QStringList afterwards;
        auto* text = child<QLabel>("StatusBar1Panel1");
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            // Texts count only after the lock has been let go and while a run can still be
            // cancelled, so the earlier waiting phase leaves nothing in the list.
            if (!other && child<QToolButton>("CancelCreate")->isVisible())
                afterwards << text->text();
        });
        watch.start(5);
        // Clicked directly instead of through create(): the run cannot end before this test itself
        // lets go of the lock.
        child<QToolButton>("ToolButton4")->click();
        QTRY_COMPARE(text->text(), QStringLiteral("Waiting for another Create of this page..."));
        QVERIFY(!QFile::exists(page));
        // Destroying the QLockFile releases the lock. other is null from here on, which also
        // starts the recording in the timer above.
        other.reset();
        QVERIFY(QTest::qWaitFor([this] { return idle(); }, 60000));
        QVERIFY(afterwards.contains(QStringLiteral("Making thumbnails...")));
        QVERIFY(read(page).contains("g-thumbs/"));
        QVERIFY(idle());
    }

    void anotherMachinesLockIsTakenOverAndTold()
    {
        // A lock left by a run of another machine (a copy, a sync tool) no longer holds Create for ever.
        const QString image = test::writeFileIn(*m_dir, "a.jpg", test::jpegWithOrientation({ 64, 48 }, 1));
        QVERIFY(QDir().mkpath(m_dir->filePath("g-thumbs")));
        // The lines follow the layout of a QLockFile: process id, program name, host name. The
        // host name from the third line comes back in the message below.
        QVERIFY(test::writeFile(
            m_dir->filePath("g-thumbs/.lock"), "4242\nmirevo\nfaraway-host\n0f1e2d3c4b5a69788796a5b4c3d2e1f0\n"));
        addRows({ image });
        turnThumbnailsOn();
        const QString page = m_dir->filePath("g.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].text,
            QStringLiteral("The thumbnail folder was locked by a run on the machine \"faraway-host\" that is no "
                           "longer waited for; its lock was taken over."));
        QVERIFY(read(page).contains("g-thumbs/"));
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openFile", page } }));
    }

    void thumbnailsThatCannotBeWritten()
    {
        const QString image = test::writeFileIn(*m_dir, "a.jpg", test::jpegWithOrientation({ 64, 48 }, 1));
        // An earlier page is in place to show that it survives: the thumbnail folder fails before
        // anything is written to the page.
        const QString page = test::writeFileIn(*m_dir, "g.html", "the old page");
        QVERIFY(test::writeFile(m_dir->filePath("g-thumbs"), "a file where the folder belongs"));
        addRows({ image });
        turnThumbnailsOn();
        m_dialogs.saveFileAnswers = { page };
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        QCOMPARE(m_dialogs.messages[0].text,
            QStringLiteral("Cannot create folder \"%1\". Not a directory.").arg(m_dir->filePath("g-thumbs")));
        QCOMPARE(read(page), QByteArray("the old page"));
        QVERIFY(m_shell.calls.isEmpty());
        QVERIFY(idle());
    }

    void emptyList()
    {
        // No answer is queued and no dialog is expected: an empty list ends the run before a file
        // name is asked for.
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("WARNING"));
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("No image added!"));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Warning);
        QVERIFY(m_dialogs.saveFileRequests.isEmpty());
    }

    void tiffWarnsOnceAndWrites()
    {
        // Two TIFF names in different spellings still give a single warning, and the warning does
        // not stop the page from being written.
        addRows({ m_dir->filePath("a.TIF"), m_dir->filePath("b.tiff"), m_dir->filePath("c.png") });
        m_dialogs.saveFileAnswers = { m_dir->filePath("t.html") };
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("WARNING"));
        QCOMPARE(m_dialogs.messages[0].text,
            QStringLiteral("Modern browsers like Chrome and Firefox no longer support displaying TIFF images!"));
        QVERIFY(read(m_dir->filePath("t.html")).contains("a.TIF"));
    }

    void cancelledSaveWritesNothing()
    {
        addRows({ m_dir->filePath("a.png") });
        // With no answer queued, the save dialog counts as cancelled.
        create();
        QCOMPARE(m_dialogs.saveFileRequests.size(), 1);
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_shell.calls.isEmpty());
        // a.png was only added by name and never written, so anything found in the folder would
        // come from the run.
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    void unwritableTargetIsReported()
    {
        addRows({ m_dir->filePath("a.png") });
        // The folder "missing" does not exist and is not made on the way, so creating the page
        // fails with the system's own reason.
        const QString page = m_dir->filePath("missing/page.html");
        m_dialogs.saveFileAnswers = { page };
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Mirevo"));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        QCOMPARE(m_dialogs.messages[0].text,
            QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(page));
        QVERIFY(m_shell.calls.isEmpty());
    }

    void aPipeThatNobodyReadsIsReported_data()
    {
        QTest::addColumn<bool>("thumbnails");
        QTest::newRow("the page alone") << false;
        QTest::newRow("with thumbnails") << true;
    }

    void aPipeThatNobodyReadsIsReported()
    {
        QFETCH(bool, thumbnails);
        addRows({ test::writeFileIn(*m_dir, "a.png", test::qtImage({ 8, 8 }, "png")) });
        // With thumbnails the page is written only after they have been made, and that way must
        // end with the same message.
        if (thumbnails)
            turnThumbnailsOn();
        const QString pipe = m_dir->filePath("pipe.html");
        // Opening a named pipe for writing normally blocks until a reader turns up. A non-blocking
        // open fails at once with ENXIO, whose text is "No such device or address", so the
        // expected message shows which kind of open was used.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        m_dialogs.saveFileAnswers = { pipe };
        // A write that waited for a reader would never end; the message is the one of a pipe opened without
        // waiting.
        create();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        QCOMPARE(m_dialogs.messages[0].text,
            QStringLiteral("Cannot create file \"%1\". No such device or address.").arg(pipe));
        QVERIFY(m_shell.calls.isEmpty());
        QVERIFY(idle());
    }
};

MIREVO_APP_TEST_MAIN(TestCreate)
#include "tst_create.moc"
