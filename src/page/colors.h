#pragma once

#include <QString>
#include <optional>

namespace mirevo::page {

// Colours are 0x00BBGGRR: red in the lowest byte.

constexpr quint32 packColor(int red, int green, int blue)
{
    return quint32(red & 0xFF) | quint32(green & 0xFF) << 8 | quint32(blue & 0xFF) << 16;
}
constexpr int redOf(quint32 color)
{
    return int(color & 0xFF);
}
constexpr int greenOf(quint32 color)
{
    return int((color >> 8) & 0xFF);
}
constexpr int blueOf(quint32 color)
{
    return int((color >> 16) & 0xFF);
}

// "#RRGGBB" with upper-case digits.
QString ColorToHtml(quint32 color);

// Reads characters 2-3, 4-5 and 6-7 of the text (each pair shortened at the end of the text) as red, green and
// blue digits joined from blue to red into one hexadecimal number; the first character is never looked at.
// Nothing when the joined digits are no hexadecimal number.
std::optional<quint32> HtmlToColor(const QString& text);

} // namespace mirevo::page
