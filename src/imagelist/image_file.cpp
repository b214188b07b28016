/*
 * Holds the table of accepted image types and tests file names against it by extension alone,
 * without opening the file.
 */
#include "image_file.h"

#include "platform/ascii_letters.h"

namespace mirevo::imagelist {

const QList<ImageType>& ImageTypes()
{
    static const QList<ImageType> types {
        { QStringLiteral("gif"), QStringLiteral("GIF Image") },
        { QStringLiteral("png"), QStringLiteral("Portable Network Graphics") },
        { QStringLiteral("jpg"), QStringLiteral("JPEG Image File") },
        { QStringLiteral("jpeg"), QStringLiteral("JPEG Image File") },
        { QStringLiteral("bmp"), QStringLiteral("Bitmaps") },
        { QStringLiteral("tif"), QStringLiteral("TIFF Images") },
        { QStringLiteral("tiff"), QStringLiteral("TIFF Images") },
        { QStringLiteral("webp"), QStringLiteral("Web Picture Format") },
    };
    return types;
}

bool IsImageFile(const QString& name)
{
    // A separator after the last dot means the dot belongs to a folder: in "a.b/photo" the dot is
    // at 1 and the slash at 3, so there is no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.indexOf(u'/', dot) >= 0 || name.indexOf(u'\\', dot) >= 0)
        return false;
    const QString extension = platform::lowerAsciiLetters(name.mid(dot + 1));
    // The comparison is exact, so the table's extensions must stay in lower case; "photo." yields
    // an empty extension and matches none.
    for (const ImageType& type : ImageTypes()) {
        if (extension == type.extension)
            return true;
    }
    return false;
}

} // namespace mirevo::imagelist
