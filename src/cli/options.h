#pragma once

#include "page/gallery_settings.h"

#include <QStringList>

namespace mirevo::cli {

// What one run of mirevo-page is asked to do.
struct CommandLine {
    enum class Action { WritePage, ShowHelp, ShowVersion, UsageError };
    Action action = Action::UsageError;
    QString output;
    QStringList paths;
    page::TGallerySettings settings;
    bool open = false;
    QString error; // with UsageError: what is wrong, in one line
    QString help; // the usage text
};

// Reads the arguments (the program's name first) with the window's defaults, `defaultFooter` among them.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultFooter);

} // namespace mirevo::cli
