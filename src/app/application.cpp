/*
 * Builds the application object around the two desktop seams it is given, and routes event
 * delivery through reportFailures(), so a throwing handler ends in an error box over the active
 * window and the event loop goes on.
 */
#include "application.h"

#include "error_report.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "widgets/focus_mark.h"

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
    widgets::useVisibleFocusMarks();
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Stays false when the handler threw, so such an event counts as not handled.
    bool handled = false;
    reportFailures(*m_dialogs, activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace mirevo::app
