/*
 * Checks how writeGalleryPage treats what is already at the target path: plain pages, links,
 * devices, pipes, hard links, failed writes and writes cut short by a signal. Tests call it
 * through writeError, which turns a thrown platform::Error into text, then compare the bytes on
 * disk, the folder listing and sometimes the inode. Cases that need a size limit, a signal or
 * another user start this same binary again, and main picks the child mode from the first argument
 * before it considers running tests.
 */
#include "page/gallery_page.h"
#include "platform/errors.h"
#include "platform/file_write.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace mirevo;

namespace {

// Child modes: write a page (under a file-size limit) and print the error.
constexpr char SizeLimitFlag[] = "--write-with-size-limit";
// Takes a path and the page text. The size-limit mode takes a path, a page size and a limit, and
// the large mode a path and a size. main also checks the argument count, so a call with one too
// few falls through to the test run.
constexpr char WriteFlag[] = "--write";
// Child mode: as a run that is ended by a signal would, write a page of many bytes of "x".
constexpr char LargeWriteFlag[] = "--write-large";

QByteArray readAll(const QString& path)
{
    // Opened without the Text flag, so line endings reach the comparisons unchanged. The marker
    // keeps a file that cannot be opened apart from an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

ino_t inode(const QString& path)
{
    // Follows links, and gives 0 when the path cannot be examined. An equal number before and
    // after a write means the file was written in place and not swapped for a new one.
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QString writeError(const QString& path, const QByteArray& bytes)
{
    // An empty result means success. Only platform::Error is turned into text; another exception
    // passes through to the caller.
    try {
        page::writeGalleryPage(path, bytes);
    } catch (const platform::Error& error) {
        return error.message();
    }
    return {};
}

// Starts a child that writes a page of `bytes` bytes, and comes back once its hidden copy is there: a page this
// large takes far longer to write than a signal takes to arrive.
bool startLargeWrite(QProcess& child, const QString& page, int bytes)
{
    // The watch must exist before the child starts, or the copy could be created unseen and the
    // loop below would wait for an event that had already passed.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0)
        return false;
    const auto closeWatch = qScopeGuard([&] { ::close(watch); });
    if (::inotify_add_watch(watch, QFile::encodeName(QFileInfo(page).path()).constData(), IN_CREATE) < 0)
        return false;
    child.start(
        QCoreApplication::applicationFilePath(), { QString::fromLatin1(LargeWriteFlag), page, QString::number(bytes) });
    if (!child.waitForStarted())
        return false;
    // For a page named g.html this is ".g.html.", so a hidden copy in the same folder matches and
    // the page itself does not.
    const QByteArray prefix = '.' + QFile::encodeName(QFileInfo(page).fileName()) + '.';
    alignas(inotify_event) char events[4096];
    for (;;) {
        // Blocks until something is created in the folder. One read can return several events,
        // which the inner loop walks through.
        const ssize_t n = ::read(watch, events, sizeof events);
        if (n <= 0)
            return false;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // The name is padded with zero bytes up to len, so it is read as a C string, which
            // stops at the first of them.
            if (event->len > 0 && QByteArray(event->name).startsWith(prefix))
                return true;
            // Events vary in length: each is the fixed header plus len bytes of name, and the next
            // one begins right after.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

// The slots share m_dir, so each uses file names of its own. Where a test compares a complete
// listing with fixed names, it works in a separate folder, because files left by other slots would
// show up in it.
class TestPageWrite : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QByteArray m_old = "<html>the old page</html>\r\n";

    QStringList entries(const QString& folder)
    {
        // Hidden entries are included on purpose: a temporary copy left behind starts with a dot
        // and would otherwise go unnoticed.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void writesTheBytes()
    {
        const QString path = m_dir.filePath(QStringLiteral("new/page.html"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // A two-byte UTF-8 letter and a doubled CRLF at the end: re-encoding, newline translation
        // or trimming would each change these 13 bytes.
        const QByteArray bytes("<p>\xc3\xa9</p>\r\n\r\n");
        QCOMPARE(writeError(path, bytes), QString());
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(entries(QFileInfo(path).absolutePath()), QStringList { "page.html" });
    }

    void replacesAnExistingPage()
    {
        const QString path = m_dir.filePath(QStringLiteral("replace.html"));
        QVERIFY(test::writeFile(path, m_old));
        QCOMPARE(writeError(path, "new"), QString());
        QCOMPARE(readAll(path), QByteArray("new"));
    }

    void aLinkStaysALink()
    {
        const QString target = m_dir.filePath(QStringLiteral("real.html"));
        const QString link = m_dir.filePath(QStringLiteral("link.html"));
        QVERIFY(test::writeFile(target, m_old));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(writeError(link, "through the link"), QString());
        // Renaming a new file over the link would turn it into a plain file and leave the old text
        // in real.html, so both the link and its target are checked.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(target), QByteArray("through the link"));
    }

    void targetsThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing/page.html"
                                        << "No such file or directory";
        QTest::newRow("folder is a file") << "plain.txt/page.html"
                                          << "Not a directory";
        // The empty reason means the wording is not fixed for this row; the test then only asks
        // that some text follows the prefix.
        QTest::newRow("target is a folder") << "afolder"
                                            << "";
    }

    void targetsThatCannotBeCreated()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, reason);
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "text"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("afolder"))));
        const QStringList before = entries(m_dir.path());
        const QString path = m_dir.filePath(relativePath);
        const QString error = writeError(path, "page");
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)), qPrintable(error));
        QVERIFY2(error.size() > QStringLiteral("Cannot create file \"%1\". ").arg(path).size(), qPrintable(error));
        if (!reason.isEmpty())
            QVERIFY2(error.contains(reason), qPrintable(error));
        // A failed write must add nothing, neither a hidden copy nor the folder that was missing.
        QCOMPARE(entries(m_dir.path()), before);
    }

    void aFullDiskLeavesTheOldPage_data()
    {
        QTest::addColumn<int>("pageSize");
        // Sizes on both sides of the 16 KiB that a buffered file keeps until it is closed.
        QTest::newRow("page smaller than one buffer") << 12000;
        // 12000 bytes fit in the 16384 of that buffer, so the lack of space may show only at the
        // last flush; 100000 bytes do not fit.
        QTest::newRow("page larger than one buffer") << 100000;
    }

    void aFullDiskLeavesTheOldPage()
    {
        QFETCH(int, pageSize);
        // Created inside the slot, so each row starts with a new file system and not with the
        // filler of the row before.
        const test::SmallFileSystem disk;
        if (!disk.isMounted())
            QSKIP("cannot mount a small file system here (needs root)");
        const QString path = disk.filePath(QStringLiteral("page.html"));
        QVERIFY(test::writeFile(path, m_old));
        // Leave 8 KiB free: less than either page, more than the old one.
        QVERIFY(disk.fillLeaving(QStringLiteral("filler"), 8192));

        const QString error = writeError(path, QByteArray(pageSize, 'x'));
        QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". No space left on device").arg(path));
        QCOMPARE(readAll(path), m_old);
        QCOMPARE(entries(disk.path()), QStringList({ "filler", "page.html" }));
    }

    void aFileSizeLimitInTheLastBytesLeavesTheOldPage()
    {
        // The limit applies to root too, and falls where only the last bytes of the page cross it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        QVERIFY(test::writeFile(path, m_old));
        QProcess child;
        // With a limit of 99990 for a page of 100000 bytes, only the last 10 cross it. A child is
        // used because the limit holds for the whole process and would affect the later tests.
        child.start(QCoreApplication::applicationFilePath(), { SizeLimitFlag, path, "100000", "99990" });
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // In this mode 0 means that the write failed with a message, as wanted; an unexpected
        // success gives 1.
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(output, QStringLiteral("Cannot create file \"%1\". File too large").arg(path));
        QCOMPARE(readAll(path), m_old);
        QCOMPARE(entries(dir.path()), QStringList { "page.html" });
    }

    void aDeviceIsWrittenIntoAndStaysADevice()
    {
        const QString device = m_dir.filePath(QStringLiteral("mynull"));
        // The same device as /dev/null (character device 1, 3).
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        const QString link = m_dir.filePath(QStringLiteral("link-to-null"));
        QVERIFY(QFile::link(device, link));
        // Both the device's own name and a link to it are tried, and the node behind them is
        // examined after each write, since a rename would have put a regular file there.
        for (const QString& target : { device, link }) {
            QCOMPARE(writeError(target, "page"), QString());
            struct stat st { };
            QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0);
            QVERIFY2(S_ISCHR(st.st_mode), qPrintable(target));
            QCOMPARE(st.st_rdev, makedev(1, 3));
        }
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void aPipeIsWrittenIntoAndStaysAPipe()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.html"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        QByteArray received;
        // Opening a pipe for writing waits for a reader, and 100000 bytes exceed the usual 65536 a
        // Linux pipe holds, so the reader has to run alongside the write.
        std::thread reader([&] {
            QFile in(fifo);
            if (in.open(QIODevice::ReadOnly))
                received = in.readAll();
        });
        const QByteArray page(100000, 'p');
        const QString error = writeError(fifo, page);
        // Join before any check: a failed QCOMPARE returns from the slot, and destroying a thread
        // that is still joinable ends the program. It also makes `received` safe to read here.
        reader.join();
        QCOMPARE(error, QString());
        QCOMPARE(received, page);
        struct stat st { };
        QVERIFY(::stat(QFile::encodeName(fifo).constData(), &st) == 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }

    void aReplacedPageKeepsModeAndOwner()
    {
        const QString path = m_dir.filePath(QStringLiteral("owned.html"));
        QVERIFY(test::writeFile(path, m_old));
        const QByteArray encoded = QFile::encodeName(path);
        QVERIFY(::chmod(encoded.constData(), 0640) == 0);
        const bool root = ::geteuid() == 0;
        // Only root can give a file away, so the owner is checked only then; the mode is checked
        // for every user.
        if (root)
            QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
        QCOMPARE(writeError(path, "new"), QString());
        QCOMPARE(readAll(path), QByteArray("new"));
        struct stat st { };
        QVERIFY(::stat(encoded.constData(), &st) == 0);
        // The mask drops the file type bits that st_mode also carries.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        if (root) {
            QCOMPARE(st.st_uid, uid_t(65534));
            QCOMPARE(st.st_gid, gid_t(65534));
        }
    }

    void aPageWithHardLinksIsWrittenInPlace()
    {
        const QString path = m_dir.filePath(QStringLiteral("linked.html"));
        const QString other = m_dir.filePath(QStringLiteral("other-name.html"));
        // The old content is much longer than the 7 bytes that replace it, so a write in place
        // that forgot to truncate would leave a tail of "o".
        QVERIFY(test::writeFile(path, QByteArray(5000, 'o')));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        QCOMPARE(writeError(path, "shorter"), QString());
        QCOMPARE(readAll(other), QByteArray("shorter"));
        // Replacing the file by a rename would part the two names: the other one would keep the
        // old inode and the old text.
        QCOMPARE(inode(path), inode(other));
    }

    void aSignalInTheMiddleOfAWriteLeavesOnlyTheOldPage_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("terminated") << SIGTERM;
    }

    void aSignalInTheMiddleOfAWriteLeavesOnlyTheOldPage()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("g.html"));
        QVERIFY(test::writeFile(page, m_old));
        QProcess child;
        // 256 << 20 is 268435456 bytes, which still fits the int that the child parses from its
        // argument.
        QVERIFY(startLargeWrite(child, page, 256 << 20));
        QVERIFY(::kill(pid_t(child.processId()), signal) == 0);
        QVERIFY(child.waitForFinished(60000));
        // QProcess reports CrashExit when a signal ended the child. A handler that removed the
        // copy and then simply called exit would fail here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit); // ended by the signal, as the shell expects
        QCOMPARE(entries(dir.path()), QStringList { "g.html" });
        QCOMPARE(readAll(page), m_old);
    }

    void aSignalIgnoredBeforeStaysIgnored()
    {
        // As under nohup, or in a background job of a script: the write goes on and ends well.
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("g.html"));
        QVERIFY(test::writeFile(page, m_old));
        QProcess child;
        // Runs in the child between fork and exec, so it has to be set before the start. An
        // ignored signal stays ignored across exec, so the new program finds SIGHUP that way when
        // it installs its handlers.
        child.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        QVERIFY(startLargeWrite(child, page, 64 << 20));
        QVERIFY(::kill(pid_t(child.processId()), SIGHUP) == 0);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(entries(dir.path()), QStringList { "g.html" });
        // The full 67108864 bytes show that the write ran to its end after the signal.
        QCOMPARE(QFileInfo(page).size(), qint64(64) << 20);
    }

    void aWritablePageInALockedFolderIsWrittenInPlace()
    {
        // Root may create files anywhere, so the write runs as an unprivileged user in a child process.
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for the owner alone; without this the other user could
        // not even reach the page.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/page.html");
        QVERIFY(test::writeFile(path, m_old));
        // The page now belongs to the unprivileged user while its folder stays root's, so that
        // user can write the file but cannot create a copy beside it.
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        const ino_t idBefore = inode(path);
        const QString copy = dir.filePath(QStringLiteral("writer"));
        // The test binary may sit in a folder that the other user cannot enter, so a copy is run
        // from here.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));

        QProcess child;
        child.start(QStringLiteral("setpriv"),
            { "--reuid=nobody", "--regid=nogroup", "--clear-groups", copy, WriteFlag, path, "new page" });
        QVERIFY(child.waitForFinished(60000));
        // The printed text is the real check, as this mode returns 0 even when the write fails.
        // Success prints just a newline, which trimming removes.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QString());
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(readAll(path), QByteArray("new page"));
        QCOMPARE(inode(path), idBefore);
        QCOMPARE(entries(folder), QStringList { "page.html" });
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], SizeLimitFlag) == 0) {
        QCoreApplication app(argc, argv);
        // By default this signal would kill the child at the limit. Once ignored, the write fails
        // with "File too large" instead, and that can be reported.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { rlim_t(std::atoll(argv[4])), rlim_t(std::atoll(argv[4])) };
        setrlimit(RLIMIT_FSIZE, &limit);
        const QString error = writeError(QString::fromLocal8Bit(argv[2]), QByteArray(std::atoi(argv[3]), 'x'));
        std::printf("%s\n", qPrintable(error));
        return error.isEmpty() ? 1 : 0;
    }
    if (argc == 4 && qstrcmp(argv[1], LargeWriteFlag) == 0) {
        QCoreApplication app(argc, argv);
        // Must come before the write, so that a signal arriving while the hidden copy exists finds
        // the handlers in place. The test run itself does not install them.
        platform::removeTemporariesOnSignals();
        return writeError(QString::fromLocal8Bit(argv[2]), QByteArray(std::atoi(argv[3]), 'x')).isEmpty() ? 0 : 1;
    }
    if (argc == 4 && qstrcmp(argv[1], WriteFlag) == 0) {
        QCoreApplication app(argc, argv);
        std::printf("%s\n", qPrintable(writeError(QString::fromLocal8Bit(argv[2]), argv[3])));
        return 0;
    }
    // Reached when no child mode matched, so the usual QtTest options still work.
    QCoreApplication app(argc, argv);
    TestPageWrite test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_page_write.moc"
