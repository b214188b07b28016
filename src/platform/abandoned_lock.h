#pragma once

#include <QString>

class QLockFile;

namespace mirevo::platform {

// What a lock that another holds was found to be.
enum class LockHolder {
    Live, // a process of this machine that is running: wait for it
    Nobody, // the file names no process (empty, damaged, unreadable), or one that is gone
    OtherMachine, // a process of another machine, which cannot be asked whether it runs
};

// Looks at a lock file that `lock` failed to take because it exists. A file that names nothing is read again a
// moment later: Qt writes a lock's content just after making the file.
LockHolder lockHolder(QLockFile& lock, QString* host = nullptr);

// Removes a lock file whose holder is `Nobody` (and, with `otherMachines`, another machine's); true when it was
// removed and the lock may be tried again.
bool removeAbandonedLock(QLockFile& lock, bool otherMachines, QString* host = nullptr);

} // namespace mirevo::platform
