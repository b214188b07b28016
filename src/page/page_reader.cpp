#include "page_reader.h"

#include "gallery_page.h"
#include "lightbox_files.h"
#include "platform/read_only_file.h"
#include "thumbnail_box.h"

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
constexpr QByteArrayView StyleSeparators[] = { "; width: ", "; margin: ", "; border: " };
constexpr QByteArrayView ImageOpen = "<img src=\"";
constexpr QByteArrayView Lazy = "\" loading=\"lazy\" decoding=\"async";

// Texts that go into the page as typed may repeat the markup around them; each way of reading them that fits
// costs a pass over the rest of the page, so a page that offers more than this many is not read.
constexpr int MaxAttempts = 32;

// Long searches and comparisons go in pieces of this size, asking between them whether to stop.
constexpr qsizetype Piece = qsizetype(1) << 20;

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

QString stoppedText(const QString& pagePath)
{
    return QStringLiteral("Reading %1 was stopped.").arg(QFileInfo(pagePath).fileName());
}

// "C:" alone, or "C:" and a path from that drive's root.
bool startsWithDrive(QByteArrayView text)
{
    const char letter = char(text.isEmpty() ? 0 : text[0] | 0x20);
    return text.size() >= 2 && letter >= 'a' && letter <= 'z' && text[1] == ':' && (text.size() == 2 || text[2] == '/');
}

class Reader {
public:
    Reader(QByteArrayView bytes, const QString& pagePath, PathStyle style, const std::function<bool()>& stop)
        : m_b(bytes)
        , m_pagePath(pagePath)
        , m_style(style)
        , m_stop(stop)
    {
    }

    PageContents read()
    {
        // No page of ours holds a zero byte, and none may reach a path, a page written again or a listing. The
        // first line that does not fit is the first one with a zero byte, unless one before it does not fit.
        const qsizetype zero = find(QByteArrayView("\0", 1), 0);
        try {
            readPage();
        } catch (const NotOurPage&) {
            if (zero < 0 || zero >= m_furthest)
                throw;
        }
        if (zero >= 0) {
            m_furthest = zero;
            fail();
        }
        return m_contents;
    }

private:
    // The texts of the page as they stand in it: only the reading that fits is turned into text.
    struct Texts {
        QByteArrayView background, header, height, width, margin, border, footer;
    };

    QByteArrayView m_b;
    QString m_pagePath;
    PathStyle m_style;
    const std::function<bool()>& m_stop;
    qsizetype m_furthest = 0;
    int m_attempts = 0;
    int m_headerEnds = 0;
    bool m_frozen = false;
    bool m_popup = false;
    qsizetype m_footerClose = -1;
    int m_box = 0;
    qsizetype m_boxAt = -1;
    Texts m_texts;
    PageContents m_contents;

    void checkStop() const
    {
        if (m_stop && m_stop())
            throw ReadStopped(stoppedText(m_pagePath));
    }

    // The first `needle` at `from` or after that ends by `end` (the page's end when negative); -1 when none.
    qsizetype find(QByteArrayView needle, qsizetype from, qsizetype end = -1) const
    {
        if (end < 0 || end > m_b.size())
            end = m_b.size();
        for (qsizetype start = from; start + needle.size() <= end; start += Piece) {
            checkStop();
            const qsizetype pieceEnd = std::min(end, start + Piece + needle.size() - 1);
            const qsizetype at = m_b.first(pieceEnd).indexOf(needle, start);
            if (at >= 0)
                return at;
        }
        return -1;
    }

    // The last `needle` in the page; -1 when none.
    qsizetype findLast(QByteArrayView needle) const
    {
        for (qsizetype end = m_b.size(); end >= needle.size(); end -= Piece) {
            checkStop();
            const qsizetype start = std::max<qsizetype>(0, end - Piece - needle.size() + 1);
            const qsizetype at = m_b.sliced(start, end - start).lastIndexOf(needle);
            if (at >= 0)
                return start + at;
        }
        return -1;
    }

