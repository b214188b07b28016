/*
 * Builds real folder trees on disk and checks which image paths ScanFolder() appends, in what
 * order, and what it reports about names and folders it could not use. Most tests create files
 * below one shared temporary folder, each in a subfolder of its own so that they do not see each
 * other's files, then compare the paths relative to it. The files are mostly empty, since the scan
 * goes by names and file types and not by image contents. Trees that ordinary removal may not cope
 * with are cleaned up by scope guards, which also run when a check fails.
 */
#include "imagelist/folder_scan.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirevo::imagelist;

namespace {

// Creates the missing parent folders too, so tests can name a deep file directly. A failure aborts
// the whole program, because a tree that is not as described would make the comparisons
// meaningless.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

// The target comes first and need not exist, which links() uses for its dangling link.
void link(const QString& target, const QString& path)
{
    if (!QFile::link(target, path))
        qFatal("cannot link %s", qPrintable(path));
}

// Starts from an empty list, uses the default hooks and drops the outcome; tests that need one of
// these call ScanFolder() themselves.
QStringList scan(const QString& folder)
{
    QStringList found;
    ScanFolder(folder, found);
    return found;
}

} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Paths relative to the temporary folder, for readable comparisons.
    QStringList relative(const QStringList& paths)
    {
        QStringList result;
        for (const QString& p : paths) {
            // The slash is part of the test so that a sibling folder whose name merely begins
            // alike is not taken for this one. It is also the one character more that mid() cuts
            // off below.
            if (!p.startsWith(m_dir.path() + u'/'))
                qFatal("outside: %s", qPrintable(p));
            result << p.mid(m_dir.path().size() + 1);
        }
        return result;
    }

    QString path(const QString& relativePath) { return m_dir.filePath(relativePath); }

