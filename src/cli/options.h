#pragma once

#include "page/gallery_settings.h"

#include <QStringList>

namespace mirevo::cli {

// What one run of mirevo-page is asked to do.
struct CommandLine {
    enum class Action { WritePage, ListRows, ShowHelp, ShowVersion, UsageError };
    Action action = Action::UsageError;
    QString output; // "-": standard output
    QStringList paths;
    page::TGallerySettings settings;
    bool open = false;
    bool quiet = false; // no line for each image that cannot be read, no warnings
    bool nullSeparated = false; // with ListRows: records end with a zero byte, nothing escaped
    int thumbnailBox = 0; // with WritePage: the box of the thumbnails to make beside the page; 0 for none
    bool localScripts = false; // with WritePage and Popup: the lightbox's files in a folder beside the page
    QString error; // with UsageError: what is wrong, in one line
    QString help; // the usage text
};

// Reads the arguments (the program's name first) with the window's defaults, `defaultFooter` among them.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultFooter);

} // namespace mirevo::cli
