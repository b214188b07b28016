#include "page_paths.h"

#include <QStringList>
#include <string>

namespace mirevo::page {

namespace {

constexpr qsizetype MaxWindowsPath = 260;

QChar separator(PathStyle style)
{
    return style == PathStyle::Windows ? u'\\' : u'/';
}

// Where the file name starts: after the last separator, or on Windows after the drive's colon.
qsizetype nameStart(const QString& path, PathStyle style)
{
    qsizetype at = path.lastIndexOf(separator(style));
    if (style == PathStyle::Windows)
        at = std::max(at, path.lastIndexOf(u':'));
    return at + 1;
}

QString fileName(const QString& path, PathStyle style)
{
    return path.mid(nameStart(path, style));
}

} // namespace

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

QString PercentEncode(const QString& text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // "?" too: on Linux it may stand in a file name, and left as it is it would start the address's query.
    static constexpr char16_t Reserved[] = u"*<>#%\"{}|\\^[]`?";
    QString encoded;
    encoded.reserve(text.size() + text.size() / 4);
    const auto escape = [&encoded](quint8 byte) {
        const QChar escaped[3] = { u'%', QLatin1Char(Hex[byte >> 4]), QLatin1Char(Hex[byte & 15]) };
        encoded.append(escaped, 3);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 32 && c < 128 && !std::char_traits<char16_t>::find(Reserved, std::size(Reserved) - 1, c)) {
            encoded += QChar(c);
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        else if (QChar::isSurrogate(c))
            code = 0xFFFD; // half a pair names no character
        if (code < 0x80) {
            escape(quint8(code));
        } else if (code < 0x800) {
            escape(quint8(0xC0 | (code >> 6)));
            escape(quint8(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            escape(quint8(0xE0 | (code >> 12)));
            escape(quint8(0x80 | ((code >> 6) & 0x3F)));
            escape(quint8(0x80 | (code & 0x3F)));
        } else {
            escape(quint8(0xF0 | (code >> 18)));
            escape(quint8(0x80 | ((code >> 12) & 0x3F)));
            escape(quint8(0x80 | ((code >> 6) & 0x3F)));
            escape(quint8(0x80 | (code & 0x3F)));
        }
    }
    return encoded;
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

std::optional<QString> RelativePath(const QString& file, const QString& folder, PathStyle style)
{
    const QChar sep = separator(style);
    if (style == PathStyle::Windows && (file.size() >= MaxWindowsPath || folder.size() >= MaxWindowsPath))
        return std::nullopt;
    if (style == PathStyle::Posix && (!file.startsWith(sep) || !folder.startsWith(sep)))
        return std::nullopt;

    const QStringList from = folder.split(sep, Qt::SkipEmptyParts);
    const QStringList to = file.split(sep, Qt::SkipEmptyParts);
    const Qt::CaseSensitivity cs = style == PathStyle::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype common = 0;
    while (common < from.size() && common < to.size() - 1 && from[common].compare(to[common], cs) == 0)
        ++common;
    if (style == PathStyle::Windows && common == 0)
        return std::nullopt; // no shared drive or share

    QString relative;
    if (common == from.size())
        relative = QStringLiteral(".") + sep;
    for (qsizetype up = common; up < from.size(); ++up)
        relative += QStringLiteral("..") + sep;
    relative += to.mid(common).join(sep);
    if (style == PathStyle::Windows && relative.size() >= MaxWindowsPath)
        return std::nullopt;
    return relative;
}

QString ImageUrl(const QString& imagePath, const QString& pageFolder, const QString& pageDrive, PathStyle style)
{
    const QChar sep = separator(style);
    if (PathDrive(imagePath, style) == pageDrive) {
        if (const auto relative = RelativePath(imagePath, pageFolder, style)) {
            QString folder = relative->left(relative->lastIndexOf(sep) + 1);
            if (folder.startsWith(QStringLiteral(".") + sep))
                folder.remove(0, 2);
            folder.replace(sep, u'/');
            return PercentEncode(folder + fileName(imagePath, style));
        }
    }
    QString path = imagePath;
    if (style == PathStyle::Windows)
        path.replace(u'\\', u'/');
    return QStringLiteral("file://") + PercentEncode(path);
}

QString AltText(const QString& imagePath, PathStyle style)
{
    QString name = fileName(imagePath, style);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // File names may hold quotes and angle brackets; raw, they would end the attribute and start markup.
    return name.toHtmlEscaped();
}

} // namespace mirevo::page
