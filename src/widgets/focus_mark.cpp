/*
 * Draws a dotted focus frame in black or white, whichever contrasts with the fill beneath. The
 * style replaces the base style's focus rectangle with this frame and adds it on top of focused
 * push buttons and tool buttons; other drawing passes to QProxyStyle unchanged. The three
 * overrides meet in drawFocusMark, and none of them takes effect until useVisibleFocusMarks has
 * installed the style.
 */
#include "focus_mark.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

namespace mirevo::widgets {

void drawFocusMark(QPainter& painter, const QRect& rect, const QColor& on, bool doubled)
{
    painter.save();
    // A grey value of 128 or more gets black dots, 127 or less white ones. Width 0 makes a
    // cosmetic pen, one pixel wide under any painter scaling.
    painter.setPen(QPen(qGray(on.rgb()) > 127 ? Qt::black : Qt::white, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // An outline reaches one pixel beyond the given width, so a 10 pixel wide `rect` is drawn as 9
    // to stay on its columns 0 to 9.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    if (doubled)
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.restore();
}

void FocusMarkStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
    const QColor on
        = focus && focus->backgroundColor.isValid() ? focus->backgroundColor : option->palette.color(QPalette::Window);
    drawFocusMark(*painter, option->rect, on, false);
}

void FocusMarkStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The button is painted first, or its fill would cover the frame.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || (button->features & QStyleOptionButton::Flat))
        return;
    drawFocusMark(
        *painter, subElementRect(SE_PushButtonFocusRect, option, widget), option->palette.color(QPalette::Button));
}

void FocusMarkStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ToolButton || !(option->state & State_HasFocus))
        return;
    // A button as low as a line of text (Cancel in the status bar) keeps a single frame clear of its caption.
    const bool roomy = option->rect.height() >= 2 * option->fontMetrics.height();
    const int inset = roomy ? 2 : 0;
    drawFocusMark(
        *painter, option->rect.adjusted(inset, inset, -inset, -inset), option->palette.color(QPalette::Button), roomy);
}

void useVisibleFocusMarks()
{
    // The classic styles draw a dotted frame already; a second one would only clutter the control.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new FocusMarkStyle(QApplication::style()->name()));
}

} // namespace mirevo::widgets
