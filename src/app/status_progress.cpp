/*
 * Puts a text, a progress bar and a Cancel button into a status bar. A count runs from startCount
 * through setCount to endCount, while Cancel is shown and hidden apart from it. A click and Escape
 * both just emit cancelled; ending the work is up to the receiver.
 */
#include "status_progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <climits>

namespace mirevo::app {

namespace {

int clamped(qsizetype n)
{
    return int(std::min<qsizetype>(n, INT_MAX));
}

} // namespace

StatusProgress::StatusProgress(QStatusBar* bar)
    : QObject(bar)
    , m_statusBar(bar)
    , m_text(new QLabel(bar))
    , m_bar(new QProgressBar(bar))
    , m_cancel(new QToolButton(bar))
{
    m_text->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_text->setFixedWidth(500);
    bar->addWidget(m_text);
    m_bar->setObjectName(QStringLiteral("LoadProgress"));
    m_bar->setMaximumWidth(200);
    m_bar->setTextVisible(true);
    m_bar->setFormat(QStringLiteral("%v / %m"));
    // Hidden before it is added, since the status bar shows a newly added widget that was not
    // explicitly hidden.
    m_bar->hide();
    bar->addWidget(m_bar);
    m_cancel->setObjectName(QStringLiteral("CancelCreate"));
    m_cancel->setText(tr("Cancel"));
    // As roomy as a dialog's button, not just around its text.
    const QFontMetrics metrics = m_cancel->fontMetrics();
    m_cancel->setMinimumWidth(metrics.horizontalAdvance(m_cancel->text()) + 4 * metrics.averageCharWidth());
    // Escape stops at once, wherever the focus is: a button's own shortcut would first show a press for 100 ms.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_cancel);
    // The shortcut belongs to the button, so Escape does nothing here while the button is hidden.
    connect(escape, &QShortcut::activated, this, &StatusProgress::cancelled);
    m_cancel->hide();
    connect(m_cancel, &QToolButton::clicked, this, &StatusProgress::cancelled);
    bar->addWidget(m_cancel);
}

void StatusProgress::setText(const QString& text)
{
    m_text->setText(text);
}

void StatusProgress::clearText()
{
    m_text->clear();
}

void StatusProgress::clearHint()
{
    m_statusBar->clearMessage();
}

void StatusProgress::startCount(qsizetype total)
{
    m_bar->setRange(0, clamped(total));
    m_bar->setValue(0);
    m_bar->show();
}

void StatusProgress::setTotal(qsizetype total)
{
    // The count so far stays, unless it lies above the new total: then the bar resets itself.
    m_bar->setRange(0, clamped(total));
}

void StatusProgress::setCount(qsizetype done)
{
    // The bar ignores a value beyond its range, so a count of 12 with a total of 10 is set as 10.
    m_bar->setValue(std::min(clamped(done), m_bar->maximum()));
}

void StatusProgress::endCount()
{
    m_bar->hide();
}

bool StatusProgress::counting() const
{
    return m_bar->isVisible();
}

void StatusProgress::offerCancel(bool takeFocus)
{
    m_cancel->show();
    if (takeFocus)
        m_cancel->setFocus(Qt::OtherFocusReason);
}

void StatusProgress::hideCancel()
{
    m_cancel->hide();
}

} // namespace mirevo::app
