#pragma once

#include "job.h"
#include "online/site.h"

#include <QDialog>
#include <QFrame>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirevo::platform {
class Dialogs;
}

namespace mirevo::app {

// A like or dislike choice: a panel with a picture (named as widgets::artworkIcon takes it) and a caption, plain
// (raised, button colours) or chosen (lowered, highlight colours).
class ChoicePanel : public QFrame {
    Q_OBJECT

public:
    ChoicePanel(const QString& name, const QString& caption, const QString& picture, QWidget* parent);
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    // The other choice, which the arrow keys move to.
    void setPartner(ChoicePanel* partner) { m_partner = partner; }

signals:
    // A press of the mouse, or of Space or Enter (as the left button).
    void pressed(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showState();

    QWidget* m_picture;
    ChoicePanel* m_partner = nullptr;
    bool m_chosen = false;
};

// The feedback window: a like or dislike choice, a message and an optional e-mail address, sent to the maker's
// site. Closing it destroys it.
class TFeedbackForm : public QDialog {
    Q_OBJECT

public:
    TFeedbackForm(platform::Dialogs& dialogs, online::Site site, QWidget* parent = nullptr);
    // A send under way is given up.
    ~TFeedbackForm() override;

    static constexpr int MaxMessageLength = 10000;
    static constexpr int MaxEmailLength = 100;

public slots:
    void Image1MouseDown(Qt::MouseButton button);
    void Image2MouseDown(Qt::MouseButton button);
    void BitBtn1Click();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // Sends the fields on a worker; the window keeps painting and takes no input but Escape and its close box
    // meanwhile, which give the request up.
    void startSend(const QStringList& fields);
    void sendFinished(bool received);
    // Cuts what was just typed or pasted beyond the message's limit.
    // The two choices are one Tab stop: the chosen one, or the first.
    void updateChoiceTabStop();
    void keepMessageWithinLimit(int position, int added);

    platform::Dialogs& m_dialogs;
    online::Site m_site;
    QList<QWidget*> m_heldControls;
    Job m_send; // after what its worker reads, so that it ends first

    ChoicePanel* Panel4 = nullptr;
    ChoicePanel* Panel5 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

} // namespace mirevo::app
