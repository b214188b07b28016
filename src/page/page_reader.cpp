#include "page_reader.h"

#include "gallery_page.h"
#include "lightbox_files.h"
#include "platform/read_only_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

namespace mirevo::page {

namespace {

constexpr QByteArrayView HeaderOpen = "<div style=\"text-align: center\"><h1>";
constexpr QByteArrayView HeaderClose = "</h1></div>";
constexpr QByteArrayView FooterOpen = "<div style=\"text-align: center\"><p>";
constexpr QByteArrayView FooterClose = "</p></div>";
constexpr QByteArrayView StyleOpen = "\" style=\"height: ";
constexpr QByteArrayView StyleClose = "\">";
constexpr QByteArrayView ImageOpen = "<img src=\"";
constexpr QByteArrayView Lazy = "\" loading=\"lazy\" decoding=\"async";

// Texts that go into the page as typed may repeat the markup around them; each way of reading them that fits
// costs a pass over the rest of the page, so a page that offers more than this many is not read.
constexpr int MaxAttempts = 32;

QString notOurPageText(const QString& pagePath, qsizetype line)
{
    return QStringLiteral("%1: line %2 is not part of a page that Mirevo writes")
        .arg(QFileInfo(pagePath).fileName())
        .arg(line);
}

QString tooLargeText(const QString& pagePath)
{
    return QStringLiteral("%1: over %2 MB, larger than any page that Mirevo writes")
        .arg(QFileInfo(pagePath).fileName())
        .arg(MaxPageBytes >> 20);
}

// The lines after the footer of a page with the lightbox or without, as the writer makes them.
QList<QByteArray> tailLines(bool popup)
{
    TGallerySettings settings;
    settings.LinkMode = popup ? TLinkMode::Popup : TLinkMode::NoLink;
    settings.FooterText.clear();
    const QByteArray page = buildGalleryPageBytes({}, settings, QStringLiteral("/p.html"), QStringLiteral("h"));
    QByteArray tail = page.sliced(page.lastIndexOf(FooterClose) + FooterClose.size() + 2);
    tail.chop(2);
    return tail.split('\n');
}

struct Image {
    QByteArrayView url;
};

class Reader {
public:
    Reader(QByteArrayView bytes, const QString& pagePath, PathStyle style)
        : m_b(bytes)
        , m_pagePath(pagePath)
        , m_style(style)
    {
    }

