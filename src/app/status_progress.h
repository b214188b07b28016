#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class QToolButton;

namespace mirevo::app {

// The status bar's own parts, shared by the loading of images and by Create: a text, a count with its bar,
// and a Cancel button that Escape presses too.
class StatusProgress : public QObject {
    Q_OBJECT

public:
    explicit StatusProgress(QStatusBar* bar);

    void setText(const QString& text);
    void clearText();
    // Takes away a control's hint that the status bar shows in place of its own parts.
    void clearHint();

    // A count of `total` steps from 0; with `total` 0, a bar that only says that work goes on.
    void startCount(qsizetype total);
    void setTotal(qsizetype total);
    void setCount(qsizetype done);
    void endCount();
    bool counting() const;

    // Cancel, shown until `hideCancel`; with the keyboard focus when the window waits for the work.
    void offerCancel(bool takeFocus = true);
    void hideCancel();

signals:
    void cancelled();

private:
    QStatusBar* m_statusBar;
    QLabel* m_text;
    QProgressBar* m_bar;
    QToolButton* m_cancel;
};

} // namespace mirevo::app
