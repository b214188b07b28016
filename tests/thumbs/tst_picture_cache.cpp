/*
 * Tests PictureCache, which makes scaled pictures on worker threads and delivers them through the
 * event loop, alone and beside makeThumbnails() on a shared DecodeBudget. The tests steer the
 * threads instead of relying on timing: a Decodes hook stops chosen workers at a gate,
 * someoneWaits() shows when a thread queues for the budget, and the test then checks states and
 * order before it opens the gate. Budgets and hooks are declared before the caches that use them,
 * so that they outlive the workers.
 */
#include "support/files.h"
#include "support/image_fixtures.h"
#include "thumbs/decode_cost.h"
#include "thumbs/picture_cache.h"
#include "thumbs/thumbnails.h"
#include "webp_writer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace mirevo;
using thumbs::DecodeBudget;
using thumbs::PictureCache;
using thumbs::PictureKey;
using thumbs::PictureState;

namespace mirevo::thumbs {

// Qt Test finds this by the enum's namespace and prints state names when a comparison fails. It
// frees the result itself, hence the copy. The names are looked up by the enum's value, so they
// must keep its order.
char* toString(PictureState state)
{
    static const char* const names[] = { "Missing", "Waiting", "Ready", "None" };
    return qstrdup(names[int(state)]);
}

} // namespace mirevo::thumbs

namespace {

// Watches the workers: which pictures they decode, in order, and holds the first `hold` of them at the start of
// their decoding until the test opens the gate.
struct Decodes {
    // May be changed between decodes: it is compared with the running number of each decode, not
    // with how many wait now.
    std::atomic<int> hold = 0;
    std::atomic<int> held = 0; // workers at the gate now
    // One release lets one held worker go on.
    QSemaphore gate;
    std::atomic<int> started = 0;
    // Guards `names`, which several workers may append to while the test reads it.
    QMutex mutex;
    QStringList names;

    // The function keeps a pointer to this object, so the object must outlive each cache that was
    // given the hook. It is called on the workers' threads.
    std::function<void(const PictureKey&)> hook()
    {
        return [this](const PictureKey& key) {
            // The increment gives each decode a number of its own, even when two workers arrive
            // together. With `hold` at 1, decode 1 stops at the gate and decode 2 passes.
            const int n = ++started;
            {
                QMutexLocker lock(&mutex);
                names << QFileInfo(key.path).completeBaseName();
            }
            if (n <= hold) {
                ++held;
                gate.acquire();
                --held;
            }
        };
    }
    QStringList made()
    {
        QMutexLocker lock(&mutex);
        return names;
    }
};

// True while a worker waits in `budget` for its turn: a request of one byte, which would fit, is then refused,
// as requests are served in order.
bool someoneWaits(DecodeBudget& budget)
{
    // The callback answers that the caller gives up, so take() returns at once instead of queueing
    // behind the others.
    if (!budget.take(1, [] { return true; }))
        return true;
    // The byte goes back, so that asking leaves the budget as it was.
    budget.give(1);
    return false;
}

// The limits leave room for what JPEG compression and scaling do to a pure red. Green is not
// looked at.
bool reddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 90;
}

// Whether this process has `path` open, as a decoder has the file it reads; Linux shows it under /proc.
bool openHere(const QString& path)
{
    // The links under /proc name the resolved file, so the path is resolved too before the
    // comparison. Where there is no /proc the list is empty and the answer is false.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    const QFileInfoList open = descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(open.begin(), open.end(), [&](const QFileInfo& fd) { return fd.symLinkTarget() == target; });
}

// Create's thumbnails on a thread of their own, as the window's Create runs beside the list.
class CreateRun {
public:
    // Starts at once. The thread works on its own copies of the arguments, but a budget that
    // `options` points to must outlive the run.
    CreateRun(const QStringList& images, const QString& folder, const thumbs::MakeOptions& options)
        : m_thread([this, images, folder, options] {
            // An exception that left the thread's function would end the whole program; its text
            // is kept for the test to compare instead.
            try {
                m_made = thumbs::makeThumbnails(images, folder, options);
            } catch (const std::exception& e) {
                m_error = QString::fromUtf8(e.what());
            }
            // Set last: whoever reads true here may then read the result and the error without a
            // lock.
            m_finished = true;
        })
    {
    }
    // Blocks until makeThumbnails() has returned, so whatever it waits for must be released before
    // this runs.
    ~CreateRun() { m_thread.join(); }

    bool finished() const { return m_finished; }
    // Once finished.
    const thumbs::MadeThumbnails& made() const { return m_made; }
    const QString& error() const { return m_error; }

private:
    thumbs::MadeThumbnails m_made;
    QString m_error;
    std::atomic<bool> m_finished = false;
    std::thread m_thread; // last, so that it starts once the rest exists
};

} // namespace