    PageContents read()
    {
        qsizetype p = 0;
        if (m_b.startsWith("\xEF\xBB\xBF"))
            p = 3; // an editor's byte-order mark
        for (const char* text : { "<!DOCTYPE html>", "<html>", "<head>" }) {
            if (!line(p, text))
                fail();
        }
        // Written since pages name their character set; pages from before it are read as well.
        if (at(p, CharsetLine))
            line(p, CharsetLine);
        if (!line(p, "<title>Image Gallery</title>") || !readScripts(p))
            fail();
        if (!line(p, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") || !line(p, "</head>")
            || !lit(p, "<body style=\"background-color: "))
            fail();

        // The background ends where the header's block begins.
        const qsizetype backgroundStart = p;
        qsizetype headerStart = -1;
        for (qsizetype from = p; headerStart < 0;) {
            const qsizetype at = m_b.indexOf(StyleClose, from);
            if (at < 0) {
                note(backgroundStart);
                fail();
            }
            qsizetype q = at + StyleClose.size();
            if (eol(q) && lit(q, HeaderOpen)) {
                m_contents.settings.BackgroundColor = text(backgroundStart, at);
                headerStart = q;
            }
            from = at + 1;
        }

        m_footerClose = m_b.lastIndexOf(FooterClose);
        const QByteArray galleryBlock = m_popup ? "<div class=\"popup-gallery\" style=\"text-align: center\""
                                                : "<div style=\"text-align: center\"";
        const QByteArray boxAttribute = QByteArray(" ") + ThumbnailBoxAttribute + "=\"";
        // The header ends where the gallery's block begins: the first place after which the rest fits.
        for (qsizetype from = headerStart;;) {
            const qsizetype at = m_b.indexOf(HeaderClose, from);
            if (at < 0)
                break;
            from = at + 1;
            qsizetype q = at + HeaderClose.size();
            if (!eol(q) || !lit(q, galleryBlock))
                continue;
            m_box = 0;
            if (lit(q, boxAttribute) && !readNumber(q, m_box))
                continue;
            if (!lit(q, ">") || !eol(q))
                continue;
            if (++m_headerEnds > MaxAttempts)
                break;
            m_contents.settings.HeaderText = text(headerStart, at);
            if (readGallery(q))
                return m_contents;
        }
        fail();
    }

private:
    QByteArrayView m_b;
    QString m_pagePath;
    PathStyle m_style;
    qsizetype m_furthest = 0;
    int m_attempts = 0;
    int m_headerEnds = 0;
    bool m_frozen = false;
    bool m_popup = false;
    qsizetype m_footerClose = -1;
    int m_box = 0;
    PageContents m_contents;

    // Where the reading stopped that fits no further. Only the first way of reading the texts counts: the others
    // take markup for text and may run past the line that is wrong.
    void note(qsizetype at)
    {
        if (!m_frozen)
            m_furthest = std::max(m_furthest, at);
    }

    [[noreturn]] void fail() const
    {
        const qsizetype at = std::min(m_furthest, m_b.size());
        throw NotOurPage(notOurPageText(m_pagePath, m_b.first(at).count('\n') + 1));
    }

    // One way of reading the rest of the page; once one has failed, where the others stop is not told.
    template <typename Read> bool attempt(Read read)
    {
        if (++m_attempts > MaxAttempts)
            return false;
        const bool fits = read();
        m_frozen = m_frozen || !fits;
        return fits;
    }

    bool lit(qsizetype& p, QByteArrayView s)
    {
        const qsizetype n = std::min(s.size(), m_b.size() - p);
        const auto [mine, theirs] = std::mismatch(m_b.begin() + p, m_b.begin() + p + n, s.begin());
        if (theirs == s.end()) {
            p += s.size();
            return true;
        }
        note(p + (mine - (m_b.begin() + p)));
        return false;
    }
    bool at(qsizetype p, QByteArrayView s) const { return m_b.sliced(p).startsWith(s); }

    bool eol(qsizetype& p)
    {
        if (p < m_b.size() && m_b[p] == '\n') {
            ++p;
            return true;
        }
        if (p + 1 < m_b.size() && m_b[p] == '\r' && m_b[p + 1] == '\n') {
            p += 2;
            return true;
        }
        note(p);
        return false;
    }
    bool atEol(qsizetype p) const
    {
        return p < m_b.size() && (m_b[p] == '\n' || (m_b[p] == '\r' && p + 1 < m_b.size() && m_b[p + 1] == '\n'));
    }

    bool line(qsizetype& p, QByteArrayView s)
    {
        qsizetype q = p;
        if (!lit(q, s) || !eol(q))
            return false;
        p = q;
        return true;
    }

    QString text(qsizetype from, qsizetype to) const { return QString::fromUtf8(m_b.sliced(from, to - from)); }

    // An address as we write it: percent-encoded, so without spaces, quotes or angle brackets, up to its quote.
    bool url(qsizetype& p, QByteArrayView& out)
    {
        const qsizetype start = p;
        while (p < m_b.size() && m_b[p] != '"') {
            const uchar c = uchar(m_b[p]);
            if (c <= ' ' || c == '<' || c == '>' || c >= 0x80) {
                note(p);
                return false;
            }
            ++p;
        }
        if (p == m_b.size()) {
            note(p);
            return false;
        }
        out = m_b.sliced(start, p - start);
        return true;
    }

    bool readNumber(qsizetype& p, int& value)
    {
        const qsizetype start = p;
        value = 0;
        while (p < m_b.size() && p - start < 6 && m_b[p] >= '0' && m_b[p] <= '9')
            value = value * 10 + (m_b[p++] - '0');
        return p > start && m_b[start] != '0' && lit(p, "\"");
    }

    bool readScripts(qsizetype& p)
    {
        if (lit(p, "<script src=\"https://")) {
            // From the network: the host is the build's, taken as the page has it.
            const qsizetype hostStart = p;
            const qsizetype lineEnd = m_b.indexOf('\n', p);
            const qsizetype hostEnd = m_b.indexOf(JqueryFile.cdnPath, p);
            if (hostEnd < 0 || (lineEnd >= 0 && hostEnd > lineEnd)) {
                note(p);
                return false;
            }
            const QByteArrayView host = m_b.sliced(hostStart, hostEnd - hostStart);
            p = hostEnd;
            for (const LightboxFile* file : { &JqueryFile, &PopupScriptFile }) {
                if (file != &JqueryFile && !lit(p, QByteArray("<script src=\"https://").append(host)))
                    return false;
                if (!line(p,
                        QByteArray(file->cdnPath) + "\" integrity=\"sha512-" + file->sha512
                            + "\" crossorigin=\"anonymous\"></script>"))
                    return false;
            }
            if (!line(p,
                    QByteArray("<link rel=\"stylesheet\" href=\"https://").append(host)
                        + "/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.min.css\">"))
                return false;
            m_popup = true;
        } else if (lit(p, "<script src=\"")) {
            // From a folder beside the page, whatever its name: a page renamed by hand keeps its old one.
            QByteArrayView folder;
            if (!url(p, folder) || !folder.endsWith(JqueryFile.name) || !lit(p, "\"></script>") || !eol(p)) {
                note(p);
                return false;
            }
            folder.chop(qstrlen(JqueryFile.name));
            if (!folder.endsWith('/')) {
                note(p);
                return false;
            }
            if (!line(p, QByteArray("<script src=\"").append(folder) + PopupScriptFile.name + "\"></script>")
                || !line(
                    p, QByteArray("<link rel=\"stylesheet\" href=\"").append(folder) + PopupStyleFile.name + "\">"))
                return false;
            m_popup = true;
            m_contents.localScripts = true;
        }
        return true;
    }

    // What one image is up to its style, with the link mode and thumbnails learnt from the first.
    struct Layout {
        std::optional<TLinkMode> link;
        std::optional<bool> thumbnails;
    };

    bool readImageStart(qsizetype& p, Layout& layout, QByteArrayView& image)
    {
        bool linked = layout.link ? *layout.link != TLinkMode::NoLink : (m_popup || at(p, "<a href=\""));
        QByteArrayView href;
        if (linked) {
            if (!lit(p, "<a href=\"") || !url(p, href))
                return false;
            if (!layout.link)
                layout.link = m_popup                ? TLinkMode::Popup
                    : at(p, "\" target=\"_blank\">") ? TLinkMode::NewTab
                                                     : TLinkMode::SameTab;
            if (!lit(p, *layout.link == TLinkMode::NewTab ? "\" target=\"_blank\">" : "\">"))
                return false;
        } else {
            layout.link = TLinkMode::NoLink;
        }
        QByteArrayView source;
        QByteArrayView original;
        if (!lit(p, "<img src=\"") || !url(p, source))
            return false;
        const QByteArray originalAttribute = QByteArray("\" ") + OriginalAttribute + "=\"";
        if (!linked && at(p, originalAttribute) && (!lit(p, originalAttribute) || !url(p, original)))
            return false;
        if (!lit(p, "\" alt=\""))
            return false;
        const qsizetype altEnd = m_b.indexOf('"', p);
        if (altEnd < 0) {
            note(m_b.size());
            return false;
        }
        p = altEnd;
        if (!layout.thumbnails)
            layout.thumbnails = m_box > 0 || at(p, Lazy);
        if (*layout.thumbnails && !lit(p, Lazy))
            return false;
        // Without thumbnails an image shows itself; only a thumbnail stands for an image it does not name.
        if ((!original.isNull() && !*layout.thumbnails) || (linked && !*layout.thumbnails && source != href)) {
            note(p);
            return false;
        }
        image = linked ? href : !original.isNull() ? original : source;
        return true;
    }

    // The height, width, margin and border out of an image's style; the first way of reading them writes the same.
    bool readStyle(QByteArrayView style, TGallerySettings& settings)
    {
        QByteArrayView rest = style.sliced(StyleOpen.size(), style.size() - StyleOpen.size() - StyleClose.size());
        QString* const fields[] = { &settings.ThumbnailHeight, &settings.ThumbnailWidth, &settings.Margin };
        const QByteArrayView separators[] = { "; width: ", "; margin: ", "; border: " };
        for (int i = 0; i < 3; ++i) {
            const qsizetype at = rest.indexOf(separators[i]);
            if (at < 0)
                return false;
            *fields[i] = QString::fromUtf8(rest.first(at));
            rest = rest.sliced(at + separators[i].size());
        }
        settings.Border = QString::fromUtf8(rest);
        return true;
    }

    // After an image and its link's end: the images on the line go on, the line ends, or the gallery does.
    bool followsImage(qsizetype p, bool linked) const
    {
        if (linked && !at(p, "</a>"))
            return false;
        p += linked ? 4 : 0;
        return at(p, "<br>") || at(p, "<a href=\"") || at(p, "<img src=\"") || atEol(p);
    }

    bool galleryEnds(qsizetype& p)
    {
        qsizetype q = p;
        if (!line(q, "</div>") || !lit(q, FooterOpen))
            return false;
        p = q;
        return true;
    }

    bool readGallery(qsizetype start)
    {
        qsizetype p = start;
        if (galleryEnds(p)) {
            Layout layout;
            layout.link = m_popup ? TLinkMode::Popup : TLinkMode::NoLink;
            layout.thumbnails = m_box > 0;
            return attempt([&] { return readRest(p, layout, {}, 0); });
        }
        Layout layout;
        QByteArrayView first;
        if (!readImageStart(p, layout, first) || !lit(p, StyleOpen))
            return false;
        const qsizetype styleStart = p - StyleOpen.size();
        const bool linked = *layout.link != TLinkMode::NoLink;
        // The style's texts may hold its closing quote and bracket; the same style closes every image.
        for (qsizetype from = p;;) {
            const qsizetype at = m_b.indexOf(StyleClose, from);
            if (at < 0) {
                note(m_b.size());
                return false;
            }
            from = at + 1;
            const qsizetype end = at + StyleClose.size();
            TGallerySettings settings = m_contents.settings;
            const QByteArrayView style = m_b.sliced(styleStart, end - styleStart);
            // A style never holds an image of its own: that would take a changed gallery for one image's style.
            if (!followsImage(end, linked) || style.contains(ImageOpen) || !readStyle(style, settings))
                continue;
            if (m_attempts >= MaxAttempts)
                return false;
            const TGallerySettings before = m_contents.settings;
            m_contents.settings = settings;
            if (attempt([&] { return readImages(start, layout, style); }))
                return true;
            m_contents.settings = before;
        }
    }

    bool readImages(qsizetype p, Layout layout, QByteArrayView style)
    {
        const bool linked = *layout.link != TLinkMode::NoLink;
        QList<QByteArrayView> images;
        int columns = 0; // not known until a row ends
        int inRow = 0;
        for (;;) {
            QByteArrayView image;
            if (!readImageStart(p, layout, image) || !lit(p, style) || (linked && !lit(p, "</a>")))
                return false;
            images.append(image);
            ++inRow;
            if (lit(p, "<br>")) {
                if (!eol(p) || (columns != 0 && inRow != columns))
                    return false;
                columns = inRow;
                inRow = 0;
                if (galleryEnds(p))
                    break;
                continue;
            }
            if (columns != 0 && inRow >= columns) {
                note(p);
                return false;
            }
            if (atEol(p)) {
                eol(p);
                if (!galleryEnds(p))
                    return false;
                break;
            }
        }
        return readRest(p, layout, images, columns);
    }

    bool readRest(qsizetype p, const Layout& layout, const QList<QByteArrayView>& images, int columns)
    {
        if (m_footerClose < p) {
            note(p);
            return false;
        }
        const qsizetype footerStart = p;
        p = m_footerClose + FooterClose.size();
        if (!eol(p))
            return false;
        static const QList<QByteArray> popupTail = tailLines(true);
        static const QList<QByteArray> plainTail = tailLines(false);
        const QList<QByteArray>& tail = m_popup ? popupTail : plainTail;
        for (qsizetype i = 0; i < tail.size(); ++i) {
            QByteArrayView expected = tail[i];
            if (expected.endsWith('\r'))
                expected.chop(1);
            // The last line's end may have been lost to an editor.
            if (!lit(p, expected) || (i + 1 < tail.size() ? !eol(p) : (p < m_b.size() && !eol(p))))
                return false;
        }
        if (p != m_b.size()) {
            note(p);
            return false;
        }

        m_contents.settings.FooterText = text(footerStart, m_footerClose);
        m_contents.settings.LinkMode = *layout.link;
        m_contents.thumbnails = *layout.thumbnails;
        m_contents.thumbnailBox = m_box;
        // With no full row, any count above the images (or none) writes the same page: the usual one if it fits.
        const int usual = TGallerySettings().Columns;
        m_contents.settings.Columns = columns != 0 ? columns : images.size() < usual ? usual : 0;
        const QString folder = PageFolder(m_pagePath, m_style);
        m_contents.images.clear();
        m_contents.images.reserve(images.size());
        for (const QByteArrayView image : images)
            m_contents.images.append(imagePathFromUrl(image, folder, m_style));
        return true;
    }
};

} // namespace

QString imagePathFromUrl(QByteArrayView url, const QString& pageFolder, PathStyle style)
{
    const bool windows = style == PathStyle::Windows;
    const QChar separator = windows ? u'\\' : u'/';
    const auto decoded = [windows](QByteArrayView encoded) {
        QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()));
        if (windows)
            text.replace(u'/', u'\\');
        return text;
    };
    if (url.startsWith("file://"))
        return decoded(url.sliced(7));
    // The guard of a first name with a colon; any other "./" was in the path.
    if (url.startsWith("./")) {
        const QByteArrayView rest = url.sliced(2);
        const qsizetype colon = rest.indexOf(':');
        if (colon >= 0 && rest.first(colon).indexOf('/') < 0)
            url = rest;
    }
    QString folder = pageFolder;
    QString beyondRoot;
    while (url.startsWith("../")) {
        url = url.sliced(3);
        const QString up = PageFolder(folder, style);
        if (up == folder || (windows && folder == PathDrive(folder, style)))
            beyondRoot += QStringLiteral("..") + separator;
        else
            folder = up;
    }
    if (!folder.endsWith(separator))
        folder += separator;
    return folder + beyondRoot + decoded(url);
}