private slots:
    void depthFirstInCaseInsensitiveOrder()
    {
        for (const char* f : { "order/c.png", "order/C.gif", "order/b/y.JPG", "order/b/X.png", "order/b/notes.txt",
                 "order/a.png", "order/.hidden.png", "order/B.bmp", "order/empty/nothing.txt", "order/d/e/f.webp",
                 "order/d/g.tiff", "order/z.jpeg" })
            touch(path(QString::fromLatin1(f)));
        QDir().mkpath(path(QStringLiteral("order/empty2")));

        // Folders and files are sorted together, and a folder's contents stand where its name
        // falls: "b" comes before "B.bmp", and "d/e" before "d/g.tiff". "C.gif" precedes "c.png"
        // because g comes before p once case is ignored. Hidden images count, text files do not,
        // and folders without images leave no trace.
        const QStringList expected = { "order/.hidden.png", "order/a.png", "order/b/X.png", "order/b/y.JPG",
            "order/B.bmp", "order/C.gif", "order/c.png", "order/d/e/f.webp", "order/d/g.tiff", "order/z.jpeg" };
        QCOMPARE(relative(scan(path(QStringLiteral("order")))), expected);
        // A trailing slash must neither change the result nor appear doubled in the paths.
        QCOMPARE(relative(scan(path(QStringLiteral("order/")))), expected);
    }

    void appendsToWhatIsThere()
    {
        touch(path(QStringLiteral("append/one.png")));
        // The entry already there has to stay first: the scan adds to the caller's list and does
        // not clear it.
        QStringList found = { QStringLiteral("earlier") };
        ScanFolder(path(QStringLiteral("append")), found);
        QCOMPARE(found, QStringList({ "earlier", path(QStringLiteral("append/one.png")) }));
    }

    void links()
    {
        touch(path(QStringLiteral("links/other/o.png")));
        touch(path(QStringLiteral("links/root/sub/s.png")));
        // This link and the next lead back to a folder that is already being scanned, so following
        // them without a check would never end.
        link(path(QStringLiteral("links/root")), path(QStringLiteral("links/root/sub/back")));
        link(path(QStringLiteral("links/root/sub")), path(QStringLiteral("links/root/sub/self")));
        // Two links to one folder: only l1, the first in order, yields its image, and l2 adds
        // nothing.
        link(path(QStringLiteral("links/other")), path(QStringLiteral("links/root/l1")));
        link(path(QStringLiteral("links/other")), path(QStringLiteral("links/root/l2")));
        // A link to a file is listed under its own name, even though the same image also turns up
        // through l1. Only folders are kept from being taken twice.
        link(path(QStringLiteral("links/other/o.png")), path(QStringLiteral("links/root/file-link.png")));
        // A link that leads nowhere is still listed, going by its name.
        link(path(QStringLiteral("links/nowhere")), path(QStringLiteral("links/root/dangling.png")));

        QCOMPARE(relative(scan(path(QStringLiteral("links/root")))),
            QStringList({ "links/root/dangling.png", "links/root/file-link.png", "links/root/l1/o.png",
                "links/root/sub/s.png" }));
    }

    void missingFolderGivesNothing()
    {
        QVERIFY(scan(path(QStringLiteral("does-not-exist"))).isEmpty());
        // A path that names a file is treated like a missing folder, even when the file is an
        // image.
        touch(path(QStringLiteral("plain.png")));
        QVERIFY(scan(path(QStringLiteral("plain.png"))).isEmpty());
    }

    void aThousandFoldersDeep()
    {
        QString deep = path(QStringLiteral("deep"));
        // Each level adds two characters, 2000 in all, so the path stays within the system's limit
        // and touch() can still create it. treesDeeperThanThePathLimit() goes beyond that.
        for (int i = 0; i < 1000; ++i)
            deep += QStringLiteral("/d");
        touch(deep + QStringLiteral("/bottom.png"));
        touch(path(QStringLiteral("deep/top.png")));
        const QStringList found = scan(path(QStringLiteral("deep")));
        QCOMPARE(found.size(), 2);
        // "d" sorts before "top.png", so the deepest image comes first.
        QCOMPARE(found[0], deep + QStringLiteral("/bottom.png"));
    }

    void namesThatAreNoText()
    {
        touch(path(QStringLiteral("bytes/good.png")));
        touch(path(QStringLiteral("bytes/zz.png")));
        // The bytes 0xff and 0xfe never occur in UTF-8, so this name cannot be carried in a
        // QString. The file and the folder below are therefore made with system calls on raw
        // bytes.
        const QByteArray bad = QFile::encodeName(path(QStringLiteral("bytes/"))) + "bad\xff\xfe.png";
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QByteArray badFolder = QFile::encodeName(path(QStringLiteral("bytes/"))) + "dir\xff";
        QVERIFY(::mkdir(badFolder.constData(), 0755) == 0);
        // Removes both by the same raw bytes they were made with, before the shared temporary
        // folder is cleaned up.
        const auto remove = qScopeGuard([&] {
            ::unlink(bad.constData());
            ::rmdir(badFolder.constData());
        });
        QStringList found;
        const ScanOutcome outcome = ScanFolder(path(QStringLiteral("bytes")), found);
        QCOMPARE(relative(found), QStringList({ "bytes/good.png", "bytes/zz.png" }));
        // One file and one folder: both are counted, and neither keeps the good images around them
        // from being found.
        QCOMPARE(outcome.undecodableNames, 2);
    }

    void progressTellsTheImagesFoundSoFar()
    {
        for (const char* f : { "progress/a.png", "progress/b/c.png", "progress/b/d.txt", "progress/e/f.gif" })
            touch(path(QString::fromLatin1(f)));
        QStringList found;
        QList<qsizetype> reported;
        ScanHooks hooks;
        // With no interval between reports, none is held back for coming too soon.
        hooks.progressIntervalMs = 0;
        hooks.progress = [&](qsizetype count) {
            // The count must match the caller's list at the moment of the call, so the hook may
            // read the list. A failing check here returns only from the hook; the scan goes on,
            // and the test is still marked as failed.
            QCOMPARE(count, found.size());
            reported << count;
        };
        ScanFolder(path(QStringLiteral("progress")), found, hooks);
        QCOMPARE(found.size(), 3);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        // The last report carries the final total, so a display that follows it does not stop
        // short.
        QCOMPARE(reported.last(), 3);
    }

    void linksThatFanOutScanEachFolderOnce()
    {
        // Each folder links twice to the next: followed blindly, 23 levels are 2^23 paths.
        constexpr int Levels = 23;
        // Creating the image also creates its folder, so the folder before it already exists when
        // the two links are put there. The first round has no folder before it.
        for (int i = 0; i < Levels; ++i) {
            touch(path(QStringLiteral("fan/d%1/i%1.png").arg(i)));
            if (i > 0) {
                link(path(QStringLiteral("fan/d%1").arg(i)), path(QStringLiteral("fan/d%1/a").arg(i - 1)));
                link(path(QStringLiteral("fan/d%1").arg(i)), path(QStringLiteral("fan/d%1/b").arg(i - 1)));
            }
        }
        // "a" sorts before the image, so the deepest image comes first.
        QStringList expected;
        // For i = 22 this gives "fan/d0/", then "a/" 22 times and "i22.png"; for i = 0 it gives
        // "fan/d0/i0.png", the last entry. No path goes through "b", because "a" has already led
        // to the same folder.
        for (int i = Levels - 1; i >= 0; --i)
            expected << QStringLiteral("fan/d0/") + QStringLiteral("a/").repeated(i) + QStringLiteral("i%1.png").arg(i);
        QCOMPARE(relative(scan(path(QStringLiteral("fan/d0")))), expected);
    }

    void pipesSocketsAndDevicesAreLeftOut()
    {
        touch(path(QStringLiteral("special/real.png")));
        // The names all end like images, so the extension alone would let them in. Opening a pipe
        // without a writer would block, and /dev/zero never comes to an end.
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("special/pipe.png"))).constData(), 0644) == 0);
        link(QStringLiteral("/dev/zero"), path(QStringLiteral("special/zero.jpg")));
        // The object has to outlive the scan, so that the socket is still there when the folder is
        // read.
        const mirevo::test::BoundSocket socket(path(QStringLiteral("special/socket.gif")));
        QVERIFY(socket.isBound());
        QCOMPARE(relative(scan(path(QStringLiteral("special")))), QStringList { "special/real.png" });
    }

    void treesDeeperThanThePathLimit()
    {
        // 2,000 levels make paths of over 8,000 bytes, past what the system takes in one path.
        const QString root = path(QStringLiteral("deeper"));
        QVERIFY(QDir().mkpath(root));
        // Qt's own removal stops at the path limit.
        const auto remove = qScopeGuard([&] { QProcess::execute(QStringLiteral("rm"), { "-rf", root }); });
        // Each level is named "dir", four bytes with its slash, which makes 8000 bytes for the
        // levels alone.
        QVERIFY(mirevo::test::writeDeepFiles(root, 2000, { { "bottom.png", {} } }));
        touch(root + QStringLiteral("/top.png"));
        const QString bottom = root + QStringLiteral("/dir").repeated(2000) + QStringLiteral("/bottom.png");
        // Makes sure that the tree really passes the limit; otherwise the scan below would prove
        // nothing about it.
        QVERIFY(QFile::encodeName(bottom).size() > PATH_MAX);
        QCOMPARE(scan(root), QStringList({ bottom, root + QStringLiteral("/top.png") }));
    }

    void unreadableFoldersAddNothingAndAreNamed()
    {
        // Root may read a folder whatever its mode, so the test would find nothing locked. It is
        // run again without privileges instead, and that run's output is shown if it fails.
        if (::geteuid() == 0) {
            QByteArray output;
            QVERIFY2(mirevo::test::runTestFunctionUnprivileged(QTest::currentTestFunction(), &output) == 0,
                output.constData());
            return;
        }
        // A folder of its own, made by the user this part runs as, so that it can be filled and
        // locked without regard to who owns the shared one.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("tree"));
        touch(root + QStringLiteral("/a.png"));
        touch(root + QStringLiteral("/locked/hidden.png"));
        touch(root + QStringLiteral("/z/after.png"));
        const QString locked = root + QStringLiteral("/locked");
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
        // Declared after the temporary folder and so run before its removal, which could not empty
        // a folder that has no permissions.
        const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0755); });

        QStringList found;
        ScanOutcome outcome = ScanFolder(root, found);
        // "z" comes after "locked", which shows that the scan goes on past a folder it cannot
        // read.
        QCOMPARE(found, QStringList({ root + QStringLiteral("/a.png"), root + QStringLiteral("/z/after.png") }));
        QCOMPARE(outcome.unreadableFolders.size(), 1);
        QCOMPARE(outcome.unreadableFolders[0].path, locked);
        QCOMPARE(outcome.unreadableFolders[0].reason, QStringLiteral("Permission denied"));
        // The locked folder is shown to be there, so that nothing else explains its absence.
        QVERIFY(QFileInfo(locked).isDir());

        // The folder asked for is named too when it cannot be read.
        found.clear();
        // The outcome is returned afresh by each call, so there is one entry here and not two.
        outcome = ScanFolder(locked, found);
        QVERIFY(found.isEmpty());
        QCOMPARE(outcome.unreadableFolders.size(), 1);
        QCOMPARE(outcome.unreadableFolders[0].path, locked);
    }

    // A folder is left out only if both its name and everything in it look like a run's own
    // thumbnails; the rows vary one of the two at a time.
    void thumbnailFoldersOfPagesAreLeftOut_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("leftOut");
        // Thumbnail files are recognized by 32 lower-case hexadecimal digits before the extension.
        const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("thumbnails of gallery.html")
            << "gallery-thumbs" << QStringList { key + ".jpg", "fedcba9876543210fedcba9876543210.png" } << true;
        QTest::newRow("thumbnails of a.htm, with the run's lock")
            << "a.htm.thumbs" << QStringList { key + ".jpg", ".lock" } << true;
        // A hidden name built from a thumbnail's name with something added counts as a
        // half-written thumbnail, not as a file of the user's.
        QTest::newRow("a run killed while writing")
            << "g-thumbs" << QStringList { key + ".jpg", "." + key + ".png.k3j9x" } << true;
        QTest::newRow("only the lock of a run that was killed") << "g-thumbs" << QStringList { ".lock" } << true;
        QTest::newRow("a folder of the user's named so") << "holiday-thumbs" << QStringList { "beach.jpg" } << false;
        // One foreign file is enough to keep the whole folder, so the thumbnail next to it is
        // listed as well.
        QTest::newRow("a photo of the user's among thumbnails")
            << "g-thumbs" << QStringList { key + ".jpg", "beach.jpg" } << false;
        QTest::newRow("thumbnail names in a folder named otherwise")
            << "thumbs" << QStringList { key + ".jpg" } << false;
        QTest::newRow("upper-case digits are not ours")
            << "g-thumbs" << QStringList { key.toUpper() + ".jpg" } << false;
    }

    void thumbnailFoldersOfPagesAreLeftOut()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(bool, leftOut);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("photos"));
        // "0" sorts before and "~" after every folder name used here, so these two images enclose
        // whatever the folder adds and show that the scan goes on after it.
        touch(root + QStringLiteral("/0.jpg"));
        touch(root + QStringLiteral("/~.jpg"));
        QStringList expected = { root + QStringLiteral("/0.jpg") };
        for (const QString& name : files) {
            touch(root + u'/' + folder + u'/' + name);
            if (!leftOut && !name.startsWith(u'.'))
                expected << root + u'/' + folder + u'/' + name;
        }
        expected << root + QStringLiteral("/~.jpg");
        // Sorts only what lies between the two enclosing images. When the folder is left out that
        // range is empty, and the list holds just those two.
        std::sort(expected.begin() + 1, expected.end() - 1,
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(scan(root), expected);
        // Asked for by itself, the folder gives what it holds.
        if (leftOut && !files.filter(QRegularExpression(QStringLiteral("^[0-9a-f]{32}"))).isEmpty())
            QVERIFY(!scan(root + u'/' + folder).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folder_scan.moc"
