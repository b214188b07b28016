#include "page_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <string>

namespace mirevo::page {

namespace {

constexpr qsizetype MaxWindowsPath = 260;

QChar separator(PathStyle style)
{
    return style == PathStyle::Windows ? u'\\' : u'/';
}

// Where the file name starts: after the last separator, or on Windows after the drive's colon.
qsizetype nameStart(QStringView path, PathStyle style)
{
    qsizetype at = path.lastIndexOf(separator(style));
    if (style == PathStyle::Windows)
        at = std::max(at, path.lastIndexOf(u':'));
    return at + 1;
}

// Writes one character, given as a code point, as UTF-8 at `p`; with `Escape`, each byte as %XX.
template <bool Escape> char* putCodePoint(char* p, char32_t code)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const auto byte = [&p](quint8 b) {
        if constexpr (Escape) {
            *p++ = '%';
            *p++ = Hex[b >> 4];
            *p++ = Hex[b & 15];
        } else {
            *p++ = char(b);
        }
    };
    if (code < 0x80) {
        byte(quint8(code));
    } else if (code < 0x800) {
        byte(quint8(0xC0 | (code >> 6)));
        byte(quint8(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        byte(quint8(0xE0 | (code >> 12)));
        byte(quint8(0x80 | ((code >> 6) & 0x3F)));
        byte(quint8(0x80 | (code & 0x3F)));
    } else {
        byte(quint8(0xF0 | (code >> 18)));
        byte(quint8(0x80 | ((code >> 12) & 0x3F)));
        byte(quint8(0x80 | ((code >> 6) & 0x3F)));
        byte(quint8(0x80 | (code & 0x3F)));
    }
    return p;
}

// Appends what `write` puts into a buffer of at most `bound` bytes: one append instead of one per byte.
template <typename Write> void appendBounded(QByteArray& out, qsizetype bound, Write write)
{
    const qsizetype size = out.size();
    out.resize(size + bound);
    char* const start = out.data() + size;
    out.truncate(size + (write(start) - start));
}

// The code point at `i`, a surrogate pair taken whole (and `i` moved past it); half a pair names no character.
char32_t codePointAt(QStringView text, qsizetype& i)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[++i].unicode());
    return QChar::isSurrogate(c) ? 0xFFFD : c;
}

} // namespace

void appendPercentEncoded(QByteArray& out, QStringView text)
{
    // "?" too: on Linux it may stand in a file name, and left as it is it would start the address's query;
    // and "&", which the page's HTML would read as the start of an entity ("a&amp;b.gif" would become "a&b.gif").
    static constexpr char16_t Reserved[] = u"*<>#%\"{}|\\^[]`?&";
    // A UTF-16 unit gives at most three UTF-8 bytes, each written as three characters.
    appendBounded(out, text.size() * 9, [text](char* p) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c > 32 && c < 128 && !std::char_traits<char16_t>::find(Reserved, std::size(Reserved) - 1, c))
                *p++ = char(c);
            else
                p = putCodePoint<true>(p, codePointAt(text, i));
        }
        return p;
    });
}

QString PercentEncode(const QString& text)
{
    QByteArray encoded;
    appendPercentEncoded(encoded, text);
    return QString::fromLatin1(encoded);
}

void appendUtf8(QByteArray& out, QStringView text, bool escapeMarkup)
{
    appendBounded(out, text.size() * 6, [text, escapeMarkup](char* p) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const char* reference = !escapeMarkup ? nullptr
                : c == u'&'                       ? "&amp;"
                : c == u'<'                       ? "&lt;"
                : c == u'>'                       ? "&gt;"
                : c == u'"'                       ? "&quot;"
                                                  : nullptr;
            if (reference) {
                while (*reference)
                    *p++ = *reference++;
            } else if (c < 0x80) {
                *p++ = char(c);
            } else {
                p = putCodePoint<false>(p, codePointAt(text, i));
            }
        }
        return p;
    });
}

QString PathDrive(const QString& path, PathStyle style)
{
    if (style == PathStyle::Posix)
        return {};
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        return path.left(2);
    if (path.startsWith(QStringLiteral("\\\\"))) {
        const qsizetype serverEnd = path.indexOf(u'\\', 2);
        if (serverEnd < 0)
            return path;
        const qsizetype shareEnd = path.indexOf(u'\\', serverEnd + 1);
        return shareEnd < 0 ? path : path.left(shareEnd);
    }
    return {};
}

QString PageFolder(const QString& pagePath, PathStyle style)
{
    qsizetype end = nameStart(pagePath, style);
    // Keep the separator of a root: "C:\", "/".
    if (end > 1 && pagePath[end - 1] == separator(style) && pagePath[end - 2] != separator(style)
        && !(style == PathStyle::Windows && pagePath[end - 2] == u':'))
        --end;
    return pagePath.left(end);
}

