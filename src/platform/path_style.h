#pragma once

namespace mirevo::platform {

// How the system writes paths: drive letters, UNC names and "\" (Windows), or one tree under "/" (POSIX).
enum class PathStyle { Windows, Posix };

PathStyle nativePathStyle();

} // namespace mirevo::platform
