#include "abandoned_lock.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

namespace mirevo::platform {

LockHolder lockHolder(QLockFile& lock, QString* host)
{
    qint64 pid = 0;
    QString holderHost;
    QString application;
    if (!lock.getLockInfo(&pid, &holderHost, &application)) {
        QThread::msleep(20);
        if (!lock.getLockInfo(&pid, &holderHost, &application))
            return LockHolder::Nobody;
    }
    if (host)
        *host = holderHost;
    // Qt's own test tells a live local process from a gone one (and from its number taken by another program).
    if (!holderHost.isEmpty() && holderHost != QSysInfo::machineHostName())
        return LockHolder::OtherMachine;
    return LockHolder::Live;
}

bool removeAbandonedLock(QLockFile& lock, bool otherMachines, QString* host)
{
    const LockHolder holder = lockHolder(lock, host);
    if (holder == LockHolder::Live || (holder == LockHolder::OtherMachine && !otherMachines))
        return false;
    if (lock.removeStaleLockFile())
        return true;
    // Qt removes a lock only through a descriptor it can lock; a file that nobody may open holds no live lock.
    QFile file(lock.fileName());
    return !file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && file.exists() && file.remove();
}

} // namespace mirevo::platform
