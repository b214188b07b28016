/*
 * Keeps the program's own messages apart from what libraries print to descriptor 2, which the
 * silencer points at NUL while g_original holds a duplicate of the old target. The destructor puts
 * both back.
 */
#include "standard_error.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace mirevo::platform {

namespace {

int g_original = 2; // where the program's own messages go

} // namespace

void binaryStandardOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

QByteArray pathBytes(const QString& path)
{
    return path.toUtf8();
}

bool standardErrorIsTerminal()
{
    return _isatty(g_original) != 0;
}

void writeStandardError(const QByteArray& text)
{
    for (qsizetype done = 0; done < text.size();) {
        const int n = _write(g_original, text.constData() + done, unsigned(text.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

StandardErrorSilencer::StandardErrorSilencer()
    : m_saved(_dup(2))
{
    const int null = _open("NUL", _O_WRONLY);
    // Microsoft's _dup2 returns 0 on success, not the new descriptor as POSIX does.
    if (m_saved < 0 || null < 0 || _dup2(null, 2) != 0) {
        if (null >= 0)
            _close(null);
        return;
    }
    _close(null);
    // Set only after the redirection has worked; the destructor compares the two to know whether
    // there is anything to restore.
    g_original = m_saved;
}

StandardErrorSilencer::~StandardErrorSilencer()
{
    if (m_saved < 0)
        return;
    if (g_original == m_saved) {
        _dup2(m_saved, 2);
        g_original = 2;
    }
    _close(m_saved);
}

} // namespace mirevo::platform
