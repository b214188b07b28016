#pragma once

#include "platform/shell.h"

#include <QList>
#include <QPair>
#include <QString>

namespace mirevo::test {

// Records what the program asks of the desktop; optionally refuses every request.
class RecordingShell : public platform::Shell {
public:
    void openUrl(const QUrl& url) override;
    void openFile(const QString& path) override;
    void showInFileManager(const QString& path) override;
    void openInTextEditor(const QString& path) override;

    // (operation, argument): "openUrl", "openFile", "showInFileManager", "openInTextEditor".
    QList<QPair<QString, QString>> calls;
    bool refuse = false;

private:
    void record(const char* operation, const QString& argument);
};

} // namespace mirevo::test
