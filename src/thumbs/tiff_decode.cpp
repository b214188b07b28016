#include "tiff_decode.h"

#include "area_reducer.h"
#include "image_file.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <tiffio.h>
#include <vector>

namespace mirevo::thumbs {

namespace {

constexpr qint64 MiB = qint64(1) << 20;
// A file of reduced copies may hold many; looking at more would only cost time.
constexpr int LargestDirectoryCount = 64;
// Strips up to this size, decoded, are read whole: libtiff then inflates them in one call with its fastest
// inflater instead of row by row. Larger ones, a whole image in one strip at worst, are read by rows.
constexpr qint64 LargestWholeStrip = 8 * MiB;

// A file of tiny tiles has libtiff seek and read a few bytes for each tile, often going back: a system call for
// each would take minutes. Reads are served from a window of the file read in one go; long reads go straight
// to the file.
class TiffInput {
public:
    explicit TiffInput(ByteSource& source)
        : m_source(source)
        , m_size(source.size())
    {
    }

    tsize_t read(char* out, qint64 length)
    {
        qint64 done = 0;
        while (done < length) {
            if (m_pos >= m_windowStart && m_pos < m_windowStart + m_windowLength) {
                const qint64 n = std::min(length - done, m_windowStart + m_windowLength - m_pos);
                std::memcpy(out + done, m_window.data() + (m_pos - m_windowStart), size_t(n));
                m_pos += n;
                done += n;
                continue;
            }
            if (length - done >= WindowBytes) {
                const qint64 n = m_source.readAt(m_pos, out + done, length - done);
                if (n < 0)
                    return -1;
                m_pos += n;
                done += n;
                break;
            }
            m_window.resize(WindowBytes);
            const qint64 n = m_source.readAt(m_pos, m_window.data(), WindowBytes);
            if (n < 0)
                return -1;
            m_windowStart = m_pos;
            m_windowLength = n;
            if (n == 0)
                break;
        }
        return tsize_t(done);
    }

    toff_t seek(toff_t offset, int whence)
    {
        qint64 to = qint64(offset);
        if (whence == SEEK_CUR)
            to += m_pos;
        else if (whence == SEEK_END)
            to += m_size;
        if (to < 0)
            return toff_t(-1);
        m_pos = to;
        return toff_t(to);
    }

    toff_t size() const { return toff_t(m_size); }

private:
    static constexpr qint64 WindowBytes = 64 << 10;
    ByteSource& m_source;
    const qint64 m_size;
    qint64 m_pos = 0;
    std::vector<char> m_window;
    qint64 m_windowStart = 0;
    qint64 m_windowLength = 0;
};

tsize_t readProc(thandle_t handle, tdata_t out, tsize_t length)
{
    return static_cast<TiffInput*>(handle)->read(static_cast<char*>(out), qint64(length));
}

tsize_t writeProc(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    return static_cast<TiffInput*>(handle)->seek(offset, whence);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return static_cast<TiffInput*>(handle)->size();
}

// Not mapped: a file cut while mapped would end the program.
int mapProc(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, tdata_t, toff_t) { }

// Errors and warnings are told by the results; nothing is printed.
int quietHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

class Tiff {
public:
    explicit Tiff(ByteSource& source)
        : m_input(source)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
        // No single allocation of libtiff's may exceed what a reasonable strip or tag array needs.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 * MiB);
        m_tiff = TIFFClientOpenExt(
            "image", "rm", &m_input, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc, options);
        TIFFOpenOptionsFree(options);
    }
    ~Tiff()
    {
        if (m_tiff)
            TIFFClose(m_tiff);
    }
    Tiff(const Tiff&) = delete;
    Tiff& operator=(const Tiff&) = delete;
    TIFF* get() const { return m_tiff; }

private:
    TiffInput m_input;
    TIFF* m_tiff = nullptr;
};

// How one directory's pixels are stored, when this decoder reads them.
struct Layout {
    tdir_t directory = 0;
    QSize size;
    int channels = 0; // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    int samples = 0; // per pixel, in the file
    int bits = 8;
    bool tiled = false;
    QSize tile;
    qint64 largestChunk = 0; // compressed, of one strip or tile
    qint64 chunks = 0; // strips or tiles
    int rowsPerStrip = 1;
    qint64 stripBytes = 0; // decoded, of one whole strip
};

std::optional<Layout> layoutOf(TIFF* tiff)
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)
        || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return std::nullopt;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || (bits != 8 && bits != 16)
        || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT || !TIFFIsCODECConfigured(compression))
        return std::nullopt;
    // Grey with alpha too is left to Qt's reader, which shows it opaque.
    const int colours = photometric == PHOTOMETRIC_MINISBLACK ? 1 : photometric == PHOTOMETRIC_RGB ? 3 : 0;
    if (colours == 0 || (samples != colours && samples != colours + 1) || samples == 2)
        return std::nullopt;
    if (samples == colours + 1) {
        // Only alpha that is not premultiplied, as the reducer premultiplies.
        uint16_t extras = 0;
        uint16_t* kinds = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) || extras != 1 || !kinds
            || kinds[0] != EXTRASAMPLE_UNASSALPHA)
            return std::nullopt;
    }
    Layout layout;
    layout.directory = TIFFCurrentDirectory(tiff);
    layout.size = QSize(int(width), int(height));
    layout.channels = samples;
    layout.samples = samples;
    layout.bits = bits;
    layout.tiled = TIFFIsTiled(tiff);
    if (layout.tiled) {
        uint32_t tileWidth = 0;
        uint32_t tileLength = 0;
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength)
            || tileWidth == 0 || tileLength == 0 || tileWidth > 0x10000 || tileLength > 0x10000)
            return std::nullopt;
        layout.tile = QSize(int(tileWidth), int(tileLength));
    } else {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        layout.rowsPerStrip = int(std::clamp<uint32_t>(rowsPerStrip, 1, height));
        layout.stripBytes = qint64(TIFFStripSize64(tiff));
    }
    const uint32_t chunks = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    layout.chunks = chunks;
    for (uint32_t i = 0; i < chunks; ++i)
        layout.largestChunk = std::max(layout.largestChunk, qint64(TIFFGetStrileByteCount(tiff, i)));
    return layout;
}

