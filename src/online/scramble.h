#pragma once

#include <QString>
#include <QtGlobal>

namespace mirevo::online {

// Ours; a stored download address can be read back only with the constants that wrote it.
inline constexpr quint16 ScrambleKey = 0x6B1D;
inline constexpr quint16 ScrambleMultiplier = 0x4E35;
inline constexpr quint16 ScrambleAddend = 0x2F9B;

// The UTF-8 bytes of `text`, each mixed with a key stream that depends on every byte before it, as upper-case
// hexadecimal digits.
QString ScrambleText(const QString& text);
// The inverse; empty when any pair of digits is not hexadecimal. A last single digit is ignored.
QString UnscrambleText(const QString& text);

} // namespace mirevo::online
