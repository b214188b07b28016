// mirevo-page: the gallery page of the window, from the command line.
//
//   mirevo-page --output gallery.html [options] PATH...

#include "options.h"

#include "imagelist/folder_scan.h"
#include "imagelist/image_adder.h"
#include "imagelist/image_rows_model.h"
#include "page/gallery_page.h"
#include "platform/absolute_path.h"
#include "platform/open_detached.h"
#include "platform/standard_error.h"
#include "versioninfo/hosts.h"
#include "versioninfo/identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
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

    const CommandLine line = parseCommandLine(QCoreApplication::arguments(),
        page::defaultFooterText(QString::fromLatin1(versioninfo::SiteHost), versioninfo::AppProduct()));
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(line.help.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::printf("%s %s\n", qPrintable(versioninfo::AppProduct()), qPrintable(versioninfo::AppVersion()));
        return 0;
    case CommandLine::Action::UsageError:
        say(line.error);
        platform::writeStandardError(line.help.toLocal8Bit());
        return 2;
    case CommandLine::Action::WritePage:
        break;
    }
    const page::TGallerySettings& settings = line.settings;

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
    for (const QString& argument : line.paths) {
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

    const QString pagePath = platform::absolutePath(line.output);
    try {
        page::writeGalleryPage(pagePath,
            page::buildGalleryPageBytes(images, settings, pagePath, QString::fromLatin1(versioninfo::CdnHost)));
    } catch (const std::exception& error) {
        say(printable(QString::fromUtf8(error.what())));
        return 1;
    }
    if (line.open) {
        try {
            platform::openDetached(pagePath);
        } catch (const std::exception& error) {
            say(QString::fromUtf8(error.what()));
        }
    }
    return 0;
}
