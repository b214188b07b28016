#include "file_write.h"

#include "errors.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mirevo::platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // close(2) may be the first to report a failed write (network file systems).
    void close()
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR)
            throw OSError::fromErrno(errno);
    }

private:
    int m_fd;
};

[[noreturn]] void fail()
{
    throw OSError::fromErrno(errno);
}

void writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail();
        done += n;
    }
}

// Makes sure the space is there before the first old byte is overwritten.
void reserve(int fd, qsizetype size)
{
#ifdef __linux__
    if (size > 0 && ::fallocate(fd, 0, 0, off_t(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        fail();
#else
    Q_UNUSED(fd);
    Q_UNUSED(size);
#endif
}

void writeInPlace(const QByteArray& path, const QByteArray& bytes, int extraFlags)
{
    Descriptor file(::open(path.constData(), O_WRONLY | O_CLOEXEC | extraFlags, 0666));
    if (file.get() < 0)
        fail();
    // Opened without waiting for a reader; once there is one, the writes wait for it as usual.
    if ((extraFlags & O_NONBLOCK) && ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        fail();
    struct stat st { };
    if (::fstat(file.get(), &st) != 0)
        fail();
    if (S_ISREG(st.st_mode)) {
        reserve(file.get(), bytes.size());
        writeAll(file.get(), bytes);
        if (::ftruncate(file.get(), off_t(bytes.size())) != 0 || ::fsync(file.get()) != 0)
            fail();
    } else {
        writeAll(file.get(), bytes);
    }
    file.close();
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// The temporary files of the writes under way, for a signal handler to remove: fixed buffers, since a handler
// may neither allocate nor follow a pointer that another thread frees.
struct PendingTemporary {
    std::atomic<int> state { 0 }; // 0 free, 1 being filled or emptied, 2 names a file, 3 the handler's
    char path[PATH_MAX] {};
};
PendingTemporary pendingTemporaries[32];

// Names the temporary file for the signal handler from just before it is made until it is renamed or removed; a
// write with no free slot goes without.
class PendingGuard {
public:
    PendingGuard() = default;
    ~PendingGuard() { disarm(); }
    PendingGuard(const PendingGuard&) = delete;
    PendingGuard& operator=(const PendingGuard&) = delete;

    void arm(const QByteArray& path)
    {
        disarm();
        if (path.size() >= PATH_MAX)
            return;
        for (PendingTemporary& slot : pendingTemporaries) {
            int expected = 0;
            if (slot.state.compare_exchange_strong(expected, 1)) {
                std::memcpy(slot.path, path.constData(), size_t(path.size()) + 1);
                slot.state.store(2);
                m_slot = &slot;
                return;
            }
        }
    }
    void disarm()
    {
        // A slot the signal handler has claimed stays its own: the process is ending.
        int named = 2;
        if (m_slot && m_slot->state.compare_exchange_strong(named, 1))
            m_slot->state.store(0);
        m_slot = nullptr;
    }

private:
    PendingTemporary* m_slot = nullptr;
};

extern "C" void removePendingAndEnd(int signal)
{
    removePendingTemporaries();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A new file beside `path`, named so that nobody else's is taken, and locked while this process has it open, so
// that a later look for leftovers tells it from a killed write's; -1 with errno when none can be made.
int createSibling(const QByteArray& path, QByteArray& name, PendingGuard& pending)
{
    const QByteArray folder = folderOf(path);
    const QByteArray base = path.mid(path.lastIndexOf('/') + 1).left(NAME_MAX - 16);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        pending.arm(name); // a signal may come the moment the file is there
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Where locks are not kept, a leftover is only older. One that is taken already is another's look for
            // leftovers, which removes the file: a new name is made instead.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
                return fd;
            ::close(fd);
            pending.disarm();
            continue;
        }
        pending.disarm(); // another's file, or none
        if (errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

void removeLeftoversOf(const QString& pathText)
{
    QByteArray target = QFile::encodeName(pathText);
    if (char* real = ::realpath(target.constData(), nullptr)) {
        target = real; // the temporary files are made beside the file that a link points to
        std::free(real);
    }
    const QByteArray folder = folderOf(target);
    const QString targetName = QFile::decodeName(target.mid(target.lastIndexOf('/') + 1));
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        // The page may sit among thousands of photos: only hidden names are worth decoding.
        if (entry->d_name[0] != '.' || !isTemporaryFileFor(QFile::decodeName(entry->d_name), targetName))
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        Descriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st { };
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A write under way holds its lock until its file is renamed or removed.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
    }
    ::closedir(dir);
}

void removePendingTemporaries()
{
    for (PendingTemporary& slot : pendingTemporaries) {
        int named = 2;
        if (slot.state.compare_exchange_strong(named, 3))
            ::unlink(slot.path);
    }
}

void removeTemporariesOnSignals()
{
    struct sigaction action { };
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        // What was ignored (nohup, a background job) stays ignored.
        struct sigaction before { };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool isTemporaryFileFor(const QString& fileName, const QString& targetName)
{
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray prefix = '.' + QFile::encodeName(targetName).left(NAME_MAX - 16) + '.';
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

void writeWholeFile(const QString& pathText, const QByteArray& bytes, bool waitForReader)
{
    const QByteArray path = QFile::encodeName(pathText);
    struct stat st { };
    const bool exists = ::stat(path.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        fail();
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        fail();
    }
    struct stat linkSt { };
    const bool danglingLink = !exists && ::lstat(path.constData(), &linkSt) == 0;
    if (danglingLink)
        return writeInPlace(path, bytes, O_CREAT); // as `>` would: the file is made where the link points
    if (exists && !S_ISREG(st.st_mode))
        return writeInPlace(path, bytes, O_TRUNC | (waitForReader ? 0 : O_NONBLOCK));
    if (exists && st.st_nlink > 1)
        return writeInPlace(path, bytes, 0); // so that the other names see the new page too

    // Through a link, the new file goes where the link points and the link stays.
    QByteArray target = path;
    if (exists) {
        char* real = ::realpath(path.constData(), nullptr);
        if (real) {
            target = real;
            std::free(real);
        }
    }
    QByteArray temporary;
    PendingGuard pending;
    Descriptor file(createSibling(target, temporary, pending));
    if (file.get() < 0) {
        if (exists && (errno == EACCES || errno == EPERM))
            return writeInPlace(path, bytes, 0); // the user may write the page but not the folder
        fail();
    }
    try {
        if (exists) {
            // Only a privileged process may give the file away; a member may still set the group.
            if (::fchown(file.get(), st.st_uid, st.st_gid) != 0 && ::fchown(file.get(), uid_t(-1), st.st_gid) != 0) {
                // Neither kept: the new page is the user's, as any file they make.
            }
            ::fchmod(file.get(), st.st_mode & 07777); // after chown, which clears the set-id bits
        }
        writeAll(file.get(), bytes);
        if (::fsync(file.get()) != 0)
            fail();
        // The lock goes with the last descriptor: a copy keeps it, past the close that may report a failed write,
        // until the file has its name.
        const Descriptor locked(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
        file.close();
        if (::rename(temporary.constData(), target.constData()) != 0)
            fail();
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    Descriptor folder(::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get()); // the rename itself, on file systems that need it
}

} // namespace mirevo::platform