ImageAddresser::ImageAddresser(const QString& pageFolder, const QString& pageDrive, PathStyle style)
    : m_folder(pageFolder)
    , m_drive(pageDrive)
    , m_style(style)
{
    for (QStringView part : QStringView(m_folder).split(separator(style), Qt::SkipEmptyParts))
        m_parts.append(part);
}

std::optional<ImageAddresser::Relative> ImageAddresser::relative(QStringView file) const
{
    const QChar sep = separator(m_style);
    const bool windows = m_style == PathStyle::Windows;
    if (windows && (file.size() >= MaxWindowsPath || m_folder.size() >= MaxWindowsPath))
        return std::nullopt;
    if (!windows && (!file.startsWith(sep) || !m_folder.startsWith(sep)))
        return std::nullopt;

    // Walk the file's folders as long as they are the page folder's.
    const Qt::CaseSensitivity cs = windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const qsizetype nameAt = nameStart(file, m_style);
    qsizetype common = 0;
    qsizetype at = 0;
    while (common < m_parts.size()) {
        while (at < nameAt && file[at] == sep)
            ++at;
        const qsizetype end = file.indexOf(sep, at);
        if (at >= nameAt || end < 0 || end >= nameAt || file.sliced(at, end - at).compare(m_parts[common], cs) != 0)
            break;
        ++common;
        at = end + 1;
    }
    while (at < nameAt && file[at] == sep)
        ++at;
    if (windows && common == 0)
        return std::nullopt; // no shared drive or share
    const Relative result { m_parts.size() - common, at };
    const qsizetype length = (result.up == 0 ? 2 : 3 * result.up) + file.size() - at;
    if (windows && length >= MaxWindowsPath)
        return std::nullopt;
    return result;
}

QString folderBesidePage(const QString& pagePath, const QString& kind)
{
    const QFileInfo page(pagePath);
    const QString name = page.fileName();
    if (name.endsWith(QLatin1String(".html")) && name.size() > 5)
        return page.dir().filePath(name.chopped(5) + u'-' + kind);
    return page.dir().filePath(name + u'.' + kind);
}

void guardScheme(QByteArray& out, qsizetype start)
{
    // "photo:1.jpg" would be read as an address of the scheme "photo".
    const QByteArrayView added = QByteArrayView(out).sliced(start);
    const qsizetype colon = added.indexOf(':');
    if (colon >= 0 && added.first(colon).indexOf('/') < 0)
        out.insert(start, "./");
}

void ImageAddresser::appendUrl(QByteArray& out, QStringView imagePath) const
{
    const bool windows = m_style == PathStyle::Windows;
    if (windows ? PathDrive(imagePath.toString(), m_style) == m_drive : true) {
        if (const auto rel = relative(imagePath)) {
            const qsizetype start = out.size();
            const auto guarded = qScopeGuard([&] { guardScheme(out, start); });
            for (qsizetype up = 0; up < rel->up; ++up)
                out.append("../");
            QStringView rest = imagePath.sliced(rel->restStart);
            if (!windows) {
                appendPercentEncoded(out, rest);
                return;
            }
            // The folders with "/" between them, then the name as the full path has it.
            const qsizetype nameAt = nameStart(imagePath, m_style);
            for (QStringView part : rest.first(std::max<qsizetype>(nameAt - rel->restStart, 0)).split(u'\\')) {
                if (part.isEmpty())
                    continue;
                appendPercentEncoded(out, part);
                out.append('/');
            }
            appendPercentEncoded(out, imagePath.sliced(nameAt));
            return;
        }
    }
    out.append("file://");
    if (windows)
        appendPercentEncoded(out, imagePath.toString().replace(u'\\', u'/'));
    else
        appendPercentEncoded(out, imagePath);
}

std::optional<QString> RelativePath(const QString& file, const QString& folder, PathStyle style)
{
    const auto rel = ImageAddresser(folder, QString(), style).relative(file);
    if (!rel)
        return std::nullopt;
    const QString sep = QString(separator(style));
    QString path = rel->up == 0 ? QStringLiteral(".") + sep : QString();
    for (qsizetype up = 0; up < rel->up; ++up)
        path += QStringLiteral("..") + sep;
    return path + file.mid(rel->restStart);
}

QString ImageUrl(const QString& imagePath, const QString& pageFolder, const QString& pageDrive, PathStyle style)
{
    QByteArray url;
    ImageAddresser(pageFolder, pageDrive, style).appendUrl(url, imagePath);
    return QString::fromLatin1(url);
}

void appendAltText(QByteArray& out, QStringView imagePath, PathStyle style)
{
    QStringView name = imagePath.sliced(nameStart(imagePath, style));
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // File names may hold quotes and angle brackets; raw, they would end the attribute and start markup.
    appendUtf8(out, name, true);
}

QString AltText(const QString& imagePath, PathStyle style)
{
    QByteArray alt;
    appendAltText(alt, imagePath, style);
    return QString::fromUtf8(alt);
}

} // namespace mirevo::page
