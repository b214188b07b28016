/*
 * Cuts the value out of one tagged reply line by matching both of its ends.
 */
#include "reply_tag.h"

namespace mirevo::online {

QString ReadReplyTag(const QString& line, const QString& tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return {};
    const QString lower = tag.toLower();
    const QString open = u'<' + lower + u'>';
    const QString close = QStringLiteral("</") + lower + u'>';
    // The size check keeps the length given to mid from going negative.
    if (line.size() < open.size() + close.size() || !line.startsWith(open) || !line.endsWith(close))
        return {};
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

} // namespace mirevo::online
