#pragma once

#include <QByteArray>
#include <QString>

namespace mirevo::platform {

bool standardErrorIsTerminal();

// Standard output takes bytes as they are: Windows would otherwise turn every line break into CR LF, and a
// page's own CR LF into CR CR LF.
void binaryStandardOutput();

// The bytes that name `path` in output for other programs: the file system's own (Unix), or UTF-8 (Windows,
// whose ANSI code page cannot hold every name).
QByteArray pathBytes(const QString& path);

// Writes to standard error as it was when the program started, even while it is silenced.
void writeStandardError(const QByteArray& text);

// While alive, whatever libraries print to standard error on their own goes nowhere; the program's own
// messages still get through writeStandardError.
class StandardErrorSilencer {
public:
    StandardErrorSilencer();
    ~StandardErrorSilencer();
    StandardErrorSilencer(const StandardErrorSilencer&) = delete;
    StandardErrorSilencer& operator=(const StandardErrorSilencer&) = delete;

private:
    int m_saved;
};

} // namespace mirevo::platform
