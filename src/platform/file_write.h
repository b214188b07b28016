#pragma once

#include <QByteArray>
#include <QString>

namespace mirevo::platform {

// Makes `bytes` the whole content of the file at `path`, creating it when it is not there.
// A regular file is replaced only once every byte is known to be on disk, keeping its mode and, where the
// process may set them, its owner and group; a failure leaves it as it was. A file with other hard links,
// or one in a folder where no new file may be made, is written in place, its space reserved first where
// the file system allows. Anything else that exists (a device, a pipe) is written into, as a shell
// redirection would; unless `waitForReader` is set, a pipe that nobody reads fails at once instead of waiting
// for a reader. Throws OSError.
void writeWholeFile(const QString& path, const QByteArray& bytes, bool waitForReader = true);

// Whether `fileName` is of the form that writeWholeFile gives the temporary file beside a file named
// `targetName`, as a write cut short by a killed process leaves it.
bool isTemporaryFileFor(const QString& fileName, const QString& targetName);

// Removes the temporary files that writes of `path` cut short left beside it (a process killed while writing);
// a write that is still under way, in this process or another, keeps its own.
void removeLeftoversOf(const QString& path);

// Removes the temporary files of the writes under way in this process, for a process that ends without
// finishing them. Safe in a signal handler.
void removePendingTemporaries();

// From here on, an interrupt, hang-up or termination signal first removes the temporary files of the writes
// under way, and then ends the process as the signal would have.
void removeTemporariesOnSignals();

} // namespace mirevo::platform
