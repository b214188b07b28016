#include "options.h"

#include "thumbs/thumbnails.h"

#include <QCommandLineParser>

namespace mirevo::cli {

namespace {

// Beyond this a "thumbnail" is a photo of its own, and the page no lighter for it.

} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultFooter)
{
    const page::TGallerySettings defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes an HTML thumbnail gallery page for image files and "
                                                    "folder trees, as the Mirevo window does."));
    const QCommandLineOption help({ "h", "help" }, "Show this help.");
    const QCommandLineOption version({ "v", "version" }, "Show the program's version.");
    const QCommandLineOption output({ "o", "output" }, "The page file to write; - for standard output.", "file");
    const QCommandLineOption height("height", "CSS height of every thumbnail.", "css", defaults.ThumbnailHeight);
    const QCommandLineOption width("width", "CSS width of every thumbnail.", "css", defaults.ThumbnailWidth);
    const QCommandLineOption columns(
        "columns", "Thumbnails per row; below 1, all on one line.", "n", QString::number(defaults.Columns));
    const QCommandLineOption background(
        "background", "CSS background colour of the page.", "color", defaults.BackgroundColor);
    const QCommandLineOption border("border", "CSS border of every thumbnail.", "css", defaults.Border);
    const QCommandLineOption margin("margin", "CSS margin of every thumbnail.", "css", defaults.Margin);
    const QCommandLineOption header("header", "HTML of the page heading.", "html", defaults.HeaderText);
    const QCommandLineOption footer("footer", "HTML of the footer.", "html", defaultFooter);
    const QCommandLineOption link(
        "link", "What a click on a thumbnail does: none, same-tab, new-tab or popup.", "mode", QStringLiteral("popup"));
    const QCommandLineOption open("open", "Open the written page in the browser.");
    const QCommandLineOption quiet({ "q", "quiet" }, "Say nothing of images that cannot be read, and no warnings.");
    const QCommandLineOption list("list",
        "Write no page: list the images, one line each: path, tab, width, tab, height (empty when the image "
        "cannot be read). Tabs, line breaks and backslashes in a path are written as \\t, \\n and \\\\.");
    const QCommandLineOption null({ "z", "null" }, "With --list, end each image with a zero byte and escape nothing.");
    const QCommandLineOption thumbnails("thumbnails",
        "Show small copies of the images, made in the folder beside the page named after it (gallery.html: "
        "gallery-thumbs; other names: NAME.thumbs); the links still open the originals. Copies already there are "
        "used again while their image is unchanged, and those the page no longer shows are removed. An image "
        "whose decoding would need more than 1 GiB of memory keeps its original.");
    const QCommandLineOption thumbnailSize("thumbnail-size",
        "With --thumbnails, the square the copies fit in. By default twice the larger of --height and --width when "
        "both are in px (sharp on screens of double density), from 256 to 4096; otherwise 256.",
        "pixels");
    const QCommandLineOption localScripts("local-scripts",
        "With --link popup, put the lightbox's scripts and style sheet in a folder beside the page (gallery.html: "
        "gallery-files; other names: NAME.files) instead of loading them from the content-delivery network: the page "
        "then "
        "works offline (from a USB stick, a DVD, an intranet) and its visitors' browsers ask no third party. The "
        "files are fetched once over HTTPS, checked against their SHA-512 digests, and kept in "
        "$XDG_CACHE_HOME/ZELMORA/Mirevo/cdn, where they can also be put by hand.");
    parser.addOptions({ help, version, output, height, width, columns, background, border, margin, header, footer, link,
        open, quiet, list, null, thumbnails, thumbnailSize, localScripts });
    parser.addPositionalArgument("paths", "Image files, and folders whose trees are scanned.", "PATH...");

    CommandLine line;
    // The parser would name the program by the path it was started with.
    const QString parserHelp = parser.helpText();
    line.help = QStringLiteral("Usage: mirevo-page --output FILE [options] PATH...\n"
                               "  or:  mirevo-page --list [--null] PATH...")
        + parserHelp.mid(parserHelp.indexOf(u'\n'));
    const auto fail = [&line](const QString& error) {
        line.action = CommandLine::Action::UsageError;
        line.error = error;
        return line;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }
    const bool listing = parser.isSet(list);
    if (listing && parser.isSet(output))
        return fail(QStringLiteral("--list writes no page; leave out --output."));
    if (!listing && !parser.isSet(output))
        return fail(QStringLiteral("No --output file given."));
    if (parser.isSet(null) && !listing)
        return fail(QStringLiteral("--null goes with --list."));
    if (parser.isSet(open) && (listing || parser.value(output) == u"-"))
        return fail(QStringLiteral("--open needs a page file to open."));
    if (parser.isSet(thumbnails) && (listing || parser.value(output) == u"-"))
        return fail(QStringLiteral("--thumbnails needs a page file to put them beside."));
    if (parser.isSet(localScripts) && (listing || parser.value(output) == u"-"))
        return fail(QStringLiteral("--local-scripts needs a page file to put them beside."));
    if (parser.isSet(thumbnailSize) && !parser.isSet(thumbnails))
        return fail(QStringLiteral("--thumbnail-size goes with --thumbnails."));
    if (parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("No image file or folder given."));
    if (parser.isSet(thumbnails) && !parser.isSet(thumbnailSize)) {
        line.thumbnailBox = thumbs::defaultBoxFor(parser.value(height), parser.value(width));
    } else if (parser.isSet(thumbnails)) {
        bool number = false;
        line.thumbnailBox = parser.value(thumbnailSize).toInt(&number);
        if (!number || line.thumbnailBox < 1 || line.thumbnailBox > thumbs::LargestBox)
            return fail(QStringLiteral("--thumbnail-size takes a whole number from 1 to %1.").arg(thumbs::LargestBox));
    }

    page::TGallerySettings& settings = line.settings;
    settings.ThumbnailHeight = parser.value(height);
    settings.ThumbnailWidth = parser.value(width);
    bool wholeNumber = false;
    settings.Columns = parser.value(columns).toInt(&wholeNumber);
    if (!wholeNumber)
        return fail(QStringLiteral("--columns takes a whole number."));
    settings.BackgroundColor = parser.value(background);
    settings.Border = parser.value(border);
    settings.Margin = parser.value(margin);
    settings.HeaderText = parser.value(header);
    settings.FooterText = parser.value(footer);
    const QString mode = parser.value(link);
    if (mode == u"none")
        settings.LinkMode = page::TLinkMode::NoLink;
    else if (mode == u"same-tab")
        settings.LinkMode = page::TLinkMode::SameTab;
    else if (mode == u"new-tab")
        settings.LinkMode = page::TLinkMode::NewTab;
    else if (mode == u"popup")
        settings.LinkMode = page::TLinkMode::Popup;
    else
        return fail(QStringLiteral("--link takes none, same-tab, new-tab or popup."));
    if (parser.isSet(localScripts) && settings.LinkMode != page::TLinkMode::Popup)
        return fail(QStringLiteral("--local-scripts goes with --link popup."));
    line.localScripts = parser.isSet(localScripts);

    line.action = listing ? CommandLine::Action::ListRows : CommandLine::Action::WritePage;
    line.output = parser.value(output);
    line.paths = parser.positionalArguments();
    line.open = parser.isSet(open);
    line.quiet = parser.isSet(quiet);
    line.nullSeparated = parser.isSet(null);
    return line;
}

} // namespace mirevo::cli