// What reading `layout` holds: libtiff's place and size of every strip or tile (a file of tiny tiles has
// millions), its compressed strip or tile and its decoded one, our row or band of rows, the reducer's sums and
// picture, and the final resize.
qint64 bytesFor(const Layout& layout, QSize target)
{
    const qint64 pixelBytes = qint64(layout.samples) * layout.bits / 8;
    const qint64 width = layout.size.width();
    qint64 bytes = layout.chunks * 16 + std::min<qint64>(layout.largestChunk, 64 * MiB);
    if (layout.tiled) {
        const qint64 tileBytes = qint64(layout.tile.width()) * layout.tile.height() * pixelBytes;
        const qint64 tilesAcross = (width + layout.tile.width() - 1) / layout.tile.width();
        bytes += tileBytes + tilesAcross * layout.tile.width() * layout.tile.height() * layout.channels;
    } else if (layout.stripBytes > 0 && layout.stripBytes <= LargestWholeStrip) {
        bytes += layout.stripBytes + width * layout.channels;
    } else {
        bytes += width * pixelBytes * 4 + width * layout.channels;
    }
    bytes += AreaReducer::bytesFor(layout.size, AreaReducer::reducedSize(layout.size, target)) + width * 4 * 4;
    return bytes + qint64(target.width()) * target.height() * 4 + 4 * MiB;
}

struct Plan {
    Layout layout; // the first directory's: the picture Qt's reader shows
    std::optional<Layout> reduced; // a reduced copy to read instead, while it reads
    int orientation = 1;
    QColorSpace space;
};

// Within 1%: a copy of another shape is another picture, whatever the file calls it.
bool sameShape(QSize copy, QSize image)
{
    return std::abs(double(copy.width()) * image.height() - double(copy.height()) * image.width())
        <= 0.01 * double(image.width()) * copy.height();
}

// The first directory, and the smallest reduced copy of it that is of its shape, at least its fitted size, and
// no dearer to read than the image itself (a copy is a shortcut, and the image is what is charged).
// Nothing when the first directory is of a kind this decoder leaves to the whole decode.
std::optional<Plan> planFor(TIFF* tiff, int box)
{
    const auto first = layoutOf(tiff);
    if (!first)
        return std::nullopt;
    Plan plan;
    plan.layout = *first;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
        plan.orientation = orientation;
    uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
        plan.space
            = QColorSpace::fromIccProfile(QByteArray(static_cast<const char*>(profile), qsizetype(profileLength)));
    const QSize stored = first->size;
    const QSize target = fitted(stored, box);
    const qint64 imageBytes = bytesFor(*first, target);
    const auto area = [](QSize size) { return qint64(size.width()) * size.height(); };
    for (int seen = 1; seen < LargestDirectoryCount && TIFFReadDirectory(tiff); ++seen) {
        uint32_t kind = 0;
        if (!TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &kind) || !(kind & FILETYPE_REDUCEDIMAGE))
            continue;
        const auto reduced = layoutOf(tiff);
        if (reduced && reduced->size.width() >= target.width() && reduced->size.height() >= target.height()
            && area(reduced->size) < area(plan.reduced ? plan.reduced->size : stored)
            && sameShape(reduced->size, stored) && bytesFor(*reduced, target) <= imageBytes)
            plan.reduced = *reduced;
    }
    return plan;
}

// One row of the file's samples as 8 bits each, the high byte of 16-bit ones.
void toEightBits(const void* in, uchar* out, qsizetype samples, int bits)
{
    if (bits == 8) {
        std::memcpy(out, in, size_t(samples));
        return;
    }
    const auto* wide = static_cast<const uint16_t*>(in);
    for (qsizetype i = 0; i < samples; ++i)
        out[i] = uchar(wide[i] >> 8);
}

// One row of the file's samples into the reducer: 16-bit ones go as they are, the reducer takes their high byte.
void addRow(AreaReducer& reducer, const uchar* row, int bits)
{
    if (bits == 16)
        reducer.addRow(reinterpret_cast<const quint16*>(row));
    else
        reducer.addRow(row);
}

