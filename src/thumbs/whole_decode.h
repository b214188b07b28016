#pragma once

#include "decoded.h"

#include <QString>

namespace mirevo::thumbs {

// The image decoded by Qt's readers, which give most formats whole (JPEG at a smaller scale): fitted into `box`
// and upright. `budget` bounds what the reader may allocate.
Decoded decodeWhole(const QString& path, int box, qint64 budget);

} // namespace mirevo::thumbs
