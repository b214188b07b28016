#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSize>
#include <functional>
#include <optional>

namespace mirevo::imagelist {

// Reads up to `length` bytes at `offset` into `out`; gives how many it read (fewer at the end of the file,
// -1 on a read error).
using ReadAt = std::function<qint64(qint64 offset, char* out, qint64 length)>;

enum class ImageFormat { Bmp, Gif, Png, Jpeg, Tiff, WebP };

// What a header tells of how much a decoder will hold.
struct ImageHeader {
    ImageFormat format = ImageFormat::Bmp;
    QSize size; // as stored, before any turn
    // How the image is turned when shown, as EXIF numbers it (1 upright; 5 to 8 a quarter turn): a JPEG's EXIF
    // block before its frame header, a PNG's eXIf chunk before its image data, a TIFF's first directory. The
    // program's pictures and browsers turn these; a WebP's EXIF chunk neither does, and is not read.
    int orientation = 1;
    int bitDepth = 8; // PNG: bits per sample
    bool alpha = false; // PNG: a colour type with an alpha channel
    bool interlaced = false; // PNG: stored in seven passes, so that no row is whole before the last
    // JPEG: each component's sampling factors (horizontal, vertical), and whether the image comes in several
    // scans (progressive, or components scanned apart), for which decoders keep every coefficient of the image.
    // Components scanned apart show only in the first scan's header, which HeaderDepth::Size does not read.
    QList<QSize> sampling;
    bool multipleScans = false;

    // The size as the image is shown: width and height change places when it is turned a quarter.
    QSize shownSize() const { return orientation >= 5 ? size.transposed() : size; }
};

// How far a header is read. A list wants only sizes and reads no further than needed for them (a JPEG's frame
// header); a decoder's budget wants to know how the pixels are stored, which may lie further on (a JPEG's first
// scan header, past its tables).
enum class HeaderDepth { Size, Decoding };

// The header of a BMP, GIF, PNG, JPEG, TIFF or WebP image, whatever its name, read from the first bytes of the
// file (a JPEG's segments and a TIFF's first directory may need a few more reads). Nothing when the bytes are
// none of these or the header is damaged. The size and orientation found do not depend on `depth`.
std::optional<ImageHeader> readHeader(const ReadAt& readAt, HeaderDepth depth = HeaderDepth::Decoding);
std::optional<ImageHeader> readHeader(QByteArrayView bytes, HeaderDepth depth = HeaderDepth::Decoding);

// The pixel size of a BMP, GIF, PNG, JPEG, TIFF or WebP image as it is shown, whatever its name, read from the
// first bytes of the file (a JPEG's segments and a TIFF's first directory may need a few more reads):
// readHeader to HeaderDepth::Size, then ImageHeader::shownSize. Nothing when the bytes are none of these or the
// header is damaged.
std::optional<QSize> readHeaderSize(const ReadAt& readAt);
std::optional<QSize> readHeaderSize(QByteArrayView bytes);

} // namespace mirevo::imagelist
