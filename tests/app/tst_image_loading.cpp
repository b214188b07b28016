/*
 * Drives a real application window through its ways of loading images: the file dialog, the folder
 * dialog, drops and direct calls on the form. A test writes image files into a temporary
 * directory, puts the answers the dialogs will give into m_dialogs, triggers the command and waits
 * while events are processed. It then compares the rows of the list, in order and with their pixel
 * sizes, and the message boxes that were recorded. Drops are built as Qt events and sent straight
 * to the window, and their load starts only once control is back in the event loop. The window and
 * directory are made anew before a test function and torn down after it, so no rows or files carry
 * over.
 */
#include "app/app_form.h"
#include "imagelist/image_rows_model.h"
#include "support/app_test_main.h"
#include "support/files.h"
#include "support/image_fixtures.h"

#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirevo;
using imagelist::ImageRow;

// Qt Test runs the private slots as tests, with init and cleanup around each one and around each
// data row. A slot whose name ends in _data fills the table for the slot of the same name without
// that ending.
class TestImageLoading : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // Owns the files on disk for the current test. The helpers below use it without a check, so
    // they work only between init and cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Creates missing parent folders and returns the full path, which the tests then expect to
    // find in the list unchanged. A failed write ends the whole run with qFatal, since QVERIFY
    // cannot be used in a function that returns a value.
    QString file(const QString& relativePath, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!test::writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The default size of 4 by 3 is what the tests mean by { path, 4, 3 } in their expected rows,
    // so changing it breaks them. Width and height differ so that a swap would show.
    QString png(const QString& relativePath, QSize size = { 4, 3 })
    {
        return file(relativePath, test::qtImage(size, "png"));
    }
    // An existing folder is left as it is, so tests also call this just to get the path of a
    // folder they have already filled.
    QString folder(const QString& relativePath)
    {
        const QString path = m_dir->filePath(relativePath);
        QDir().mkpath(path);
        return path;
    }

    QList<ImageRow> rows() const { return m_form->rows().rows(); }

    // A command's load is over once Create may run again.
    bool loadEnded()
    {
        // Processes events until the button is enabled, and gives up with false after 10 seconds.
        // If the button is enabled at the time of the call, it returns true at once, so a load
        // that is still waiting to start is not noticed. That is why tests that call sendDrop
        // themselves wait on the rows with QTRY_COMPARE.
        return QTest::qWaitFor([this] { return child<QToolButton>("ToolButton4")->isEnabled(); }, 10000);
    }

    // The events of a drop from the desktop, proposing `proposed`; returns the action the window took.
    Qt::DropAction sendDrop(const QStringList& paths, Qt::DropAction proposed = Qt::CopyAction)
    {
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        // Lives only until this function returns, while the load starts later, so the window has
        // to take the paths out while it handles the drop event.
        QMimeData mime;
        mime.setUrls(urls);
        const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(20, 200), possible, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        QCoreApplication::sendEvent(m_form.get(), &enter);
        // As in a real drag, a window that refuses the enter event gets no drop.
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(QPointF(20, 200), possible, &mime, Qt::LeftButton, Qt::NoModifier);
        // Set before the window sees the event, and read back after it. A window that accepted the
        // drop without choosing an action would hand back `proposed` itself, so a proposed move
        // that returns as a copy shows that the window made the choice.
        drop.setDropAction(proposed);
        QCoreApplication::sendEvent(m_form.get(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // A drop, and what it adds once the drag is over.
    void drop(const QStringList& paths)
    {
        // A failed check in here returns only from this helper; the calling test is marked as
        // failed but runs on.
        const qsizetype rowsBefore = rows().size();
        QCOMPARE(sendDrop(paths), Qt::CopyAction);
        QCOMPARE(rows().size(), rowsBefore); // the drop is taken once the drag is over
        QCoreApplication::processEvents(); // the drag is over: the load starts
        QVERIFY(loadEnded());
    }

    // Returns the reason that follows the file name in an error box, or an empty string if the
    // prefix, the separator or the reason is missing. One isEmpty check thus covers the whole
    // shape of the message. For "Filename: /t/b.png\r\rbad" the separator is at 18, and mid(20)
    // gives "bad".
    QString loaderError(const QString& message)
    {
        const QString prefix = QStringLiteral("Filename: ");
        const qsizetype cut = message.indexOf(QStringLiteral("\r\r"));
        return message.startsWith(prefix) && cut > 0 ? message.mid(cut + 2) : QString();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        openWindow(QStringLiteral("/nonexistent"));
        m_dialogs.messages.clear(); // the identity report of a window without a version block
        // Child widgets report isVisible() only while their window is shown, and the progress bar
        // checks depend on that.
        m_form->show();
    }

    void cleanup()
    {
        // The window goes before the directory, so that it never outlives the files it has listed.
        // Resetting m_dir deletes them from disk.
        m_form.reset();
        m_dir.reset();
    }

    void addFileAsksWithTheDialogOfTheProgram()
    {
        const QString a = png(QStringLiteral("a.png"), { 10, 20 });
        const QString b = file(QStringLiteral("b.jpg"), test::qtImage({ 30, 40 }, "jpg"));
        // One dialog answer with three paths, out of name order and with b twice. The rows must
        // keep both the order and the duplicate, so sorting or merging the selection would fail
        // here.
        m_dialogs.openFilesAnswers = { { b, a, b } };
        m_form->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->click();
        QVERIFY(loadEnded());

        QCOMPARE(rows(), (QList<ImageRow> { { b, 30, 40 }, { a, 10, 20 }, { b, 30, 40 } }));
        QCOMPARE(m_dialogs.openFilesRequests.size(), 1);
        const auto& request = m_dialogs.openFilesRequests[0];
        QCOMPARE(request.defaultSuffix, QStringLiteral("png"));
        QVERIFY(request.preview);
        // Compared as a list, so the order of the filters counts as well as their text, with the
        // combined filter first.
        const QList<platform::FileFilter> filters = {
            { "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.webp)",
                "*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.webp" },
            { "GIF Image (*.gif)", "*.gif" },
            { "Portable Network Graphics (*.png)", "*.png" },
            { "JPEG Image File (*.jpg)", "*.jpg" },
            { "JPEG Image File (*.jpeg)", "*.jpeg" },
            { "Bitmaps (*.bmp)", "*.bmp" },
            { "TIFF Images (*.tif)", "*.tif" },
            { "TIFF Images (*.tiff)", "*.tiff" },
            { "Web Picture Format (*.webp)", "*.webp" },
        };
        QCOMPARE(request.filters, filters);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // Unlike a folder load or a drop, the file dialog does not leave out files by suffix: the text
    // file gets a row with its size fields at their defaults, and one error box. The command is
    // started through the action here, not through the tool button.
    void addFileTakesAnyFileAndReportsWhatItCannotMeasure()
    {
        const QString text = file(QStringLiteral("notes.txt"), "plain text\n");
        const QString good = png(QStringLiteral("good.png"));
        m_dialogs.openFilesAnswers = { { text, good } };
        m_form->findChild<QAction*>(QStringLiteral("Action1"))->trigger();
        QVERIFY(loadEnded());

        QCOMPARE(rows(), (QList<ImageRow> { { text }, { good, 4, 3 } }));
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("ERROR"));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        QVERIFY(m_dialogs.messages[0].text.startsWith(QStringLiteral("Filename: ") + text + QStringLiteral("\r\r")));
        QVERIFY(!loaderError(m_dialogs.messages[0].text).isEmpty());
    }

    void cancelledDialogsChangeNothing()
    {
        const QString somewhere = folder(QStringLiteral("somewhere"));
        // Loading an empty folder adds no rows but sets the last folder, which gives the folder
        // dialog below a start folder to be checked against.
        m_form->KlasorYukle(somewhere);
        QVERIFY(loadEnded());
        // No answers have been set, so both dialogs come back with nothing chosen. The requests
        // are still recorded.
        m_form->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->click();
        m_form->findChild<QToolButton*>(QStringLiteral("ToolButton2"))->click();
        QCOMPARE(m_dialogs.openFilesRequests.size(), 1);
        QCOMPARE(m_dialogs.folderRequests.size(), 1);
        QCOMPARE(m_dialogs.folderRequests[0].startFolder, somewhere);
        QVERIFY(rows().isEmpty());
        QCOMPARE(m_form->LastFolder(), somewhere);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void brokenFilesAreReportedOneByOneAndTheLoadGoesOn_data()
    {
        QTest::addColumn<QByteArray>("broken");
        // The first 20 bytes of a PNG hold the 8-byte signature, the length and type of the header
        // chunk and the 4-byte width. The file looks like a PNG but ends before its height.
        QTest::newRow("truncated header") << test::qtImage({ 8, 8 }, "png").left(20);
        QTest::newRow("text content") << QByteArray("not a picture at all");
        QTest::newRow("zero bytes") << QByteArray();
    }

    // The two broken files lie between two good ones, so the row of d.png proves that the load
    // went on after each error box. The same bytes are tried under a .png and a .jpg name.
    void brokenFilesAreReportedOneByOneAndTheLoadGoesOn()
    {
        QFETCH(QByteArray, broken);
        const QString a = png(QStringLiteral("tree/a.png"));
        const QString b = file(QStringLiteral("tree/b.png"), broken);
        const QString c = file(QStringLiteral("tree/c.jpg"), broken);
        const QString d = png(QStringLiteral("tree/d.png"), { 7, 9 });

        QStringList statusDuringBoxes;
        m_dialogs.onMessage = [&](const test::FakeDialogs::Message&) {
            // Added before the checks below, so the size is 1 during the first box, which belongs
            // to b, and 2 during the second, which belongs to c.
            statusDuringBoxes << m_form->findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"))->text();
            QVERIFY(m_form->findChild<QProgressBar*>(QStringLiteral("LoadProgress"))->isVisible());
            // The row of the file in question is already in the list.
            QCOMPARE(rows().last().path, statusDuringBoxes.size() == 1 ? b : c);
        };
        m_form->KlasorYukle(m_dir->filePath(QStringLiteral("tree")));
        QVERIFY(loadEnded());

        QCOMPARE(rows(), (QList<ImageRow> { { a, 4, 3 }, { b }, { c }, { d, 7, 9 } }));
        QCOMPARE(m_dialogs.messages.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto& m = m_dialogs.messages[i];
            QCOMPARE(m.caption, QStringLiteral("ERROR"));
            QVERIFY2(m.text.startsWith(QStringLiteral("Filename: ") + (i == 0 ? b : c) + QStringLiteral("\r\r")),
                qPrintable(m.text));
            QVERIFY(!loaderError(m.text).isEmpty());
        }
        QCOMPARE(statusDuringBoxes, QStringList({ "Loading Files...", "Loading Files..." }));
        // The status text and the progress bar seen during the boxes must be gone once the load
        // has ended.
        QVERIFY(m_form->findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"))->text().isEmpty());
        QVERIFY(!m_form->findChild<QProgressBar*>(QStringLiteral("LoadProgress"))->isVisible());
        QCOMPARE(m_form->LastFolder(), m_dir->filePath(QStringLiteral("tree")));
        // The found files include the broken ones: the list tells what the folder held, not what
        // could be measured.
        QCOMPARE(m_form->FoundFiles(), QStringList({ a, b, c, d }));
    }

    // In a folder, a file without an image suffix is passed over with no row and no box.
    void folderWithoutImages()
    {
        file(QStringLiteral("none/readme.txt"), "text");
        m_form->KlasorYukle(m_dir->filePath(QStringLiteral("none")));
        QVERIFY(loadEnded());
        QVERIFY(rows().isEmpty());
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_form->findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"))->text().isEmpty());
    }

    void severalFoldersAtOnce()
    {
        const QString one = png(QStringLiteral("one/1.png"));
        const QString two = png(QStringLiteral("two/2.png"));
        const QString three = png(QStringLiteral("three/3.png"));
        // The folders are given in an order that is not alphabetical, since "three" sorts before
        // "two". The rows must follow the order of the answer, and the last folder is the last one
        // in it.
        m_dialogs.folderAnswers
            = { { folder(QStringLiteral("one")), folder(QStringLiteral("two")), folder(QStringLiteral("three")) } };
        m_form->findChild<QToolButton*>(QStringLiteral("ToolButton2"))->click();
        QVERIFY(loadEnded());

        QCOMPARE(rows(), (QList<ImageRow> { { one, 4, 3 }, { two, 4, 3 }, { three, 4, 3 } }));
        QCOMPARE(m_form->LastFolder(), folder(QStringLiteral("three")));
        const auto& request = m_dialogs.folderRequests[0];
        QCOMPARE(request.title, QStringLiteral("Select folder:"));
        QCOMPARE(request.acceptLabel, QStringLiteral("Select"));
        QVERIFY(request.multiple);
        QVERIFY(request.startFolder.isEmpty());

        // Opens the dialog a second time only to see where it starts: the first request had no
        // start folder, this one begins at the last folder loaded.
        m_form->findChild<QAction*>(QStringLiteral("Action2"))->trigger();
        QCOMPARE(m_dialogs.folderRequests[1].startFolder, folder(QStringLiteral("three")));
    }

    void foldersThatCannotBeReadAreNamedOnceTheLoadEnds()
    {
        // Root can read folders whatever their mode, so chmod would lock nothing. The same test
        // function is then run without those rights, and its output is shown if it fails.
        if (::geteuid() == 0) {
            QByteArray output;
            QVERIFY2(test::runTestFunctionUnprivileged(QTest::currentTestFunction(), &output) == 0, output.constData());
            return;
        }
        const QString a = png(QStringLiteral("top/a.png"));
        png(QStringLiteral("top/locked/hidden.png"));
        png(QStringLiteral("top/shut/hidden.png"));
        const QString c = png(QStringLiteral("top/z/c.png"));
        const QByteArray damaged = QFile::encodeName(file(QStringLiteral("top/z/d.png"), "not an image"));
        // Locked only after the files inside have been written, as nothing could be created in
        // these folders afterwards.
        for (const char* name : { "top/locked", "top/shut" })
            QVERIFY(::chmod(QFile::encodeName(folder(QString::fromLatin1(name))).constData(), 0) == 0);
        // Runs on every way out, including a failed check, because QTemporaryDir cannot empty a
        // folder that it may not read.
        const auto unlock = qScopeGuard([&] {
            for (const char* name : { "top/locked", "top/shut" })
                ::chmod(QFile::encodeName(folder(QString::fromLatin1(name))).constData(), 0755);
        });
        m_dialogs.folderAnswers = { { folder(QStringLiteral("top")) } };
        m_dialogs.optionAnswers = { true }; // Skip the rest on the damaged file's box
        m_form->findChild<QToolButton*>(QStringLiteral("ToolButton2"))->click();

        // Three rows are a.png, c.png and the damaged d.png; the hidden files in the locked
        // folders add none.
        QTRY_COMPARE(rows().size(), 3);
        QCOMPARE(rows()[0], (ImageRow { a, 4, 3 }));
        QCOMPARE(rows()[1], (ImageRow { c, 4, 3 }));
        // The first box is for d.png. As it is the only damaged file, skipping leaves nothing to
        // sum up, and the second box is the one that names the folders.
        QTRY_COMPARE(m_dialogs.messages.size(), 2);
        QCOMPARE(m_dialogs.messages[1].caption, QStringLiteral("ERROR"));
        QCOMPARE(m_dialogs.messages[1].text,
            "These folders could not be read:\r\r" + folder(QStringLiteral("top/locked")) + ": Permission denied\r"
                + folder(QStringLiteral("top/shut")) + ": Permission denied");
    }

    void dropTakesFoldersAndImagesInItsOrder()
    {
        const QString inFolder1 = png(QStringLiteral("dropped/sub/x.png"));
        // Only the path is kept from this call. The PNG written under a .gif name is removed, and
        // a real GIF takes its place.
        const QString inFolder2 = png(QStringLiteral("dropped/y.gif"), { 5, 5 });
        QFile::remove(inFolder2);
        file(QStringLiteral("dropped/y.gif"), test::gifImage({ 5, 5 }, 1));
        const QString first = png(QStringLiteral("first.PNG"));
        const QString last = file(QStringLiteral("last.webp"), test::qtImage({ 6, 2 }, "webp"));
        const QString text = file(QStringLiteral("notes.txt"), "text");

        // Covers an upper-case suffix, a folder with a subfolder, a text file that is left out
        // without a box, and the same file given twice. The folder's images come in at the
        // folder's place in the drop, between `first` and `last`.
        drop({ first, folder(QStringLiteral("dropped")), text, last, first });
        QCOMPARE(rows(),
            (QList<ImageRow> {
                { first, 4, 3 }, { inFolder1, 4, 3 }, { inFolder2, 5, 5 }, { last, 6, 2 }, { first, 4, 3 } }));
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(m_form->LastFolder(), folder(QStringLiteral("dropped")));
    }

    // A missing path is reported but gets no row, unlike a file that exists and cannot be
    // measured. The paths after it are still loaded.
    void dropOfAMissingPath()
    {
        const QString good = png(QStringLiteral("good.png"));
        const QString missing = m_dir->filePath(QStringLiteral("gone.png"));
        drop({ missing, good });
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("Not a valid file: ") + missing);
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        QCOMPARE(rows(), (QList<ImageRow> { { good, 4, 3 } }));
    }

    void dropOfALongPathArrivesWhole()
    {
        QString name = QStringLiteral("long");
        // Each round adds 37 characters, in folder names of 36, so the path as a whole gets long
        // while each single name stays within file system limits. The loop stops at 300 or more,
        // and the 10 characters of "/image.png" take it past that.
        while (m_dir->filePath(name).size() < 300)
            name += QStringLiteral("/abcdefghijklmnopqrstuvwxyz0123456789");
        const QString path = png(name + QStringLiteral("/image.png"));
        QVERIFY(path.size() > 300);
        drop({ path });
        QCOMPARE(rows(), (QList<ImageRow> { { path, 4, 3 } }));
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void dropsAreTakenAsCopies_data()
    {
        QTest::addColumn<Qt::DropAction>("proposed");
        QTest::newRow("copy proposed") << Qt::CopyAction;
        QTest::newRow("move proposed, as with Shift") << Qt::MoveAction;
        QTest::newRow("link proposed") << Qt::LinkAction;
    }

    void dropsAreTakenAsCopies()
    {
        QFETCH(Qt::DropAction, proposed);
        const QString image = png(QStringLiteral("copied.png"));
        // Uses sendDrop because drop() can propose only a copy. The load has not started when it
        // returns, hence the retrying comparison.
        QCOMPARE(sendDrop({ image }, proposed), Qt::CopyAction);
        QTRY_COMPARE(rows(), (QList<ImageRow> { { image, 4, 3 } }));
    }

    void aDropDuringALoadWaitsItsTurn()
    {
        // The broken file's row goes in at once, well before the load's end.
        QList<ImageRow> expected;
        for (int i = 0; i < 300; ++i) {
            // Padded to three digits so that name order equals number order: without it, "10"
            // would sort before "2".
            const QString name = QStringLiteral("big/%1.png").arg(i, 3, 10, QLatin1Char('0'));
            // Gives each index its own size, so a row in the wrong place cannot match. Index 123
            // becomes 24 by 3, and 299 becomes 50 by 6.
            const QSize size(1 + i % 50, 1 + i / 50);
            expected.append(
                i == 5 ? ImageRow { file(name, "broken") } : ImageRow { png(name, size), size.width(), size.height() });
        }
        expected.append({ png(QStringLiteral("dropped/x.png"), { 7, 7 }), 7, 7 });
        expected.append({ png(QStringLiteral("dropped/y.png"), { 8, 8 }), 8, 8 });
        m_dialogs.folderAnswers = { { folder(QStringLiteral("big")) } };

        // While the box of the broken file is up, a drop comes; it waits for the load to end.
        bool dropped = false;
        // Sends the drop from inside the message box, in the middle of the load. It must be
        // accepted as a copy right away although its files are loaded later.
        m_dialogs.onMessage = [&](const test::FakeDialogs::Message&) {
            dropped = sendDrop({ folder(QStringLiteral("dropped")) }) == Qt::CopyAction;
        };
        child<QToolButton>("ToolButton2")->click();
        QVERIFY(loadEnded());
        QVERIFY(dropped);
        QCOMPARE(m_dialogs.messages.size(), 1);
        // The wait above may end between the two loads, so the 302 rows are waited for: 300 from
        // the first folder and 2 from the drop. The full comparison then shows that the dropped
        // rows come after all the others and not among them.
        QTRY_COMPARE(rows().size(), expected.size());
        QCOMPARE(rows(), expected);
        QCOMPARE(m_form->LastFolder(), folder(QStringLiteral("dropped")));
    }

    void namesThatAreNotTextAreCountedWhenTheLoadEnds()
    {
        const QString good = png(QStringLiteral("odd/good.png"));
        // The byte 0xFF never occurs in valid UTF-8, so a QString cannot carry this name. The path
        // is therefore built as bytes and the file is created with open() instead of the helper.
        const QByteArray bad = QFile::encodeName(folder(QStringLiteral("odd"))) + "/bad\xff.png";
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        m_form->KlasorYukle(folder(QStringLiteral("odd")));
        QVERIFY(loadEnded());
        QCOMPARE(rows(), (QList<ImageRow> { { good, 4, 3 } }));
        QCOMPARE(child<QLabel>("StatusBar1Panel1")->text(),
            QStringLiteral("1 file name is not valid text and was left out."));
        // A second load, of an empty folder, must clear the note about the name left by the first.
        m_form->KlasorYukle(folder(QStringLiteral("big-and-empty")));
        QVERIFY(loadEnded());
        QCOMPARE(child<QLabel>("StatusBar1Panel1")->text(), QString());
    }

    void skipTheRestGivesOneBoxThenASummary_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("Skip the rest on the first box") << true;
        QTest::newRow("OK on every box") << false;
    }

    void skipTheRestGivesOneBoxThenASummary()
    {
        QFETCH(bool, skip);
        QStringList broken;
        for (int i = 0; i < 5; ++i)
            broken << file(QStringLiteral("five/b%1.png").arg(i), "broken");
        const QString good = png(QStringLiteral("five/good.png"));
        // With true, only the first broken file gets its own box and the other four go into a
        // summary at the end, which makes two boxes. With false there are five boxes and no
        // summary.
        m_dialogs.optionAnswers = { skip };
        m_form->KlasorYukle(folder(QStringLiteral("five")));
        QVERIFY(loadEnded());

        QList<ImageRow> expected;
        for (const QString& path : broken)
            expected.append({ path });
        expected.append({ good, 4, 3 });
        // Skipping silences the boxes only; each broken file still has its row.
        QCOMPARE(rows(), expected);
        QCOMPARE(m_dialogs.messages.first().option, QStringLiteral("Skip the rest"));
        QVERIFY(m_dialogs.messages.first().text.startsWith(QStringLiteral("Filename: ") + broken[0] + "\r\r"));
        if (!skip) {
            QCOMPARE(m_dialogs.messages.size(), 5);
            return;
        }
        QCOMPARE(m_dialogs.messages.size(), 2);
        const auto& summary = m_dialogs.messages[1];
        QCOMPARE(summary.caption, QStringLiteral("ERROR"));
        QVERIFY(summary.option.isEmpty());
        const QStringList lines = summary.text.split(u'\r');
        QCOMPARE(lines.first(), QStringLiteral("These files could not be loaded:"));
        // A heading, an empty line, then one line for each of the four skipped files. The file
        // that had its own box is not repeated, so broken[1] is found at lines[2].
        QCOMPARE(lines.size(), 2 + 4);
        for (int i = 1; i < 5; ++i)
            QVERIFY2(lines[1 + i].startsWith(broken[i] + QStringLiteral(": ")), qPrintable(lines[1 + i]));
    }

    void aDropOfSeveralDamagedFilesOffersSkipOnce()
    {
        // A drop is one command: "Skip the rest" on its first damaged file holds for the rest of it, folders too.
        QStringList broken;
        for (int i = 0; i < 3; ++i)
            broken << file(QStringLiteral("loose/b%1.png").arg(i), "broken");
        const QString inFolder = file(QStringLiteral("more/c.png"), "broken");
        const QString good = png(QStringLiteral("loose/good.png"));
        m_dialogs.optionAnswers = { true };
        // The damaged files are spread out on purpose: two loose ones, one inside a folder, and
        // one after a good image. The three that follow the first must end up in one summary, in
        // the order of the drop.
        sendDrop({ broken[0], broken[1], folder(QStringLiteral("more")), good, broken[2] }, Qt::CopyAction);
        QTRY_COMPARE(rows().size(), 5);
        QTRY_COMPARE(m_dialogs.messages.size(), 2);
        QCOMPARE(m_dialogs.messages[0].option, QStringLiteral("Skip the rest"));
        const QStringList lines = m_dialogs.messages[1].text.split(u'\r');
        QCOMPARE(lines.size(), 2 + 3);
        QVERIFY(lines[2].startsWith(broken[1] + ": "));
        QVERIFY(lines[3].startsWith(inFolder + ": "));
        QVERIFY(lines[4].startsWith(broken[2] + ": "));
    }

    void aDropOfItemsThatAreNotFilesSaysSoOnce()
    {
        const QString a = png(QStringLiteral("web/a.png"));
        const QString b = png(QStringLiteral("web/b.png"));
        // Built by hand because sendDrop makes file URLs only. Two local files surround a web
        // address and a data URL, and the drag must still be accepted.
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x.png")),
            QUrl(QStringLiteral("data:image/png;base64,AAAA")), QUrl::fromLocalFile(b) });
        const Qt::DropActions possible = Qt::CopyAction;
        QDragEnterEvent enter(QPoint(20, 200), possible, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(20, 200), possible, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_form.get(), &dropped);
        QTRY_COMPARE(rows().size(), 2);
        QCOMPARE(rows()[0].path, a);
        QCOMPARE(rows()[1].path, b);
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
        // Both items are counted in one box, and the local files on either side of them are loaded
        // in order.
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("2 dropped items are not files and were left out."));
    }

    // Adds the same path by a direct call, by a drop and through the dialog. None of the three
    // ways may drop it as already listed.
    void sameFileTwiceGivesTwoRows()
    {
        const QString a = png(QStringLiteral("a.png"));
        m_form->Ekle(a);
        drop({ a });
        m_dialogs.openFilesAnswers = { { a } };
        m_form->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->click();
        QVERIFY(loadEnded());
        QCOMPARE(rows(), (QList<ImageRow> { { a, 4, 3 }, { a, 4, 3 }, { a, 4, 3 } }));
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated .moc file has to be included by hand,
// after the class it describes.
MIREVO_APP_TEST_MAIN(TestImageLoading)
#include "tst_image_loading.moc"
