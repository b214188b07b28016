#include "application.h"

#include "error_report.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace mirevo::app {

Application::Application(
    int& argc, char** argv, std::unique_ptr<platform::Dialogs> dialogs, std::unique_ptr<platform::Shell> shell)
    : QApplication(argc, argv)
    , m_dialogs(std::move(dialogs))
    , m_shell(std::move(shell))
{
    // The display name is left unset: Qt would append it to every window title.
    setApplicationName(QString::fromLatin1(ApplicationTitle));
    setDesktopFileName(QStringLiteral("example.zelmora.Mirevo"));
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showErrorReport(*m_dialogs, activeWindow(), QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorReport(*m_dialogs, activeWindow(), QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace mirevo::app
