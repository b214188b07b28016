/*
 * Shows one image of a list at a time and decodes it at the size it takes on the screen.
 * showImages and step choose the image, showCurrent puts up its texts and a waiting note, and
 * request records the path and box wanted under a new generation number. decodeWanted gives the
 * newest request to the worker, and the result comes back through received, which drops it unless
 * its generation is still the latest. Resizing and showing the window enter the same path at
 * request, which skips the work when the box has not changed.
 */
#include "preview_window.h"

#include "thumbs/thumbnail.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace mirevo::app {

// The picture, fitted and centred; a plain mark while it comes or when it cannot.
class PreviewWindow::Picture : public QWidget {
public:
    explicit Picture(PreviewWindow* window)
        : QWidget(window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("PreviewPicture"));
        setAccessibleName(tr("Picture"));
        setMinimumSize(160, 120);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Hides QWidget::show() for callers that use this type. A null image makes paintEvent draw the
    // note in its place; with an image, the note serves just as the accessible description.
    void show(const QImage& image, const QString& note)
    {
        m_image = image;
        m_note = note;
        setAccessibleDescription(note);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Whatever changed the picture's size (the window manager, the user, the layout as the window is shown), a
        // larger box needs a picture decoded for it.
        if (m_window->isVisible())
            m_window->request(false);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (m_image.isNull()) {
            painter.setPen(palette().color(QPalette::BrightText));
            painter.drawText(rect(), Qt::AlignCenter, m_note);
            return;
        }
        // Fitted in device pixels, never enlarged beyond what was decoded.
        const qreal ratio = devicePixelRatioF();
        // Comparing widths is enough, as the scaling keeps the proportions. A 400 x 300 image in
        // an 800 x 600 widget at ratio 2 would be scaled to 1600 x 1200, so it goes back to 400 x
        // 300. That is 200 x 150 logical pixels, drawn at (300, 225).
        QSize shown = m_image.size().scaled(size() * ratio, Qt::KeepAspectRatio);
        if (shown.width() > m_image.width())
            shown = m_image.size();
        const QSizeF logical = QSizeF(shown) / ratio;
        const QRectF target(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    PreviewWindow* m_window;
    QImage m_image;
    QString m_note;
};

PreviewWindow::PreviewWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setAccessibleName(tr("Preview"));
    setWindowTitle(tr("Preview"));
    resize(800, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    m_picture = new Picture(this);
    layout->addWidget(m_picture, 1);
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("PreviewPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setContentsMargins(8, 0, 8, 0);
    m_details = new QLabel(this);
    m_details->setObjectName(QStringLiteral("PreviewDetails"));
    m_details->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_path);
    layout->addWidget(m_details);
    // Lets the window itself hold the focus, so that the arrow keys arrive in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

PreviewWindow::~PreviewWindow()
{
    // The job's callbacks hold `this`, so the job is ended before the members go.
    m_decode.end(); // one picture at most
}

void PreviewWindow::showImages(const QList<imagelist::ImageRow>& rows, int index)
{
    m_rows = rows;
    // An index outside the list moves to its nearest end: of five rows, 9 gives 4 and -1 gives 0.
    m_index = std::clamp(index, 0, int(rows.size()) - 1);
    showCurrent();
}

void PreviewWindow::step(int by)
{
    // Stepping stops at both ends instead of wrapping round, and then neither reloads the picture
    // nor emits shownImage.
    const int next = m_index + by;
    if (next < 0 || next >= m_rows.size())
        return;
    m_index = next;
    showCurrent();
}

void PreviewWindow::showCurrent()
{
    if (m_index < 0)
        return;
    const QString& path = m_rows[m_index].path;
    setWindowTitle(tr("Preview - %1").arg(QFileInfo(path).fileName()));
    m_path->setText(path);
    m_facts = facts(m_rows[m_index]);
    m_details->setText(m_facts);
    // Clears the previous picture at once, so that it does not stand above the new path while the
    // worker is busy.
    m_picture->show({}, tr("Loading..."));
    emit shownImage(m_index);
    request(true);
}

void PreviewWindow::request(bool anew)
{
    if (m_index < 0)
        return;
    // Counting on here leaves m_wantedGeneration behind, for example at 0 against 1. The test
    // below then fails when showEvent calls request(false), and the picture is asked for even if
    // path and box are the same as before.
    if (!isVisible()) {
        // Until the window is laid out to be shown, the picture has only its smallest size. What comes back meanwhile
        // is no longer wanted, and showEvent asks at the size the picture gets.
        ++m_generation;
        return;
    }
    // The native window may not exist yet; the widget's own ratio stands in until it does.
    const qreal ratio = windowHandle() ? windowHandle()->devicePixelRatio() : devicePixelRatioF();
    const QSize pixels = m_picture->size() * ratio;
    // The box is a square around the longer side: 800 x 600 at ratio 1.5 gives 1200 x 900 and a
    // box of 1200, if LargestBox allows it. Changing the height from 900 to 1000 then needs no new
    // decoding.
    const int box = std::clamp(std::max(pixels.width(), pixels.height()), 64, thumbs::LargestBox);
    // A resize that keeps the box keeps the picture.
    if (!anew && box == m_wantedBox && m_wantedPath == m_rows[m_index].path && m_wantedGeneration == m_generation)
        return;
    m_wantedPath = m_rows[m_index].path;
    m_wantedBox = box;
    m_wantedGeneration = ++m_generation;
    decodeWanted();
}

void PreviewWindow::decodeWanted()
{
    // If 5 is being decoded while 6 and 7 are requested, 7 overwrites 6. When 5 ends, the second
    // callback below comes back here and starts 7; after 7 the two generations are equal and the
    // chain stops.
    if (m_decode.busy() || m_decodedGeneration == m_wantedGeneration)
        return;
    const quint64 generation = m_decodedGeneration = m_wantedGeneration;
    // Path, box and generation are copied into the callback, because the members may change while
    // the worker runs.
    m_decode.start(
        [this, path = m_wantedPath, box = m_wantedBox, generation] {
            const thumbs::Decoded decoded = thumbs::decodePicture(path, box);
            QString failure;
            if (decoded.status == thumbs::Decoded::Status::Damaged)
                failure = tr("No picture: the image data is damaged");
            else if (decoded.status != thumbs::Decoded::Status::Done)
                failure = tr("No picture");
            // Widgets belong to the GUI thread, so the worker just posts its result and leaves the
            // display to received.
            m_decode.post([this, generation, image = decoded.image, failure] { received(generation, image, failure); });
        },
        [this] { decodeWanted(); });
}

void PreviewWindow::received(quint64 generation, const QImage& image, const QString& failure)
{
    if (generation != m_generation)
        return; // a picture no longer wanted
    // Set for a failure too, so pictureShown() means that the request is settled, not that there
    // is an image.
    m_shownGeneration = generation;
    m_picture->show(failure.isEmpty() ? image : QImage(), failure);
    QStringList details { m_facts, failure };
    // Empty parts would leave a stray comma. With both present the line reads, for example, "400 x
    // 300 pixels, No picture".
    details.removeAll(QString());
    m_details->setText(details.join(QStringLiteral(", ")));
}

QString PreviewWindow::facts(const imagelist::ImageRow& row)
{
    QStringList facts;
    // A negative width or height leaves the pixel size out, and a path that is no existing file
    // leaves the file size out; the result can be empty.
    if (row.width >= 0 && row.height >= 0)
        facts << tr("%1 x %2 pixels").arg(row.width).arg(row.height);
    const QFileInfo info(row.path);
    if (info.isFile())
        facts << QLocale().formattedDataSize(info.size());
    return facts.join(QStringLiteral(", "));
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        step(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Space:
        step(+1);
        return;
    default:
        QDialog::keyPressEvent(event); // Escape closes
    }
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window already counts as visible in its show event, so this request gets past the check
    // that held back the earlier one.
    request(false);
}

void PreviewWindow::done(int result)
{
    // Emitted while the window is still open; the index is -1 if showImages was never called.
    emit shownImage(m_index);
    QDialog::done(result);
}

} // namespace mirevo::app
