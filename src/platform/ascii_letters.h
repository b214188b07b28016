#pragma once

#include <QString>

namespace mirevo::platform {

// `text` with the letters A to Z lowered and nothing else, as the system's own name comparisons do: a
// locale-aware fold would change other scripts, and could turn letters such as "İ" into ASCII ones.
inline QString lowerAsciiLetters(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

} // namespace mirevo::platform
