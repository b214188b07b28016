#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace mirevo::platform {

// What the program asks of the desktop. Every operation throws Error when the desktop refuses.
class Shell {
public:
    virtual ~Shell() = default;

    virtual void openUrl(const QUrl& url) = 0;
    // Opens a file with the desktop's default application for it.
    virtual void openFile(const QString& path) = 0;
    // Shows the file highlighted in the file manager, or at least its folder; returns without waiting for either.
    virtual void showInFileManager(const QString& path) = 0;
    virtual void openInTextEditor(const QString& path) = 0;
};

// Runs one request to the desktop whose refusal the user is not told of: the desktop reports its own failures
// where it can, and nothing of the user's is lost. The reason goes to the program's log. Returns whether it went.
bool askDesktop(const std::function<void()>& request);

// Opens the address with the desktop's handler for it; throws Error when there is none.
void openWithDesktop(const QUrl& url);

class DesktopShell : public Shell {
public:
    void openUrl(const QUrl& url) override;
    void openFile(const QString& path) override;
    void showInFileManager(const QString& path) override;
    void openInTextEditor(const QString& path) override;
};

} // namespace mirevo::platform
