// The lightbox's files for a page that carries them beside it: fetched from a content-delivery network on
// loopback over HTTPS, checked against their digests, kept in a cache, and written beside the page.

#include "gallery/gallery_run.h"
#include "gallery/lightbox.h"
#include "page/lightbox_files.h"
#include "support/files.h"
#include "support/lightbox_packages.h"
#include "support/loopback_server.h"

#include <QtTest>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace mirevo;
using test::LoopbackServer;
using test::TestCertificate;

namespace {

// An unreadable or absent file gives the same empty array as an empty one, so a comparison with
// known contents fails for it instead of stopping the test.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order is that of page::LightboxFiles: jQuery, the popup script, then the style sheet.
// Comparisons with obtainLightboxFiles() therefore check the order of its result as well, and
// files[2] further down is the style sheet.
QList<QByteArray> expectedFiles()
{
    QList<QByteArray> files;
    for (const page::LightboxFile& file : page::LightboxFiles)
        files << test::lightboxPackageFile(file.cdnPath);
    return files;
}

// Every file below `root`, with its path from there.
QStringList filesBelow(const QString& root)
{
    QStringList found;
    // Hidden files are listed so that a leftover temporary file with a leading dot cannot go
    // unnoticed. Folders are not listed, so an empty folder counts as nothing. The iterator
    // promises no order, hence the sort before comparing.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

// One server lives through all the tests, while init() resets what it serves and records before
// each test and each data row. The server's handler works on another thread than the tests, so the
// state they share needs the mutex or an atomic.
class TestLightbox : public QObject {
    Q_OBJECT

    TestCertificate m_certificate;
    std::unique_ptr<LoopbackServer> m_cdn;
    // Guards m_requests and m_served, which the handler uses while a test may be reading or
    // changing them.
    std::mutex m_mutex;
    QStringList m_requests;
    QMap<QString, QByteArray> m_served; // what the server gives for a path; a path not here is not found
    // Atomic because the handler reads it after it has let go of the mutex.
    std::atomic<bool> m_silent = false;

    QString host() const { return m_cdn->url("https", "").mid(8); }

    // The certificate's own CA file goes along so that HTTPS to the loopback server can be
    // verified. The timeout given here is the one quoted in the "did not answer within" message.
    gallery::LightboxSource source(const QString& cacheFolder, int timeoutMs = 5000) const
    {
        return gallery::LightboxSource { host(), cacheFolder, m_certificate.caFile(), timeoutMs, 20000 };
    }

    // Returns a copy taken under the lock, so a caller can look through it while the server goes
    // on recording.
    QStringList requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // What the run threw, or nothing.
    template <typename Work> static QString failure(Work work)
    {
        // Only exceptions derived from std::exception become text; another kind would leave this
        // function. An empty result thus stands for a run that returned normally, which the
        // cancellation test depends on.
        try {
            work();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_certificate.isValid());
        // Checked before anything is served, because these files are both what the server hands
        // out and what the results are compared with.
        for (const QByteArray& file : expectedFiles())
            QVERIFY2(file.size() > 1000, "the browser test's packages are not installed");
        m_cdn = std::make_unique<LoopbackServer>(m_certificate, [this](httplib::Server& server) {
            server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
                QByteArray body;
                bool found = false;
                {
                    // The block ends the lock before the wait below. Were it held during the wait,
                    // requests() would block too, and the canceller in aFetchIsCancelled() could
                    // not see that a request had come in.
                    std::lock_guard lock(m_mutex);
                    m_requests << QString::fromStdString(request.path);
                    found = m_served.contains(QString::fromStdString(request.path));
                    body = m_served.value(QString::fromStdString(request.path));
                }
                // The request is already recorded at this point, so a test can tell that the
                // client is waiting. The handler stays here until cleanup() releases it, with 20
                // seconds as the limit it asks for.
                if (m_silent)
                    m_cdn->waitForRelease(std::chrono::seconds(20));
                if (!found) {
                    response.status = 404;
                    return;
                }
                response.set_content(body.toStdString(), "application/javascript");
            });
        });
    }

