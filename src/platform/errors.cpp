/*
 * Turns failures into exceptions whose text can be shown to the user: a system code is looked up,
 * its wording fetched, and both are joined into one message.
 */
#include "errors.h"

#include <QDir>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace mirevo::platform {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

// The system's text is filled in last, so a "%1" inside it is not taken for a place marker.
OSError::OSError(int code, const QString& systemMessage)
    : Error(QStringLiteral("System Error. Code: %1.\n%2").arg(code).arg(systemMessage))
    , m_code(code)
    , m_systemMessage(systemMessage)
{
}

QString cannotCreateFileText(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

OSError OSError::fromErrno(int code)
{
    return OSError(code, QString::fromLocal8Bit(std::strerror(code)));
}

#ifdef Q_OS_WIN
OSError OSError::fromLastError()
{
    // Read before anything else, since a later system call may overwrite it.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = QString::fromWCharArray(text, int(length)).trimmed();
    // FormatMessageW allocated this buffer; when it fails, the pointer stays null and the message
    // is empty.
    LocalFree(text);
    return OSError(int(code), message);
}
#endif

} // namespace mirevo::platform