// The files live in one folder for the whole run. initTestCase() makes the small photos a, b, c, d
// and g once; the tests add larger ones under names of their own.
class TestPictureCache : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) { return test::writeFileIn(m_dir, name, bytes); }
    QString small(const QString& name) { return m_dir.filePath(name + QStringLiteral(".jpg")); }

    // Where the list and Create meet: both decode the same size of photo into 80 pixels, the list on a square box.
    // Large enough that a decode takes a while beside the workers' waking up.
    static QByteArray largePhoto() { return test::jpegWithOrientation({ 3200, 2400 }, 1); }
    // A 3200 by 2400 photo becomes 80 by 60 in it.
    static constexpr QSize Box { 80, 80 };
    static constexpr int Patience = 30000; // ms; a sanitizer's build on a busy machine is slow

    // Room in a budget for one decode of `path` into Box, and not two.
    static qint64 roomForOne(const QString& path)
    {
        // One and a half times the cost: a first decode fits, and a second needs twice the cost
        // and has to wait.
        const thumbs::DecodeCost cost = thumbs::decodeCost(path, Box.width());
        return cost.bytes + cost.bytes / 2;
    }

    // What makes decodes take turns is `room`, not the number of workers: with two, the second can
    // queue for the budget while the first decodes.
    static PictureCache::Options oneAtATime(qint64 room, Decodes& decodes, int workers)
    {
        PictureCache::Options options;
        options.workers = workers;
        options.decodeLimit = room;
        options.beforeDecode = decodes.hook();
        return options;
    }

    // One thread, so Create asks for one decode at a time. The box is the list's, so the same
    // photo costs the same on both sides.
    static thumbs::MakeOptions createOptions(qint64 room, DecodeBudget* budget)
    {
        thumbs::MakeOptions options;
        options.box = Box.width();
        options.threads = 1;
        options.decodeBudget = room;
        options.sharedBudget = budget;
        return options;
    }

    // Create's thumbnail of a largePhoto(): 80 by 60, red in its top-left quarter only.
    static void checkThumbnail(const QString& folder, const QString& name)
    {
        // A check that fails here returns from this helper only, not from the test that called it.
        QVERIFY(!name.isEmpty());
        const QImage image(QDir(folder).filePath(name));
        QCOMPARE(image.size(), QSize(80, 60));
        QVERIFY(reddish(image.pixel(10, 10)));
        QVERIFY(!reddish(image.pixel(70, 50)));
    }

