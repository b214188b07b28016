// The thumbnail decoders that read PNG, WebP and TIFF files by rows or at a smaller scale take whatever bytes a
// file holds: libpng's and libtiff's errors come back as results, never as a crash, a hang or a read past the end.
#include "thumbs/image_file.h"
#include "thumbs/png_decode.h"
#include "thumbs/tiff_decode.h"
#include "thumbs/webp_decode.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mirevo::thumbs;
    // Small boxes and budgets keep each input quick; a header claiming more is refused before any allocation.
    constexpr int Box = 16;
    constexpr qint64 Budget = qint64(64) << 20;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto check = [](const Decoded& decoded) {
        if (decoded.status == Decoded::Status::Done
            && (decoded.image.isNull() || decoded.image.width() < 1 || decoded.stored.isEmpty()))
            std::abort();
    };
    {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        check(decodePng(device, Box, Budget));
    }
    check(decodeWebP(QByteArrayView(bytes), Box, Budget));
    webpDecodeBytes(QByteArrayView(bytes), qint64(size), Box);
    {
        MemoryBytes source(bytes);
        tiffDecodeBytes(source, Box);
        check(decodeTiff(source, Box, Budget));
    }
    return 0;
}
