#pragma once

#include "imagelist/image_rows_model.h"
#include "job.h"

#include <QDialog>
#include <QImage>

class QLabel;

namespace mirevo::app {

// A large view of one image of the list, fitted to the window, with its path, pixel size and file size.
// Left and Backspace show the one before, Right and Space the one after, Escape closes. Pictures are decoded at
// the size shown, on a worker of the window's own, so that a very large photo costs what the screen shows.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* parent);
    ~PreviewWindow() override;

    // Shows `rows[index]`; the list as it is when the window opens is the one it steps through.
    void showImages(const QList<imagelist::ImageRow>& rows, int index);
    int index() const { return m_index; }
    QString path() const { return m_index >= 0 ? m_rows[m_index].path : QString(); }
    // Whether the picture of the image shown has come (or failed to come).
    bool pictureShown() const { return m_shownGeneration == m_generation; }

signals:
    // The image shown, by its place in the list, whenever it changes and once more as the window closes.
    void shownImage(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    class Picture;

    void step(int by);
    void showCurrent();
    // Asks the worker for the picture at the size shown now; `anew` also when that is the one asked last. A
    // window not shown yet asks once it is, when its picture has the size the layout gives it.
    void request(bool anew);
    // Decodes the picture wanted last, unless one is being decoded: then it follows that one.
    void decodeWanted();
    void received(quint64 generation, const QImage& image, const QString& failure);

    // Pixel size and file size.
    static QString facts(const imagelist::ImageRow& row);

    QList<imagelist::ImageRow> m_rows;
    int m_index = -1;
    Picture* m_picture = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_details = nullptr;
    QString m_facts; // of the image shown, read once per image

    // The newest request wins; earlier ones that have not started are dropped.
    quint64 m_generation = 0; // of the latest request
    quint64 m_shownGeneration = 0;
    QString m_wantedPath;
    int m_wantedBox = 0;
    quint64 m_wantedGeneration = 0;
    quint64 m_decodedGeneration = 0; // the latest given to the worker
    Job m_decode; // one picture at a time
};

} // namespace mirevo::app
