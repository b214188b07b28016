/*
 * Lets a plain Enter or Return click a button, through an event filter that the button owns as its
 * child.
 */
#include "keyboard.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace mirevo::widgets {

namespace {

class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is let through; with
        // Ctrl, Shift or Alt held the key takes its usual way.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        m_button->click();
        return true;
    }

private:
    QAbstractButton* m_button;
};

} // namespace

void pressOnEnter(QAbstractButton* button)
{
    new EnterPresses(button);
}

} // namespace mirevo::widgets
