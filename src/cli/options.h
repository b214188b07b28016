#pragma once

#include "imagelist/row_sort.h"
#include "page/gallery_settings.h"
#include "page/page_reader.h"

#include <QStringList>
#include <optional>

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
    QString from; // a page to start from: its images, then `paths`; its settings where no option is given
    std::optional<imagelist::SortKey> sort; // the images in this order, not in the order they were named
    bool reverse = false; // then the other way round

    // Which of the page's settings the command line replaces.
    struct Given {
        bool height = false, width = false, columns = false, background = false, border = false, margin = false,
             header = false, footer = false, link = false, thumbnails = false, noThumbnails = false,
             thumbnailSize = false, localScripts = false, noLocalScripts = false;
    } given;
};

// Reads the arguments (the program's name first) with the window's defaults, `defaultFooter` among them.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultFooter);

// With --from: the page's settings, thumbnails and scripts, replaced by the options given; the line's own
// settings otherwise. An error (a usage error) when the two do not go together.
std::optional<QString> startFromPage(CommandLine& line, const page::PageContents& page);

} // namespace mirevo::cli
