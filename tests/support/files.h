#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace mirevo::test {

// Writes `bytes` to `path`, replacing what is there; false when any of it could not be written.
bool writeFile(const QString& path, const QByteArray& bytes);
// Writes `bytes` to the file `name` in `dir` and gives its path; a test cannot go on without it.
QString writeFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// Writes files `levels` folders "dir" below `root`, made one level at a time, so that their paths may pass the
// system's path limit; false when any of it fails. The paths are `root` + "/dir" * levels + "/" + name.
bool writeDeepFiles(const QString& root, int levels, const QList<QPair<QByteArray, QByteArray>>& files);

// A Unix-domain socket bound at `path`, as a server leaves one in a folder; closed when it goes.
class BoundSocket {
public:
    explicit BoundSocket(const QString& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool isBound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

// A real tmpfs of 256 KiB mounted for the length of a test, for disks that fill up; needs root.
class SmallFileSystem {
public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString& name) const { return m_mountPoint.filePath(name); }
    // Fills the file system with a file `name` until only `freeBytes` are left; false on failure.
    bool fillLeaving(const QString& name, qint64 freeBytes) const;

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
};

// The kernel's log, /proc/kmsg, which stat calls a regular file and whose reads wait for the kernel's next
// message: read empty first, so that a read of it waits (or, made without waiting, fails). Empty when there is
// none or it cannot be read (it is root's), with `why` set.
QString kernelLogReadEmpty(QString* why);

// Permission bits do not stop root: a test of what an ordinary user cannot read runs its own function again in
// a copy of the test program, as the user "nobody", with a home of its own. Gives the copy's exit code (0: the
// function passed) and what it printed; -1 when it could not be run.
int runTestFunctionUnprivileged(const char* function, QByteArray* output = nullptr);

} // namespace mirevo::test
