// Makes image files with awkward names in and around a page folder, and gallery pages for them in every link
// mode, written by the program's own page writer; and a page with thumbnails, made by the program's own
// thumbnail maker. Prints what it made as JSON for the browser test.
//
//   make_pages OUTPUT_DIR

#include "gallery/gallery_run.h"
#include "page/gallery_page.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "support/lightbox_packages.h"
#include "thumbs/thumbnails.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace mirevo;

// Builds its fixtures in stages under one output folder, writing image files before the page that
// uses them. The path of each page is collected under a key in one JSON object, which is printed
// only at the end, so a run that returns early leaves stdout without JSON and signals failure by
// its exit code. Most pages go through the page builder and writer directly, while the offline one
// is described as a gallery job and handed over whole. The stages share the root folder and that
// JSON object, and the first one also collects the image names that are printed with it.
int main(int argc, char** argv)
{
    // Qt removes the options it recognises from argc and argv here, so the argument count below
    // has to be checked after this line.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pages OUTPUT_DIR\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString pages = root.filePath(QStringLiteral("site"));

    struct Image {
        QString path;
        QByteArray bytes;
    };
    // Names with #, ? or % break a link unless they are percent-encoded, and quotes, angle
    // brackets or ampersands break the markup unless they are escaped. The a&b and a&amp;b pair
    // shows a missed escape: written raw, the second would be read as the first. Entries under
    // "Other Folder" lie outside the pages' folder.
    const QList<Image> images = {
        { "site/beach 1.png", test::qtImage({ 60, 40 }, "png") },
        { "site/#hash.jpg", test::qtImage({ 50, 50 }, "jpg") },
        { "site/photo:1.png", test::qtImage({ 24, 18 }, "png") },
        { "site/50% off.webp", test::qtImage({ 30, 20 }, "webp", 80) },
        { "site/été.bmp", test::qtImage({ 20, 30 }, "bmp") },
        { "site/Trip 2/写真.png", test::qtImage({ 40, 40 }, "png") },
        { "site/Trip 2/anim.gif", test::gifImage({ 16, 16 }, 2) },
        { "Other Folder/\"><img src=x onerror=alert(1)>.png", test::qtImage({ 10, 10 }, "png") },
        { "Other Folder/a&b.png", test::qtImage({ 12, 12 }, "png") },
        { "Other Folder/a&amp;b.gif", test::gifImage({ 13, 13 }, 1) },
        { "Other Folder/#?%.png", test::qtImage({ 14, 14 }, "png") },
    };
    QStringList paths;
    QJsonArray names;
    for (const Image& image : images) {
        const QString path = root.filePath(image.path);
        // The folder is passed as an absolute path because mkpath resolves a relative one against
        // root, which would repeat the output folder when that was given as a relative path.
        root.mkpath(QFileInfo(path).absolutePath());
        if (!test::writeFile(path, image.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        paths << path;
        // Only the last suffix is dropped, so "site/50% off.webp" gives "50% off". The names keep
        // the order of the images.
        names << QFileInfo(path).completeBaseName();
    }

    // Each name serves both as the page's file name and as its key in the JSON, so "popup" gives
    // site/popup.html under "popup".
    const struct {
        const char* name;
        page::TLinkMode mode;
    } modes[] = {
        { "nolink", page::TLinkMode::NoLink },
        { "sametab", page::TLinkMode::SameTab },
        { "newtab", page::TLinkMode::NewTab },
        { "popup", page::TLinkMode::Popup },
    };
    QJsonObject written;
    for (const auto& m : modes) {
        // Fresh settings on each pass keep the link mode as the only setting that differs between
        // these pages.
        page::TGallerySettings settings;
        settings.ThumbnailHeight = QStringLiteral("80px");
        settings.ThumbnailWidth = QStringLiteral("120px");
        settings.Columns = 4;
        settings.LinkMode = m.mode;
        settings.FooterText = QStringLiteral("Made for the browser test");
        // The arg call applies to the literal alone, before the folder is prepended, so a percent
        // sign in the output path can't be taken for a placeholder.
        const QString page = pages + QStringLiteral("/%1.html").arg(QLatin1String(m.name));
        page::writeGalleryPage(page,
            page::buildGalleryPageBytes(
                paths, settings, page, QStringLiteral("cdnjs.cloudflare.com"), page::PathStyle::Posix));
        written.insert(QLatin1String(m.name), page);
    }

    // Images a browser shows only through their thumbnails (the TIFF), or only turned (the EXIF orientation).
    const QList<Image> photos = {
        { "photos/turned.jpg", test::jpegWithOrientation({ 1200, 900 }, 6) },
        { "photos/wide.png", test::qtImage({ 600, 200 }, "png") },
        { "photos/clear.png", test::qtImage({ 100, 50 }, "png", -1, true) },
        { "photos/scan.tif", test::qtImage({ 400, 300 }, "tiff") },
        { "photos/anim.gif", test::gifImage({ 16, 16 }, 2) },
    };
    QStringList photoPaths;
    for (const Image& image : photos) {
        photoPaths << root.filePath(image.path);
        root.mkpath(QFileInfo(photoPaths.last()).absolutePath());
        if (!test::writeFile(photoPaths.last(), image.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(photoPaths.last()));
            return 1;
        }
    }
    const QString thumbnailPage = pages + QStringLiteral("/with thumbnails #1:a.html");
    const QString folder = thumbs::thumbnailFolderFor(thumbnailPage);
    // The thumbnails come before the page because the page is built from the names returned here.
    // It receives only the last part of the folder's path.
    const thumbs::MadeThumbnails made = thumbs::makeThumbnails(photoPaths, folder);
    page::TGallerySettings settings;
    settings.FooterText = QStringLiteral("Made for the browser test");
    page::writeGalleryPage(thumbnailPage,
        page::buildGalleryPageBytes(photoPaths, settings, thumbnailPage, QStringLiteral("cdnjs.cloudflare.com"),
            page::PathStyle::Posix,
            page::PageThumbnails { QFileInfo(folder).fileName(), made.names, thumbs::DefaultBox }));
    written.insert(QStringLiteral("thumbnails"), thumbnailPage);

    // A Popup page that carries the lightbox's files beside it, taken from a cache filled as by hand, its images
    // in its own folder: everything a browser needs is in that folder.
    const QString offlineFolder = root.filePath(QStringLiteral("offline"));
    QStringList offlineImages;
    for (int i = 0; i < 3; ++i) {
        offlineImages << offlineFolder + QStringLiteral("/pics/photo %1.png").arg(i + 1);
        root.mkpath(QFileInfo(offlineImages.last()).absolutePath());
        // The widths are 60, 70 and 80 for photo 1 to photo 3, so the three images can be told
        // apart by size.
        if (!test::writeFile(offlineImages.last(), test::qtImage({ 60 + 10 * i, 40 }, "png")))
            return 1;
    }
    const QString cache = root.filePath(QStringLiteral("cache"));
    if (!test::fillLightboxCache(cache)) {
        std::fprintf(stderr, "the browser test's packages are not installed\n");
        return 1;
    }
    gallery::GalleryJob offline;
    offline.images = offlineImages;
    offline.settings.LinkMode = page::TLinkMode::Popup;
    offline.settings.FooterText = QStringLiteral("Made for the browser test");
    offline.pagePath = offlineFolder + QStringLiteral("/offline #2 & été.html");
    offline.cdnHost = QStringLiteral("cdnjs.cloudflare.com");
    // Needs the host set just above and the cache filled earlier.
    offline.localScripts = gallery::lightboxSourceFor(offline.cdnHost, cache);
    gallery::writeGallery(offline);
    written.insert(QStringLiteral("offline"), offline.pagePath);

    // A page whose header and image name are outside ASCII, for a web server that names no character set.
    const QString servedImage = root.filePath(QStringLiteral("served/Çiçek.jpg"));
    root.mkpath(QStringLiteral("served"));
    if (!test::writeFile(servedImage, test::qtImage({ 30, 20 }, "jpg")))
        return 1;
    page::TGallerySettings served;
    served.LinkMode = page::TLinkMode::NoLink;
    served.HeaderText = QStringLiteral("Çiçekler");
    served.FooterText = QStringLiteral("Made for the browser test");
    const QString servedPage = root.filePath(QStringLiteral("served/index.html"));
    page::writeGalleryPage(servedPage,
        page::buildGalleryPageBytes(
            { servedImage }, served, servedPage, QStringLiteral("cdnjs.cloudflare.com"), page::PathStyle::Posix));
    written.insert(QStringLiteral("served"), servedPage);

    // The names cover only the first set of images, not the photos, offline or served ones.
    const QJsonObject out { { "pages", written }, { "names", names } };
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
