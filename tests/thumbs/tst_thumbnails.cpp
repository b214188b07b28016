/*
 * Checks how thumbnails are sized, made, named and cleared away, using image files written for the
 * purpose. A test with a _data function runs once for each of its rows, whose columns QFETCH reads
 * by name; the others play one story from start to end. The central call is makeThumbnails: the
 * names it returns answer the list of images entry by entry, empty where no thumbnail was made,
 * and removeStaleThumbnails takes such a list to know what to keep. Source images mostly share one
 * directory, while output folders belong to the test that makes them.
 */
#include "platform/errors.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "thumbs/thumbnails.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace mirevo;
using thumbs::Thumbnail;

namespace {

// The format is recognised from the bytes themselves, not from the thumbnail's extension. Bytes
// that cannot be decoded give a null image, whose size then fails the caller's comparison.
QImage decoded(const Thumbnail& thumbnail)
{
    return QImage::fromData(thumbnail.bytes);
}

// The limits leave room for what JPEG compression and scaling do to a colour, so a pure red need
// not come back as exactly 255, 0, 0. Green is not looked at.
bool reddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 90;
}

} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The directory lives as long as the test object, so a name used by two tests means the same
    // path in both. That is why the names carry their test, as in run-a.jpg or order-0.jpg.
    QString write(const QString& name, const QByteArray& bytes) { return test::writeFileIn(m_dir, name, bytes); }

