/*
 * Checks AreaReducer against a slow reference. For each combination of size, channel count and
 * sample width, the test makes random samples, feeds them to the reducer row by row from the top
 * and compares its image with referenceMeans(), which sums each block on its own. Both must agree
 * exactly, so the rounding and the borders of the blocks are part of what is tested.
 */
#include "thumbs/area_reducer.h"

#include <QRandomGenerator>
#include <QtTest>
#include <vector>

using mirevo::thumbs::AreaReducer;

namespace {

// The mean of each block worked out pixel by pixel, the plain way: alpha premultiplied per pixel, rounded to the
// nearest, blocks sharing the source out evenly.
QImage referenceMeans(const std::vector<quint16>& samples, QSize source, int channels, int shift, QSize reduced)
{
    const QImage::Format format = channels == 1 ? QImage::Format_Grayscale8
        : channels == 3                         ? QImage::Format_RGB32
                                                : QImage::Format_ARGB32_Premultiplied;
    QImage out(reduced, format);
    // Block k begins at k * length / blocks, rounded down, and ends where the next begins, so no
    // pixel is skipped or counted twice. With 101 columns in 9 blocks the first begin at 0, 11,
    // 22, 33, 44 and 56: most are 11 wide, the fifth 12.
    const auto begin = [](qint64 k, int blocks, int length) { return int(k * length / blocks); };
    for (int by = 0; by < reduced.height(); ++by) {
        for (int bx = 0; bx < reduced.width(); ++bx) {
            quint64 sums[4] = {};
            const int x0 = begin(bx, reduced.width(), source.width());
            const int x1 = begin(bx + 1, reduced.width(), source.width());
            const int y0 = begin(by, reduced.height(), source.height());
            const int y1 = begin(by + 1, reduced.height(), source.height());
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const quint16* p = samples.data() + (qsizetype(y) * source.width() + x) * channels;
                    const bool alpha = channels == 2 || channels == 4;
                    const int a = alpha ? p[channels - 1] >> shift : 255;
                    for (int c = 0; c < channels; ++c) {
                        const int v = p[c] >> shift;
                        // Colours are multiplied by their own pixel's alpha before they are
                        // summed; alpha itself is summed as it is. A value of 200 at alpha 128
                        // adds (25600 + 127) / 255 = 100.
                        sums[c] += alpha && c < channels - 1 ? (v * a + 127) / 255 : v;
                    }
                }
            }
            const quint64 count = quint64(x1 - x0) * quint64(y1 - y0);
            int m[4] = {};
            // Adding half the count rounds to the nearest: a sum of 7 over 4 pixels gives 9 / 4 =
            // 2.
            for (int c = 0; c < channels; ++c)
                m[c] = int((sums[c] + count / 2) / count);
            if (channels == 1)
                out.scanLine(by)[bx] = uchar(m[0]);
            else
                reinterpret_cast<QRgb*>(out.scanLine(by))[bx] = channels == 2 ? qRgba(m[0], m[0], m[0], m[1])
                    : channels == 3                                           ? qRgb(m[0], m[1], m[2])
                                                                              : qRgba(m[0], m[1], m[2], m[3]);
        }
    }
    return out;
}

} // namespace

// Qt Test calls meansOfBlocks() once for each row that meansOfBlocks_data() adds.
class TestAreaReducer : public QObject {
    Q_OBJECT

private slots:
    void meansOfBlocks_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("reduced");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("wide");
        for (int channels = 1; channels <= 4; ++channels) {
            for (const bool wide : { false, true }) {
                const char* bits = wide ? "16-bit" : "8-bit";
                QTest::addRow("%d channels, %s, blocks of 7 by 5", channels, bits)
                    << QSize(70, 50) << QSize(10, 10) << channels << wide;
                QTest::addRow("%d channels, %s, uneven blocks, a row not a multiple of 16", channels, bits)
                    << QSize(101, 37) << QSize(9, 4) << channels << wide;
                // Bands taller than the column sums hold at once.
                QTest::addRow("%d channels, %s, bands of 600 rows", channels, bits)
                    << QSize(33, 1800) << QSize(4, 3) << channels << wide;
                // The whole picture is one band of 300 rows. A column of 255s then adds up to
                // 76500, more than 16 bits hold.
                QTest::addRow("%d channels, %s, one block", channels, bits)
                    << QSize(19, 300) << QSize(1, 1) << channels << wide;
            }
        }
    }

    // Whatever order the sums are taken in, every block's mean is exact.
    void meansOfBlocks()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, reduced);
        QFETCH(int, channels);
        QFETCH(bool, wide);
        QRandomGenerator random(qHash(QTest::currentDataTag()));
        const qsizetype rowSamples = qsizetype(source.width()) * channels;
        std::vector<quint16> samples(size_t(rowSamples * source.height()));
        const quint16 largest = wide ? 65535 : 255;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Some columns at the largest value all the way down, so that sums overflow wherever they could.
            const bool full = (qsizetype(i) % rowSamples) / channels % 5 == 0;
            samples[i] = full ? largest : quint16(random.bounded(quint32(largest) + 1));
        }
        AreaReducer reducer(source, channels, reduced);
        QVERIFY(!reducer.isNull());
        // For 8-bit rows the samples are copied into bytes, since the pointer's type selects which
        // addRow() is called. The same buffer serves for each row.
        std::vector<uchar> narrow(static_cast<size_t>(rowSamples));
        for (int y = 0; y < source.height(); ++y) {
            const quint16* row = samples.data() + y * rowSamples;
            if (wide) {
                reducer.addRow(row);
            } else {
                std::copy(row, row + rowSamples, narrow.begin());
                reducer.addRow(narrow.data());
            }
        }
        // 16-bit samples count with their top byte, hence the shift by 8.
        const QImage expected = referenceMeans(samples, source, channels, wide ? 8 : 0, reduced);
        const QImage got = reducer.result();
        // Format and size are compared first, so that the pixels below are read from images of the
        // same kind.
        QCOMPARE(got.format(), expected.format());
        QCOMPARE(got.size(), reduced);
        for (int y = 0; y < reduced.height(); ++y) {
            for (int x = 0; x < reduced.width(); ++x) {
                QVERIFY2(got.pixel(x, y) == expected.pixel(x, y),
                    qPrintable(QStringLiteral("block %1,%2: %3, not %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(got.pixel(x, y), 8, 16)
                                   .arg(expected.pixel(x, y), 8, 16)));
            }
        }
    }
};

// No window system is needed to run this.
QTEST_GUILESS_MAIN(TestAreaReducer)
#include "tst_area_reducer.moc"
