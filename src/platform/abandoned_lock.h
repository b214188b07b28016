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

// A lock file that another holds, as it was found.
struct LockHolding {
    LockHolder holder = LockHolder::Nobody;
    QString host; // the machine that the file names, when it names one
    bool removed = false; // the file is gone and the lock may be tried again
};

// Looks at a lock file that `lock` failed to take because it exists. A file that names nothing is read again a
// moment later: Qt writes a lock's content just after making the file.
LockHolding lockHolder(QLockFile& lock);

// Removes a lock file whose holder is `Nobody` (and, with `otherMachines`, another machine's).
LockHolding removeAbandonedLock(QLockFile& lock, bool otherMachines);

} // namespace mirevo::platform
