#pragma once

#include "decoded.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace mirevo::thumbs {

// The image decoded by Qt's readers, which give most formats whole (JPEG at a smaller scale): fitted into `box`
// and upright. `budget` bounds what the reader may allocate. `format` is the one the file's name suggests, tried
// first; the bytes decide when it does not fit.
Decoded decodeWhole(QIODevice& device, const QByteArray& format, int box, qint64 budget);
// The same for the file at `path`, opened as every image file is (ImageFile).
Decoded decodeWhole(const QString& path, int box, qint64 budget);
// The format that the name of the file at `path` suggests, for Qt's readers.
QByteArray formatOfName(const QString& path);

} // namespace mirevo::thumbs
