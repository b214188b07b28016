#pragma once

#include <QProxyStyle>

class QPainter;
class QRect;

namespace mirevo::widgets {

// A focus mark that can be seen on every fill: a dotted frame in a colour that contrasts with what it is drawn on;
// doubled where there is room, so that it stays whole at fractional scales.
void drawFocusMark(QPainter& painter, const QRect& rect, const QColor& on, bool doubled = true);

// The light style marks a focused push button only by a faint tint of its outline, which is lost on a dark or
// default button, a focused tool button not at all, and check boxes and rows with a pale tint; this draws the
// dotted frame of the other desktop styles instead.
class FocusMarkStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override;
};

// Gives the application's controls the mark above where its style draws none or only a faint one.
void useVisibleFocusMarks();

} // namespace mirevo::widgets
