/*
 * A dialog call takes one path: show a real modal window if asked to, record the request, then
 * take the next scripted answer from the front of its queue. Message boxes call `onMessage`
 * between recording and answering, so the callback can still queue the answer to the very box it
 * is given.
 */
#include "fake_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace mirevo::test {

void FakeDialogs::showModalWindow(QWidget* parent)
{
    if (!realModalWindows)
        return;
    QDialog window(parent);
    window.setObjectName(QStringLiteral("FakeModalWindow"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        // Counts the window only once it is truly active; one closed by the timeout below leaves
        // the count as it was.
        if (QApplication::activeWindow() == &window) {
            ++modalWindowsActivated;
            window.accept();
        }
    });
    poll.start(5);
    QTimer::singleShot(5000, &window, &QDialog::reject); // a window that never got the focus ends too
    // Runs a nested event loop, so the program's timers and queued events go on being handled
    // until the window closes.
    window.exec();
}

void FakeDialogs::showMessage(QWidget* parent, const QString& caption, const QString& text, platform::MessageIcon icon)
{
    showModalWindow(parent);
    messages.append({ caption, text, icon, false, {} });
    // The callback receives a reference into `messages`, so it must not use it after changing that
    // list.
    if (onMessage)
        onMessage(messages.last());
}

bool FakeDialogs::showMessageWithOption(
    QWidget* parent, const QString& caption, const QString& text, platform::MessageIcon icon, const QString& option)
{
    showModalWindow(parent);
    messages.append({ caption, text, icon, false, option });
    if (onMessage)
        onMessage(messages.last());
    return optionAnswers.isEmpty() ? false : optionAnswers.takeFirst();
}

bool FakeDialogs::askYesNo(QWidget* parent, const QString& caption, const QString& text, platform::MessageIcon icon)
{
    showModalWindow(parent);
    messages.append({ caption, text, icon, true, {} });
    if (onMessage)
        onMessage(messages.last());
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
}

QStringList FakeDialogs::openFiles(QWidget* parent, const platform::OpenFilesRequest& request)
{
    showModalWindow(parent);
    openFilesRequests.append(request);
    return openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.takeFirst();
}

QStringList FakeDialogs::chooseFolders(QWidget* parent, const platform::FoldersRequest& request)
{
    showModalWindow(parent);
    folderRequests.append(request);
    return folderAnswers.isEmpty() ? QStringList() : folderAnswers.takeFirst();
}

QString FakeDialogs::saveFile(QWidget* parent, const platform::SaveFileRequest& request)
{
    showModalWindow(parent);
    saveFileRequests.append(request);
    return saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.takeFirst();
}

std::optional<QColor> FakeDialogs::chooseColor(QWidget* parent, const QColor& initial)
{
    showModalWindow(parent);
    colorRequests.append(initial);
    // A queued `nullopt` and an empty queue both mean a cancelled dialog; queue the former to
    // cancel one call and answer a later one.
    return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.takeFirst();
}

} // namespace mirevo::test
