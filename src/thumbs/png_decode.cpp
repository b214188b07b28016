#include "png_decode.h"

#include "area_reducer.h"
#include "imagelist/tiff_structure.h"

#include <QColorSpace>
#include <QPointF>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace mirevo::thumbs {

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// libpng reports errors by a long jump back to the setjmp of the function that called it: those functions hold
// nothing that needs destroying, and the C++ objects live in their callers.
struct Reading {
    QIODevice* device = nullptr;
    AreaReducer* reducer = nullptr;
    uchar* row = nullptr;
    png_uint_32 height = 0;
};

void readFromDevice(png_structp png, png_bytep out, size_t length)
{
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    if (reading->device->read(reinterpret_cast<char*>(out), qint64(length)) != qint64(length))
        png_error(png, "the file ends too soon");
}

void quietWarning(png_structp, png_const_charp) { }

void jumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool readInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Every source becomes 8-bit grey, grey and alpha, RGB or RGBA.
bool setUp(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_read_update_info(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, Reading* reading)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < reading->height; ++y) {
        png_read_row(png, reading->row, nullptr);
        reading->reducer->addRow(reading->row);
    }
    // What follows the pixels is read too, as Qt's reader does: a file cut after them is damaged all the same.
    png_read_end(png, info);
    return true;
}

// The colour space by the rules of Qt's PNG reader: an ICC profile first, then the sRGB mark, then gamma with
// or without primaries.
QColorSpace colorSpaceOf(png_structp png, png_infop info)
{
    QColorSpace space;
    if (png_get_valid(png, info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png, info, &name, &compression, &profile, &length))
            space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
        if (space.isValid())
            return space;
    }
    if (png_get_valid(png, info, PNG_INFO_sRGB)) {
        int intent = -1;
        png_get_sRGB(png, info, &intent);
        if (intent >= 0 && intent <= 3)
            return QColorSpace::SRgb;
    }
    double gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma) && gamma > 0) {
        if (png_get_valid(png, info, PNG_INFO_cHRM)) {
            double wx, wy, rx, ry, gx, gy, bx, by;
            png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by);
            const QColorSpace withPrimaries(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
                QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
            if (withPrimaries.isValid())
                return withPrimaries;
        }
        return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
    }
    return {};
}

class PngReader {
public:
    PngReader()
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, quietWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

} // namespace

qint64 pngDecodeBytes(QSize size, int box)
{
    // libpng keeps the row it inflates and the one before, up to eight bytes a pixel each, and a row of the
    // expanded pixels; then the reducer's sums and picture, and the final resize.
    const QSize target = fitted(size, box);
    const qint64 rows = qint64(size.width()) * 8 * 3;
    const qint64 reduced = AreaReducer::bytesFor(size, AreaReducer::reducedSize(size, target));
    return rows + reduced + qint64(target.width()) * target.height() * 4 + 4 * MiB;
}

Decoded decodePng(QIODevice& device, int box, qint64 budget)
{
    PngReader reader;
    if (!reader.png() || !reader.info())
        return Decoded::with(Decoded::Status::Failed);
    png_structp png = reader.png();
    png_infop info = reader.info();
    Reading reading;
    reading.device = &device;
    png_set_read_fn(png, &reading, readFromDevice);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // As Qt's reader: some writers set too small a window in the zlib header.
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
    // The zlib checksum costs a pass over every inflated byte; the chunks' own checksums still catch damage.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // A chunk's stated length decides what libpng allocates for it (text, profiles): bounded, a claim of gigabytes
    // is an error, not an allocation.
    png_set_chunk_malloc_max(png, 16 << 20);
    // Text says nothing of the pixels: skipped unread, so that its stated length allocates nothing.
    static const png_byte text[] = "tEXtzTXtiTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, text, 3);
    if (!readInfo(png, info))
        return Decoded::with(Decoded::Status::Damaged);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return Decoded::with(Decoded::Status::NotHandled);
    // Browsers turn a PNG as its eXIf chunk says, which libpng reads only before the image data, as they do.
    int orientation = 1;
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif)
        orientation = imagelist::exifOrientation(QByteArrayView(exif, qsizetype(exifLength)));
    const QSize size(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    if (size.isEmpty())
        return Decoded::with(Decoded::Status::Damaged);
    if (pngDecodeBytes(size, box) > budget)
        return Decoded::with(Decoded::Status::Failed);
    const QColorSpace space = colorSpaceOf(png, info);
    if (!setUp(png, info))
        return Decoded::with(Decoded::Status::Damaged);
    const int channels = png_get_channels(png, info);
    if (channels < 1 || channels > 4 || png_get_rowbytes(png, info) != size_t(size.width()) * size_t(channels))
        return Decoded::with(Decoded::Status::Damaged);

    std::vector<uchar> row(size_t(size.width()) * size_t(channels));
    AreaReducer reducer(size, channels, AreaReducer::reducedSize(size, fitted(size, box)));
    if (reducer.isNull())
        return Decoded::with(Decoded::Status::Failed);
    reading.reducer = &reducer;
    reading.row = row.data();
    reading.height = png_uint_32(size.height());
    if (!readRows(png, info, &reading))
        return Decoded::with(Decoded::Status::Damaged);
    QImage image = reducer.result();
    image.setColorSpace(space);
    return Decoded::done(image, size, orientation);
}

} // namespace mirevo::thumbs
