// The EXIF date reader takes whatever bytes a file holds.
#include "imagelist/taken_date.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mirevo::imagelist::readTakenTime(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