private slots:
    void initTestCase()
    {
        // 64 by 48 pixels decode quickly; the tests that use these look at order and state.
        for (const char* name : { "a", "b", "c", "d", "g" })
            write(QLatin1String(name) + QStringLiteral(".jpg"), test::jpegWithOrientation({ 64, 48 }, 1));
    }

    // Sizes in device pixels: the rows' 40 pixels at scales 1, 1.5 and 2, and the grid's larger boxes.
    void picturesArrive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("redCorner"); // where the stored top-left quarter ends up; empty: not checked
        QTest::addColumn<bool>("alpha");
        const QByteArray landscape = test::jpegWithOrientation({ 800, 600 }, 1);
        // The height decides: 800 * 40 / 600 is 53.3, so the picture is 53 wide.
        QTest::newRow("JPEG in a row at scale 1")
            << "l.jpg" << landscape << QSize(200, 40) << QSize(53, 40) << "tl" << false;
        QTest::newRow("JPEG in a row at scale 1.5")
            << "l.jpg" << landscape << QSize(300, 60) << QSize(80, 60) << "tl" << false;
        QTest::newRow("JPEG in a grid box of 320 at scale 2")
            << "l.jpg" << landscape << QSize(640, 640) << QSize(640, 480) << "tl" << false;
        QTest::newRow("turned right (6), in a square") << "o6.jpg" << test::jpegWithOrientation({ 800, 600 }, 6)
                                                       << QSize(80, 80) << QSize(60, 80) << "tr" << false;
        // Upright the photo is 600 by 800, which gives 30 by 40. Fitted before turning, it would
        // have been 53 by 40.
        QTest::newRow("turned right (6), in a row: fitted upright")
            << "o6.jpg" << test::jpegWithOrientation({ 800, 600 }, 6) << QSize(120, 40) << QSize(30, 40) << "tr"
            << false;
        QTest::newRow("turned half round (3)") << "o3.jpg" << test::jpegWithOrientation({ 800, 600 }, 3)
                                               << QSize(96, 96) << QSize(96, 72) << "br" << false;
        QTest::newRow("turned left (8), in a row at scale 2") << "o8.jpg" << test::jpegWithOrientation({ 800, 600 }, 8)
                                                              << QSize(400, 80) << QSize(60, 80) << "bl" << false;
        // The box would allow 96 by 64, yet the picture keeps its 30 by 20.
        QTest::newRow("smaller than the box, never enlarged")
            << "s.jpg" << test::jpegWithOrientation({ 30, 20 }, 1) << QSize(96, 96) << QSize(30, 20) << "tl" << false;
        QTest::newRow("PNG") << "p.png" << test::qtImage({ 600, 300 }, "png") << QSize(80, 80) << QSize(80, 40) << ""
                             << false;
        QTest::newRow("PNG with transparency")
            << "t.png" << test::qtImage({ 300, 600 }, "png", -1, true) << QSize(96, 96) << QSize(48, 96) << "" << true;
        QTest::newRow("animated GIF") << "g.gif" << test::gifImage({ 512, 512 }, 3) << QSize(64, 64) << QSize(64, 64)
                                      << "" << false;
        QTest::newRow("WebP") << "w.webp" << test::qtImage({ 400, 200 }, "webp") << QSize(100, 100) << QSize(100, 50)
                              << "" << false;
        QTest::newRow("TIFF") << "t.tif" << test::qtImage({ 1024, 512 }, "tif") << QSize(128, 128) << QSize(128, 64)
                              << "" << false;
    }

    // Follows one picture from Missing over Waiting to Ready, then checks its size, its alpha
    // channel, the bytes counted for it and which way up it is.
    void picturesArrive()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(QSize, size);
        QFETCH(QString, redCorner);
        QFETCH(bool, alpha);
        const QString path = write(name, bytes);
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        PictureCache cache(budget);
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        QCOMPARE(cache.state(path, box), PictureState::Missing);
        cache.request(path, box);
        // Made on a worker and delivered through the event loop, never at once.
        QCOMPARE(cache.state(path, box), PictureState::Waiting);
        QVERIFY(!cache.picture(path, box));
        // Runs the event loop until the worker's result has arrived.
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(ready[0][0].toString(), path);
        QCOMPARE(ready[0][1].toSize(), box);
        QCOMPARE(cache.state(path, box), PictureState::Ready);
        const std::optional<QImage> image = cache.picture(path, box);
        QVERIFY(image);
        QCOMPARE(image->size(), size);
        QCOMPARE(image->hasAlphaChannel(), alpha);
        QCOMPARE(cache.bytesHeld(), image->sizeInBytes());
        // Another box of the same image is another picture.
        QVERIFY(!cache.picture(path, box / 2));
        if (redCorner.isEmpty())
            return;
        // Now the last column and row. The corners are probed one pixel further in, away from the
        // edge: for 53 columns at x = 51.
        const int w = image->width() - 1;
        const int h = image->height() - 1;
        // All four corners are checked, so that a picture that is red in more than the expected
        // one fails too.
        const QMap<QString, QPoint> corners { { "tl", { 1, 1 } }, { "tr", { w - 1, 1 } }, { "bl", { 1, h - 1 } },
            { "br", { w - 1, h - 1 } } };
        for (auto it = corners.cbegin(); it != corners.cend(); ++it)
            QVERIFY2(reddish(image->pixel(it.value())) == (it.key() == redCorner), qPrintable(it.key()));
    }

    // One worker, held on a first picture "g" while the steps run; then the order in which the rest are made.
    void visibleFirst_data()
    {
        // A step is a verb and names: "request" and "forget" take one photo, "want" takes the
        // whole list of shown rows, which may be empty. "made" leaves out "g", which the test adds
        // itself.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("dropped");
        // Single requests are served from the newest to the oldest.
        QTest::newRow("the most recent request first")
            << QStringList { "request a", "request b", "request c" } << QStringList { "c", "b", "a" } << QStringList {};
        QTest::newRow("asked again, to the front") << QStringList { "request a", "request b", "request c", "request a" }
                                                   << QStringList { "a", "c", "b" } << QStringList {};
        QTest::newRow("asked twice while waiting, made once")
            << QStringList { "request a", "request a" } << QStringList { "a" } << QStringList {};
        QTest::newRow("forgotten before it starts")
            << QStringList { "request a", "request b", "forget a" } << QStringList { "b" } << QStringList { "a" };
        QTest::newRow("the shown rows, top first")
            << QStringList { "want a b c" } << QStringList { "a", "b", "c" } << QStringList {};
        // The list of shown rows replaces what was waiting: a and b are not in it and go, although
        // they were requested one by one.
        QTest::newRow("scrolled on: what went out of view is dropped") << QStringList { "request a", "request b",
            "want c d" } << QStringList { "c", "d" } << QStringList { "a", "b" };
        QTest::newRow("scrolled back: the new order counts")
            << QStringList { "want a b c", "want c b" } << QStringList { "c", "b" } << QStringList { "a" };
        QTest::newRow("a request after the shown rows goes first")
            << QStringList { "want a b", "request c" } << QStringList { "c", "a", "b" } << QStringList {};
        QTest::newRow("a row given twice keeps its first place")
            << QStringList { "want a b a c" } << QStringList { "a", "b", "c" } << QStringList {};
        QTest::newRow("nothing shown any more")
            << QStringList { "want a b", "want" } << QStringList {} << QStringList { "a", "b" };
    }

    // With the one worker stopped on "g", the steps only change the queue. The order of the
    // decodes afterwards shows how the queue was sorted.
    void visibleFirst()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, made);
        QFETCH(QStringList, dropped);
        const QSize box(32, 32);
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        Decodes decodes;
        decodes.hold = 1;
        PictureCache::Options options;
        options.workers = 1;
        options.beforeDecode = decodes.hook();
        PictureCache cache(budget, options);
        // Runs before the cache is destroyed, since it is declared later. If a check fails early,
        // the worker is let go and the cache's destructor does not wait for it in vain.
        const auto open = qScopeGuard([&] { decodes.gate.release(100); });
        cache.request(small("g"), box);
        // Steps taken before the worker has picked up "g" could be decoded ahead of it.
        QTRY_COMPARE(decodes.held.load(), 1);
        for (const QString& step : steps) {
            QStringList words = step.split(u' ');
            const QString verb = words.takeFirst();
            if (verb == u"request") {
                cache.request(small(words[0]), box);
            } else if (verb == u"forget") {
                cache.forget(small(words[0]), box);
            } else {
                QList<PictureKey> keys;
                for (const QString& name : words)
                    keys.append(PictureKey { small(name), box });
                cache.setWanted(keys);
            }
        }
        // Checked while "g" is still held: what is dropped is forgotten at once, not when its turn
        // would have come.
        for (const QString& name : dropped)
            QCOMPARE(cache.state(small(name), box), PictureState::Missing);
        // One release is enough: the later decodes have numbers above `hold` and do not stop.
        decodes.gate.release();
        QTRY_COMPARE(cache.pendingCount(), 0);
        QCOMPARE(decodes.made(), QStringList { "g" } + made);
        for (const QString& name : made)
            QCOMPARE(cache.state(small(name), box), PictureState::Ready);
        for (const QString& name : dropped)
            QCOMPARE(cache.state(small(name), box), PictureState::Missing);
    }

    void theByteCapDropsTheLeastRecentlyShown()
    {
        // Opaque 40 by 40: 6,400 bytes each, room for two.
        const QSize box(40, 40);
        const qint64 one = 40 * 40 * 4;
        QStringList paths;
        for (const char* name : { "cap-a", "cap-b", "cap-c" })
            paths << write(QLatin1String(name) + QStringLiteral(".png"), test::qtImage({ 80, 80 }, "png"));
        const QString& a = paths[0];
        const QString& b = paths[1];
        const QString& c = paths[2];
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        Decodes decodes;
        PictureCache::Options options;
        // Two pictures make 12,800 bytes; a third would bring 19,200.
        options.byteCap = 2 * one;
        options.beforeDecode = decodes.hook();
        PictureCache cache(budget, options);
        QSignalSpy ready(&cache, &PictureCache::pictureReady);

        cache.setWanted({ { a, box }, { b, box } });
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(cache.bytesHeld(), 2 * one);
        // Reading a picture counts as showing it, so b is now the one unused for longest.
        QVERIFY(cache.picture(a, box)); // a shown after b

        // Neither a nor b is wanted any more, so either may go when c arrives. The cap then takes
        // b.
        cache.setWanted({ { c, box } });
        QTRY_COMPARE(ready.count(), 3);
        QCOMPARE(cache.state(b, box), PictureState::Missing);
        QCOMPARE(cache.state(a, box), PictureState::Ready);
        QCOMPARE(cache.state(c, box), PictureState::Ready);
        QCOMPARE(cache.bytesHeld(), 2 * one);

        // Asked again, made again; now a was shown before c came.
        cache.setWanted({ { b, box } });
        QCOMPARE(cache.state(b, box), PictureState::Waiting);
        QTRY_COMPARE(ready.count(), 4);
        QCOMPARE(cache.state(b, box), PictureState::Ready);
        QCOMPARE(cache.state(a, box), PictureState::Missing);
        QCOMPARE(cache.state(c, box), PictureState::Ready);
        // The second decode shows that b was really dropped and not merely hidden.
        QCOMPARE(decodes.made().count(QStringLiteral("cap-b")), 2);

        // What is shown stays past the cap; once out of view, the cap holds again.
        cache.setWanted({ { a, box }, { b, box }, { c, box } });
        QTRY_COMPARE(ready.count(), 5);
        QCOMPARE(cache.bytesHeld(), 3 * one);
        // These two reads set the order for what follows: b is now the oldest, then c, then a.
        QVERIFY(cache.picture(c, box));
        QVERIFY(cache.picture(a, box));
        // With nothing shown, no picture is kept past the cap, and the surplus goes within this
        // call: b first.
        cache.setWanted({});
        QCOMPARE(cache.bytesHeld(), 2 * one);
        QCOMPARE(cache.state(b, box), PictureState::Missing);
        // A lower cap takes effect at once as well. Of the two left, c was read before a and goes.
        cache.setByteCap(one);
        QCOMPARE(cache.state(c, box), PictureState::Missing);
        QCOMPARE(cache.state(a, box), PictureState::Ready);
        QCOMPARE(cache.bytesHeld(), one);
    }

    // Each without waiting on the file, without a retry, and the worker goes on to the next image.
    void imagesWithoutAPicture_data()
    {
        // "kind" says how the test makes the path. Where "decoded" is false the image must be
        // refused before the hook is called, that is, before any decoding.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded"); // whether a decoder may look at it at all
        QTest::newRow("damaged JPEG") << "file" << QByteArray("\xff\xd8 not really") << true;
        QTest::newRow("PNG with junk for pixels") << "file" << test::pngWithJunkData({ 64, 64 }) << true;
        QTest::newRow("not an image") << "file" << QByteArray("plain words") << true;
        QTest::newRow("empty file") << "file" << QByteArray() << true;
        // At four bytes a pixel even the smallest of the three claims, 16000 x 16000, comes to
        // 1,024,000,000 bytes, far more than the test's budget of 256 MiB.
        QTest::newRow("PNG header claiming 100000 x 100000")
            << "file" << test::claimingSize("png", { 100000, 100000 }) << false;
        QTest::newRow("JPEG header claiming 60000 x 60000")
            << "file" << test::claimingSize("jpg", { 60000, 60000 }) << false;
        QTest::newRow("WebP header claiming 16000 x 16000")
            << "file" << test::claimingSize("webp", { 16000, 16000 }) << false;
        // Merely opening it for reading would block the worker until a writer came.
        QTest::newRow("a pipe nobody writes to") << "pipe" << QByteArray() << false;
        // A regular file to stat, whose reads wait for the kernel's next message.
        QTest::newRow("the kernel's log, read empty") << "kmsg" << QByteArray() << false;
        QTest::newRow("a device") << "device" << QByteArray() << false;
        QTest::newRow("a folder") << "folder" << QByteArray() << false;
        QTest::newRow("a file that is gone") << "gone" << QByteArray() << false;
    }

    void imagesWithoutAPicture()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        QTemporaryDir dir;
        // The name ends in .png whatever the content is, so the JPEG and WebP rows have a
        // misleading suffix as well.
        QString path = dir.filePath(QStringLiteral("image.png"));
        if (kind == u"file")
            QVERIFY(test::writeFile(path, bytes));
        else if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"device")
            path = QStringLiteral("/dev/zero");
        else if (kind == u"kmsg") {
            // Not every system allows this state of the log to be made; the row is then skipped
            // with the reason.
            QString why;
            path = test::kernelLogReadEmpty(&why);
            if (path.isEmpty())
                QSKIP(qPrintable(why));
        } else if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("image.png")));
        const QSize box(80, 80);
        // A small budget, as a window beside a Create run may have: a claimed size beyond it is refused, not waited
        // for.
        DecodeBudget budget(qint64(256) << 20);
        Decodes decodes;
        PictureCache::Options options;
        options.workers = 1;
        options.decodeLimit = qint64(256) << 20;
        options.beforeDecode = decodes.hook();
        PictureCache cache(budget, options);
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        cache.request(path, box);
        // The signal comes for a failure too, so that a view learns that there is nothing to wait
        // for.
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(cache.state(path, box), PictureState::None);
        QVERIFY(!cache.picture(path, box));
        if (!decoded)
            QCOMPARE(decodes.started.load(), 0);
        // Remembered because a damaged file may or may not have reached a decoder; the end of the
        // test counts from here.
        const int starts = decodes.started;

        // Asked again as the view repaints: known, not made again.
        cache.request(path, box);
        cache.setWanted({ { path, box } });
        QCOMPARE(cache.state(path, box), PictureState::None);
        QCOMPARE(cache.pendingCount(), 0);
        // There is one worker, so a second picture can arrive only if the first image did not
        // block or end it.
        const QString next = small("a");
        cache.request(next, box);
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(ready[1][0].toString(), next);
        QCOMPARE(cache.state(next, box), PictureState::Ready);
        // One more decode than before, the next picture's: the repeated requests started none.
        QCOMPARE(decodes.started.load(), starts + 1);
    }

    // A crafted animation claims a canvas of 11500 by 11500 for a frame of one pixel: its picture is made at the
    // picture's scale, taking a sliver of the budget, not what the canvas would take whole.
    void anAnimationOnAHugeCanvasTakesLittleOfTheBudget()
    {
        // Whole, this canvas would take 11500 * 11500 * 4 = 529,000,000 bytes.
        const QString path = write(QStringLiteral("canvas.webp"), test::tinyFramesOnACanvas({ 11500, 11500 }, 1));
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        std::atomic<bool> roomLeft = false;
        PictureCache::Options options;
        options.workers = 1;
        // Runs on the worker, while the test waits. The answer is atomic for that reason, and it
        // is kept for the test to check, as a failed check belongs on the test's own thread.
        options.beforeDecode = [&](const PictureKey&) {
            // The budget is taken for this decode: three quarters of it must still be free.
            const qint64 most = thumbs::DefaultDecodeBudget * 3 / 4;
            roomLeft = budget.take(most, [] { return true; });
            if (roomLeft)
                budget.give(most);
        };
        PictureCache cache(budget, options);
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        cache.request(path, Box);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Patience);
        QCOMPARE(cache.state(path, Box), PictureState::Ready);
        QCOMPARE(cache.picture(path, Box)->size(), Box);
        QVERIFY(roomLeft);
    }

    void anEmptyBoxHasNoPicture()
    {
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        PictureCache cache(budget);
        // Nothing can fit a box without width, so the answer is there at once: no worker is used
        // and no event loop has to run.
        cache.request(small("a"), QSize(0, 40));
        QCOMPARE(cache.state(small("a"), QSize(0, 40)), PictureState::None);
        QCOMPARE(cache.pendingCount(), 0);
    }

    // Two users of one budget with room for one such image: the second waits for the first, then is made.
    void theBudgetIsShared()
    {
        const QString first = write(QStringLiteral("budget-1.jpg"), test::jpegWithOrientation({ 800, 600 }, 1));
        const QString second = write(QStringLiteral("budget-2.jpg"), test::jpegWithOrientation({ 800, 600 }, 1));
        const QSize box(80, 80);
        // Both photos have the same size and orientation, so the cost of the first serves for the
        // second.
        const thumbs::DecodeCost cost = thumbs::decodeCost(first, box.width());
        QVERIFY(cost.bytes > 0);
        QCOMPARE(cost.whole, cost.bytes);
        const qint64 room = cost.bytes + cost.bytes / 2;
        DecodeBudget budget(room);
        Decodes decodes;
        decodes.hold = 1;
        PictureCache::Options options;
        options.workers = 1;
        options.decodeLimit = room;
        options.beforeDecode = decodes.hook();
        PictureCache holding(budget, options);
        // The second cache gets no hook: its worker does not stop at the gate, and just the budget
        // can hold it back.
        options.beforeDecode = {};
        PictureCache waiting(budget, options);
        const auto open = qScopeGuard([&] { decodes.gate.release(100); });
        QSignalSpy heldReady(&holding, &PictureCache::pictureReady);
        QSignalSpy waitingReady(&waiting, &PictureCache::pictureReady);

        holding.request(first, box);
        // The first worker must be inside its decode, with its share of the budget taken, before
        // the second cache asks.
        QTRY_COMPARE(decodes.held.load(), 1);
        waiting.request(second, box);
        // Without this the next checks could pass merely because the second worker had not woken
        // up yet.
        QTRY_VERIFY(someoneWaits(budget));
        QCOMPARE(waiting.state(second, box), PictureState::Waiting);
        QCOMPARE(waitingReady.count(), 0);

        // When the first decode ends, its share returns to the budget and the waiting worker gets
        // its turn.
        decodes.gate.release();
        QTRY_COMPARE(heldReady.count(), 1);
        QTRY_COMPARE(waitingReady.count(), 1);
        QCOMPARE(holding.state(first, box), PictureState::Ready);
        QCOMPARE(waiting.state(second, box), PictureState::Ready);
        // All of it given back.
        QVERIFY(budget.take(room, [] { return true; }));
        budget.give(room);
    }

    // The list's worker holds the only room in the budget while it decodes; Create, started then, must wait for
    // it if and only if the two share that budget.
    void createWaitsForThePictureBeingMade_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("one budget: Create waits") << true;
        QTest::newRow("a budget of its own: Create goes on") << false;
    }

    void createWaitsForThePictureBeingMade()
    {
        QFETCH(bool, shared);
        const QString picture = write(QStringLiteral("turn-list.jpg"), largePhoto());
        const QString photo = write(QStringLiteral("turn-create.jpg"), largePhoto());
        const qint64 room = roomForOne(picture);
        // Two budgets of equal size, so that the rows of the test differ only in whether Create
        // uses the list's.
        DecodeBudget budget(room);
        DecodeBudget elsewhere(room);
        Decodes decodes;
        decodes.hold = 1;
        PictureCache cache(budget, oneAtATime(room, decodes, 1));
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("thumbs"));
        // Empty at first: the thread must not start before the list's worker holds the budget.
        std::optional<CreateRun> create;
        // Declared after `create`, so it runs first. The gate opens and frees the budget before
        // Create's thread is joined, also when a check has failed.
        const auto open = qScopeGuard([&] { decodes.gate.release(100); });

        cache.request(picture, Box);
        QTRY_COMPARE(decodes.held.load(), 1);
        create.emplace(QStringList { photo }, folder, createOptions(room, shared ? &budget : &elsewhere));
        if (shared) {
            QTRY_VERIFY_WITH_TIMEOUT(someoneWaits(budget), Patience);
            // Create is queued for the budget, so it has written no thumbnail yet.
            QVERIFY(!create->finished());
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        } else {
            // Create must finish while the list's worker is still at the gate, which the next two
            // checks confirm.
            QTRY_VERIFY_WITH_TIMEOUT(create->finished(), Patience);
            QCOMPARE(decodes.held.load(), 1);
            QCOMPARE(cache.state(picture, Box), PictureState::Waiting);
        }
        decodes.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(create->finished(), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Patience);
        QCOMPARE(cache.state(picture, Box), PictureState::Ready);
        QCOMPARE(create->error(), QString());
        QCOMPARE(create->made().names.size(), 1);
        checkThumbnail(folder, create->made().names[0]);
    }

    // The other way round: a picture asked while Create waits for the budget comes after Create's decode, and
    // Create's next decode after it, in the order they asked.
    void aPictureAskedAfterCreateWaitsItsTurn()
    {
        const QString first = write(QStringLiteral("turns-list-1.jpg"), largePhoto());
        const QString second = write(QStringLiteral("turns-list-2.jpg"), largePhoto());
        QStringList photos;
        for (const char* name : { "turns-create-1.jpg", "turns-create-2.jpg" })
            photos << write(QLatin1String(name), largePhoto());
        const qint64 room = roomForOne(first);
        DecodeBudget budget(room);
        Decodes decodes;
        // Both of the list's decodes stop at the gate, so the test can look around during each.
        // Two workers are needed: the second has to queue while the first is still held.
        decodes.hold = 2;
        PictureCache::Options options = oneAtATime(room, decodes, 2);
        std::atomic<bool> createStillReads = false;
        // The earlier hook is copied into the new one before the assignment replaces it, so the
        // counting and the gate still work.
        options.beforeDecode = [&, hold = options.beforeDecode](const PictureKey& key) {
            // Stored before hold() counts the decode, so the test can read it once two decodes
            // have started. An open first photo at this moment would mean that Create had not
            // finished with it.
            if (key.path == second)
                createStillReads = openHere(photos[0]);
            hold(key);
        };
        PictureCache cache(budget, options);
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("thumbs"));
        // Looks for the file by the name that Create gives a thumbnail of this photo at this size.
        const auto madeByCreate = [&](int i) {
            return QFile::exists(QDir(folder).filePath(thumbs::thumbnailKey(photos[i], Box.width()) + ".jpg"));
        };
        std::optional<CreateRun> create;
        const auto open = qScopeGuard([&] { decodes.gate.release(100); });

        cache.request(first, Box);
        QTRY_COMPARE(decodes.held.load(), 1);
        create.emplace(photos, folder, createOptions(room, &budget));
        // Create must be in the queue before the second picture is asked for, as their order there
        // is what is tested.
        QTRY_VERIFY_WITH_TIMEOUT(someoneWaits(budget), Patience);
        cache.request(second, Box);
        QCOMPARE(cache.state(second, Box), PictureState::Waiting);

        decodes.gate.release();
        // Had the second picture gone before Create's first photo, that photo would wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(decodes.started.load(), 2, Patience);
        QTRY_COMPARE(decodes.held.load(), 1);
        QCOMPARE(decodes.made(), (QStringList { "turns-list-1", "turns-list-2" }));
        // This thumbnail can be there only because Create had its turn earlier: the second picture
        // now holds the budget at the gate.
        QTRY_VERIFY_WITH_TIMEOUT(madeByCreate(0), Patience);
        QVERIFY(!createStillReads);
        // Create has come back for its second photo and queues behind the picture being made.
        QTRY_VERIFY_WITH_TIMEOUT(someoneWaits(budget), Patience);
        QVERIFY(!madeByCreate(1));
        QVERIFY(!create->finished());

        decodes.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(create->finished(), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, Patience);
        QCOMPARE(cache.state(first, Box), PictureState::Ready);
        QCOMPARE(cache.state(second, Box), PictureState::Ready);
        QCOMPARE(create->error(), QString());
        QCOMPARE(create->made().names.size(), 2);
        for (const QString& name : create->made().names)
            checkThumbnail(folder, name);
    }

    void clearDropsWhatWaitsAndWhatIsBeingMade()
    {
        const QSize box(32, 32);
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        Decodes decodes;
        PictureCache::Options options;
        options.workers = 1;
        options.beforeDecode = decodes.hook();
        PictureCache cache(budget, options);
        const auto open = qScopeGuard([&] { decodes.gate.release(100); });
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        cache.request(small("a"), box);
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(cache.bytesHeld() > 0);
        // The decode of "a" was number 1, so this stops number 2 and lets number 3 and later ones
        // pass.
        decodes.hold = 2; // the next one
        cache.request(small("g"), box);
        QTRY_COMPARE(decodes.held.load(), 1);
        cache.request(small("b"), box);
        cache.request(small("c"), box);

        // Drops the finished "a", the queued "b" and "c", and "g", whose worker is still at the
        // gate. All four read as Missing at once.
        cache.clear();
        QCOMPARE(cache.bytesHeld(), 0);
        for (const char* name : { "a", "g", "b", "c" })
            QCOMPARE(cache.state(small(QLatin1String(name)), box), PictureState::Missing);
        // Asked again after the clear, the picture being made when it came is made anew.
        cache.request(small("d"), box);
        // Asked last, so it is decoded before "d". It appears twice in the list below, as the
        // decode under way does not count for the new request.
        cache.request(small("g"), box);
        decodes.gate.release();
        QTRY_COMPARE(cache.pendingCount(), 0);
        QCOMPARE(decodes.made(), (QStringList { "a", "g", "g", "d" }));
        // For "a", the new "g" and "d". The decode that was running at the clear is not reported.
        QCOMPARE(ready.count(), 3);
        QCOMPARE(cache.state(small("b"), box), PictureState::Missing);
        QCOMPARE(cache.state(small("c"), box), PictureState::Missing);
        QCOMPARE(cache.state(small("d"), box), PictureState::Ready);
        QCOMPARE(cache.state(small("g"), box), PictureState::Ready);
    }

    // The window closes while one worker decodes and the other waits for the budget, many more queued: the first
    // finishes its picture, the second stops waiting, nothing else starts and nothing is delivered.
    void destructionWhileWorkRuns()
    {
        QStringList paths;
        for (int i = 0; i < 40; ++i)
            paths << write(QStringLiteral("close-%1.jpg").arg(i), test::jpegWithOrientation({ 800, 600 }, 1));
        const QSize box(80, 80);
        // Room for one decode and a half, so of the two workers one decodes and the other queues
        // for the budget.
        const qint64 room = thumbs::decodeCost(paths[0], box.width()).bytes * 3 / 2;
        DecodeBudget budget(room);
        Decodes decodes;
        decodes.hold = 1;
        PictureCache::Options options;
        options.workers = 2;
        options.decodeLimit = room;
        options.beforeDecode = decodes.hook();
        // On the heap, so that the test can destroy it at a chosen moment.
        auto cache = std::make_unique<PictureCache>(budget, options);
        QObject receiver;
        int received = 0;
        // Counts deliveries at a receiver that outlives the cache.
        connect(cache.get(), &PictureCache::pictureReady, &receiver, [&received] { ++received; });
        QList<PictureKey> keys;
        for (const QString& path : paths)
            keys.append({ path, box });
        cache->setWanted(keys);
        QTRY_COMPARE(decodes.held.load(), 1);
        // One worker is now at the gate and the other in the budget's queue: both ways to be
        // caught by the destructor.
        QTRY_VERIFY(someoneWaits(budget));

        // Opens the gate once the waiting worker has given up its turn, or after ten seconds if it never does.
        std::thread opener([&] {
            const QDeadlineTimer deadline(10000);
            while (someoneWaits(budget) && !deadline.hasExpired())
                std::this_thread::yield();
            decodes.gate.release(100);
        });
        // Joins the thread before its destructor runs, which would end the program if it were
        // still joinable.
        const auto joined = qScopeGuard([&] { opener.join(); });
        // Returns once the workers have ended. The held one needs the gate, so a thread other than
        // this one has to open it.
        cache.reset();
        QCOMPARE(decodes.started.load(), 1);
        // Gives a delivery that was still queued the chance to arrive and be counted.
        QCoreApplication::processEvents();
        QCOMPARE(received, 0);
        QCOMPARE(decodes.started.load(), 1);
        // The whole room can be taken again: neither the finished decode nor the abandoned wait
        // kept a share.
        QVERIFY(budget.take(room, [] { return true; }));
        budget.give(room);
    }

    void aChangedFileIsMadeAgain()
    {
        const QString path = write(QStringLiteral("changed.jpg"), test::jpegWithOrientation({ 800, 600 }, 1));
        const QSize box(80, 80);
        DecodeBudget budget(thumbs::DefaultDecodeBudget);
        PictureCache cache(budget);
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        cache.request(path, box);
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(cache.picture(path, box)->size(), QSize(80, 60));
        QVERIFY(test::writeFile(path, test::jpegWithOrientation({ 300, 600 }, 1)));
        // The picture had been asked for, so it is not just dropped: a new decode is queued
        // without another request.
        cache.forgetFile(path);
        QCOMPARE(cache.state(path, box), PictureState::Waiting);
        QTRY_COMPARE(ready.count(), 2);
        // The new file is upright, 300 by 600, and gives 40 by 80. The old picture's 80 by 60
        // would show that the file was not read again.
        QCOMPARE(cache.picture(path, box)->size(), QSize(40, 80));
        // The old picture's bytes are no longer counted: 12,800 are left for the new one.
        QCOMPARE(cache.bytesHeld(), qint64(40 * 80 * 4));
    }
};

// Runs with an event loop but without a window system; the images are QImage, which needs none.
QTEST_GUILESS_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
