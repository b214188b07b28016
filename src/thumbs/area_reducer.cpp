/*
 * Shrinks an image by averaging blocks of pixels while its rows arrive one at a time, so the
 * caller need not hold the whole source. A row is added to 16-bit column sums, foldColumns moves
 * these into 32-bit sums per block, and flush turns the sums into one output row once a band of
 * source rows is complete. Rows must come from top to bottom, as m_row alone decides which band
 * they belong to.
 */
#include "area_reducer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirevo::thumbs {

namespace {

// Blocks of up to 4096 by 4096 samples of 255 sum within 32 bits.
constexpr int LargestFactor = 4095;
// Limits the factor to length / 16, so a side of 16 pixels or more is not reduced below 16.
constexpr int ShortestSide = 16;
// Column sums of this many rows of 255 fill 16 bits.
constexpr int RowsPerFold = 257;

// c * a / 255, rounded, without a division.
inline quint32 premultiplied(quint32 c, quint32 a)
{
    // For c = a = 255, t is 65153, t >> 8 is 254, and 65407 >> 8 gives 255 again, so opaque white
    // stays exact.
    const quint32 t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

int reducedLength(int length, int fittedLength)
{
    // Leaves at least twice the fitted length where the source has it: 4000 pixels fitted to 200
    // give min(10, 250) = 10, so 400 remain. A source of 100 gives 0, which is clamped to 1 and
    // keeps its length.
    const int factor = int(std::clamp<qint64>(
        std::min<qint64>(length / (2 * qint64(std::max(1, fittedLength))), length / ShortestSide), 1, LargestFactor));
    return length / factor;
}

// Where block `k` of `blocks` begins in `length` pixels.
int blockBegin(qint64 k, int blocks, int length)
{
    // Blocks leave no gap and differ by at most one pixel: 10 pixels in 3 blocks begin at 0, 3 and
    // 6, and k = 3 gives the end, 10. The 64-bit k keeps the product from overflowing.
    return int(k * length / blocks);
}

inline quint32 eightBits(uchar v)
{
    return v;
}

inline quint32 eightBits(quint16 v)
{
    return quint32(v >> 8);
}

// columns[i] += the 8 bits of row[i], for `count` samples: the bulk of the work for a large image.
void addColumns(quint16* columns, const uchar* row, qsizetype count)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Interleaving with zero bytes widens 16 samples to two registers of eight 16-bit values,
    // which match the column sums.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        auto* c = reinterpret_cast<__m128i*>(columns + i);
        _mm_storeu_si128(c, _mm_add_epi16(_mm_loadu_si128(c), _mm_unpacklo_epi8(v, zero)));
        _mm_storeu_si128(c + 1, _mm_add_epi16(_mm_loadu_si128(c + 1), _mm_unpackhi_epi8(v, zero)));
    }
#endif
    // Takes the samples left over after the last full 16, or the whole row without SSE2.
    for (; i < count; ++i)
        columns[i] = quint16(columns[i] + row[i]);
}

void addColumns(quint16* columns, const quint16* row, qsizetype count)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        // The shift keeps the high byte of each sample, the same 8 bits the plain loop below adds.
        const __m128i v = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), 8);
        auto* c = reinterpret_cast<__m128i*>(columns + i);
        _mm_storeu_si128(c, _mm_add_epi16(_mm_loadu_si128(c), v));
    }
#endif
    for (; i < count; ++i)
        columns[i] = quint16(columns[i] + (row[i] >> 8));
}

} // namespace

AreaReducer::AreaReducer(QSize source, int channels, QSize reduced)
    : m_width(source.width())
    , m_height(source.height())
    , m_channels(channels)
{
    // Enlarging is refused because it would make blocks without pixels, and flush divides by the
    // pixel count. The image then stays null and add ignores the rows.
    if (reduced.isEmpty() || reduced.width() > m_width || reduced.height() > m_height)
        return;
    const QImage::Format format = channels == 1 ? QImage::Format_Grayscale8
        : channels == 3                         ? QImage::Format_RGB32
                                                : QImage::Format_ARGB32_Premultiplied;
    m_image = QImage(reduced, format);
    if (m_image.isNull())
        return;
    m_sums.assign(size_t(reduced.width()) * size_t(channels), 0);
    m_columns.assign(size_t(m_width) * size_t(channels), 0);
    // The extra entry holds the end of the last block, so block k always spans entries k to k + 1.
    m_columnBegins.resize(size_t(reduced.width()) + 1);
    for (int k = 0; k <= reduced.width(); ++k)
        m_columnBegins[size_t(k)] = blockBegin(k, reduced.width(), m_width);
    m_bandEnd = blockBegin(1, reduced.height(), m_height);
}

QSize AreaReducer::reducedSize(QSize source, QSize fitted)
{
    return { reducedLength(source.width(), fitted.width()), reducedLength(source.height(), fitted.height()) };
}

