/*
 * Converts colours between the packed number and HTML text by swapping the outer digit pairs,
 * since the two forms order red and blue oppositely.
 */
#include "colors.h"

namespace mirevo::page {

QString ColorToHtml(quint32 color)
{
    const QString bgr = QStringLiteral("%1").arg(color, 6, 16, QLatin1Char('0')).toUpper();
    return u'#' + bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.mid(0, 2);
}

std::optional<quint32> HtmlToColor(const QString& text)
{
    // "#FF8000" gives "0080FF", so the value is 0x0080FF with red lowest.
    const QString digits = text.mid(5, 2) + text.mid(3, 2) + text.mid(1, 2);
    if (digits.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : digits) {
        const int digit = QStringView(&c, 1).toInt(nullptr, 16);
        const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!isHex)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

} // namespace mirevo::page
