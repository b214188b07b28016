#pragma once

#include "platform/path_style.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirevo::page {

// Path rules are written once for both styles; tests pass the style, the program the system's.
using platform::nativePathStyle;
using platform::PathStyle;

// UTF-8 percent escapes, upper-case hex, for the space, control characters, code 128 and up and
// the characters *<>#%"{}|\^[]`?& ; everything else stays.
QString PercentEncode(const QString& text);
void appendPercentEncoded(QByteArray& out, QStringView text);

// Puts "./" in front of the relative address appended to `out` from `start` on when its first segment holds a
// colon, which browsers would read as the end of a scheme.
void guardScheme(QByteArray& out, qsizetype start);

// A folder of the page's own files beside it, named after the page and `kind`: "gallery.html" ->
// "gallery-KIND"; a page of any other name gets its whole name and ".KIND" ("gallery.htm" ->
// "gallery.htm.KIND"), so that two pages never share one.
QString folderBesidePage(const QString& pagePath, const QString& kind);

// UTF-8, with &, <, > and " as character references when `escapeMarkup` is set.
void appendUtf8(QByteArray& out, QStringView text, bool escapeMarkup = false);

// Windows: "C:" or "\\server\share" (empty for a relative path). POSIX: empty, every absolute path being on
// one drive.
QString PathDrive(const QString& path, PathStyle style);

// The folder of a file path, without a trailing separator except at a root ("C:\", "/").
QString PageFolder(const QString& pagePath, PathStyle style);

// The path from `folder` to `file`: ".\Trip\x.jpg" or "..\Other\x.jpg" (POSIX: "./Trip/x.jpg",
// "../Other/x.jpg"). Nothing when the two share no root, or, on Windows, when a path does not fit the
// 260 characters that the system's service takes.
std::optional<QString> RelativePath(const QString& file, const QString& folder, PathStyle style);

// The image's address in the page: relative to the page's folder when it is on the page's drive, a "file://"
// address otherwise.
QString ImageUrl(const QString& imagePath, const QString& pageFolder, const QString& pageDrive, PathStyle style);

// The image's file name without its extension, made safe to stand inside a quoted attribute.
QString AltText(const QString& imagePath, PathStyle style);
void appendAltText(QByteArray& out, QStringView imagePath, PathStyle style);

// Addresses of many images for one page, with the page folder taken apart once.
class ImageAddresser {
public:
    ImageAddresser(const QString& pageFolder, const QString& pageDrive, PathStyle style);

    // Where `file` lies from the page folder: how many levels up, and where in `file` the rest begins.
    struct Relative {
        qsizetype up = 0;
        qsizetype restStart = 0;
    };
    std::optional<Relative> relative(QStringView file) const;

    void appendUrl(QByteArray& out, QStringView imagePath) const;

private:
    QString m_folder;
    QString m_drive;
    QList<QStringView> m_parts; // views into m_folder
    PathStyle m_style;
};

} // namespace mirevo::page
