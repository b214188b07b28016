#pragma once

#include <QString>
#include <optional>

namespace mirevo::page {

// Windows paths: drive letters or \\server\share, "\" between names. POSIX paths: "/", one tree.
enum class PathStyle { Windows, Posix };

PathStyle nativePathStyle();

// UTF-8 percent escapes, upper-case hex, for the space, control characters, code 128 and up and
// the characters *<>#%"{}|\^[]`? ; everything else stays.
QString PercentEncode(const QString& text);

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

} // namespace mirevo::page