    void readPage()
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
            const qsizetype at = find(StyleClose, from);
            if (at < 0) {
                note(backgroundStart);
                fail();
            }
            qsizetype q = at + StyleClose.size();
            if (eol(q) && lit(q, HeaderOpen)) {
                m_texts.background = m_b.sliced(backgroundStart, at - backgroundStart);
                headerStart = q;
            }
            from = at + 1;
        }

        m_footerClose = findLast(FooterClose);
        const QByteArray galleryBlock = m_popup ? "<div class=\"popup-gallery\" style=\"text-align: center\""
                                                : "<div style=\"text-align: center\"";
        const QByteArray boxAttribute = QByteArray(" ") + ThumbnailBoxAttribute + "=\"";
        // The header ends where the gallery's block begins: the first place after which the rest fits.
        for (qsizetype from = headerStart;;) {
            const qsizetype at = find(HeaderClose, from);
            if (at < 0)
                break;
            from = at + 1;
            qsizetype q = at + HeaderClose.size();
            if (!eol(q) || !lit(q, galleryBlock))
                continue;
            m_box = 0;
            m_boxAt = q;
            if (lit(q, boxAttribute) && !readNumber(q, m_box))
                continue;
            if (!lit(q, ">") || !eol(q))
                continue;
            if (++m_headerEnds > MaxAttempts)
                break;
            m_texts.header = m_b.sliced(headerStart, at - headerStart);
            if (readGallery(q))
                return;
        }
        fail();
    }

    // Where the reading stopped that fits no further. Only the first way of reading the texts counts: the others
    // take markup for text and may run past the line that is wrong.
    void note(qsizetype at)
    {
        if (!m_frozen)
            m_furthest = std::max(m_furthest, at);
    }

    qsizetype lineAt(qsizetype at) const
    {
        const QByteArrayView before = m_b.first(std::min(at, m_b.size()));
        qsizetype lines = 1;
        for (qsizetype start = 0; start < before.size(); start += Piece) {
            checkStop();
            const QByteArrayView piece = before.sliced(start, std::min(Piece, before.size() - start));
            lines += std::count(piece.begin(), piece.end(), '\n');
        }
        return lines;
    }

    [[noreturn]] void fail() const { throw NotOurPage(notOurPageText(m_pagePath, lineAt(m_furthest))); }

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
        // A style may be as long as the page: compared in pieces.
        for (qsizetype done = 0; done < n; done += Piece) {
            if (done > 0)
                checkStop();
            const qsizetype length = std::min(n - done, Piece);
            const char* const mine = m_b.data() + p + done;
            const char* const theirs = s.data() + done;
            if (std::memcmp(mine, theirs, size_t(length)) != 0) {
                note(p + done + (std::mismatch(mine, mine + length, theirs).first - mine));
                return false;
            }
        }
        if (n < s.size()) {
            note(p + n);
            return false;
        }
        p += s.size();
        return true;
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

    // UTF-8 as text, in pieces cut between characters.
    QString text(QByteArrayView bytes) const
    {
        if (bytes.size() <= Piece)
            return QString::fromUtf8(bytes);
        QString out;
        out.reserve(bytes.size()); // never more UTF-16 units than bytes: nothing is moved as it grows
        while (!bytes.isEmpty()) {
            checkStop();
            qsizetype cut = std::min(bytes.size(), Piece);
            for (int back = 0; back < 3 && cut < bytes.size() && (uchar(bytes[cut]) & 0xC0) == 0x80; ++back)
                --cut;
            out += QString::fromUtf8(bytes.first(cut));
            bytes = bytes.sliced(cut);
        }
        return out;
    }

    // An address as we write it: percent-encoded, so without spaces, quotes, angle brackets or an escaped zero
    // byte, up to its quote.
    bool url(qsizetype& p, QByteArrayView& out)
    {
        const qsizetype start = p;
        while (p < m_b.size() && m_b[p] != '"') {
            const uchar c = uchar(m_b[p]);
            if (c <= ' ' || c == '<' || c == '>' || c >= 0x80 || (c == '%' && at(p + 1, "00"))) {
                note(p);
                return false;
            }
            if (((p - start) & (Piece - 1)) == Piece - 1)
                checkStop();
            ++p;
        }
        if (p == m_b.size()) {
            note(p);
            return false;
        }
        out = m_b.sliced(start, p - start);
        return true;
    }

    // An image's address that names a file here; where it does not, the line does not fit.
    bool imageAddress(qsizetype start, QByteArrayView url)
    {
        if (url.startsWith("file://") && !imagePathFromUrl(url, QString(), m_style)) {
            note(start);
            return false;
        }
        return true;
    }

    // A whole number as the writer writes one; one out of the range of thumbnails is told once the rest fits.
    bool readNumber(qsizetype& p, int& value)
    {
        const qsizetype start = p;
        value = 0;
        while (p < m_b.size() && p - start < 9 && m_b[p] >= '0' && m_b[p] <= '9')
            value = value * 10 + (m_b[p++] - '0');
        return p > start && m_b[start] != '0' && lit(p, "\"");
    }

    bool readScripts(qsizetype& p)
    {
        if (lit(p, "<script src=\"https://")) {
            // From the network: the host is the build's, taken as the page has it.
            const qsizetype hostStart = p;
            const qsizetype lineEnd = find("\n", p);
            const qsizetype hostEnd = find(JqueryFile.cdnPath, p, lineEnd < 0 ? -1 : lineEnd);
            if (hostEnd < 0) {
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
        qsizetype hrefAt = -1;
        if (linked) {
            if (!lit(p, "<a href=\""))
                return false;
            hrefAt = p;
            if (!url(p, href))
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
        if (!lit(p, "<img src=\""))
            return false;
        const qsizetype sourceAt = p;
        if (!url(p, source))
            return false;
        const QByteArray originalAttribute = QByteArray("\" ") + OriginalAttribute + "=\"";
        qsizetype originalAt = -1;
        if (!linked && at(p, originalAttribute)) {
            lit(p, originalAttribute);
            originalAt = p;
            if (!url(p, original))
                return false;
        }
        if (!lit(p, "\" alt=\""))
            return false;
        const qsizetype altEnd = find("\"", p);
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
        return imageAddress(linked ? hrefAt : !original.isNull() ? originalAt : sourceAt, image);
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
        // The style's texts may hold its closing quote and bracket; the same style closes every image. A style
        // never holds an image of its own (that would take a changed gallery for one image's style): it ends
        // before the next image's markup does, and what it is read from is never read again for this gallery.
        const qsizetype nextImage = find(ImageOpen, p);
        const qsizetype styleLimit = nextImage < 0 ? m_b.size() : nextImage + ImageOpen.size() - 1;
        // Its separators are the first ones in it, in order: where the last one ends, the shortest style begins.
        qsizetype separators[std::size(StyleSeparators)];
        for (qsizetype i = 0, from = p; i < qsizetype(std::size(StyleSeparators)); ++i) {
            separators[i] = find(StyleSeparators[i], from, styleLimit);
            if (separators[i] < 0) {
                note(p);
                return false;
            }
            from = separators[i] + StyleSeparators[i].size();
        }
        const qsizetype borderStart = separators[2] + StyleSeparators[2].size();
        for (qsizetype from = borderStart;;) {
            const qsizetype at = find(StyleClose, from, styleLimit);
            if (at < 0) {
                note(p);
                return false;
            }
            from = at + 1;
            const qsizetype end = at + StyleClose.size();
            if (!followsImage(end, linked))
                continue;
            if (m_attempts >= MaxAttempts)
                return false;
            const Texts before = m_texts;
            m_texts.height = m_b.sliced(p, separators[0] - p);
            m_texts.width = m_b.sliced(
                separators[0] + StyleSeparators[0].size(), separators[1] - separators[0] - StyleSeparators[0].size());
            m_texts.margin = m_b.sliced(
                separators[1] + StyleSeparators[1].size(), separators[2] - separators[1] - StyleSeparators[1].size());
            m_texts.border = m_b.sliced(borderStart, at - borderStart);
            const QByteArrayView style = m_b.sliced(styleStart, end - styleStart);
            if (attempt([&] { return readImages(start, layout, style); }))
                return true;
            m_texts = before;
        }
    }

    bool readImages(qsizetype p, Layout layout, QByteArrayView style)
    {
        const bool linked = *layout.link != TLinkMode::NoLink;
        QList<QByteArrayView> images;
        int columns = 0; // not known until a row ends
        int inRow = 0;
        for (;;) {
            checkStop();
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
        // Everything else fits: a square that no run would make is told as such.
        if (m_box > LargestThumbnailBox) {
            throw NotOurPage(QStringLiteral("%1: line %2: %3, not %4.")
                                 .arg(QFileInfo(m_pagePath).fileName())
                                 .arg(lineAt(m_boxAt))
                                 .arg(thumbnailBoxRangeText(QString::fromLatin1(ThumbnailBoxAttribute)))
                                 .arg(m_box));
        }

        TGallerySettings& settings = m_contents.settings;
        settings.BackgroundColor = text(m_texts.background);
        settings.HeaderText = text(m_texts.header);
        settings.ThumbnailHeight = text(m_texts.height);
        settings.ThumbnailWidth = text(m_texts.width);
        settings.Margin = text(m_texts.margin);
        settings.Border = text(m_texts.border);
        settings.FooterText = text(m_b.sliced(footerStart, m_footerClose - footerStart));
        settings.LinkMode = *layout.link;
        m_contents.thumbnails = *layout.thumbnails;
        m_contents.thumbnailBox = m_box;
        // With no full row, any count above the images (or none) writes the same page: the usual one if it fits.
        const int usual = TGallerySettings().Columns;
        settings.Columns = columns != 0 ? columns : images.size() < usual ? usual : 0;
        const QString folder = PageFolder(m_pagePath, m_style);
        m_contents.images.clear();
        m_contents.images.reserve(images.size());
        for (const QByteArrayView image : images) {
            if ((m_contents.images.size() & 1023) == 0)
                checkStop();
            m_contents.images.append(imagePathFromUrl(image, folder, m_style).value()); // checked as it was read
        }
        return true;
    }
};

} // namespace

std::optional<QString> imagePathFromUrl(QByteArrayView url, const QString& pageFolder, PathStyle style)
{
    const bool windows = style == PathStyle::Windows;
    const QChar separator = windows ? u'\\' : u'/';
    const auto decoded = [windows](QByteArrayView encoded) {
        QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()));
        if (windows)
            text.replace(u'/', u'\\');
        return text;
    };
    QString path;
    if (url.startsWith("file://")) {
        // The host, then the path from its root: nothing here depends on the folder the program runs in.
        const QByteArrayView rest = url.sliced(7);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            return std::nullopt;
        const QByteArray host = QByteArray::fromPercentEncoding(rest.first(slash).toByteArray());
        QByteArrayView rooted = rest.sliced(slash);
        if (host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0) {
            if (windows && startsWithDrive(rooted.sliced(1)))
                rooted = rooted.sliced(1); // "file:///C:/x"
            path = decoded(rooted);
        } else if (windows && host.size() == 2 && startsWithDrive(host)) {
            path = decoded(rest); // "file://D:/x", as images on another drive are written
        } else if (windows) {
            path = QStringLiteral("\\\\") + decoded(rest);
        } else {
            return std::nullopt;
        }
    } else {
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
        path = folder + beyondRoot + decoded(url);
    }
    if (path.contains(QChar(0)))
        return std::nullopt;
    return path;
}

