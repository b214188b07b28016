#pragma once

#include <QString>

namespace mirevo::imagelist {

// True when the name's extension (from the last "." after the last path separator) is one of the
// image types that folder loads and drops take.
bool IsImageFile(const QString& name);

} // namespace mirevo::imagelist
