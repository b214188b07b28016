#include "area_reducer.h"

#include <algorithm>

namespace mirevo::thumbs {

namespace {

// Blocks of up to 4096 by 4096 samples of 255 sum within 32 bits.
constexpr int LargestFactor = 4095;
constexpr int ShortestSide = 16;

// c * a / 255, rounded, without a division.
inline quint32 premultiplied(quint32 c, quint32 a)
{
    const quint32 t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

int reducedLength(int length, int fittedLength)
{
    const int factor = int(std::clamp<qint64>(
        std::min<qint64>(length / (2 * qint64(std::max(1, fittedLength))), length / ShortestSide), 1, LargestFactor));
    return length / factor;
}

// Where block `k` of `blocks` begins in `length` pixels.
int blockBegin(qint64 k, int blocks, int length)
{
    return int(k * length / blocks);
}

} // namespace

AreaReducer::AreaReducer(QSize source, int channels, QSize reduced)
    : m_width(source.width())
    , m_height(source.height())
    , m_channels(channels)
{
    if (reduced.isEmpty() || reduced.width() > m_width || reduced.height() > m_height)
        return;
    const QImage::Format format = channels == 1 ? QImage::Format_Grayscale8
        : channels == 3                         ? QImage::Format_RGB32
                                                : QImage::Format_ARGB32_Premultiplied;
    m_image = QImage(reduced, format);
    if (m_image.isNull())
        return;
    m_sums.assign(size_t(reduced.width()) * size_t(channels), 0);
    m_columnBegins.resize(size_t(reduced.width()) + 1);
    for (int k = 0; k <= reduced.width(); ++k)
        m_columnBegins[size_t(k)] = blockBegin(k, reduced.width(), m_width);
    m_bandEnd = blockBegin(1, reduced.height(), m_height);
}

QSize AreaReducer::reducedSize(QSize source, QSize fitted)
{
    return { reducedLength(source.width(), fitted.width()), reducedLength(source.height(), fitted.height()) };
}

qint64 AreaReducer::bytesFor(QSize reduced)
{
    const qint64 width = reduced.width();
    return width * reduced.height() * 4 + width * 4 * 4 + width * 4;
}

template <int Channels> void AreaReducer::accumulate(const uchar* row)
{
    quint32* sums = m_sums.data();
    const int blocks = m_image.width();
    for (int block = 0; block < blocks; ++block) {
        const int begin = m_columnBegins[size_t(block)];
        const int end = m_columnBegins[size_t(block) + 1];
        quint32 s[Channels] = {};
        const uchar* p = row + qsizetype(begin) * Channels;
        for (int x = begin; x < end; ++x, p += Channels) {
            if constexpr (Channels == 2) {
                s[0] += premultiplied(p[0], p[1]);
                s[1] += p[1];
            } else if constexpr (Channels == 4) {
                s[0] += premultiplied(p[0], p[3]);
                s[1] += premultiplied(p[1], p[3]);
                s[2] += premultiplied(p[2], p[3]);
                s[3] += p[3];
            } else {
                for (int c = 0; c < Channels; ++c)
                    s[c] += p[c];
            }
        }
        for (int c = 0; c < Channels; ++c)
            sums[block * Channels + c] += s[c];
    }
}

void AreaReducer::addRow(const uchar* row)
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
    if (++m_row == m_bandEnd)
        flush();
}

void AreaReducer::flush()
{
    uchar* out = m_image.scanLine(m_band);
    const int rows = m_bandEnd - m_bandBegin;
    auto* rgb = reinterpret_cast<QRgb*>(out);
    const quint32* sums = m_sums.data();
    for (int block = 0; block < m_image.width(); ++block) {
        const int columns = m_columnBegins[size_t(block) + 1] - m_columnBegins[size_t(block)];
        const quint32 count = quint32(columns) * quint32(rows);
        const auto mean = [&](int c) { return (sums[block * m_channels + c] + count / 2) / count; };
        switch (m_channels) {
        case 1:
            out[block] = uchar(mean(0));
            break;
        case 2: {
            const quint32 g = mean(0);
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
    m_bandEnd = m_band < m_image.height() ? blockBegin(m_band + 1, m_image.height(), m_height) : m_height;
}

} // namespace mirevo::thumbs