PageContents parseGalleryPage(
    QByteArrayView bytes, const QString& pagePath, PathStyle style, const std::function<bool()>& stop)
{
    if (bytes.size() > MaxPageBytes)
        throw NotOurPage(tooLargeText(pagePath));
    return Reader(bytes, pagePath, style, stop).read();
}

PageContents readGalleryPage(const QString& pagePath, PathStyle style, const std::function<bool()>& stop)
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
    constexpr qint64 ReadPiece = qint64(1) << 20;
    QByteArray bytes;
    bytes.reserve(qsizetype(size) + 1);
    qint64 lineLength = 0;
    qsizetype lines = 1;
    for (;;) {
        if (stop && stop())
            throw ReadStopped(stoppedText(pagePath));
        const qsizetype start = bytes.size();
        // Up to the size it had, then one byte to see the end, within what was reserved: moving a page of
        // hundreds of megabytes to a larger place would take longer than the rest of the read. A file that grew
        // meanwhile goes on in pieces.
        const qint64 piece = start < size ? std::min(ReadPiece, size - start) : start == size ? 1 : ReadPiece;
        bytes.resize(start + piece);
        const qint64 got = file.readAt(start, bytes.data() + start, piece);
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
    return parseGalleryPage(bytes, pagePath, style, stop);
}

} // namespace mirevo::page