private slots:
    // Sharp on screens of double density: twice the page's larger size when both are pixels, within bounds.
    void defaultBoxFollowsThePageSize_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("box");
        // Twice 100 is 200, which is below the least box, so the result is raised to 256.
        QTest::newRow("the window's defaults") << "100px"
                                               << "100px" << 256;
        QTest::newRow("300px") << "300px"
                               << "300px" << 600;
        // The larger size counts whichever column it stands in: 2 x 500 = 1000, not 2 x 80 = 160.
        QTest::newRow("the larger counts") << "80px"
                                           << "500px" << 1000;
        QTest::newRow("small") << "40px"
                               << "20px" << 256;
        // Twice 5000 would be 10000; the upper bound cuts it to 4096.
        QTest::newRow("huge") << "5000px"
                              << "10px" << 4096;
        QTest::newRow("spaces and capitals") << " 300PX "
                                             << "200px" << 600;
        // One size that is not in pixels is enough to fall back to 256. Going by the 300px alone
        // would give 600.
        QTest::newRow("a percentage") << "50%"
                                      << "300px" << 256;
        QTest::newRow("em") << "300px"
                            << "20em" << 256;
        QTest::newRow("auto") << "auto"
                              << "auto" << 256;
        // Only whole pixels count. Were the fraction understood, twice 150.5 would give 301
        // instead of the 256 expected here.
        QTest::newRow("a fraction") << "150.5px"
                                    << "100px" << 256;
        // A number too large to hold is treated like a size that cannot be read, hence 256 and not
        // the upper bound of 4096.
        QTest::newRow("digits beyond an int") << "99999999999px"
                                              << "100px" << 256;
    }

    void defaultBoxFollowsThePageSize()
    {
        QFETCH(QString, height);
        QFETCH(QString, width);
        QFETCH(int, box);
        QCOMPARE(thumbs::defaultBoxFor(height, width), box);
    }

    // One rule for the window and the command line: an opened page keeps its box while its thumbnails keep their
    // size, gets one worked out anew for a new size, and an explicit size wins.
    void boxOfAReopenedPage_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("pageBox"); // 0: the page had no thumbnails, or did not tell their box
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("box");
        // The page's box is 300 on purpose: working it out from 200px would give 400, so the
        // result tells whether the box was kept or computed.
        QTest::newRow("neither height nor width changes: the page's box") << "200px"
                                                                          << "100px" << 300 << 0 << 300;
        QTest::newRow("a new height: worked out anew") << "300px"
                                                       << "100px" << 300 << 0 << 600;
        // A change of either size is enough. The new width is now the larger one, so the box is 2
        // x 450 = 900.
        QTest::newRow("a new width: worked out anew") << "200px"
                                                      << "450px" << 300 << 0 << 900;
        // The size has changed, so the page's 300 no longer holds, and a size in em yields the
        // fallback of 256.
        QTest::newRow("a new size not in pixels") << "12em"
                                                  << "100px" << 300 << 0 << 256;
        // The sizes are unchanged, but there is no box to keep, so it is computed: 2 x 200 = 400.
        QTest::newRow("a page without a box") << "200px"
                                              << "100px" << 0 << 0 << 400;
        // A chosen size is taken as it is: 96 stays 96, though a computed box would be at least
        // 256.
        QTest::newRow("an explicit size wins over the page's box") << "200px"
                                                                   << "100px" << 300 << 96 << 96;
        QTest::newRow("an explicit size wins over a new size") << "300px"
                                                               << "100px" << 300 << 96 << 96;
    }

    void boxOfAReopenedPage()
    {
        QFETCH(QString, height);
        QFETCH(QString, width);
        QFETCH(int, pageBox);
        QFETCH(int, chosen);
        QFETCH(int, box);
        // The opened page is the same in each row, 200px high and 100px wide; the rows vary only
        // its box and what is asked for now.
        const thumbs::PageBox page { pageBox, QStringLiteral("200px"), QStringLiteral("100px") };
        QCOMPARE(thumbs::thumbnailBoxFor(height, width, page, chosen), box);
    }

    // The expected sizes assume a box of 256, which makeThumbnail uses when it is given none. The
    // longer side becomes 256 and the other follows: 800 x 600 is scaled by 0.32 to 256 x 192.
    void sizesAndTurns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // of the thumbnail; empty when there is none
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("redCorner"); // where the stored top-left quarter ends up: "tl", "tr", "bl", "br"
        QTest::newRow("landscape") << "l.jpg" << test::jpegWithOrientation({ 800, 600 }, 1) << QSize(256, 192) << "jpg"
                                   << "tl";
        QTest::newRow("portrait") << "p.jpg" << test::jpegWithOrientation({ 600, 800 }, 1) << QSize(192, 256) << "jpg"
                                  << "tl";
        // Orientation 3 is a half turn, so width and height keep their places while the red
        // quarter moves to the opposite corner.
        QTest::newRow("turned half round (3)")
            << "o3.jpg" << test::jpegWithOrientation({ 800, 600 }, 3) << QSize(256, 192) << "jpg"
            << "br";
        // Orientation 6 is shown after a quarter turn clockwise: the stored 800 x 600 stands as
        // 600 x 800, which fits the box as 192 x 256, and the top-left quarter lands at the top
        // right.
        QTest::newRow("turned right (6)")
            << "o6.jpg" << test::jpegWithOrientation({ 800, 600 }, 6) << QSize(192, 256) << "jpg"
            << "tr";
        // A quarter turn the other way gives the same size as orientation 6, so only the red
        // corner tells the two apart.
        QTest::newRow("turned left (8)") << "o8.jpg" << test::jpegWithOrientation({ 800, 600 }, 8) << QSize(192, 256)
                                         << "jpg"
                                         << "bl";
        QTest::newRow("smaller than the box, never enlarged")
            << "s.jpg" << test::jpegWithOrientation({ 100, 40 }, 1) << QSize(100, 40) << "jpg"
            << "tl";
        QTest::newRow("PNG with transparency")
            << "a.png" << test::qtImage({ 600, 300 }, "png", -1, true) << QSize(256, 128) << "png"
            << "";
        // The pixels decide the format, not the presence of an alpha channel: with nothing
        // transparent in it, the image becomes a JPEG.
        QTest::newRow("PNG with an alpha channel, all opaque")
            << "o.png" << test::qtImage({ 300, 600 }, "png") << QSize(128, 256) << "jpg"
            << "";
        QTest::newRow("animated GIF: its first frame")
            << "g.gif" << test::gifImage({ 512, 512 }, 3) << QSize(256, 256) << "jpg"
            << "";
        QTest::newRow("TIFF") << "t.tif" << test::qtImage({ 1024, 512 }, "tif") << QSize(256, 128) << "jpg"
                              << "";
        // The bytes begin with the JPEG start marker, so a look at the first two alone would
        // accept the file; only decoding shows that nothing follows.
        QTest::newRow("broken file") << "b.jpg" << QByteArray("\xff\xd8 not really") << QSize() << ""
                                     << "";
    }

    void sizesAndTurns()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QString, extension);
        QFETCH(QString, redCorner);
        const auto thumbnail = thumbs::makeThumbnail(write(name, bytes));
        // A default QSize is invalid, which is how a row says that no thumbnail is expected. Such
        // a row ends at the return below, before anything is read from the missing thumbnail.
        QCOMPARE(thumbnail.has_value(), size.isValid());
        if (!thumbnail)
            return;
        QCOMPARE(thumbnail->size, size);
        QCOMPARE(thumbnail->extension, extension);
        const QImage image = decoded(*thumbnail);
        // The size told beside the bytes and the size of the decoded picture must agree, so both
        // are compared with the row's.
        QCOMPARE(image.size(), size);
        // The thumbnail carries no EXIF of its own: what it shows is already upright.
        QVERIFY(!thumbnail->bytes.contains("Exif"));
        if (extension == u"png")
            QVERIFY(image.hasAlphaChannel());
        if (redCorner.isEmpty())
            return;
        // These are the last column and row, not the width and height, so the points below lie two
        // pixels inside each corner, clear of the outermost edge.
        const int w = image.width() - 1;
        const int h = image.height() - 1;
        const QMap<QString, QPoint> corners { { "tl", { 2, 2 } }, { "tr", { w - 2, 2 } }, { "bl", { 2, h - 2 } },
            { "br", { w - 2, h - 2 } } };
        // All four corners are tested, and exactly the expected one may be red. A picture turned
        // the wrong way or mirrored therefore fails at two corners, not unnoticed at one.
        for (auto it = corners.cbegin(); it != corners.cend(); ++it)
            QVERIFY2(reddish(image.pixel(it.value())) == (it.key() == redCorner), qPrintable(it.key()));
    }

    // Follows one folder through two runs and a clean-up. The second run must reuse the thumbnail
    // of an unchanged image and give a changed one a new name; the old file goes only when
    // removeStaleThumbnails is called.
    void aSecondRunMakesOnlyWhatChanged()
    {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("gallery-thumbs"));
        const QString a = write(QStringLiteral("run-a.jpg"), test::jpegWithOrientation({ 640, 480 }, 1));
        const QString b = write(QStringLiteral("run-b.png"), test::qtImage({ 300, 300 }, "png", -1, true));
        const QString broken = write(QStringLiteral("run-broken.jpg"), "no");
        // The list holds a file that is no image and names one image twice. The broken one keeps
        // its place as an empty name, so b stays at index 2, and both entries of a share one file:
        // four names, two files.
        const auto first = thumbs::makeThumbnails({ a, broken, b, a }, folder);
        QCOMPARE(first.names.size(), 4);
        QVERIFY(first.names[0].endsWith(QStringLiteral(".jpg")));
        QVERIFY(first.names[1].isEmpty());
        QVERIFY(first.names[2].endsWith(QStringLiteral(".png")));
        QCOMPARE(first.names[3], first.names[0]);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        // The modification time shows later whether the file was written again; an equal name
        // alone would not tell reuse from remaking.
        const QDateTime made = QFileInfo(QDir(folder).filePath(first.names[0])).lastModified();

        // b changes; a does not, and keeps its file untouched.
        QVERIFY(test::writeFile(b, test::qtImage({ 200, 100 }, "png", -1, true)));
        // The broken image is left out this time, so b has moved from index 2 to index 1, which
        // the comparisons below allow for.
        const auto second = thumbs::makeThumbnails({ a, b }, folder);
        QCOMPARE(second.names[0], first.names[0]);
        QVERIFY(second.names[1] != first.names[2]);
        QCOMPARE(QFileInfo(QDir(folder).filePath(first.names[0])).lastModified(), made);

        // The stale thumbnail goes; a file of someone else's stays.
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "mine"));
        // This name has 32 hexadecimal digits like a thumbnail's key but ends in .jpeg, which is
        // not an ending used for thumbnails here. A clean-up that went by the digits alone would
        // delete it.
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("0123456789abcdef0123456789abcdef.jpeg")), "x"));
        // The names of the latest run are the ones to keep. The first thumbnail of b is not among
        // them, so it is the one file that must disappear.
        thumbs::removeStaleThumbnails(folder, second.names);
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.sort();
        QStringList expected { second.names[0], second.names[1], QStringLiteral("notes.txt"),
            QStringLiteral("0123456789abcdef0123456789abcdef.jpeg") };
        // Names begin with keys whose order cannot be foreseen, so both lists are sorted the same
        // way before they are compared.
        expected.sort();
        QCOMPARE(left, expected);
    }

    // Four workers may finish the twelve images in any order, yet the names must follow the list
    // and the progress must only rise.
    void resultsComeInListOrderWhateverTheThreads()
    {
        QTemporaryDir out;
        QStringList images;
        for (int i = 0; i < 12; ++i)
            images << write(QStringLiteral("order-%1.jpg").arg(i), test::jpegWithOrientation({ 300 + 10 * i, 200 }, 1));
        // Starting at -1 lets a first report of 0 images done count as progress.
        qsizetype lastDone = -1;
        bool progressInOrder = true;
        thumbs::MakeOptions options;
        options.threads = 4;
        options.box = 64;
        // The outcome is gathered in a flag because a QVERIFY in here would only leave the lambda,
        // not the test.
        options.progress = [&](qsizetype done, qsizetype total) {
            progressInOrder = progressInOrder && done > lastDone && total == 12;
            lastDone = done;
        };
        const auto made = thumbs::makeThumbnails(images, out.path(), options);
        QVERIFY(progressInOrder);
        // The last report must be the full count; rising numbers alone would also fit a run that
        // stopped reporting early.
        QCOMPARE(lastDone, 12);
        // Each image is of its own width, so each thumbnail of its own height tells whose it is.
        for (int i = 0; i < 12; ++i) {
            // The expected size comes from the same kind of scaling: 300 x 200 in a box of 64
            // gives 64 x 42, as QSize drops the fraction of 42.67.
            const QImage image(out.filePath(made.names[i]));
            QCOMPARE(image.size(), QSize(300 + 10 * i, 200).scaled(64, 64, Qt::KeepAspectRatio));
        }
    }

    // The flag is already set when the run begins, so nothing may be written, and the result must
    // say that it was stopped. The options hold only the flag's address, so the flag has to
    // outlive the call.
    void stopping()
    {
        QTemporaryDir out;
        const QString a = write(QStringLiteral("stop.jpg"), test::jpegWithOrientation({ 64, 64 }, 1));
        std::atomic<bool> stop = true;
        thumbs::MakeOptions options;
        options.stop = &stop;
        const auto made = thumbs::makeThumbnails({ a, a }, out.path(), options);
        QVERIFY(made.stopped);
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    void aFolderThatCannotBeWritten()
    {
        QTemporaryDir out;
        const QString blocked = out.filePath(QStringLiteral("gallery-thumbs"));
        QVERIFY(test::writeFile(blocked, "a file where the folder belongs"));
        const QString a = write(QStringLiteral("blocked.jpg"), test::jpegWithOrientation({ 64, 64 }, 1));
        // Turns the exception into its message. When nothing is thrown the result is an empty
        // string, which fits none of the messages expected below, so an unexpected success fails
        // too.
        const auto failure = [&a](const QString& folder) {
            try {
                thumbs::makeThumbnails({ a }, folder);
            } catch (const platform::Error& error) {
                return error.message();
            }
            return QString();
        };
        // A plain file stands at the folder's path, so the message must carry both that path and
        // the system's reason.
        QCOMPARE(failure(blocked), QStringLiteral("Cannot create folder \"%1\". Not a directory").arg(blocked));
        // A full disk, where the folder can be made but the files not.
        const test::SmallFileSystem disk;
        // The check above has already run by now; only the part with the full disk is skipped.
        if (!disk.isMounted())
            QSKIP("cannot mount a small file system here (needs root)");
        QVERIFY(disk.fillLeaving(QStringLiteral("filler"), 0));
        // The folder is made by the test once the disk is full, so the failure has to come from
        // writing the thumbnail and not from creating its folder.
        QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("t")));
        const QString full = failure(disk.filePath(QStringLiteral("t")));
        // The file's name in the message contains a key the test does not work out, so only what
        // stands before and after it is compared.
        QVERIFY2(full.startsWith(QStringLiteral("Cannot create file \"%1/").arg(disk.filePath(QStringLiteral("t"))))
                && full.endsWith(QStringLiteral(".jpg\". No space left on device")),
            qPrintable(full));
        QVERIFY(QDir(disk.filePath(QStringLiteral("t"))).entryList(QDir::Files).isEmpty());
    }

    // A page ending in exactly .html trades that ending for -thumbs; any other name gets .thumbs
    // added to the whole of it. So gallery.html and gallery.htm in one folder do not share their
    // thumbnails.
    void theFolderBesideThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("folder");
        QTest::newRow("an HTML page") << "/srv/www/gallery.html"
                                      << "/srv/www/gallery-thumbs";
        QTest::newRow("another suffix") << "/srv/www/gallery.htm"
                                        << "/srv/www/gallery.htm.thumbs";
        QTest::newRow("dots in the name") << "/srv/www/my.trip.htm"
                                          << "/srv/www/my.trip.htm.thumbs";
        QTest::newRow("no suffix") << "/srv/www/gallery"
                                   << "/srv/www/gallery.thumbs";
        QTest::newRow("a suffix in capitals is another page on this system") << "/srv/www/gallery.HTML"
                                                                             << "/srv/www/gallery.HTML.thumbs";
        // With nothing before the ending there would be no name left to build on, so .html counts
        // as a whole name and gets .thumbs added.
        QTest::newRow("only a suffix") << "/srv/www/.html"
                                       << "/srv/www/.html.thumbs";
    }

    void theFolderBesideThePage()
    {
        QFETCH(QString, page);
        QFETCH(QString, folder);
        QCOMPARE(thumbs::thumbnailFolderFor(page), folder);
    }

    // Two limits are told apart: an image that is over the budget by itself is refused, while
    // images that only exceed it together have to take turns.
    void theDecodingBudget()
    {
        // Several scans keep every coefficient of the image: four megapixels cost far more than one scan.
        const QString baseline = write("baseline.jpg", test::qtImage({ 2000, 2000 }, "jpg"));
        const QString scans = write("scans.jpg", test::qtImage({ 2000, 2000 }, "jpg", -1, false, true));
        const thumbs::DecodeCost once = thumbs::decodeCost(baseline);
        const thumbs::DecodeCost several = thumbs::decodeCost(scans);
        QCOMPARE(several.size, QSize(2000, 2000));
        // 2000 x 2000 x 2 is 8,000,000 bytes, room for one 16-bit coefficient per pixel. The file
        // of several scans must cost more than that, and exceed the single scan by more than that
        // as well.
        QVERIFY2(several.bytes > 2000 * 2000 * 2 && several.bytes > once.bytes + 2000 * 2000 * 2,
            qPrintable(QStringLiteral("%1 / %2").arg(once.bytes).arg(several.bytes)));

        // Above the budget alone: refused and told; the others are made.
        const QString small = write("small.png", test::qtImage({ 30, 20 }, "png"));
        thumbs::MakeOptions options;
        options.threads = 2;
        // One byte short of what the costly image needs. The single scan was just shown to cost at
        // least eight million bytes less, so it still fits.
        options.decodeBudget = several.bytes - 1;
        QTemporaryDir out;
        thumbs::MadeThumbnails made = thumbs::makeThumbnails({ small, scans, baseline }, out.path(), options);
        QCOMPARE(made.tooLarge.size(), 1);
        // The index is the place in the list handed in, which lets a caller find the path that
        // belongs to the refusal.
        QCOMPARE(made.tooLarge[0].index, 1);
        QCOMPARE(made.tooLarge[0].size, QSize(2000, 2000));
        QVERIFY(!made.names[0].isEmpty() && made.names[1].isEmpty() && !made.names[2].isEmpty());
        QVERIFY(!made.stopped);
        QCOMPARE(
            thumbs::tooLargeMessage(scans, QSize(2000, 2000)), scans + ": too large to make a thumbnail (2000 x 2000)");

        // Within it one at a time: four workers, room for one such image, every thumbnail made.
        options.threads = 4;
        // Room for one of these images but not for two. A worker that finds the budget in use has
        // to wait; giving up instead would show as a refusal or an empty name below.
        options.decodeBudget = several.bytes + 1;
        QStringList images;
        for (int i = 0; i < 4; ++i)
            images << write(
                QStringLiteral("scans%1.jpg").arg(i), test::qtImage({ 2000, 2000 }, "jpg", -1, false, true));
        QTemporaryDir more;
        made = thumbs::makeThumbnails(images, more.path(), options);
        QVERIFY(made.tooLarge.isEmpty());
        // An empty name stands for a thumbnail that was not made, so none may be found.
        QCOMPARE(made.names.count(QString()), 0);
    }

    // Opened as a plain file, a pipe would wait for a writer for ever, and /proc/kmsg (a regular file to stat) for
    // the kernel's next message, and so would the whole run. Both are opened and read without waiting: the pipe is
    // refused at the open (the list said so when it was made), the kernel's log fails its first read and is told.
    void filesThatWouldWaitGetNoThumbnail_data()
    {
        // The column told says whether the file must be listed in made.unreadable. Neither kind
        // gets a thumbnail.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("told");
        QTest::newRow("a pipe nobody writes to") << "pipe" << false;
        QTest::newRow("the kernel's log, read empty") << "kmsg" << true;
    }

    void filesThatWouldWaitGetNoThumbnail()
    {
        QFETCH(QString, kind);
        QFETCH(bool, told);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("pipe.png"));
        if (kind == u"pipe") {
            // The pipe is created but never opened for writing, so an ordinary open for reading
            // would block.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QString why;
            // The path comes back empty when this system cannot provide the case, with the reason
            // in why.
            path = test::kernelLogReadEmpty(&why);
            if (path.isEmpty())
                QSKIP(qPrintable(why));
        }
        const QString photo = write("beside it.png", test::qtImage({ 30, 20 }, "png"));
        QTemporaryDir out;
        thumbs::MakeOptions options;
        // With a single worker, waiting on the first file would hold up the photo behind it, so
        // the photo's thumbnail shows that the run went on.
        options.threads = 1;
        const thumbs::MadeThumbnails made = thumbs::makeThumbnails({ path, photo }, out.path(), options);
        QCOMPARE(made.names.size(), 2);
        QVERIFY(made.names[0].isEmpty());
        QVERIFY(!made.names[1].isEmpty());
        QVERIFY(!made.stopped);
        QVERIFY(made.damaged.isEmpty() && made.tooLarge.isEmpty());
        // The pipe has no thumbnail and no report either, while the kernel's log must be reported
        // with its index and the system's reason.
        QCOMPARE(made.unreadable.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(made.unreadable[0].index, 0);
            QCOMPARE(thumbs::unreadableMessage(path, made.unreadable[0].reason),
                QStringLiteral("/proc/kmsg: cannot be read (Resource temporarily unavailable), no thumbnail"));
        }
    }

    // Whatever makes an image's thumbnail change is in its key: one input changed at a time.
    void theKeyFollowsEachOfItsInputs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another path, same bytes and time") << "path";
        QTest::newRow("another size, same time") << "size";
        QTest::newRow("another modification time") << "time";
        QTest::newRow("another box") << "box";
    }

    void theKeyFollowsEachOfItsInputs()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("a.jpg"));
        QVERIFY(test::writeFile(image, "0123456789"));
        // A fixed time in whole seconds can be set again exactly after a file is rewritten or
        // copied, so the time changes only in the row that means it to.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        // ReadWrite opens the file without emptying it, so setting the time leaves the bytes, and
        // with them the size, as they were.
        const auto setTime = [](const QString& path, const QDateTime& when) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
        };
        QVERIFY(setTime(image, time));
        const QString key = thumbs::thumbnailKey(image, 256);
        // The pattern asks for exactly 32 lowercase hexadecimal digits. The \z admits nothing
        // after them, whereas a $ would let a final newline pass.
        static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{32}\\z"));
        QVERIFY2(hex.match(key).hasMatch(), qPrintable(key));
        QCOMPARE(thumbs::thumbnailKey(image, 256), key); // the same inputs, the same key

        QString other = image;
        int box = 256;
        if (change == u"path") {
            other = dir.filePath(QStringLiteral("b.jpg"));
            QVERIFY(QFile::copy(image, other));
            // The copy has a modification time of its own; without this step two inputs would
            // differ and the row would prove nothing about the path.
            QVERIFY(setTime(other, time));
        } else if (change == u"size") {
            // Eleven bytes instead of ten. Writing also moves the modification time, so it is set
            // back on the next line.
            QVERIFY(test::writeFile(image, "01234567890"));
            QVERIFY(setTime(image, time));
        } else if (change == u"time") {
            QVERIFY(setTime(image, time.addSecs(1)));
        } else {
            box = 512;
        }
        QVERIFY(thumbs::thumbnailKey(other, box) != key);
    }

    // An unfinished file is named with a dot, a key, .jpg or .png, another dot and a suffix.
    // Whatever departs from that pattern in one place must survive the clean-up.
    void leftoversOfAKilledRunGo()
    {
        QTemporaryDir dir;
        const QString key = thumbs::thumbnailKey(QStringLiteral("/x.jpg"), 256);
        const QStringList leftovers { "." + key + ".jpg.k3j9x0", "." + key + ".png.a" };
        // Near misses: a finished thumbnail, a foreign file, a hidden file without a key, an empty
        // suffix and a suffix with a hyphen.
        const QStringList kept { key + ".jpg", "notes.txt", ".notes.txt.k3j9x0", "." + key + ".jpg.",
            "." + key + ".jpg.A-B" };
        for (const QString& name : leftovers + kept)
            QVERIFY(test::writeFile(dir.filePath(name), "x"));
        thumbs::removeUnfinishedThumbnails(dir.path());
        // Names that begin with a dot are listed only with QDir::Hidden; without it the leftovers
        // would seem gone even if they were still there.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(left, expected);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the code moc generates for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
