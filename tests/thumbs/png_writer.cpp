/*
 * Builds PNG test data in memory with libpng. pngOf() turns the picture into ARGB32, sets the
 * header and the optional chunks, packs the samples into rows of the wanted depth and hands these
 * to libpng, which passes its output to appendBytes(). The chunks must be set before
 * png_write_info() and the byte swap after it. The palette and paletteIndex() have to agree on one
 * 3-3-2 split, or the stored indices would name the wrong colours.
 */
#include "png_writer.h"

#include <png.h>
#include <vector>

namespace mirevo::test {

namespace {

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp) { }

// Red's top three bits, green's top three and blue's top two, from high to low. The colour 200,
// 100, 50 gives 0xC0 | 0x0C | 0 = 204, whose palette entry in pngOf() is 208, 112, 0.
int paletteIndex(QRgb c)
{
    return (qRed(c) & 0xE0) | ((qGreen(c) & 0xE0) >> 3) | (qBlue(c) >> 6);
}

// A sample of `bits` bits from 8: the top bits for small depths, the byte repeated for 16.
quint32 sample(int value, int bits)
{
    return bits == 16 ? quint32(value) * 257 : quint32(value) >> (8 - bits);
}

} // namespace

QByteArray pngOf(const QImage& source, const PngKind& kind)
{
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error callback was given, so libpng reports an error by jumping back here; the test
    // program then stops.
    if (setjmp(png_jmpbuf(png)))
        qFatal("cannot write a PNG");
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    const int width = picture.width();
    const int height = picture.height();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), kind.bitDepth, kind.colorType,
        kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    std::vector<png_byte> alphas(16);
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << kind.bitDepth;
        for (int i = 0; i < entries; ++i) {
            // Below 8 bits the few entries are spread over the 256 indices: at 2 bits they stand
            // for 0, 85, 170 and 255. Pixels then choose an entry by the top bits of their green,
            // not by paletteIndex().
            const int index = kind.bitDepth == 8 ? i : i * 255 / (entries - 1);
            palette[size_t(i)] = { png_byte((index & 0xE0) | 0x10), png_byte(((index << 3) & 0xE0) | 0x10),
                png_byte((index << 6) & 0xC0) };
        }
        png_set_PLTE(png, info, palette.data(), entries);
        if (kind.transparentColor) {
            // Alpha rises from 0 to 240 in steps of 16. Palette entries past the sixteenth get no
            // alpha and so stay opaque.
            for (int i = 0; i < 16; ++i)
                alphas[size_t(i)] = png_byte(i * 16);
            png_set_tRNS(png, info, alphas.data(), std::min(16, entries), nullptr);
        }
    } else if (kind.transparentColor) {
        png_color_16 colour {};
        colour.gray = png_uint_16(sample(0, kind.bitDepth));
        colour.red = colour.green = colour.blue = colour.gray;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (kind.gamma > 0)
        png_set_gAMA(png, info, kind.gamma);
    if (kind.primaries)
        png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
    if (kind.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (!kind.iccProfile.isEmpty()) {
        png_set_iCCP(png, info, "test profile", PNG_COMPRESSION_TYPE_BASE,
            reinterpret_cast<png_const_bytep>(kind.iccProfile.constData()), png_uint_32(kind.iccProfile.size()));
    }
    png_write_info(png, info);
    if (kind.bitDepth == 16)
        png_set_swap(png); // samples are written big-endian; ours are in memory order
    // Interlaced, libpng wants the whole picture once per pass and picks the pixels itself, so the
    // rows are kept until they have been written that often.
    const int passes = kind.interlaced ? png_set_interlace_handling(png) : 1;

    const bool grey = (kind.colorType & PNG_COLOR_MASK_COLOR) == 0;
    const int channels = kind.colorType == PNG_COLOR_TYPE_PALETTE ? 1
        : grey                                                    ? ((kind.colorType & PNG_COLOR_MASK_ALPHA) ? 2 : 1)
                                                                  : ((kind.colorType & PNG_COLOR_MASK_ALPHA) ? 4 : 3);
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        std::vector<quint32> samples;
        for (int x = 0; x < width; ++x) {
            const QRgb c = line[x];
            if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
                const int index = paletteIndex(c);
                samples.push_back(kind.bitDepth == 8 ? quint32(index) : quint32(qGreen(c)) >> (8 - kind.bitDepth));
                continue;
            }
            const int values[4] = { grey ? qGreen(c) : qRed(c), qGreen(c), qBlue(c), qAlpha(c) };
            for (int i = 0; i < (grey ? 1 : 3); ++i)
                samples.push_back(sample(values[i], kind.bitDepth));
            if (channels == 2 || channels == 4)
                samples.push_back(sample(values[3], kind.bitDepth));
        }
        std::vector<png_byte>& row = rows[size_t(y)];
        if (kind.bitDepth == 16) {
            for (quint32 s : samples) {
                row.push_back(png_byte(s & 0xFF));
                row.push_back(png_byte(s >> 8));
            }
        } else {
            const int perByte = 8 / kind.bitDepth;
            // Rounded up, so that a last partial byte is stored: 10 samples of 1 bit take 2 bytes.
            // The leftmost sample goes into the highest bits, as PNG demands; sample 9 lands in
            // the second byte, shifted by 6.
            row.assign((samples.size() + size_t(perByte) - 1) / size_t(perByte), 0);
            for (size_t i = 0; i < samples.size(); ++i) {
                const int shift = 8 - kind.bitDepth * (int(i % size_t(perByte)) + 1);
                row[i / size_t(perByte)] |= png_byte(samples[i] << shift);
            }
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (auto& row : rows)
            png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace mirevo::test
