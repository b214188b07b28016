/*
 * Reports one fixed style, Windows, for drive letter and UNC paths alike.
 */
#include "path_style.h"

namespace mirevo::platform {

PathStyle nativePathStyle()
{
    return PathStyle::Windows;
}

} // namespace mirevo::platform
