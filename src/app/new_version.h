#pragma once

#include "widgets/window_drag.h"

#include <QUrl>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace mirevo::platform {
class Shell;
}

namespace mirevo::app {

// The Help menu's command that opens the download of `announcedVersion`, as the notice names it for the keyboard:
// "Download Mirevo 2.1...".
QString downloadCommandText(const QString& announcedVersion);

// The small notice of another version: above other windows, never taking the keyboard focus, closing itself
// after about eleven seconds.
class TNewVer : public QWidget, public widgets::WindowDrag {
    Q_OBJECT

public:
    // `address` is where the link leads.
    TNewVer(const QString& announcedVersion, const QUrl& address, platform::Shell& shell);
    ~TNewVer() override;

    // Ticks of TimerClose left for the notice of this run.
    static qint64 CloseCountdown;

public slots:
    void Label2Click();
    void Button1Click();
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();

private:
    void FormCreate(const QString& announcedVersion);
    // Reveals (or, shrinking, hides) the window from or to its centre over 100 ms.
    void animate(bool opening);

    QUrl m_address;
    platform::Shell& m_shell;
    QVariantAnimation* m_animation = nullptr;

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* m_keyboardHint = nullptr;
    QWidget* Panel3 = nullptr;
    QToolButton* Button1 = nullptr;
    QTimer* TimerStart = nullptr;
    QTimer* TimerClose = nullptr;
    QTimer* TimerLink = nullptr;
};

} // namespace mirevo::app