PageContents parseGalleryPage(QByteArrayView bytes, const QString& pagePath, PathStyle style)
{
    if (bytes.size() > MaxPageBytes)
        throw NotOurPage(tooLargeText(pagePath));
    return Reader(bytes, pagePath, style).read();
}

PageContents readGalleryPage(const QString& pagePath, PathStyle style)
{
    // Only a regular file: a pipe or a device chosen as the page would keep the reader waiting for ever.
    platform::ReadOnlyFile file(pagePath);
    const auto cannotRead = [&](const QString& reason) {
        return platform::Error(
            QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(pagePath), reason));
    };
    if (!file.isOpen())
        throw cannotRead(file.errorString());
    const qint64 size = QFileInfo(pagePath).size();
    if (size > MaxPageBytes)
        throw NotOurPage(tooLargeText(pagePath));
    // In pieces, so that a file that is no page is refused by its first line that is too long, not read whole.
    constexpr qint64 Piece = qint64(1) << 20;
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    qint64 lineLength = 0;
    qsizetype lines = 1;
    for (;;) {
        const qsizetype start = bytes.size();
        bytes.resize(start + Piece);
        const qint64 got = file.readAt(start, bytes.data() + start, Piece);
        if (got < 0)
            throw cannotRead(QString::fromLocal8Bit(std::strerror(errno)));
        bytes.resize(start + got);
        if (got == 0)
            break;
        if (bytes.size() > MaxPageBytes)
            throw NotOurPage(tooLargeText(pagePath));
        for (const char* p = bytes.constData() + start; p < bytes.constEnd();) {
            const char* const end = static_cast<const char*>(std::memchr(p, '\n', size_t(bytes.constEnd() - p)));
            lineLength += (end ? end : bytes.constEnd()) - p;
            if (lineLength > MaxPageLineBytes + 1) // its CR included
                throw NotOurPage(notOurPageText(pagePath, lines));
            if (!end)
                break;
            lineLength = 0;
            ++lines;
            p = end + 1;
        }
    }
    return parseGalleryPage(bytes, pagePath, style);
}

} // namespace mirevo::page
