/*
 * Keeps the program's own messages apart from what libraries print to descriptor 2. The silencer
 * points descriptor 2 at /dev/null and moves g_original to a duplicate of the old target, so
 * writeStandardError and standardErrorIsTerminal follow it.
 */
#include "standard_error.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mirevo::platform {

namespace {

int g_original = STDERR_FILENO; // where the program's own messages go

} // namespace

void binaryStandardOutput() { }

QByteArray pathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

bool standardErrorIsTerminal()
{
    return ::isatty(g_original) == 1;
}

void writeStandardError(const QByteArray& text)
{
    for (qsizetype done = 0; done < text.size();) {
        // A write may take only part of the text; the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(g_original, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere left to say it
        done += n;
    }
}

// The duplicate gets number 3 or higher, so it cannot land on a standard stream that happens to be
// closed.
StandardErrorSilencer::StandardErrorSilencer()
    : m_saved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3))
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        if (null >= 0)
            ::close(null);
        return;
    }
    ::close(null);
    g_original = m_saved;
}

StandardErrorSilencer::~StandardErrorSilencer()
{
    if (m_saved < 0)
        return;
    // Equality shows that this object's redirection succeeded; otherwise descriptor 2 was left
    // alone and there is nothing to restore.
    if (g_original == m_saved) {
        ::dup2(m_saved, STDERR_FILENO);
        g_original = STDERR_FILENO;
    }
    ::close(m_saved);
}

} // namespace mirevo::platform
