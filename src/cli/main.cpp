// mirevo-page: the gallery page of the window, from the command line.
//
//   mirevo-page --output gallery.html [options] PATH...
//   mirevo-page --list [--null] PATH...
//   mirevo-page --from PAGE (--output FILE | --list) [options] [PATH...]
//
// Exit codes: 0 done; 1 a path or a folder that cannot be reached, no image, or the page not written; 2 a usage error.

#include "options.h"

#include "gallery/gallery_run.h"
#include "imagelist/folder_scan.h"
#include "imagelist/image_rows_model.h"
#include "imagelist/rows_from_files.h"
#include "page/gallery_page.h"
#include "platform/absolute_path.h"
#include "platform/file_access.h"
#include "platform/file_write.h"
#include "platform/open_detached.h"
#include "platform/standard_error.h"
#include "thumbs/thumbnails.h"
#include "versioninfo/hosts.h"
#include "versioninfo/identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace mirevo;
using namespace mirevo::cli;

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

constexpr char ProgramName[] = "mirevo-page";

// One line on standard error, named, so that a script's log tells who spoke.
void say(const QString& text)
{
    platform::writeStandardError(QByteArray(ProgramName) + ": " + text.toLocal8Bit() + '\n');
}

// A path as --list writes it: as platform::pathBytes names it, a tab, a line break and a backslash escaped
// unless records end with a zero byte.
QByteArray listedPath(const QString& path, bool nullSeparated)
{
    const QByteArray bytes = platform::pathBytes(path);
    if (nullSeparated)
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// Writes all of `bytes` to standard output; false, with errno set, when the system refused any of it.
bool writeStandardOutput(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

// Decoders' own warnings name no file, or a made-up one; the failures that matter are reported per file.
void dropLibraryChatter(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        say(printable(message));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropLibraryChatter);
    // Ctrl+C in the middle of writing the page leaves no hidden copy beside it.
    platform::removeTemporariesOnSignals();
    platform::binaryStandardOutput();
    try {
        versioninfo::establishIdentity(QCoreApplication::applicationFilePath());
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()).replace(u'\n', u' '));
        return 1;
    }
    QCoreApplication::setApplicationName(versioninfo::AppProduct());
    QCoreApplication::setApplicationVersion(versioninfo::AppVersion());

    CommandLine line = parseCommandLine(QCoreApplication::arguments(),
        page::defaultFooterText(QString::fromLatin1(versioninfo::SiteHost), versioninfo::AppProduct()));
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(line.help.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::printf(
            "%s (%s) %s\n", ProgramName, qPrintable(versioninfo::AppProduct()), qPrintable(versioninfo::AppVersion()));
        return 0;
    case CommandLine::Action::UsageError:
        say(line.error);
        platform::writeStandardError(QByteArray("Try '") + ProgramName + " --help' for more information.\n");
        return 2;
    case CommandLine::Action::WritePage:
    case CommandLine::Action::ListRows:
        break;
    }
    QStringList pageImages;
    if (!line.from.isEmpty()) {
        try {
            const page::PageContents contents = page::readGalleryPage(platform::absolutePath(line.from));
            pageImages = contents.images;
            if (const auto error = startFromPage(line, contents)) {
                say(*error);
                platform::writeStandardError(QByteArray("Try '") + ProgramName + " --help' for more information.\n");
                return 2;
            }
        } catch (const std::exception& error) {
            say(printable(QString::fromUtf8(error.what())));
            return 1;
        }
    }
    const page::TGallerySettings& settings = line.settings;
    int status = 0;

    // Folders as Add Folder scans them, files as Add File takes them; absolute, so that addresses come out
    // as the window's would.
    const bool terminal = platform::standardErrorIsTerminal() && !line.quiet;
    bool progressShown = false; // a count stands on the terminal's last line
    imagelist::ImageRowsModel rows;
    imagelist::AddHooks hooks;
    if (!line.quiet) {
        hooks.failed = [&progressShown](const QString& path, const QString& error) {
            if (progressShown)
                platform::writeStandardError("\n");
            progressShown = false;
            say(QStringLiteral("%1: %2").arg(printable(path), printable(error)));
        };
    }
    // A count on one line of the terminal, which ends once the step is over.
    const auto counter = [&progressShown](const QString& step) {
        return [&progressShown, step](qsizetype done, qsizetype total) {
            platform::writeStandardError(QStringLiteral("\r%1 %2 / %3%4")
                                             .arg(step)
                                             .arg(done)
                                             .arg(total)
                                             .arg(done == total ? QStringLiteral("\n") : QString())
                                             .toLocal8Bit());
            progressShown = done != total;
        };
    };
    if (terminal)
        hooks.progress = counter(QStringLiteral("Loading Files..."));
    qsizetype undecodableNames = 0;
    // Decoders print their own warnings, naming no file or a made-up one; ours name the file.
    std::optional<platform::StandardErrorSilencer> silenced(std::in_place);
    // The page's images as it has them: one that is gone keeps its place, without a size, and is named once.
    if (!pageImages.isEmpty())
        imagelist::addImages(rows, pageImages, hooks);
    for (const QString& argument : line.paths) {
        const QString path = platform::absolutePath(argument);
        // Not an image at all: left out and reported, and the run fails at its end, as cp and tar do.
        if (const auto error = platform::accessError(path)) {
            say(QStringLiteral("cannot access '%1': %2").arg(printable(argument), error->systemMessage()));
            status = 1;
            continue;
        }
        QStringList paths;
        if (QFileInfo(path).isDir()) {
            const imagelist::ScanOutcome scan = imagelist::ScanFolder(path, paths);
            undecodableNames += scan.undecodableNames;
            // A tree that cannot be read is as missing from the page as a path that cannot be reached.
            for (const imagelist::UnreadableFolder& folder : scan.unreadableFolders) {
                say(QStringLiteral("cannot open directory '%1': %2").arg(printable(folder.path), folder.reason));
                status = 1;
            }
        } else
            paths << path;
        imagelist::addImages(rows, paths, hooks);
    }
    silenced.reset();
    if (undecodableNames > 0 && !line.quiet)
        say(imagelist::undecodableNamesMessage(undecodableNames));

    if (line.sort) {
        imagelist::SortHooks sortHooks;
        if (terminal && (*line.sort == imagelist::SortKey::DateTaken || *line.sort == imagelist::SortKey::FileDate))
            sortHooks.progress = counter(QStringLiteral("Reading dates..."));
        if (const auto order = imagelist::sortedOrder(rows.rows(), *line.sort, sortHooks))
            rows.reorder(0, *order);
    }
    if (line.reverse)
        rows.reorder(0, imagelist::reversedOrder(rows.rowCount()));

    if (line.action == CommandLine::Action::ListRows) {
        QByteArray listing;
        for (const imagelist::ImageRow& row : rows.rows()) {
            listing += listedPath(row.path, line.nullSeparated) + '\t';
            if (row.width >= 0)
                listing += QByteArray::number(row.width);
            listing += '\t';
            if (row.height >= 0)
                listing += QByteArray::number(row.height);
            listing += line.nullSeparated ? '\0' : '\n';
        }
        if (!writeStandardOutput(listing)) {
            say(QStringLiteral("write error: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
        return status;
    }

    const QStringList images = rows.paths();
    if (images.isEmpty()) {
        say(QString::fromLatin1(page::NoImageText));
        return 1;
    }
    if (page::ContainsTiff(images) && !line.quiet)
        say(QString::fromLatin1(page::TiffWarningText));

    const QString cdn = QString::fromLatin1(versioninfo::CdnHost);
    if (line.output == u"-") {
        // Addresses as for a page in the current folder, where a script is most likely to put it.
        const QString pagePath = platform::absolutePath(QStringLiteral("index.html"));
        if (!writeStandardOutput(page::buildGalleryPageBytes(images, settings, pagePath, cdn))) {
            say(QStringLiteral("write error: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
        return status;
    }
    gallery::GalleryJob job { images, settings, platform::absolutePath(line.output), cdn, line.thumbnailBox };
    if (line.localScripts)
        job.localScripts = gallery::lightboxSourceFor(cdn);
    gallery::GalleryHooks galleryHooks;
    if (terminal)
        galleryHooks.progress = counter(QStringLiteral("Making thumbnails..."));
    galleryHooks.waiting = [&](const QString& folder, bool waiting) {
        if (!waiting)
            return;
        if (progressShown)
            platform::writeStandardError("\n");
        progressShown = false;
        say(QStringLiteral("waiting for another run that writes '%1'").arg(printable(folder)));
    };
    galleryHooks.tookOver = [&](const QString& lockFile, const QString& host) {
        say(QStringLiteral("taking over '%1', left by a run on the machine '%2'")
                .arg(printable(lockFile), printable(host)));
    };
    try {
        const platform::StandardErrorSilencer silenced;
        const gallery::GalleryOutcome outcome = gallery::writeGallery(job, galleryHooks);
        if (!line.quiet) {
            // In the order of the images, whatever kept each from its thumbnail.
            QMap<qsizetype, QString> withoutThumbnail;
            for (const thumbs::TooLarge& image : outcome.tooLarge)
                withoutThumbnail[image.index] = thumbs::tooLargeMessage(images[image.index], image.size);
            for (const thumbs::Damaged& image : outcome.damaged)
                withoutThumbnail[image.index] = thumbs::damagedMessage(images[image.index]);
            for (const thumbs::Unreadable& image : outcome.unreadable)
                withoutThumbnail[image.index] = thumbs::unreadableMessage(images[image.index], image.reason);
            for (const QString& message : std::as_const(withoutThumbnail))
                say(printable(message));
        }
    } catch (const std::exception& error) {
        if (progressShown)
            platform::writeStandardError("\n");
        say(printable(QString::fromUtf8(error.what())));
        return 1;
    }
    if (line.open) {
        try {
            platform::openDetached(job.pagePath);
        } catch (const std::exception& error) {
            say(QString::fromUtf8(error.what()));
        }
    }
    return status;
}
