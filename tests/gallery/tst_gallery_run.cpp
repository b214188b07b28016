// One gallery run, as the window and the command line both start it: the lock on the thumbnail folder, the
// thumbnails the page no longer shows, and a stop.

#include "gallery/gallery_run.h"
#include "support/files.h"
#include "support/image_fixtures.h"

#include <QLockFile>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace mirevo;

namespace {

// A file that cannot be opened reads as empty, so a missing page fails the comparisons with known
// text below.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The thumbnails in a folder, by name.
QStringList thumbnailsIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList({ QStringLiteral("*.jpg"), QStringLiteral("*.png") }, QDir::Files);
    names.sort();
    return names;
}

} // namespace

// Qt Test runs each private slot as a test; job() is no slot and only builds their input. Each
// test has its own temporary folder and calls writeGallery on it, then judges the run by its
// outcome, its hooks and the files left on disk.
class TestGalleryRun : public QObject {
    Q_OBJECT

    gallery::GalleryJob job(const QTemporaryDir& dir, const QStringList& images)
    {
        gallery::GalleryJob job;
        job.images = images;
        // The tests count on the thumbnail folder's name coming from the page's: g.html gives
        // g-thumbs beside it.
        job.pagePath = dir.filePath(QStringLiteral("g.html"));
        // The .invalid domain is reserved and never resolves, so no real host is named.
        job.cdnHost = QStringLiteral("cdn.invalid");
        job.thumbnailBox = 64;
        return job;
    }

private slots:
    void thumbnailsThePageNoLongerShowsGoOnceItIsWritten()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, "a.png", test::qtImage({ 200, 100 }, "png"));
        const QString b = test::writeFileIn(dir, "b.png", test::qtImage({ 100, 200 }, "png"));
        QVERIFY(gallery::writeGallery(job(dir, { a, b })).written);
        const QString folder = dir.filePath(QStringLiteral("g-thumbs"));
        const QStringList both = thumbnailsIn(folder);
        QCOMPARE(both.size(), 2);

        // This file is no thumbnail, so the second run's tidying must leave it alone.
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "someone's"));
        QVERIFY(gallery::writeGallery(job(dir, { a })).written);
        const QStringList left = thumbnailsIn(folder);
        QCOMPARE(left.size(), 1);
        // The thumbnail left must bear a name from the first run: image a keeps its thumbnail's
        // name when b leaves the page.
        QVERIFY(both.contains(left.first()));
        const QByteArray page = read(dir.filePath(QStringLiteral("g.html")));
        QVERIFY(page.contains(("g-thumbs/" + left.first()).toUtf8()));
        QCOMPARE(page.count("<img "), 1);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("notes.txt"))));
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral(".lock"))));
    }

    void aRunWaitsForALiveRunAndSaysSo()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, "a.png", test::qtImage({ 200, 100 }, "png"));
        const QString folder = dir.filePath(QStringLiteral("g-thumbs"));
        QVERIFY(QDir().mkpath(folder));
        // Held by pointer so that the test can let go of the lock midway: destroying a QLockFile
        // unlocks it.
        auto other = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral(".lock")));
        QVERIFY(other->tryLock(0));

        std::atomic<int> waitingSaid = 0;
        std::atomic<int> goingOnSaid = 0;
        QString where; // written by the run before it says so
        gallery::GalleryHooks hooks;
        hooks.waiting = [&](const QString& folderSaid, bool waiting) {
            if (waiting)
                where = folderSaid;
            // The atomic count goes up after the folder is stored, so once the test thread has
            // read 1 it can read the folder without a race.
            ++(waiting ? waitingSaid : goingOnSaid);
        };
        gallery::GalleryOutcome outcome;
        std::thread run([&] { outcome = gallery::writeGallery(job(dir, { a }), hooks); });
        QTRY_COMPARE_WITH_TIMEOUT(waitingSaid.load(), 1, 5000);
        QCOMPARE(where, folder);
        // Checked while the other lock is still held: a waiting run must not have written its page
        // yet.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("g.html"))));
        // The lock must go before the join, or the join would wait for a run that is itself
        // waiting for the lock.
        other.reset();
        run.join();
        // The outcome is written on the run's thread, so it is read only after the join.
        QVERIFY(outcome.written);
        QCOMPARE(goingOnSaid.load(), 1);
        // The lock was given up, not taken over, so no host is named.
        QVERIFY(outcome.lockTakenFrom.isEmpty());
    }

    void aStopWhileWaitingWritesNothing()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, "a.png", test::qtImage({ 200, 100 }, "png"));
        const QString page = test::writeFileIn(dir, "g.html", "the old page");
        const QString folder = dir.filePath(QStringLiteral("g-thumbs"));
        QVERIFY(QDir().mkpath(folder));
        QLockFile other(QDir(folder).filePath(QStringLiteral(".lock")));
        QVERIFY(other.tryLock(0));

        std::atomic<bool> stop = false;
        gallery::GalleryHooks hooks;
        hooks.stop = &stop;
        hooks.waiting = [&](const QString&, bool waiting) {
            // Stopping from inside the hook makes the stop arrive when the run has already found
            // the lock taken. The other lock is held until the test ends, so the run cannot get
            // past it by waiting.
            if (waiting)
                stop = true;
        };
        QVERIFY(!gallery::writeGallery(job(dir, { a }), hooks).written);
        QCOMPARE(read(page), QByteArray("the old page"));
        QVERIFY(thumbnailsIn(folder).isEmpty());
    }

    void aRunStoppedBeforeItsThumbnailsWritesNothingAndLetsGo()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, "a.png", test::qtImage({ 200, 100 }, "png"));
        const QString page = test::writeFileIn(dir, "g.html", "the old page");
        // Set before the run starts, and nobody else holds the lock, so the stop alone keeps the
        // page from being written.
        std::atomic<bool> stop = true;
        gallery::GalleryHooks hooks;
        hooks.stop = &stop;
        QVERIFY(!gallery::writeGallery(job(dir, { a }), hooks).written);
        QCOMPARE(read(page), QByteArray("the old page"));
        const QString folder = dir.filePath(QStringLiteral("g-thumbs"));
        // A missing folder lists as empty too, so this holds whether or not the run created it.
        QVERIFY(thumbnailsIn(folder).isEmpty());
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral(".lock"))));
    }

    void anotherMachinesLockIsTakenOverAndNamed()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, "a.png", test::qtImage({ 200, 100 }, "png"));
        const QString folder = dir.filePath(QStringLiteral("g-thumbs"));
        QVERIFY(QDir().mkpath(folder));
        const QString lock = QDir(folder).filePath(QStringLiteral(".lock"));
        // A lock file written by hand stands in for a run on another computer. Its third line is
        // the host name that the run must report.
        QVERIFY(test::writeFile(lock, "4242\nmirevo-page\nfaraway-host\n0f1e2d3c4b5a69788796a5b4c3d2e1f0\n"));
        QStringList said;
        gallery::GalleryHooks hooks;
        hooks.tookOver = [&](const QString& file, const QString& host) { said << file << host; };
        const gallery::GalleryOutcome outcome = gallery::writeGallery(job(dir, { a }), hooks);
        QVERIFY(outcome.written);
        QCOMPARE(outcome.lockTakenFrom, QStringLiteral("faraway-host"));
        // Comparing the whole list also shows that the hook was called exactly once, with the lock
        // file first and the host second.
        QCOMPARE(said, (QStringList { lock, QStringLiteral("faraway-host") }));
        QVERIFY(!QFile::exists(lock));
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestGalleryRun)
#include "tst_gallery_run.moc"
