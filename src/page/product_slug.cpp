#include "product_slug.h"

namespace mirevo::page {

QString ProductSlug(const QString& product)
{
    QString slug = product;
    for (QChar& c : slug) {
        // Only ASCII letters change: a locale-aware lower-casing would alter other scripts.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
        else if (c == u' ')
            c = u'-';
    }
    return slug;
}

} // namespace mirevo::page
