// TIFFs of tiny tiles, as files made elsewhere have them: our decoder, which serves libtiff's seeks and reads from
// a window of the file already fetched, against libtiff reading the same file itself, unmapped, with a system
// seek and read for each tile (as a decoder without a window of its own does), in the same run. Sides of 250 to
// 2000 pixels in tiles of one pixel, so that the slope shows: the time should grow with the pixels, and the
// 1000 x 1000 file (nine million bytes, a million tiles) take well under a second.
//
//   bench_tiff_tiles [RUNS]
//
// Prints for each side: the file's size, the median milliseconds of each and their ratio, and ours per million
// tiles.

#include "bench_support.h"
#include "thumbs/thumbnails.h"
#include "tiff_writer.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <tiffio.h>
#include <vector>

namespace {

// Every tile read by libtiff from the file by name, as a decoder with unbuffered system I/O would.
bool readAllTiles(const QString& path)
{
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "rm");
    if (!tiff)
        return false;
    std::vector<uchar> tile(size_t(TIFFTileSize64(tiff)));
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    bool ok = true;
    for (uint32_t y = 0; ok && y < height; y += tileLength) {
        for (uint32_t x = 0; ok && x < width; x += tileWidth)
            ok = TIFFReadTile(tiff, tile.data(), x, y, 0, 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    std::printf(
        "%-12s %10s %10s %12s %8s %14s\n", "tiles of 1", "MB", "ours ms", "libtiff ms", "ratio", "ours ms/Mtile");
    for (const int side : { 250, 500, 1000, 2000 }) {
        QImage picture(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = qRgb(x * 255 / side, y * 255 / side, (x ^ y) & 0xFF);
        }
        const QByteArray bytes = mirevo::test::tiffOfTinyTiles(picture, 1);
        const QString path = dir.filePath(QStringLiteral("tiles%1.tif").arg(side));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        const double ours = mirevo::bench::medianMs(runs, [&] {
            if (mirevo::thumbs::decodePicture(path, 256).status != mirevo::thumbs::Decoded::Status::Done)
                qFatal("no picture of %s", qPrintable(path));
        });
        // The old way is slow: fewer runs of it on the large files.
        const double theirs = mirevo::bench::medianMs(side >= 2000 ? 1 : runs, [&] {
            if (!readAllTiles(path))
                qFatal("libtiff cannot read %s", qPrintable(path));
        });
        const double tiles = double(side) * side / 1e6;
        std::printf("%5d x %-5d %10.1f %10.1f %12.1f %8.2f %14.1f\n", side, side, bytes.size() / 1e6, ours, theirs,
            ours / theirs, ours / tiles);
    }
    return 0;
}
