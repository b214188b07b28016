#pragma once

namespace mirevo::page {

// The lightbox's three files of a Popup page: their names beside the page, their paths on the content-delivery
// network, and the SHA-512 digests (base64) of their exact bytes.
struct LightboxFile {
    const char* name;
    const char* cdnPath;
    const char* sha512;
};

inline constexpr LightboxFile JqueryFile { "jquery.min.js", "/ajax/libs/jquery/3.7.1/jquery.min.js",
    "v2CJ7UaYy4JwqLDIrZUI/4hqeoQieOmAZNXBeQyjo21dadnwR+8ZaIJVT8EE2iyI61OV8e6M8PP2/4hpQINQ/g==" };
inline constexpr LightboxFile PopupScriptFile { "jquery.magnific-popup.min.js",
    "/ajax/libs/magnific-popup.js/1.2.0/jquery.magnific-popup.min.js",
    "fCRpXk4VumjVNtE0j+OyOqzPxF1eZwacU3kN3SsznRPWHgMTSSo7INc8aY03KQDBWztuMo5KjKzCFXI/a5rVYQ==" };
inline constexpr LightboxFile PopupStyleFile { "magnific-popup.css",
    "/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css",
    "UhvuUthI9VM4N3ZJ5o1lZgj2zNtANzr3zyucuZZDy67BO6Ep5+rJN2PST7kPj+fOI7M/7wVeYaSaaAICmIQ4sQ==" };
inline constexpr LightboxFile LightboxFiles[] = { JqueryFile, PopupScriptFile, PopupStyleFile };

} // namespace mirevo::page
