/*
 * Reports one fixed style, Posix, whatever the path or file system.
 */
#include "path_style.h"

namespace mirevo::platform {

PathStyle nativePathStyle()
{
    return PathStyle::Posix;
}

} // namespace mirevo::platform