qint64 AreaReducer::bytesFor(QSize source, QSize reduced)
{
    const qint64 width = reduced.width();
    // The terms are the output image, the block sums, the block begins and the column sums,
    // figured with four channels whatever the real number.
    return width * reduced.height() * 4 + width * 4 * 4 + width * 4 + qint64(source.width()) * 4 * 2;
}

// Samples with alpha are premultiplied one by one; the others go down the columns as they are.
template <int Channels, typename Sample> void AreaReducer::accumulate(const Sample* row)
{
    quint16* columns = m_columns.data();
    if constexpr (Channels == 1 || Channels == 3) {
        addColumns(columns, row, qsizetype(m_width) * Channels);
    } else {
        const Sample* p = row;
        quint16* c = columns;
        for (int x = 0; x < m_width; ++x, p += Channels, c += Channels) {
            // Alpha is the last channel. Weighting colours by it keeps transparent pixels from
            // tinting the mean of their block.
            const quint32 a = eightBits(p[Channels - 1]);
            for (int k = 0; k < Channels - 1; ++k)
                c[k] = quint16(c[k] + premultiplied(eightBits(p[k]), a));
            c[Channels - 1] = quint16(c[Channels - 1] + a);
        }
    }
}

// Adds the columns of each block together, channel by channel, on top of what earlier folds of the
// same band left in the sums.
template <int Channels> void AreaReducer::fold()
{
    quint32* sums = m_sums.data();
    const quint16* columns = m_columns.data();
    const int blocks = m_image.width();
    for (int block = 0; block < blocks; ++block) {
        const int begin = m_columnBegins[size_t(block)];
        const int end = m_columnBegins[size_t(block) + 1];
        quint32 s[Channels] = {};
        const quint16* p = columns + qsizetype(begin) * Channels;
        for (int x = begin; x < end; ++x, p += Channels) {
            for (int c = 0; c < Channels; ++c)
                s[c] += p[c];
        }
        for (int c = 0; c < Channels; ++c)
            sums[block * Channels + c] += s[c];
    }
}

void AreaReducer::foldColumns()
{
    switch (m_channels) {
    case 1:
        fold<1>();
        break;
    case 2:
        fold<2>();
        break;
    case 3:
        fold<3>();
        break;
    default:
        fold<4>();
        break;
    }
    // The columns must restart from zero, or the next fold would count these rows twice.
    std::fill(m_columns.begin(), m_columns.end(), quint16(0));
    m_unfolded = 0;
}

template <typename Sample> void AreaReducer::add(const Sample* row)
{
    if (m_image.isNull() || m_row >= m_height)
        return;
    switch (m_channels) {
    case 1:
        accumulate<1>(row);
        break;
    case 2:
        accumulate<2>(row);
        break;
    case 3:
        accumulate<3>(row);
        break;
    default:
        accumulate<4>(row);
        break;
    }
    ++m_row;
    // 257 rows of 255 make 65535, the most a 16-bit column holds, so a taller band is folded
    // several times. The end of a band folds too, because flush reads only the block sums.
    if (++m_unfolded == RowsPerFold || m_row == m_bandEnd)
        foldColumns();
    if (m_row == m_bandEnd)
        flush();
}

void AreaReducer::addRow(const uchar* row)
{
    add(row);
}

void AreaReducer::addRow(const quint16* row)
{
    add(row);
}

void AreaReducer::flush()
{
    // Writes output row m_band; foldColumns must have run first, or the band's latest rows would
    // be missing.
    uchar* out = m_image.scanLine(m_band);
    const int rows = m_bandEnd - m_bandBegin;
    auto* rgb = reinterpret_cast<QRgb*>(out);
    const quint32* sums = m_sums.data();
    for (int block = 0; block < m_image.width(); ++block) {
        const int columns = m_columnBegins[size_t(block) + 1] - m_columnBegins[size_t(block)];
        const quint32 count = quint32(columns) * quint32(rows);
        // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2.
        const auto mean = [&](int c) { return (sums[block * m_channels + c] + count / 2) / count; };
        switch (m_channels) {
        case 1:
            out[block] = uchar(mean(0));
            break;
        case 2: {
            const quint32 g = mean(0);
            // Grey fills all three colours; it was premultiplied in accumulate, as the image
            // format expects.
            rgb[block] = qRgba(int(g), int(g), int(g), int(mean(1)));
            break;
        }
        case 3:
            rgb[block] = qRgb(int(mean(0)), int(mean(1)), int(mean(2)));
            break;
        default:
            rgb[block] = qRgba(int(mean(0)), int(mean(1)), int(mean(2)), int(mean(3)));
            break;
        }
    }
    std::fill(m_sums.begin(), m_sums.end(), 0);
    ++m_band;
    m_bandBegin = m_bandEnd;
    // After the last band the end stays at m_height, and add turns away further rows.
    m_bandEnd = m_band < m_image.height() ? blockBegin(m_band + 1, m_image.height(), m_height) : m_height;
}

} // namespace mirevo::thumbs
