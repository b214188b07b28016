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

// Child mode: scan the folder named on the command line and print one path a line.
constexpr char ChildFlag[] = "--scan-and-print";

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

void link(const QString& target, const QString& path)
{
    if (!QFile::link(target, path))
        qFatal("cannot link %s", qPrintable(path));
}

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

        const QStringList expected = { "order/.hidden.png", "order/a.png", "order/b/X.png", "order/b/y.JPG",
            "order/B.bmp", "order/C.gif", "order/c.png", "order/d/e/f.webp", "order/d/g.tiff", "order/z.jpeg" };
        QCOMPARE(relative(scan(path(QStringLiteral("order")))), expected);
        QCOMPARE(relative(scan(path(QStringLiteral("order/")))), expected);
    }

    void appendsToWhatIsThere()
    {
        touch(path(QStringLiteral("append/one.png")));
        QStringList found = { QStringLiteral("earlier") };
        ScanFolder(path(QStringLiteral("append")), found);
        QCOMPARE(found, QStringList({ "earlier", path(QStringLiteral("append/one.png")) }));
    }

    void links()
    {
        touch(path(QStringLiteral("links/other/o.png")));
        touch(path(QStringLiteral("links/root/sub/s.png")));
        link(path(QStringLiteral("links/root")), path(QStringLiteral("links/root/sub/back")));
        link(path(QStringLiteral("links/root/sub")), path(QStringLiteral("links/root/sub/self")));
        link(path(QStringLiteral("links/other")), path(QStringLiteral("links/root/l1")));
        link(path(QStringLiteral("links/other")), path(QStringLiteral("links/root/l2")));
        link(path(QStringLiteral("links/other/o.png")), path(QStringLiteral("links/root/file-link.png")));
        link(path(QStringLiteral("links/nowhere")), path(QStringLiteral("links/root/dangling.png")));

        QCOMPARE(relative(scan(path(QStringLiteral("links/root")))),
            QStringList({ "links/root/dangling.png", "links/root/file-link.png", "links/root/l1/o.png",
                "links/root/sub/s.png" }));
    }

    void missingFolderGivesNothing()
    {
        QVERIFY(scan(path(QStringLiteral("does-not-exist"))).isEmpty());
        touch(path(QStringLiteral("plain.png")));
        QVERIFY(scan(path(QStringLiteral("plain.png"))).isEmpty());
    }

    void aThousandFoldersDeep()
    {
        QString deep = path(QStringLiteral("deep"));
        for (int i = 0; i < 1000; ++i)
            deep += QStringLiteral("/d");
        touch(deep + QStringLiteral("/bottom.png"));
        touch(path(QStringLiteral("deep/top.png")));
        const QStringList found = scan(path(QStringLiteral("deep")));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0], deep + QStringLiteral("/bottom.png"));
    }

    void namesThatAreNoText()
    {
        touch(path(QStringLiteral("bytes/good.png")));
        touch(path(QStringLiteral("bytes/zz.png")));
        const QByteArray bad = QFile::encodeName(path(QStringLiteral("bytes/"))) + "bad\xff\xfe.png";
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QByteArray badFolder = QFile::encodeName(path(QStringLiteral("bytes/"))) + "dir\xff";
        QVERIFY(::mkdir(badFolder.constData(), 0755) == 0);
        const auto remove = qScopeGuard([&] {
            ::unlink(bad.constData());
            ::rmdir(badFolder.constData());
        });
        QStringList found;
        const ScanOutcome outcome = ScanFolder(path(QStringLiteral("bytes")), found);
        QCOMPARE(relative(found), QStringList({ "bytes/good.png", "bytes/zz.png" }));
        QCOMPARE(outcome.undecodableNames, 2);
    }

    void progressTellsTheImagesFoundSoFar()
    {
        for (const char* f : { "progress/a.png", "progress/b/c.png", "progress/b/d.txt", "progress/e/f.gif" })
            touch(path(QString::fromLatin1(f)));
        QStringList found;
        QList<qsizetype> reported;
        ScanHooks hooks;
        hooks.progressIntervalMs = 0;
        hooks.progress = [&](qsizetype count) {
            QCOMPARE(count, found.size());
            reported << count;
        };
        ScanFolder(path(QStringLiteral("progress")), found, hooks);
        QCOMPARE(found.size(), 3);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        QCOMPARE(reported.last(), 3);
    }

    void linksThatFanOutScanEachFolderOnce()
    {
        // Each folder links twice to the next: followed blindly, 23 levels are 2^23 paths.
        constexpr int Levels = 23;
        for (int i = 0; i < Levels; ++i) {
            touch(path(QStringLiteral("fan/d%1/i%1.png").arg(i)));
            if (i > 0) {
                link(path(QStringLiteral("fan/d%1").arg(i)), path(QStringLiteral("fan/d%1/a").arg(i - 1)));
                link(path(QStringLiteral("fan/d%1").arg(i)), path(QStringLiteral("fan/d%1/b").arg(i - 1)));
            }
        }
        // "a" sorts before the image, so the deepest image comes first.
        QStringList expected;
        for (int i = Levels - 1; i >= 0; --i)
            expected << QStringLiteral("fan/d0/") + QStringLiteral("a/").repeated(i) + QStringLiteral("i%1.png").arg(i);
        QCOMPARE(relative(scan(path(QStringLiteral("fan/d0")))), expected);
    }

    void pipesSocketsAndDevicesAreLeftOut()
    {
        touch(path(QStringLiteral("special/real.png")));
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("special/pipe.png"))).constData(), 0644) == 0);
        link(QStringLiteral("/dev/zero"), path(QStringLiteral("special/zero.jpg")));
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
        QVERIFY(mirevo::test::writeDeepFiles(root, 2000, { { "bottom.png", {} } }));
        touch(root + QStringLiteral("/top.png"));
        const QString bottom = root + QStringLiteral("/dir").repeated(2000) + QStringLiteral("/bottom.png");
        QVERIFY(QFile::encodeName(bottom).size() > PATH_MAX);
        QCOMPARE(scan(root), QStringList({ bottom, root + QStringLiteral("/top.png") }));
    }

    void unreadableFolderAddsNothing()
    {
        // Permission bits do not stop root, so the scan then runs in a child process as an unprivileged user.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile::setPermissions(dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString root = dir.filePath(QStringLiteral("tree"));
        touch(root + QStringLiteral("/a.png"));
        touch(root + QStringLiteral("/locked/hidden.png"));
        touch(root + QStringLiteral("/z/after.png"));
        const QByteArray locked = QFile::encodeName(root + QStringLiteral("/locked"));
        QVERIFY(::chmod(locked.constData(), 0) == 0);
        const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });
        const QStringList expected = { root + QStringLiteral("/a.png"), root + QStringLiteral("/z/after.png") };

        QStringList found;
        if (::geteuid() != 0) {
            found = scan(root);
        } else {
            const QString copy = dir.filePath(QStringLiteral("scanner"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
            QProcess child;
            child.start(QStringLiteral("setpriv"),
                { "--reuid=nobody", "--regid=nogroup", "--clear-groups", copy, ChildFlag, root });
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            found = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        }
        QCOMPARE(found, expected);
        // The locked folder is shown to be there, so that nothing else explains its absence.
        QVERIFY(QFileInfo(root + QStringLiteral("/locked")).isDir());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], ChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        for (const QString& p : scan(QString::fromLocal8Bit(argv[2])))
            std::printf("%s\n", qPrintable(p));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestFolderScan test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folder_scan.moc"
