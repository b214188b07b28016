#pragma once

#include "errors.h"

#include <QString>
#include <optional>

namespace mirevo::platform {

// Why the system cannot reach `path` (after links), or nothing when it can.
std::optional<OSError> accessError(const QString& path);

} // namespace mirevo::platform