    // Undoes what the previous test did to the served files and the silent flag, and sets the
    // server to hold again after the release in cleanup().
    void init()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
        m_served.clear();
        // The paths begin with a slash, as the request's path does, so the handler can look a
        // request up without changing it.
        for (const page::LightboxFile& file : page::LightboxFiles)
            m_served.insert(QString::fromLatin1(file.cdnPath), test::lightboxPackageFile(file.cdnPath));
        m_silent = false;
        m_cdn->hold();
    }

    // Lets go of a handler still waiting for a silent test, so that it does not linger into the
    // next one.
    void cleanup() { m_cdn->release(); }

    void fetchedOnceThenTakenFromTheCache()
    {
        QTemporaryDir cache;
        QCOMPARE(gallery::obtainLightboxFiles(source(cache.path())), expectedFiles());
        QCOMPARE(requests(),
            QStringList({ "/ajax/libs/jquery/3.7.1/jquery.min.js",
                "/ajax/libs/magnific-popup.js/1.2.0/jquery.magnific-popup.min.js",
                "/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css" }));
        // Kept under the paths of the network, where a cache can also be filled by hand.
        QCOMPARE(filesBelow(cache.path()),
            QStringList({ "ajax/libs/jquery/3.7.1/jquery.min.js",
                "ajax/libs/magnific-popup.js/1.2.0/jquery.magnific-popup.min.js",
                "ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css" }));

        // The second call must give the same bytes from the cache alone: the count stays at the
        // three requests of the first call.
        QCOMPARE(gallery::obtainLightboxFiles(source(cache.path())), expectedFiles());
        QCOMPARE(requests().size(), 3);
    }

    void aCachedFileThatNoLongerMatchesIsFetchedAgain()
    {
        QTemporaryDir cache;
        QCOMPARE(gallery::obtainLightboxFiles(source(cache.path())), expectedFiles());
        const QString jquery = cache.filePath(QStringLiteral("ajax/libs/jquery/3.7.1/jquery.min.js"));
        QByteArray changed = read(jquery);
        // Picks a letter that surely differs from the one there, and keeps the length. Only a
        // check of the contents can notice the change; one of the size or of mere presence would
        // pass it.
        changed[100] = changed[100] == 'x' ? 'y' : 'x';
        QVERIFY(test::writeFile(jquery, changed));

        QCOMPARE(gallery::obtainLightboxFiles(source(cache.path())), expectedFiles());
        // Three requests filled the cache and one replaced the changed file; the two intact files
        // were not asked for again.
        QCOMPARE(requests().size(), 4);
        QCOMPARE(requests().last(), QStringLiteral("/ajax/libs/jquery/3.7.1/jquery.min.js"));
        // The cached copy has been replaced as well, so a further run would need no fetch.
        QCOMPARE(read(jquery), expectedFiles().first());
    }

    // Whatever goes wrong, one message names the host, the file and the reason, and nothing is kept.
    void failures_data()
    {
        // In each reason, %1 stands for the full address of the file that failed, which failures()
        // fills in.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tampered") << "tampered"
                                  << "%1 does not match its SHA-512 digest";
        QTest::newRow("not found") << "missing"
                                   << "%1: The requested URL returned error: 404";
        QTest::newRow("silent") << "silent"
                                << "The server at %1 did not answer within 500 ms";
        // Stops before the port number, which differs from run to run; the message is compared
        // only by its beginning.
        QTest::newRow("refused") << "refused"
                                 << "%1: Failed to connect to 127.0.0.1 port";
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // The style sheet is the last of the three files, so a fault in it strikes after both
        // scripts have been fetched and cached.
        const QString style = QStringLiteral("/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css");
        {
            std::lock_guard lock(m_mutex);
            // The replacement has the same length, so the size still fits and only the digest
            // gives the change away.
            if (fault == u"tampered")
                m_served[style].replace("mfp", "mfq");
            else if (fault == u"missing")
                m_served.remove(style);
        }
        m_silent = fault == u"silent";
        QTemporaryDir cache;
        gallery::LightboxSource where = source(cache.path(), 500);
        // The address must be read while the server exists; destroying it then frees the port, and
        // a connection there is refused.
        if (fault == u"refused") {
            // A port that was just given back: nothing listens there now.
            auto closed = std::make_unique<LoopbackServer>();
            where.cdnHost = closed->url("https", "").mid(8);
            closed.reset();
        }
        // A silent or refusing host already fails on the first file, jQuery. A tampered or missing
        // style sheet lets the two scripts through and fails on the third.
        const QString address = QStringLiteral("https://") + where.cdnHost
            + (fault == u"silent" || fault == u"refused" ? QStringLiteral("/ajax/libs/jquery/3.7.1/jquery.min.js")
                                                         : style);
        const QString message = failure([&] { gallery::obtainLightboxFiles(where); });
        // The host is filled in before the reason is appended. Calling arg() on the joined text
        // instead would put the host in place of the reason's own %1 too.
        const QString expected
            = QStringLiteral("Cannot fetch the lightbox's files from %1: ").arg(where.cdnHost) + reason.arg(address);
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        // The files that passed stay in the cache; the one that failed is nowhere.
        for (const QString& kept : filesBelow(cache.path()))
            QVERIFY2(!address.endsWith(kept), qPrintable(kept));
    }

    void aFetchIsCancelled()
    {
        // The server must stay silent so that the run is surely still waiting for its first answer
        // when the stop comes.
        m_silent = true;
        QTemporaryDir dir;
        gallery::GalleryJob job;
        job.images = { dir.filePath(QStringLiteral("a.png")) };
        job.settings.LinkMode = page::TLinkMode::Popup;
        job.pagePath = dir.filePath(QStringLiteral("g.html"));
        job.cdnHost = QStringLiteral("cdn.example");
        // A timeout of 60 seconds, far longer than the test should take, keeps an expired wait
        // from being what ends the run.
        job.localScripts = source(dir.filePath(QStringLiteral("cache")), 60000);
        std::atomic<bool> stop = false;
        gallery::GalleryHooks hooks;
        hooks.stop = &stop;
        // Sets the stop flag only once a request has reached the server, so the run is interrupted
        // in the middle of a fetch and not before it begins.
        std::thread canceller([&] {
            while (requests().isEmpty())
                std::this_thread::yield();
            stop = true;
        });
        gallery::GalleryOutcome outcome;
        const QString message = failure([&] { outcome = gallery::writeGallery(job, hooks); });
        canceller.join();
        // Cancelling is no error: writeGallery() returns normally and says through the outcome
        // that nothing was written.
        QCOMPARE(message, QString());
        QVERIFY(!outcome.written);
        // The cache folder lies below this one, so the check also covers a partly fetched file
        // there.
        QCOMPARE(filesBelow(dir.path()), QStringList());
    }

    void aFullCacheOnlyCostsTheNextRunAFetch()
    {
        const test::SmallFileSystem disk;
        if (!disk.isMounted())
            QSKIP("cannot mount a small file system here (needs root)");
        // With 4096 bytes left, the scripts cannot be stored, yet the call below must still return
        // all three files in full: failing to keep a file is not failing to get it.
        QVERIFY(disk.fillLeaving(QStringLiteral("filler"), 4096));
        QCOMPARE(gallery::obtainLightboxFiles(source(disk.path())), expectedFiles());
        QCOMPARE(requests().size(), 3);
        // The small style sheet may fit; neither large script does, and nothing half-written is left.
        for (const QString& kept : filesBelow(disk.path()))
            QVERIFY2(
                kept == u"filler" || kept == u"ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css", qPrintable(kept));
    }

    void thePageFolderIsNamedAfterThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("folder");
        // Only ".html" is replaced, by "-files"; other names are kept whole and get ".files"
        // added. So gallery.html and gallery.htm in one folder do not share their files.
        QTest::newRow("html") << "/w/gallery.html"
                              << "/w/gallery-files";
        QTest::newRow("htm") << "/w/gallery.htm"
                             << "/w/gallery.htm.files";
        QTest::newRow("no extension") << "/w/gallery"
                                      << "/w/gallery.files";
        // Removing the extension here would leave no name at all, so the name is kept whole.
        QTest::newRow("only the extension") << "/w/.html"
                                            << "/w/.html.files";
    }

    void thePageFolderIsNamedAfterThePage()
    {
        QFETCH(QString, page);
        QFETCH(QString, folder);
        QCOMPARE(gallery::lightboxFolderFor(page), folder);
    }

    // Written with the page's safe write; a second run leaves identical files as they are, and nothing else in
    // the folder is touched.
    void writtenBesideThePage()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("g-files"));
        const QList<QByteArray> files = expectedFiles();
        gallery::writeLightboxFiles(folder, files);
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "mine"));
        QCOMPARE(filesBelow(folder),
            QStringList({ "jquery.magnific-popup.min.js", "jquery.min.js", "magnific-popup.css", "notes.txt" }));
        // The inode and the modification time are taken before the second run to tell an untouched
        // file from one rewritten with the same bytes, which reading it could not show.
        struct stat before { };
        QCOMPARE(::stat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("jquery.min.js"))), &before), 0);
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("magnific-popup.css")), "changed by hand"));

        gallery::writeLightboxFiles(folder, files);
        struct stat after { };
        QCOMPARE(::stat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("jquery.min.js"))), &after), 0);
        // A new file renamed over the old one would change the inode; writing into the old one
        // would change its time.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        // The file that differed has its proper contents back, while notes.txt, which is not one
        // of the three, is still there.
        QCOMPARE(read(QDir(folder).filePath(QStringLiteral("magnific-popup.css"))), files[2]);
        QCOMPARE(read(QDir(folder).filePath(QStringLiteral("notes.txt"))), QByteArray("mine"));
    }

    // A failure to get the files writes nothing: the old page and its folder stay as they were.
    void aFailedFetchLeavesTheOldPage()
    {
        {
            // With nothing served, the very first file is answered with 404.
            std::lock_guard lock(m_mutex);
            m_served.clear();
        }
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("g.html"));
        QVERIFY(test::writeFile(page, "old page"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("g-files")));
        // "g-files" is the folder that belongs to g.html, so the run would write its own
        // jquery.min.js over this one if it got that far.
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("g-files/jquery.min.js")), "old"));
        gallery::GalleryJob job;
        job.images = { dir.filePath(QStringLiteral("a.png")) };
        job.settings.LinkMode = page::TLinkMode::Popup;
        job.pagePath = page;
        job.cdnHost = QStringLiteral("cdn.example");
        job.thumbnailBox = 256;
        job.localScripts = source(dir.filePath(QStringLiteral("cache")));
        QVERIFY(failure([&] { gallery::writeGallery(job); }).startsWith("Cannot fetch the lightbox's files from "));
        QCOMPARE(read(page), QByteArray("old page"));
        // The listing also shows that the failed fetch put no file into the cache folder, which
        // lies below the same folder.
        QCOMPARE(filesBelow(dir.path()), QStringList({ "g-files/jquery.min.js", "g.html" }));
    }

    // On a full disk the page is not written, and the old one stays.
    void aFullPageFolderLeavesTheOldPage()
    {
        const test::SmallFileSystem disk;
        if (!disk.isMounted())
            QSKIP("cannot mount a small file system here (needs root)");
        QTemporaryDir cache;
        // The cache is filled beforehand on another file system. The run then has its files at
        // hand, and the page's own folder is the only place where space can run out.
        QCOMPARE(gallery::obtainLightboxFiles(source(cache.path())), expectedFiles());
        const QString page = disk.filePath(QStringLiteral("g.html"));
        QVERIFY(test::writeFile(page, "old page"));
        // Leaves 16384 bytes, too little for jquery.min.js, the first file written; hence the
        // message below names that one.
        QVERIFY(disk.fillLeaving(QStringLiteral("filler"), 16384));
        gallery::GalleryJob job;
        job.images = { disk.filePath(QStringLiteral("a.png")) };
        job.settings.LinkMode = page::TLinkMode::Popup;
        job.pagePath = page;
        job.cdnHost = QStringLiteral("cdn.example");
        job.localScripts = source(cache.path());
        const QString message = failure([&] { gallery::writeGallery(job); });
        QCOMPARE(message,
            QStringLiteral("Cannot create file \"%1\". No space left on device")
                .arg(disk.filePath(QStringLiteral("g-files/jquery.min.js"))));
        QCOMPARE(read(page), QByteArray("old page"));
    }
};

QTEST_GUILESS_MAIN(TestLightbox)
#include "tst_lightbox.moc"
