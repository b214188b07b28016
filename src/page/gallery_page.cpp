#include "gallery_page.h"

#include "platform/errors.h"

#include <QSaveFile>

namespace mirevo::page {

namespace {

// The digests of the exact CDN files, so that a browser refuses a script that was tampered with.
constexpr char JqueryIntegrity[]
    = "sha512-v2CJ7UaYy4JwqLDIrZUI/4hqeoQieOmAZNXBeQyjo21dadnwR+8ZaIJVT8EE2iyI61OV8e6M8PP2/4hpQINQ/g==";
constexpr char MagnificPopupIntegrity[]
    = "sha512-fCRpXk4VumjVNtE0j+OyOqzPxF1eZwacU3kN3SsznRPWHgMTSSo7INc8aY03KQDBWztuMo5KjKzCFXI/a5rVYQ==";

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

QStringList BuildGalleryPage(const QStringList& imagePaths, const TGallerySettings& settings, const QString& pagePath,
    const QString& cdnHost, PathStyle style)
{
    const bool popup = settings.LinkMode == TLinkMode::Popup;
    QStringList lines = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>Image Gallery</title>"),
    };
    if (popup) {
        lines << QStringLiteral("<script src=\"https://%1/ajax/libs/jquery/3.7.1/jquery.min.js\" integrity=\"%2\" "
                                "crossorigin=\"anonymous\"></script>")
                     .arg(cdnHost, QLatin1String(JqueryIntegrity))
              << QStringLiteral("<script src=\"https://%1/ajax/libs/magnific-popup.js/1.2.0/"
                                "jquery.magnific-popup.min.js\" integrity=\"%2\" crossorigin=\"anonymous\"></script>")
                     .arg(cdnHost, QLatin1String(MagnificPopupIntegrity))
              << QStringLiteral("<link rel=\"stylesheet\" href=\"https://%1/ajax/libs/magnific-popup.js/1.2.0/"
                                "magnific-popup.min.css\">")
                     .arg(cdnHost);
    }
    lines << QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">")
          << QStringLiteral("</head>")
          << QStringLiteral("<body style=\"background-color: ") + settings.BackgroundColor + QStringLiteral("\">")
          << QStringLiteral("<div style=\"text-align: center\"><h1>") + settings.HeaderText
            + QStringLiteral("</h1></div>")
          << (popup ? QStringLiteral("<div class=\"popup-gallery\" style=\"text-align: center\">")
                    : QStringLiteral("<div style=\"text-align: center\">"));

    const QString style_ = QStringLiteral("\" style=\"height: ") + settings.ThumbnailHeight
        + QStringLiteral("; width: ") + settings.ThumbnailWidth + QStringLiteral("; margin: ") + settings.Margin
        + QStringLiteral("; border: ") + settings.Border + QStringLiteral("\">");
    const QString pageFolder = PageFolder(pagePath, style);
    const QString pageDrive = PathDrive(pagePath, style);
    QString row;
    int count = 0;
    for (const QString& path : imagePaths) {
        const QString url = ImageUrl(path, pageFolder, pageDrive, style);
        const QString image
            = QStringLiteral("<img src=\"") + url + QStringLiteral("\" alt=\"") + AltText(path, style) + style_;
        switch (settings.LinkMode) {
        case TLinkMode::NoLink:
            row += image;
            break;
        case TLinkMode::NewTab:
            row += QStringLiteral("<a href=\"") + url + QStringLiteral("\" target=\"_blank\">") + image
                + QStringLiteral("</a>");
            break;
        case TLinkMode::SameTab:
        case TLinkMode::Popup:
            row += QStringLiteral("<a href=\"") + url + QStringLiteral("\">") + image + QStringLiteral("</a>");
            break;
        }
        if (++count == settings.Columns) {
            lines << row + QStringLiteral("<br>");
            row.clear();
            count = 0;
        }
    }
    if (!row.isEmpty())
        lines << row;

    lines << QStringLiteral("</div>")
          << QStringLiteral("<div style=\"text-align: center\"><p>") + settings.FooterText
            + QStringLiteral("</p></div>");
    if (popup) {
        for (const char* line : PopupScript)
            lines << QString::fromLatin1(line);
    }
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

QByteArray pageBytes(const QStringList& lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    bytes.reserve(size + size / 8);
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void writeGalleryPage(const QString& pagePath, const QByteArray& bytes)
{
    QSaveFile file(pagePath);
    // Writing in place would leave half a page where the old one was.
    file.setDirectWriteFallback(false);
    const auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw platform::Error(QStringLiteral("Cannot create file \"%1\". %2").arg(pagePath, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    // A short write on a full disk reports no error by itself; the next write does.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            fail();
        done += written;
    }
    if (!file.commit())
        fail();
}

} // namespace mirevo::page
