#pragma once

#include <QApplication>
#include <memory>

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::app {

// The application object: owns the desktop seams and reports any exception that escapes an event handler.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(
        int& argc, char** argv, std::unique_ptr<platform::Dialogs> dialogs, std::unique_ptr<platform::Shell> shell);
    ~Application() override;

    platform::Dialogs& dialogs() const { return *m_dialogs; }
    platform::Shell& shell() const { return *m_shell; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<platform::Dialogs> m_dialogs;
    std::unique_ptr<platform::Shell> m_shell;
};

} // namespace mirevo::app
