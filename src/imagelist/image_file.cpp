#include "image_file.h"

namespace mirevo::imagelist {

bool IsImageFile(const QString& name)
{
    static const QString Extensions[]
        = { QStringLiteral(".bmp"), QStringLiteral(".gif"), QStringLiteral(".png"), QStringLiteral(".tif"),
              QStringLiteral(".tiff"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".webp") };

    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.indexOf(u'/', dot) >= 0 || name.indexOf(u'\\', dot) >= 0)
        return false;
    // Only A to Z fold: the list holds nothing else, and a locale-aware fold could turn other letters into them.
    QString extension = name.mid(dot);
    for (QChar& c : extension) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    for (const QString& known : Extensions) {
        if (extension == known)
            return true;
    }
    return false;
}

} // namespace mirevo::imagelist
