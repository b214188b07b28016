#pragma once

#include "decoded.h"
#include "image_file.h"

namespace mirevo::thumbs {

// A TIFF read by libtiff strip by strip (row by row) or one row of tiles at a time, reduced as the rows come;
// from a reduced-resolution copy the file holds when one is at least the fitted size and of the image's shape,
// and from the image itself when that copy does not read. Grey, RGB and RGBA of 8 or
// 16 bits, in any compression libtiff reads; other kinds (palettes, CMYK, YCbCr, planes stored apart, premultiplied
// alpha, grey with alpha) are left to Qt's reader whole (NotHandled). Orientation and ICC profile as Qt's reader
// takes them.
Decoded decodeTiff(ByteSource& source, int box, qint64 budget);

// What decodeTiff holds for the TIFF in `source`, fitted into `box`; -1 when decodeTiff leaves it to the whole
// decode or cannot read it.
qint64 tiffDecodeBytes(ByteSource& source, int box);

} // namespace mirevo::thumbs
