#include "image_file.h"

#include "platform/ascii_letters.h"

namespace mirevo::imagelist {

bool IsImageFile(const QString& name)
{
    static const QString Extensions[]
        = { QStringLiteral(".bmp"), QStringLiteral(".gif"), QStringLiteral(".png"), QStringLiteral(".tif"),
              QStringLiteral(".tiff"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".webp") };

    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.indexOf(u'/', dot) >= 0 || name.indexOf(u'\\', dot) >= 0)
        return false;
    const QString extension = platform::lowerAsciiLetters(name.mid(dot));
    for (const QString& known : Extensions) {
        if (extension == known)
            return true;
    }
    return false;
}

} // namespace mirevo::imagelist
