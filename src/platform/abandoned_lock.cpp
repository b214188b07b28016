#include "abandoned_lock.h"

#include "clock.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mirevo::platform {

namespace {

// Removes the file of an abandoned lock; true when it is gone.
bool removeLockFile(QLockFile& lock)
{
    if (lock.removeStaleLockFile())
        return true;
#ifdef Q_OS_UNIX
    // Qt removes a lock only through a descriptor it can lock. A file of our own that we may not even open (a
    // mode of 000) holds no live lock; another user's may be theirs, and is waited for.
    const QByteArray path = QFile::encodeName(lock.fileName());
    struct stat st { };
    if (::stat(path.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES && ::unlink(path.constData()) == 0;
#else
    // A file that cannot be opened here is most likely open in a live run.
    return false;
#endif
}

} // namespace

LockHolding lockHolder(QLockFile& lock)
{
    qint64 pid = 0;
    LockHolding found;
    QString application;
    if (!lock.getLockInfo(&pid, &found.host, &application)) {
        clock().sleep(20);
        if (!lock.getLockInfo(&pid, &found.host, &application))
            return { LockHolder::Nobody, {} };
    }
    // Qt's own test tells a live local process from a gone one (and from its number taken by another program).
    found.holder = !found.host.isEmpty() && found.host != QSysInfo::machineHostName() ? LockHolder::OtherMachine
                                                                                      : LockHolder::Live;
    return found;
}

LockHolding removeAbandonedLock(QLockFile& lock, bool otherMachines)
{
    LockHolding found = lockHolder(lock);
    if (found.holder == LockHolder::Live || (found.holder == LockHolder::OtherMachine && !otherMachines))
        return found;
    found.removed = removeLockFile(lock);
    return found;
}

} // namespace mirevo::platform
