/*
 * Builds a whole HTML gallery page as UTF-8 bytes in one pass over the image paths. The link mode
 * shapes the page: in popup mode the head loads jQuery and Magnific Popup, each image sits in a
 * link, and a script at the end attaches the popup to those links. Thumbnails, when given, replace
 * the image sources by their position in the list. BuildGalleryPage cuts the same bytes into
 * lines, and writeGalleryPage puts finished bytes on disk, so the markup is decided in
 * buildGalleryPageBytes alone.
 */
#include "gallery_page.h"

#include "lightbox_files.h"

#include "platform/errors.h"
#include "platform/file_write.h"

#include <algorithm>

namespace mirevo::page {

namespace {

// Finds its images by the class "popup-gallery" and the links inside it, so both must match what
// buildGalleryPageBytes writes. Magnific Popup itself fills in %url% and %curr%.
const char* const PopupScript[] = {
    "<script>",
    "  $(document).ready(function() {",
    "    $('.popup-gallery').magnificPopup({",
    "      delegate: 'a',",
    "      type: 'image',",
    "      tLoading: 'Loading image...',",
    "      mainClass: 'mfp-img-mobile',",
    "      gallery: {",
    "        enabled: true,",
    "        navigateByImgClick: true,",
    "        preload: [0,1]",
    "      },",
    "      image: {",
    "        tError: '<a href=\"%url%\">The image #%curr%</a> could not be loaded.',",
    "        titleSrc: function(item) {",
    "          return item.el.attr('title');",
    "        }",
    "      }",
    "    });",
    "  });",
    "</script>",
};

} // namespace

QByteArray buildGalleryPageBytes(const QStringList& imagePaths, const TGallerySettings& settings,
    const QString& pagePath, const QString& cdnHost, PathStyle style, const std::optional<PageThumbnails>& thumbnails,
    const std::optional<QString>& scriptsFolder)
{
    // Written straight as UTF-8: a page of 100,000 images is tens of megabytes.
    QByteArray out;
    // An estimate that saves repeated growing, not a limit: 100,000 images reserve about 40 MB.
    out.reserve(2048 + imagePaths.size() * 400);
    const auto line = [&out](const char* text) {
        out.append(text);
        out.append("\r\n");
    };
    const auto text = [&out](QStringView value) { appendUtf8(out, value); };

    const bool popup = settings.LinkMode == TLinkMode::Popup;
    line("<!DOCTYPE html>");
    line("<html>");
    line("<head>");
    line(CharsetLine);
    line("<title>Image Gallery</title>");
    if (popup && scriptsFolder) {
        // Beside the page, where a browser that opens it from disk has no origin for an integrity check.
        QByteArray folder;
        appendPercentEncoded(folder, *scriptsFolder);
        folder += '/';
        guardScheme(folder, 0);
        // jQuery has to come first, because the popup script registers itself with it while
        // loading.
        for (const LightboxFile& file : { JqueryFile, PopupScriptFile }) {
            out.append("<script src=\"");
            out.append(folder);
            out.append(file.name);
            line("\"></script>");
        }
        out.append("<link rel=\"stylesheet\" href=\"");
        out.append(folder);
        out.append(PopupStyleFile.name);
        line("\">");
    } else if (popup) {
        // The digests of the exact files, so that a browser refuses a script that was tampered with.
        for (const LightboxFile& file : { JqueryFile, PopupScriptFile }) {
            out.append("<script src=\"https://");
            text(cdnHost);
            out.append(file.cdnPath);
            out.append("\" integrity=\"sha512-");
            out.append(file.sha512);
            line("\" crossorigin=\"anonymous\"></script>");
        }
        out.append("<link rel=\"stylesheet\" href=\"https://");
        text(cdnHost);
        line("/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.min.css\">");
    }
    line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    line("</head>");
    out.append("<body style=\"background-color: ");
    text(settings.BackgroundColor);
    line("\">");
    out.append("<div style=\"text-align: center\"><h1>");
    text(settings.HeaderText);
    line("</h1></div>");
    out.append(
        popup ? "<div class=\"popup-gallery\" style=\"text-align: center\"" : "<div style=\"text-align: center\"");
    if (thumbnails && thumbnails->box > 0) {
        out.append(' ');
        out.append(ThumbnailBoxAttribute);
        out.append("=\"");
        out.append(QByteArray::number(thumbnails->box));
        out.append('"');
    }
    line(">");

    // The same for each image, so it is built once. It begins with the quote that closes the
    // attribute before it; whatever is written ahead of it must leave its last value open.
    QByteArray imageStyle = "\" style=\"height: ";
    appendUtf8(imageStyle, settings.ThumbnailHeight);
    imageStyle += "; width: ";
    appendUtf8(imageStyle, settings.ThumbnailWidth);
    imageStyle += "; margin: ";
    appendUtf8(imageStyle, settings.Margin);
    imageStyle += "; border: ";
    appendUtf8(imageStyle, settings.Border);
    imageStyle += "\">";

    const ImageAddresser addresser(PageFolder(pagePath, style), PathDrive(pagePath, style), style);
    QByteArray thumbnailFolder;
    if (thumbnails) {
        appendPercentEncoded(thumbnailFolder, thumbnails->folderName);
        thumbnailFolder += '/';
    }
    QByteArray url;
    // With 3 columns and 7 images, breaks follow the third and the sixth image, and the seventh
    // leaves rowOpen set, so its line is ended after the loop. With 0 or fewer columns count never
    // matches, and the images stay in one row without breaks.
    int count = 0;
    bool rowOpen = false;
    for (qsizetype i = 0; i < imagePaths.size(); ++i) {
        const QString& path = imagePaths[i];
        url.resize(0); // keeps its capacity
        addresser.appendUrl(url, path);
        rowOpen = true;
        if (settings.LinkMode != TLinkMode::NoLink) {
            out.append("<a href=\"");
            out.append(url);
            out.append(settings.LinkMode == TLinkMode::NewTab ? "\" target=\"_blank\">" : "\">");
        }
        out.append("<img src=\"");
        // The names go by the index of the image. Where the list is shorter or a name is empty,
        // the image itself is the source.
        if (thumbnails && i < thumbnails->names.size() && !thumbnails->names[i].isEmpty()) {
            const qsizetype start = out.size();
            out.append(thumbnailFolder);
            appendPercentEncoded(out, thumbnails->names[i]);
            guardScheme(out, start);
            // Without a link the page would no longer name the image itself.
            if (settings.LinkMode == TLinkMode::NoLink) {
                out.append("\" ");
                out.append(OriginalAttribute);
                out.append("=\"");
                out.append(url);
            }
        } else {
            out.append(url);
        }
        out.append("\" alt=\"");
        appendAltText(out, path, style);
        // Closes the alt text and leaves the quote of "async" open, for imageStyle to close.
        if (thumbnails)
            out.append("\" loading=\"lazy\" decoding=\"async");
        out.append(imageStyle);
        if (settings.LinkMode != TLinkMode::NoLink)
            out.append("</a>");
        if (++count == settings.Columns) {
            line("<br>");
            count = 0;
            rowOpen = false;
        }
    }
    if (rowOpen)
        out.append("\r\n");

    line("</div>");
    out.append("<div style=\"text-align: center\"><p>");
    text(settings.FooterText);
    line("</p></div>");
    if (popup) {
        for (const char* scriptLine : PopupScript)
            line(scriptLine);
    }
    line("</body>");
    line("</html>");
    return out;
}

QStringList BuildGalleryPage(const QStringList& imagePaths, const TGallerySettings& settings, const QString& pagePath,
    const QString& cdnHost, PathStyle style, const std::optional<PageThumbnails>& thumbnails)
{
    // The split is at each CRLF, so a header or footer text that contains one gives more than one
    // line.
    QStringList lines
        = QString::fromUtf8(buildGalleryPageBytes(imagePaths, settings, pagePath, cdnHost, style, thumbnails))
              .split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last line's end
    return lines;
}

bool ContainsTiff(const QStringList& imagePaths)
{
    return std::any_of(imagePaths.begin(), imagePaths.end(), [](const QString& path) {
        // In a path without a dot lastIndexOf gives -1 and mid returns the whole text, which
        // cannot match because both extensions start with a dot.
        const QString extension = path.mid(path.lastIndexOf(u'.')).toLower();
        return extension == u".tif" || extension == u".tiff";
    });
}

void writeGalleryPage(const QString& pagePath, const QByteArray& bytes, bool waitForReader)
{
    try {
        platform::removeLeftoversOf(pagePath);
        platform::writeWholeFile(pagePath, bytes, waitForReader);
    } catch (const platform::OSError& error) {
        // Callers get one text with the path and the system's message. Exceptions other than
        // OSError pass through unchanged.
        throw platform::Error(platform::cannotCreateFileText(pagePath, error.systemMessage()));
    }
}

} // namespace mirevo::page
