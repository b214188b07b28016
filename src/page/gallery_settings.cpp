/*
 * Fills the default footer's HTML from a host and product name.
 */
#include "gallery_settings.h"

#include "product_slug.h"

namespace mirevo::page {

QString defaultFooterText(const QString& siteHost, const QString& product)
{
    // One arg() call fills all three, so "%2" inside a value stays text.
    return QStringLiteral("Generated using <a href=\"http://%1/software/%2/\">%3</a>")
        .arg(siteHost, ProductSlug(product), product);
}

} // namespace mirevo::page