bool readStrips(TIFF* tiff, const Layout& layout, AreaReducer& reducer)
{
    const qint64 scanline = qint64(TIFFScanlineSize64(tiff));
    const qsizetype samples = qsizetype(layout.size.width()) * layout.samples;
    if (scanline < samples * layout.bits / 8)
        return false;
    const int height = layout.size.height();
    if (layout.stripBytes >= scanline * layout.rowsPerStrip && layout.stripBytes <= LargestWholeStrip) {
        // Rows of 16-bit samples start at even offsets of an allocation aligned for any type.
        std::vector<uchar> strip(static_cast<size_t>(layout.stripBytes));
        for (int top = 0, index = 0; top < height; top += layout.rowsPerStrip, ++index) {
            const int rows = std::min(layout.rowsPerStrip, height - top);
            const tmsize_t wanted = tmsize_t(scanline * rows);
            if (TIFFReadEncodedStrip(tiff, uint32_t(index), strip.data(), wanted) != wanted)
                return false;
            for (int y = 0; y < rows; ++y)
                addRow(reducer, strip.data() + qsizetype(y) * scanline, layout.bits);
        }
        return true;
    }
    std::vector<uchar> in(static_cast<size_t>(scanline));
    for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, in.data(), uint32_t(y), 0) < 0)
            return false;
        addRow(reducer, in.data(), layout.bits);
    }
    return true;
}

bool readTiles(TIFF* tiff, const Layout& layout, AreaReducer& reducer)
{
    const int width = layout.size.width();
    const int tileWidth = layout.tile.width();
    const int tileLength = layout.tile.height();
    const qint64 tileBytes = qint64(TIFFTileSize64(tiff));
    const qint64 tileRowSamples = qint64(tileWidth) * layout.samples;
    if (tileBytes < tileRowSamples * tileLength * layout.bits / 8)
        return false;
    std::vector<uchar> tile(static_cast<size_t>(tileBytes));
    const qsizetype rowSamples = qsizetype(width) * layout.samples;
    std::vector<uchar> band(size_t(rowSamples) * size_t(tileLength));
    for (int top = 0; top < layout.size.height(); top += tileLength) {
        const int rows = std::min(tileLength, layout.size.height() - top);
        for (int left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) < 0)
                return false;
            const int columns = std::min(tileWidth, width - left);
            for (int y = 0; y < rows; ++y) {
                const uchar* in = tile.data() + qsizetype(y) * tileRowSamples * layout.bits / 8;
                toEightBits(in, band.data() + qsizetype(y) * rowSamples + qsizetype(left) * layout.samples,
                    qsizetype(columns) * layout.samples, layout.bits);
            }
        }
        for (int y = 0; y < rows; ++y)
            reducer.addRow(band.data() + qsizetype(y) * rowSamples);
    }
    return true;
}

// The picture of one directory, reduced as its rows come.
Decoded readDirectory(TIFF* tiff, const Layout& layout, QSize target)
{
    if (!TIFFSetDirectory(tiff, layout.directory))
        return Decoded::with(Decoded::Status::Damaged);
    AreaReducer reducer(layout.size, layout.channels, AreaReducer::reducedSize(layout.size, target));
    if (reducer.isNull())
        return Decoded::with(Decoded::Status::Failed);
    if (!(layout.tiled ? readTiles(tiff, layout, reducer) : readStrips(tiff, layout, reducer)))
        return Decoded::with(Decoded::Status::Damaged);
    return Decoded::done(reducer.result(), layout.size);
}

} // namespace

qint64 tiffDecodeBytes(ByteSource& source, int box)
{
    const Tiff tiff(source);
    if (!tiff.get())
        return -1;
    const auto plan = planFor(tiff.get(), box);
    if (!plan)
        return -1;
    return bytesFor(plan->layout, fitted(plan->layout.size, box));
}

Decoded decodeTiff(ByteSource& source, int box, qint64 budget)
{
    const Tiff tiff(source);
    if (!tiff.get())
        return Decoded::with(Decoded::Status::NotHandled);
    const auto plan = planFor(tiff.get(), box);
    if (!plan)
        return Decoded::with(Decoded::Status::NotHandled);
    const QSize stored = plan->layout.size;
    const QSize target = fitted(stored, box);
    if (bytesFor(plan->layout, target) > budget)
        return Decoded::with(Decoded::Status::Failed);
    // A reduced copy that does not read leaves the image to be read: the copy's faults are not the image's.
    Decoded decoded = Decoded::with(Decoded::Status::Failed);
    if (plan->reduced)
        decoded = readDirectory(tiff.get(), *plan->reduced, target);
    if (decoded.status != Decoded::Status::Done)
        decoded = readDirectory(tiff.get(), plan->layout, target);
    if (decoded.status != Decoded::Status::Done)
        return decoded;
    decoded.image.setColorSpace(plan->space);
    return Decoded::done(decoded.image, stored, plan->orientation);
}

} // namespace mirevo::thumbs
