#pragma once

#include <QByteArray>
#include <QImage>

namespace mirevo::test {

// What to store of a picture in a TIFF written by libtiff itself: the layouts scanners, cameras and image
// editors write, and the reduced copies of large files.
struct TiffKind {
    int bits = 8; // 8 or 16
    bool grey = false;
    bool alpha = false; // an extra sample of unassociated alpha
    int compression = 1; // COMPRESSION_*: 1 none, 5 LZW, 8 deflate
    int predictor = 1; // PREDICTOR_*: 1 none, 2 horizontal differences (LZW and deflate only)
    int rowsPerStrip = 16; // when not tiled
    int tile = 0; // tiles of this size, when above 0
    bool separatePlanes = false;
    int orientation = 1;
    QByteArray iccProfile {};
    QImage reducedCopy {}; // a second directory, marked as a reduced-resolution copy of the first
};

// `picture` stored as `kind` says; grey from its green.
QByteArray tiffOf(const QImage& picture, const TiffKind& kind);

// `picture` as 8-bit RGB in tiles of `tile` by `tile` pixels, uncompressed, written byte by byte: libtiff writes no
// tiles smaller than 16 but reads them, as files made elsewhere have them.
QByteArray tiffOfTinyTiles(const QImage& picture, int tile);

// A little-endian TIFF (what tiffOf writes here) with the one SHORT or LONG value of an entry of its `directory`
// (0 the first) set to `value`.
QByteArray withTagValue(QByteArray tiff, int directory, quint16 tag, quint32 value);
// A little-endian TIFF with the stored pixels of its `directory` overwritten with junk.
QByteArray withJunkPixels(QByteArray tiff, int directory);

} // namespace mirevo::test
