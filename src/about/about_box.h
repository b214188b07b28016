#pragma once

#include "online/site.h"
#include "rain.h"
#include "rain_surface.h"
#include "widgets/window_drag.h"

#include <QDialog>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QAction;

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::about {

// The About window: product and version, the maker's links and licence, the rain of letters on its black
// ground, and a picture under its panel. Closing it destroys it.
class TAboutBox : public QDialog, public widgets::WindowDrag {
    Q_OBJECT

public:
    // `exePath` is the program, beside which the licence lies; `site` the maker's.
    TAboutBox(platform::Dialogs& dialogs, platform::Shell& shell, const QString& exePath, online::Site site,
        QWidget* parent = nullptr);
    ~TAboutBox() override;

    const Rain& rain() const { return m_rain; }

public slots:
    void HighDPIImageYukle();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void tmTimerTimer();
    void Image1DblClick();
    void TimerEggTimer();
    void ImageEggDblClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void StartMatrix();
    void ResetMatrix();
    void PopupUnderButton(QPushButton* button, QMenu* menu);
    void openPage(const QUrl& address);
    void keepTimerWithVisibility();

    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
    QString m_exePath;
    online::Site m_site;
    Rain m_rain;
    RainSurface m_surface;

    QWidget* PanelEgg = nullptr;
    QLabel* ImageEgg = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* Label5 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Credits1 = nullptr;
    QAction* Howtouninstall1 = nullptr;
    QAction* LicensePrivacyPolicy1 = nullptr;
    QTimer* tmTimer = nullptr;
    QTimer* TimerEgg = nullptr;
};

} // namespace mirevo::about
