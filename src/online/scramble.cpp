/*
 * Turns text into hexadecimal digits and back by XOR with a running 16-bit state. Both directions
 * start from the same key and advance the state with the scrambled byte, so they stay in step.
 */
#include "scramble.h"

#include <QByteArray>

namespace mirevo::online {

namespace {

quint16 nextState(quint16 state, quint8 scrambled)
{
    // The cast keeps the low 16 bits, so the state wraps.
    return quint16((state + scrambled) * ScrambleMultiplier + ScrambleAddend);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString ScrambleText(const QString& text)
{
    QByteArray scrambled;
    quint16 state = ScrambleKey;
    for (const char b : text.toUtf8()) {
        // Only the state's high byte is mixed in: the first is 0x6B, which turns 0x41 into 0x2A.
        const auto c = quint8(quint8(b) ^ (state >> 8));
        scrambled.append(char(c));
        state = nextState(state, c);
    }
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

QString UnscrambleText(const QString& text)
{
    const QString digits = text.toUpper();
    QByteArray plain;
    quint16 state = ScrambleKey;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]);
        const int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return {};
        const auto c = quint8(high << 4 | low);
        plain.append(char(c ^ (state >> 8)));
        state = nextState(state, c);
    }
    return QString::fromUtf8(plain);
}

} // namespace mirevo::online
