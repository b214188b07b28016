// The image header reader takes whatever bytes a file holds.
#include "imagelist/image_header.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto found = mirevo::imagelist::readHeaderSize(bytes);
    if (found && (found->width() <= 0 || found->height() <= 0))
        std::abort();
    // Reading on for the decoder's needs never changes the size that the list shows, nor how it is turned.
    const auto full = mirevo::imagelist::readHeader(bytes, mirevo::imagelist::HeaderDepth::Decoding);
    if (found.has_value() != full.has_value() || (found && *found != full->shownSize()))
        std::abort();
    if (full && (full->orientation < 1 || full->orientation > 8))
        std::abort();
    if (full && full->orientation != 1 && full->format != mirevo::imagelist::ImageFormat::Jpeg
        && full->format != mirevo::imagelist::ImageFormat::Png && full->format != mirevo::imagelist::ImageFormat::Tiff)
        std::abort();
    if (full && full->format == mirevo::imagelist::ImageFormat::Jpeg && full->sampling.isEmpty())
        std::abort();
    return 0;
}
