#pragma once

#include <QString>
#include <stdexcept>

namespace mirevo::platform {

// Every failure the program reports carries a text meant for the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// "Cannot create file "<path>". <reason>": what the user is told when a file cannot be written.
QString cannotCreateFileText(const QString& path, const QString& reason);

// A failure of an operating-system call: the system's code and its text for it.
class OSError : public Error {
public:
    OSError(int code, const QString& systemMessage);
    int code() const { return m_code; }
    // The system's own words, without the code.
    QString systemMessage() const { return m_systemMessage; }

    static OSError fromErrno(int code);
#ifdef Q_OS_WIN
    static OSError fromLastError();
#endif

private:
    int m_code;
    QString m_systemMessage;
};

} // namespace mirevo::platform
