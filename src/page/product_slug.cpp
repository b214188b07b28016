/*
 * Makes the address form by text alone: "My App 2" gives "my-app-2".
 */
#include "product_slug.h"

#include "platform/ascii_letters.h"

namespace mirevo::page {

QString ProductSlug(const QString& product)
{
    return platform::lowerAsciiLetters(product).replace(u' ', u'-');
}

} // namespace mirevo::page
