// mirevo-page: the gallery page of the window, from the command line.
//
//   mirevo-page --output gallery.html [options] PATH...

#include "imagelist/folder_scan.h"
#include "imagelist/image_adder.h"
#include "imagelist/image_rows_model.h"
#include "page/gallery_page.h"
#include "platform/absolute_path.h"
#include "platform/open_detached.h"
#include "platform/standard_error.h"
#include "versioninfo/hosts.h"
#include "versioninfo/identity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

using namespace mirevo;

namespace {

// File names may hold anything, terminal escape sequences included: control characters are shown, not sent.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x1B)
            out += QStringLiteral("\\e");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void say(const QString& text)
{
    platform::writeStandardError(text.toLocal8Bit() + '\n');
}

// Decoders' own warnings name no file, or a made-up one; the failures that matter are reported per file.
void dropLibraryChatter(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        say(printable(message));
}

// Exits with status 2 after the usage text, as for any other bad option.
[[noreturn]] void usageError(const QCommandLineParser& parser, const QString& message)
{
    say(message);
    platform::writeStandardError(parser.helpText().toLocal8Bit());
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropLibraryChatter);
    try {
        versioninfo::establishIdentity(QCoreApplication::applicationFilePath());
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        return 1;
    }
    QCoreApplication::setApplicationName(versioninfo::AppProduct());
    QCoreApplication::setApplicationVersion(versioninfo::AppVersion());

    const page::TGallerySettings defaults;
    const QString defaultFooter
        = page::defaultFooterText(QString::fromLatin1(versioninfo::SiteHost), versioninfo::AppProduct());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes an HTML thumbnail gallery page for image files and "
                                                    "folder trees, as the Mirevo window does."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption output({ "o", "output" }, "The page file to write.", "file");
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
    parser.addOptions({ output, height, width, columns, background, border, margin, header, footer, link, open });
    parser.addPositionalArgument("paths", "Image files, and folders whose trees are scanned.", "PATH...");
    if (!parser.parse(QCoreApplication::arguments()))
        usageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.isSet(output))
        usageError(parser, QStringLiteral("No --output file given."));
    if (parser.positionalArguments().isEmpty())
        usageError(parser, QStringLiteral("No image file or folder given."));

    page::TGallerySettings settings;
    settings.ThumbnailHeight = parser.value(height);
    settings.ThumbnailWidth = parser.value(width);
    bool wholeNumber = false;
    settings.Columns = parser.value(columns).toInt(&wholeNumber);
    if (!wholeNumber)
        usageError(parser, QStringLiteral("--columns takes a whole number."));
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
        usageError(parser, QStringLiteral("--link takes none, same-tab, new-tab or popup."));

    // Folders as Add Folder scans them, files as Add File takes them; absolute, so that addresses come out
    // as the window's would.
    const bool terminal = platform::standardErrorIsTerminal();
    bool progressShown = false; // a count stands on the terminal's last line
    imagelist::ImageRowsModel rows;
    imagelist::AddHooks hooks;
    hooks.failed = [&progressShown](const QString& path, const QString& error) {
        if (progressShown)
            platform::writeStandardError("\n");
        progressShown = false;
        say(QStringLiteral("Filename: %1\n\n%2").arg(printable(path), printable(error)));
    };
    if (terminal) {
        hooks.progress = [&progressShown](qsizetype done, qsizetype total) {
            platform::writeStandardError(QStringLiteral("\rLoading Files... %1 / %2%3")
                                             .arg(done)
                                             .arg(total)
                                             .arg(done == total ? QStringLiteral("\n") : QString())
                                             .toLocal8Bit());
            progressShown = done != total;
        };
    }
    qsizetype undecodableNames = 0;
    // Decoders print their own warnings, naming no file or a made-up one; ours name the file.
    std::optional<platform::StandardErrorSilencer> silenced(std::in_place);
    for (const QString& argument : parser.positionalArguments()) {
        const QString path = platform::absolutePath(argument);
        QStringList paths;
        if (QFileInfo(path).isDir())
            undecodableNames += imagelist::ScanFolder(path, paths).undecodableNames;
        else
            paths << path;
        imagelist::addImages(rows, paths, hooks);
    }
    silenced.reset();
    if (undecodableNames > 0)
        say(imagelist::undecodableNamesMessage(undecodableNames));

    const QStringList images = rows.paths();
    if (images.isEmpty()) {
        say(QString::fromLatin1(page::NoImageText));
        return 1;
    }
    if (page::ContainsTiff(images))
        say(QString::fromLatin1(page::TiffWarningText));

    const QString pagePath = platform::absolutePath(parser.value(output));
    try {
        page::writeGalleryPage(pagePath,
            page::buildGalleryPageBytes(images, settings, pagePath, QString::fromLatin1(versioninfo::CdnHost)));
    } catch (const std::exception& error) {
        say(printable(QString::fromUtf8(error.what())));
        return 1;
    }
    if (parser.isSet(open)) {
        try {
            platform::openDetached(pagePath);
        } catch (const std::exception& error) {
            say(QString::fromUtf8(error.what()));
        }
    }
    return 0;
}
