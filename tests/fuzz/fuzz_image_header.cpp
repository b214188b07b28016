// The image header reader takes whatever bytes a file holds.
#include "imagelist/image_header.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto found
        = mirevo::imagelist::readHeaderSize(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (found && (found->width() <= 0 || found->height() <= 0))
        std::abort();
    return 0;
}
