#pragma once

#include <QFont>
#include <QString>

namespace mirevo::widgets {

// A font of the program's design: a face and a height in pixels, which the toolkit scales with the screen.
inline QFont pixelFont(const QString& family, int pixelSize, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace mirevo::widgets
