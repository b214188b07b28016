/*
 * Creates file system conditions that are hard to get with ordinary files: a readable file with
 * nothing to give, very deep directories, a socket file, a nearly full disk, and a run of the test
 * program as another user. Reading the kernel log, mounting and switching users need privileges,
 * so those helpers report failure through their result or state and leave the decision to the
 * caller. `writeFileIn` instead ends the program when it fails.
 */
#include "files.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

namespace mirevo::test {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The flush counts too, because a full disk may only show when buffered bytes are written out.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Reading this file consumes its messages, so once drained, a further read waits until the kernel
// logs again. Returns the path in that state, or an empty string with the reason in `why`, which
// must not be null.
QString kernelLogReadEmpty(QString* why)
{
    const QString path = QStringLiteral("/proc/kmsg");
    const int fd = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    // Until a read would wait; a kernel that logs without pause is given up on rather than read for ever.
    char buffer[4096];
    qint64 total = 0;
    ssize_t n = 0;
    // Stopping at the 64 MiB limit leaves `n` positive, which the check below takes as a log that
    // never ran dry.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && total < (qint64(64) << 20))
        total += n;
    // Saved first, since `close` may overwrite it.
    const int error = errno;
    ::close(fd);
    if (n >= 0 || error != EAGAIN) {
        *why = QStringLiteral("%1 does not become empty").arg(path);
        return {};
    }
    return path;
}

QString writeFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    if (!writeFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Goes down one directory at a time through descriptors, so no call sees the whole path. 2000
// levels of "/dir" make 8000 bytes, more than the 4096 Linux accepts in one path.
bool writeDeepFiles(const QString& root, int levels, const QList<QPair<QByteArray, QByteArray>>& files)
{
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, "dir", 0755);
        // This also judges the `mkdirat` before it: a directory that already exists opens and is
        // used, one that could not be made ends the descent.
        const int next = ::openat(fd, "dir", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    bool written = true;
    for (const auto& [name, bytes] : files) {
        const int file = ::openat(fd, name.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        // After one failure the remaining files are still created, but nothing is written to them.
        written = written && file >= 0 && ::write(file, bytes.constData(), size_t(bytes.size())) == bytes.size();
        if (file >= 0)
            ::close(file);
    }
    ::close(fd);
    return written;
}

BoundSocket::BoundSocket(const QString& path)
    : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // A path as long as the field is refused too, to keep room for the terminating zero that the
    // cleared structure provides.
    if (m_fd < 0 || size_t(encoded.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

// Closing the descriptor does not remove the socket's file from its directory.
BoundSocket::~BoundSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Gives the child's exit code, or -1 if it could not be prepared, did not finish in time or
// crashed. `output` may be null; after a crash it still receives what was printed.
int runTestFunctionUnprivileged(const char* function, QByteArray* output)
{
    QTemporaryDir home;
    // The build tree may be closed to other users: the copy goes where they may read it.
    if (!home.isValid() || ::chmod(QFile::encodeName(home.path()).constData(), 0777) != 0)
        return -1;
    const QString copy = home.filePath(QStringLiteral("test-program"));
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
        return -1;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The home, configuration, cache and runtime directories all move to the open directory,
    // because the other user may have no access to the caller's.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // Declared after `home`, so it is destroyed first: a child still running after the timeout is
    // killed before its directory is removed.
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(home.path());
    child.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"), copy,
            QString::fromLatin1(function) });
    if (!child.waitForFinished(120000))
        return -1;
    if (output)
        *output = child.readAll();
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

SmallFileSystem::SmallFileSystem()
{
    m_mounted = ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, "size=256k") == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // Detaching succeeds even while a file in the mount is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::fillLeaving(const QString& name, qint64 freeBytes) const
{
    struct statvfs fs { };
    if (!m_mounted || ::statvfs(QFile::encodeName(path()).constData(), &fs) != 0)
        return false;
    // For example, 64 free blocks of 4096 bytes make 262144, and leaving 8192 writes a file of
    // 253952 bytes. Space is taken in whole blocks, so the rest is exact only for multiples of the
    // block size.
    const qint64 available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return available >= freeBytes && writeFile(filePath(name), QByteArray(available - freeBytes, 'f'));
}

} // namespace mirevo::test
