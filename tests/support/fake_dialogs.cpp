#include "fake_dialogs.h"

namespace mirevo::test {

void FakeDialogs::showMessage(QWidget*, const QString& caption, const QString& text, platform::MessageIcon icon)
{
    messages.append({ caption, text, icon, false });
    if (onMessage)
        onMessage(messages.last());
}

bool FakeDialogs::askYesNo(QWidget*, const QString& caption, const QString& text, platform::MessageIcon icon)
{
    messages.append({ caption, text, icon, true });
    if (onMessage)
        onMessage(messages.last());
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
}

QStringList FakeDialogs::openFiles(QWidget*, const platform::OpenFilesRequest& request)
{
    openFilesRequests.append(request);
    return openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.takeFirst();
}

QStringList FakeDialogs::chooseFolders(QWidget*, const platform::FoldersRequest& request)
{
    folderRequests.append(request);
    return folderAnswers.isEmpty() ? QStringList() : folderAnswers.takeFirst();
}

QString FakeDialogs::saveFile(QWidget*, const platform::SaveFileRequest& request)
{
    saveFileRequests.append(request);
    return saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.takeFirst();
}

std::optional<QColor> FakeDialogs::chooseColor(QWidget*, const QColor& initial)
{
    colorRequests.append(initial);
    return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.takeFirst();
}

} // namespace mirevo::test
