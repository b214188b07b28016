/*
 * Turns the argument list into a CommandLine in two steps. parseCommandLine reads and checks what
 * was typed, and the first check that fails ends it with a UsageError and its text. startFromPage
 * runs second, once the page named by --from has been read, and lays the typed options over that
 * page's settings. The `given` flags link the two: every setting arrives filled, if only with a
 * default, so the flags alone tell which ones were typed. Checks whose answer depends on the page
 * wait for the second step.
 */
#include "options.h"

#include "page/thumbnail_box.h"
#include "thumbs/thumbnails.h"

#include <QCommandLineParser>

namespace mirevo::cli {

namespace {

// Used by both functions: the clash shows at once when --link is typed, but only after the page is
// read when the mode comes from the page.
constexpr char LocalScriptsNeedPopupText[] = "--local-scripts goes with --link popup.";

} // namespace

// Every failure returns through `fail`, and fields set before it keep their values, so a caller
// must look at `action` before trusting anything else in the result.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultFooter)
{
    // The options below take their defaults from here, so parser.value() gives a usable text
    // whether or not the option was typed; only isSet() tells the two apart.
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
    // The default is a word, not defaults.LinkMode: it goes through the same text comparison below
    // as a typed mode.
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
    // Has no default value here, because the default depends on the height and width and is worked
    // out after parsing.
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
    const QCommandLineOption from("from",
        "Start from a page that Mirevo wrote: its images in their order (PATHs are added after them) and its "
        "settings, thumbnails and scripts beside it; the options given replace what the page has. --output may "
        "name the same page, which is replaced only once the new one is written.",
        "page");
    const QCommandLineOption noThumbnails("no-thumbnails",
        "With --from, show the originals on a page of thumbnails; needed to write such a page to standard output.");
    const QCommandLineOption noLocalScripts("no-local-scripts",
        "With --from, load the lightbox's files from the network on a page that had them beside it.");
    const QCommandLineOption sort("sort",
        "Put the images in order: name (the file name, then the folder, numbers as numbers, any case), date (when "
        "the photo was taken: its EXIF date, else a date in its name, else the file's time; images without one "
        "last), mtime (the file's time) or size (pixels, then width). Images that compare equal keep their order.",
        "key");
    const QCommandLineOption reverse("reverse", "Put the images in the opposite order, after any --sort.");
    // An option left out of this list would be refused by the parser as unknown.
    parser.addOptions(
        { help, version, output, height, width, columns, background, border, margin, header, footer, link, open, quiet,
            list, null, thumbnails, thumbnailSize, localScripts, from, noThumbnails, noLocalScripts, sort, reverse });
    parser.addPositionalArgument("paths", "Image files, and folders whose trees are scanned.", "PATH...");

    CommandLine line;
    // The parser would name the program by the path it was started with.
    const QString parserHelp = parser.helpText();
    // The parser's own help begins with a one-line usage; everything before its first line break
    // is cut off and these lines take its place. This is filled before any check, so a UsageError
    // result carries the help too.
    line.help = QStringLiteral("Usage: mirevo-page --output FILE [options] PATH...\n"
                               "  or:  mirevo-page --from PAGE --output FILE [options] [PATH...]\n"
                               "  or:  mirevo-page --list [--null] PATH...\n"
                               "  or:  mirevo-page --from PAGE --list [--null] [PATH...]")
        + parserHelp.mid(parserHelp.indexOf(u'\n'));
    // Captures `line` by reference but returns a copy, so the result holds whatever has been
    // filled in up to the failing check.
    const auto fail = [&line](const QString& error) {
        line.action = CommandLine::Action::UsageError;
        line.error = error;
        return line;
    };
    // parse() only reports an error, where process() would print it and exit; no isSet() or
    // value() below means anything before this call.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help and version are answered before the checks that follow, so --help alone is not refused
    // for lacking --output. A parse error still comes first: --help with an unknown option is a
    // usage error.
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
    // Past this point exactly one of --list and --output is present, which the later tests for a
    // page file build on.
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
    const bool fromPage = parser.isSet(from);
    // A page of thumbnails gives them to a run from it: its size may change alone.
    if (parser.isSet(thumbnailSize) && !parser.isSet(thumbnails) && !fromPage)
        return fail(QStringLiteral("--thumbnail-size goes with --thumbnails."));
    if (parser.isSet(thumbnails) && parser.isSet(noThumbnails))
        return fail(QStringLiteral("--thumbnails and --no-thumbnails ask for opposites."));
    if (parser.isSet(localScripts) && parser.isSet(noLocalScripts))
        return fail(QStringLiteral("--local-scripts and --no-local-scripts ask for opposites."));
    for (const QCommandLineOption* option : { &noThumbnails, &noLocalScripts }) {
        // Each of the two has a single name, so constFirst() gives the text the user typed, as in
        // "--no-thumbnails goes with --from."
        if (parser.isSet(*option) && !fromPage)
            return fail(QStringLiteral("--%1 goes with --from.").arg(option->names().constFirst()));
    }
    // An empty value still counts as set, yet startFromPage takes an empty `from` to mean that
    // there is no page; let through, it would skip the merge without a word.
    if (fromPage && parser.value(from).isEmpty())
        return fail(QStringLiteral("--from takes a page file."));
    if (parser.positionalArguments().isEmpty() && !fromPage)
        return fail(QStringLiteral("No image file or folder given."));
    // Leaves the box at 0 when neither option is given, which means no thumbnails. With --from the
    // number is provisional: startFromPage works it out again from the merged sizes and keeps only
    // a typed one.
    if (parser.isSet(thumbnails) && !parser.isSet(thumbnailSize)) {
        line.thumbnailBox = thumbs::defaultBoxFor(parser.value(height), parser.value(width));
    } else if (parser.isSet(thumbnailSize)) {
        bool number = false;
        line.thumbnailBox = parser.value(thumbnailSize).toInt(&number);
        // toInt() clears `number` for text such as "abc" or "12.5" and for a value too large for
        // int. Both bounds are themselves allowed.
        if (!number || line.thumbnailBox < page::SmallestThumbnailBox || line.thumbnailBox > page::LargestThumbnailBox)
            return fail(page::thumbnailBoxRangeText(QStringLiteral("--thumbnail-size")) + u'.');
    }

    page::TGallerySettings& settings = line.settings;
    settings.ThumbnailHeight = parser.value(height);
    settings.ThumbnailWidth = parser.value(width);
    bool wholeNumber = false;
    // "0" and negative numbers pass, as they ask for a single row; "2.5" or an empty text is
    // refused.
    settings.Columns = parser.value(columns).toInt(&wholeNumber);
    if (!wholeNumber)
        return fail(QStringLiteral("--columns takes a whole number."));
    settings.BackgroundColor = parser.value(background);
    settings.Border = parser.value(border);
    settings.Margin = parser.value(margin);
    settings.HeaderText = parser.value(header);
    settings.FooterText = parser.value(footer);
    // Compared exactly, case included, so "Popup" is refused. Without --link the value is the
    // default "popup".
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
    // From a page, the link mode may be the page's: told once the page is read.
    if (parser.isSet(localScripts) && settings.LinkMode != page::TLinkMode::Popup && (!fromPage || parser.isSet(link)))
        return fail(QString::fromLatin1(LocalScriptsNeedPopupText));
    line.localScripts = parser.isSet(localScripts);

    // Without --sort the field stays empty and asks for no sorting; --reverse is independent of it
    // and may stand alone.
    if (parser.isSet(sort)) {
        const QString key = parser.value(sort);
        if (key == u"name")
            line.sort = imagelist::SortKey::Name;
        else if (key == u"date")
            line.sort = imagelist::SortKey::DateTaken;
        else if (key == u"mtime")
            line.sort = imagelist::SortKey::FileDate;
        else if (key == u"size")
            line.sort = imagelist::SortKey::Size;
        else
            return fail(QStringLiteral("--sort takes name, date, mtime or size."));
    }
    line.reverse = parser.isSet(reverse);

    // Set only after every check has passed.
    line.action = listing ? CommandLine::Action::ListRows : CommandLine::Action::WritePage;
    line.output = parser.value(output);
    line.paths = parser.positionalArguments();
    line.open = parser.isSet(open);
    line.quiet = parser.isSet(quiet);
    line.nullSeparated = parser.isSet(null);
    line.from = parser.value(from);
    // Filled by position, so the order must match the members of CommandLine::Given. All of them
    // are bool: two swapped entries would still compile and make startFromPage merge the wrong
    // setting.
    line.given = { parser.isSet(height), parser.isSet(width), parser.isSet(columns), parser.isSet(background),
        parser.isSet(border), parser.isSet(margin), parser.isSet(header), parser.isSet(footer), parser.isSet(link),
        parser.isSet(thumbnails), parser.isSet(noThumbnails), parser.isSet(thumbnailSize), parser.isSet(localScripts),
        parser.isSet(noLocalScripts) };
    return line;
}

// Changes `line` in place and returns nothing on success. On an error the settings have already
// been replaced, so the line is not to be used further. Without --from it is left as parsed.
std::optional<QString> startFromPage(CommandLine& line, const page::PageContents& page)
{
    if (line.from.isEmpty())
        return std::nullopt;
    const CommandLine::Given& given = line.given;
    // A setting with no take() line below keeps the page's value, so a new option needs one here
    // as well as a flag in Given, or it would have no effect with --from.
    page::TGallerySettings settings = page.settings;
    const page::TGallerySettings& options = line.settings;
    // For a page with a height of 150px, --height 200px gives 200px; without --height the page's
    // 150px stays, although `options` holds the default height.
    const auto take = [](bool isGiven, auto& to, const auto& from) {
        if (isGiven)
            to = from;
    };
    take(given.height, settings.ThumbnailHeight, options.ThumbnailHeight);
    take(given.width, settings.ThumbnailWidth, options.ThumbnailWidth);
    take(given.columns, settings.Columns, options.Columns);
    take(given.background, settings.BackgroundColor, options.BackgroundColor);
    take(given.border, settings.Border, options.Border);
    take(given.margin, settings.Margin, options.Margin);
    take(given.header, settings.HeaderText, options.HeaderText);
    take(given.footer, settings.FooterText, options.FooterText);
    take(given.link, settings.LinkMode, options.LinkMode);
    // Must follow the last take(): `options` refers to line.settings, so the typed values are gone
    // after this.
    line.settings = settings;

    // Typed --thumbnails wins, then the page's own state unless --no-thumbnails drops it. Typing
    // both was refused while parsing.
    const bool thumbnails = given.thumbnails || (page.thumbnails && !given.noThumbnails);
    // parseCommandLine lets a lone --thumbnail-size through with --from; it is refused here if the
    // page shows originals or --no-thumbnails is given.
    if (given.thumbnailSize && !thumbnails)
        return QStringLiteral("--thumbnail-size goes with --thumbnails.");
    // Written without them, a page of thumbnails would silently become a page of the originals.
    if (thumbnails && line.output == u"-")
        return QStringLiteral("The page has thumbnails, which standard output has no folder for; "
                              "--no-thumbnails writes it with the originals.");
    // Passes the merged sizes, then what the page had (box 0 if it showed originals), then the
    // typed box or 0. The old line.thumbnailBox is read before it is overwritten, and a default
    // computed while parsing is dropped.
    line.thumbnailBox = !thumbnails
        ? 0
        : thumbs::thumbnailBoxFor(settings.ThumbnailHeight, settings.ThumbnailWidth,
            { page.thumbnails ? page.thumbnailBox : 0, page.settings.ThumbnailHeight, page.settings.ThumbnailWidth },
            given.thumbnailSize ? line.thumbnailBox : 0);

    const bool popup = settings.LinkMode == page::TLinkMode::Popup;
    // While parsing, a missing --link reads as popup, so a page with another mode is caught only
    // here.
    if (given.localScripts && !popup)
        return QString::fromLatin1(LocalScriptsNeedPopupText);
    // Scripts carried over from the page are dropped quietly if the merged mode is no longer
    // Popup; only a typed --local-scripts makes that an error.
    line.localScripts = popup && (given.localScripts || (page.localScripts && !given.noLocalScripts));
    // Only scripts inherited from the page get here, as a typed --local-scripts with "-" was
    // refused while parsing. Unlike thumbnails, they are given up without an error.
    if (line.output == u"-") {
        // Standard output has no folder beside it.
        line.localScripts = false;
    }
    return std::nullopt;
}

} // namespace mirevo::cli
