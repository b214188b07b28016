/*
 * Draws a colour square that reports mouse presses, and a whole-number field that lets
 * out-of-range text stand while it is typed. The field's number lives only in the line edit's
 * text: reading parses it, stepping rewrites it, and leaving the field brings it into the range.
 */
#include "settings_widgets.h"

#include <QLineEdit>
#include <QLocale>
#include <QPainter>

namespace mirevo::app {

ColorSwatch::ColorSwatch(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(21, 21);
}

void ColorSwatch::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(m_color);
    // The one-pixel outline reaches one pixel past the rectangle's size: 20 by 20 here fills
    // pixels 0 to 20 of the 21.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorSwatch::mousePressEvent(QMouseEvent*)
{
    emit pressed();
}

ColumnsSpinBox::ColumnsSpinBox(int minimum, int maximum, int value, QWidget* parent)
    : QAbstractSpinBox(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setValue(value);
}

int ColumnsSpinBox::value() const
{
    bool ok = false;
    const int number = lineEdit()->text().toInt(&ok);
    // Empty text or a lone sign counts as the minimum; a number outside the range comes back as
    // typed.
    return ok ? number : m_minimum;
}

void ColumnsSpinBox::setValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

void ColumnsSpinBox::stepBy(int steps)
{
    setValue(std::clamp(value() + steps, m_minimum, m_maximum));
    selectAll();
}

QValidator::State ColumnsSpinBox::validate(QString& input, int&) const
{
    const QString decimalPoint = QLocale().decimalPoint();
    for (QChar c : input) {
        if (!c.isDigit() && c != u'+' && c != u'-' && !decimalPoint.contains(c))
            return QValidator::Invalid;
    }
    // Everything that may be typed stands as typed; the range is applied on leaving the field.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled ColumnsSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value() < m_maximum)
        enabled |= StepUpEnabled;
    if (value() > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

void ColumnsSpinBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    bool ok = false;
    // Parsed in 64 bits, so that 3000000000, too large for an int, is still clamped.
    const qlonglong number = lineEdit()->text().toLongLong(&ok);
    if (ok && (number < m_minimum || number > m_maximum))
        setValue(int(std::clamp<qlonglong>(number, m_minimum, m_maximum)));
}

} // namespace mirevo::app
