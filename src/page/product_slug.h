#pragma once

#include <QString>

namespace mirevo::page {

// The product name as it appears in addresses on the maker's site: A to Z lowered, spaces as "-".
QString ProductSlug(const QString& product);

} // namespace mirevo::page
