#pragma once

#include <QByteArray>
#include <QImage>

namespace mirevo::test {

// What to store of a picture in a PNG written by libpng itself, so that every kind a camera, a scanner or an
// editor writes can be made: each colour type and bit depth, palettes, transparent colours, colour chunks.
struct PngKind {
    int colorType = 2; // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    bool transparentColor = false; // a tRNS chunk: one colour (grey, RGB) or the first palette entries
    double gamma = 0; // a gAMA chunk when above 0
    bool primaries = false; // a cHRM chunk (with the gamma)
    bool srgb = false; // an sRGB chunk
    QByteArray iccProfile {}; // an iCCP chunk when not empty
};

// `picture` (ARGB32) stored as `kind` says: grey from its green, palettes of its colours quantised to 3-3-2 bits.
QByteArray pngOf(const QImage& picture, const PngKind& kind);

} // namespace mirevo::test
