#pragma once

#include <QAbstractSpinBox>
#include <QColor>
#include <QWidget>

namespace mirevo::widgets {

// A square filled with one colour; a press of any mouse button on it, or of Space or Enter while it has the
// focus, is reported.
class ColorSwatch : public QWidget {
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_color = Qt::white;
};

// A whole-number field with arrows. Its text is taken as typed (digits, signs and the decimal separator may
// be typed); only when it loses the focus is a whole number outside the range pulled back into it.
class ColumnsSpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    ColumnsSpinBox(int minimum, int maximum, int value, QWidget* parent = nullptr);

    // The text as a whole number, or the minimum when it is none.
    int value() const;
    void setValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_minimum;
    int m_maximum;
};

} // namespace mirevo::widgets
