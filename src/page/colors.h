#pragma once

#include <QString>
#include <optional>

namespace mirevo::page {

// Colours are 0x00BBGGRR: red in the lowest byte.

// "#RRGGBB" with upper-case digits.
QString ColorToHtml(quint32 color);

// Reads characters 2-3, 4-5 and 6-7 of the text (each pair shortened at the end of the text) as red, green and
// blue digits joined from blue to red into one hexadecimal number; the first character is never looked at.
// Nothing when the joined digits are no hexadecimal number.
std::optional<quint32> HtmlToColor(const QString& text);

} // namespace mirevo::page
