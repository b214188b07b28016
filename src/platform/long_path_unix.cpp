/*
 * Opens a path in one call when it fits PATH_MAX, and otherwise walks it in pieces, each opened
 * relative to the folder before. On failure errno is kept for the caller.
 */
#include "long_path_unix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace mirevo::platform {

namespace {

#ifdef O_PATH
// O_PATH needs no read permission on the folders passed through.
constexpr int FolderOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int FolderOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

} // namespace

int openAnyLength(const QByteArray& path, int flags, int mode)
{
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags, mode);
    int folder = AT_FDCWD;
    const auto closeFolder = [&folder] {
        if (folder != AT_FDCWD) {
            const int saved = errno;
            ::close(folder);
            errno = saved;
        }
    };
    qsizetype start = 0;
    while (path.size() - start >= PATH_MAX) {
        // With a PATH_MAX of 4096 and start 0, the search runs back from index 4094, so a piece
        // plus its null fits.
        const qsizetype cut = path.lastIndexOf('/', start + PATH_MAX - 2);
        if (cut < start) {
            closeFolder();
            errno = ENAMETOOLONG; // one name alone is too long
            return -1;
        }
        // A leading or doubled slash would otherwise give an empty name, which openat refuses.
        const QByteArray part = cut == 0 ? QByteArray("/")
            : cut == start               ? QByteArray(".")
                                         : path.mid(start, cut - start);
        const int next = ::openat(folder, part.constData(), FolderOnly);
        closeFolder();
        if (next < 0)
            return -1;
        folder = next;
        start = cut + 1;
    }
    const int fd = ::openat(folder, path.constData() + start, flags, mode);
    closeFolder();
    return fd;
}

} // namespace mirevo::platform
