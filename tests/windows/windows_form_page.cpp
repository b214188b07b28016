// Writes to standard output the page that mirevo-page on Windows writes for the same arguments: the same
// options, read by the same code, and Windows' path rules. The Wine test compares the two.
//   windows_form_page --output D:\page.html [options] D:\image.png...   (absolute paths, image files only)
#include "cli/options.h"
#include "page/gallery_page.h"
#include "page/gallery_settings.h"
#include "versioninfo/hosts.h"
#include "versioninfo/identity.h"

#include <QCoreApplication>
#include <cstdio>

using namespace mirevo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    versioninfo::establishIdentity(QCoreApplication::applicationFilePath());
    const cli::CommandLine line = cli::parseCommandLine(QCoreApplication::arguments(),
        page::defaultFooterText(QString::fromLatin1(versioninfo::SiteHost), versioninfo::AppProduct()));
    if (line.action != cli::CommandLine::Action::WritePage || line.output.isEmpty() || line.output == u"-") {
        std::fprintf(stderr, "windows_form_page: %s\n", qPrintable(line.error));
        return 2;
    }
    const QByteArray bytes = page::buildGalleryPageBytes(
        line.paths, line.settings, line.output, QString::fromLatin1(versioninfo::CdnHost), page::PathStyle::Windows);
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) ? 0 : 1;
}
