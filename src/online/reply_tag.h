#pragma once

#include <QString>

namespace mirevo::online {

// The value of a reply line "<tag>value</tag>", the tag in lower case and the line taken exactly as it is;
// empty for any other line.
QString ReadReplyTag(const QString& line, const QString& tag);

} // namespace mirevo::online
