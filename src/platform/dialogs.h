#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace mirevo::platform {

enum class MessageIcon { None, Information, Warning, Error, Question };

// One entry of a file dialog's type list: its text, and the patterns it stands for ("*.gif;*.png").
struct FileFilter {
    QString description;
    QString patterns;
    bool operator==(const FileFilter&) const = default;
};

struct OpenFilesRequest {
    QString title;
    QList<FileFilter> filters;
    QString defaultSuffix;
    bool preview = false; // show the picture chosen in the list beside it
    bool multiple = true; // several files may be chosen
};

struct FoldersRequest {
    QString title;
    QString acceptLabel;
    QString startFolder;
    bool multiple = false;
};

struct SaveFileRequest {
    QString title;
    QList<FileFilter> filters;
    QString defaultSuffix;
    QString startFolder;
    bool confirmOverwrite = true;
};

// Every modal interaction of the program, so that tests can answer and record them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A box with a single OK button.
    virtual void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) = 0;
    // A box with OK and one more button labelled `option`; true when that button was chosen.
    virtual bool showMessageWithOption(
        QWidget* parent, const QString& caption, const QString& text, MessageIcon icon, const QString& option)
        = 0;
    // A box with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) = 0;
    // Empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const OpenFilesRequest& request) = 0;
    virtual QStringList chooseFolders(QWidget* parent, const FoldersRequest& request) = 0;
    virtual QString saveFile(QWidget* parent, const SaveFileRequest& request) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    virtual void beep() = 0;
};

// The real dialogs of the desktop.
class QtDialogs : public Dialogs {
public:
    void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) override;
    bool showMessageWithOption(
        QWidget* parent, const QString& caption, const QString& text, MessageIcon icon, const QString& option) override;
    bool askYesNo(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) override;
    QStringList openFiles(QWidget* parent, const OpenFilesRequest& request) override;
    QStringList chooseFolders(QWidget* parent, const FoldersRequest& request) override;
    QString saveFile(QWidget* parent, const SaveFileRequest& request) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    void beep() override;
};

} // namespace mirevo::platform
