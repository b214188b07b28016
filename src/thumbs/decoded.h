#pragma once

#include <QImage>
#include <QString>

namespace mirevo::thumbs {

// What a decoder made of an image for its thumbnail.
struct Decoded {
    enum class Status {
        Done, // `image` holds the picture, at least the fitted size, perhaps still to be resized and turned
        NotHandled, // a kind of file this decoder leaves to the whole decode
        Damaged, // the data is at fault: cut short, or not what its header says
        Failed, // anything else: the file went, memory ran out
        Unreadable, // the file could not be opened or read as an image file is: `failure` says why
    };
    Status status = Status::Failed;
    QImage image;
    int orientation = 1; // as EXIF and TIFF number it; 1 is upright
    // The size the file stores, which the thumbnail is fitted from when `image` is a reduction of it; empty when
    // `image` is already fitted.
    QSize stored;
    QString failure; // in the system's words, when Unreadable

    static Decoded with(Status status) { return Decoded { status, {}, 1, {}, {} }; }
    static Decoded unreadable(QString failure) { return Decoded { Status::Unreadable, {}, 1, {}, std::move(failure) }; }
    static Decoded done(QImage image, QSize stored, int orientation = 1)
    {
        return Decoded { Status::Done, std::move(image), orientation, stored, {} };
    }
};

// The size of an image of `size` shrunk to fit a `box` by `box` square, never enlarged.
QSize fitted(QSize size, int box);

// `image` turned as `orientation` (1 to 8) says.
QImage upright(const QImage& image, int orientation);

} // namespace mirevo::thumbs
