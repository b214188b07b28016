#pragma once

#include <QImage>
#include <QSize>
#include <vector>

namespace mirevo::thumbs {

// Averages rows of 8-bit samples, as a decoder gives them, into blocks of whole pixels, so that a large image is
// never held whole: only one row of sums and the small result. The blocks share the source out evenly (their
// sizes differ by one pixel at most), so that no edge of the picture weighs more than another. Alpha is averaged
// premultiplied, as Qt's smooth scaling does, so that transparent pixels lend no colour to their neighbours.
class AreaReducer {
public:
    // `channels`: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA, samples in that order.
    AreaReducer(QSize source, int channels, QSize reduced);

    // Each side reduced by a whole factor to between two and four times its fitted length, so that the last
    // resize still has pixels to choose from, and never below 16 pixels (a thin strip keeps its few columns,
    // whose blocks would otherwise differ in size by much of themselves). Bounded by the box, whatever the source.
    static QSize reducedSize(QSize source, QSize fitted);
    // What a reducer of `source` to `reduced` holds, in bytes.
    static qint64 bytesFor(QSize source, QSize reduced);

    bool isNull() const { return m_image.isNull(); }
    // One row of `source.width() * channels` samples; rows past the last are ignored.
    void addRow(const uchar* row);
    // The same of 16-bit samples, of which the high byte counts.
    void addRow(const quint16* row);
    // The reduced image, once every row came: Grayscale8, RGB32 or ARGB32_Premultiplied.
    QImage result() const { return m_image; }

private:
    template <int Channels, typename Sample> void accumulate(const Sample* row);
    template <typename Sample> void add(const Sample* row);
    template <int Channels> void fold();
    void foldColumns();
    void flush();

    int m_width;
    int m_height;
    int m_channels;
    int m_row = 0;
    int m_band = 0;
    int m_bandBegin = 0;
    int m_bandEnd = 0;
    int m_unfolded = 0; // rows in the column sums
    std::vector<int> m_columnBegins; // of each block, and the width at the end
    // Rows are first summed down each column, a few rows at a time: adding a row is then one pass of wide
    // additions; the columns are summed into the blocks once for those rows.
    std::vector<quint16> m_columns;
    std::vector<quint32> m_sums;
    QImage m_image;
};

} // namespace mirevo::thumbs
