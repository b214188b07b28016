#include "input_fields.h"

#include "focus_mark.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace mirevo::widgets {

namespace {

// A button to assistive technology, whose value is its colour.
class SwatchAccessible : public QAccessibleWidget {
public:
    explicit SwatchAccessible(ColorSwatch* swatch)
        : QAccessibleWidget(swatch, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<ColorSwatch*>(widget())->color().name().toUpper();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* swatchAccessible(const QString&, QObject* object)
{
    if (auto* swatch = qobject_cast<ColorSwatch*>(object))
        return new SwatchAccessible(swatch);
    return nullptr;
}

} // namespace

ColorSwatch::ColorSwatch(QWidget* parent)
    : QWidget(parent)
{
    static const bool described = (QAccessible::installFactory(swatchAccessible), true);
    Q_UNUSED(described);
    setFixedSize(21, 21);
    setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::setColor(const QColor& color)
{
    m_color = color;
    update();
    QAccessibleValueChangeEvent changed(this, color.name().toUpper());
    QAccessible::updateAccessibility(&changed);
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    // Filled areas, not lines: at a fractional scale a line on the last pixel row may fall outside the widget.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::WindowText));
    painter.fillRect(rect().adjusted(1, 1, -1, -1), m_color);
    if (hasFocus())
        widgets::drawFocusMark(painter, rect().adjusted(2, 2, -2, -2), m_color);
}

void ColorSwatch::mousePressEvent(QMouseEvent*)
{
    emit pressed();
}

void ColorSwatch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit pressed();
    else
        QWidget::keyPressEvent(event);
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
    // A dialog or another application taking the focus leaves the text as typed, so that Create gets it;
    // only a move to another control of the window settles it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const QString text = lineEdit()->text();
    bool ok = false;
    qlonglong number = text.toLongLong(&ok);
    if (!ok && !text.isEmpty()
        && std::all_of(text.begin() + (text[0] == u'-' || text[0] == u'+'), text.end(),
            [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        ok = text.size() > 1 || text[0].isDigit();
        number = text[0] == u'-' ? LLONG_MIN : LLONG_MAX; // too long for any whole number type
    }
    if (ok && (number < m_minimum || number > m_maximum))
        setValue(int(std::clamp<qlonglong>(number, m_minimum, m_maximum)));
}

} // namespace mirevo::widgets
