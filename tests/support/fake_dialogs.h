#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace mirevo::test {

// Answers modal interactions from scripted queues and records every one of them.
class FakeDialogs : public platform::Dialogs {
public:
    struct Message {
        QString caption;
        QString text;
        platform::MessageIcon icon;
        bool question;
        QString option; // the extra button, if the box had one
    };

    void showMessage(QWidget* parent, const QString& caption, const QString& text, platform::MessageIcon icon) override;
    bool showMessageWithOption(QWidget* parent, const QString& caption, const QString& text, platform::MessageIcon icon,
        const QString& option) override;
    bool askYesNo(QWidget* parent, const QString& caption, const QString& text, platform::MessageIcon icon) override;
    QStringList openFiles(QWidget* parent, const platform::OpenFilesRequest& request) override;
    QStringList chooseFolders(QWidget* parent, const platform::FoldersRequest& request) override;
    QString saveFile(QWidget* parent, const platform::SaveFileRequest& request) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    void beep() override { ++beeps; }

private:
    void showModalWindow(QWidget* parent);

public:
    // Answers, taken from the front; an empty queue answers as a cancelled dialog (or "No").
    QList<bool> yesNoAnswers;
    QList<bool> optionAnswers; // true: the extra button

    QList<QStringList> openFilesAnswers;
    QList<QStringList> folderAnswers;
    QStringList saveFileAnswers;
    QList<std::optional<QColor>> colorAnswers;

    // When set, every interaction first shows a real modal window, which takes the focus as a real dialog
    // does; `modalWindowsActivated` counts those that became the active window.
    bool realModalWindows = false;
    int modalWindowsActivated = 0;

    // Called for every message box as it is shown, to look at the program while it waits.
    std::function<void(const Message&)> onMessage;

    // What was asked.
    QList<Message> messages;
    QList<platform::OpenFilesRequest> openFilesRequests;
    QList<platform::FoldersRequest> folderRequests;
    QList<platform::SaveFileRequest> saveFileRequests;
    QList<QColor> colorRequests;
    int beeps = 0;
};

} // namespace mirevo::test
