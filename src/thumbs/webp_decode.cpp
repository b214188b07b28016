#include "webp_decode.h"

#include <QColorSpace>
#include <QRect>
#include <algorithm>
#include <optional>
#include <webp/decode.h>
#include <webp/demux.h>

namespace mirevo::thumbs {

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// Twice the fitted size, or the stored size when that is not larger.
QSize decodedSize(QSize stored, int box)
{
    const QSize twice = fitted(stored, box) * 2;
    return twice.width() < stored.width() && twice.height() < stored.height() ? twice : stored;
}

class Demuxer {
public:
    // `partial`: the file's first bytes only, which tell its canvas and its first frames.
    explicit Demuxer(QByteArrayView file, bool partial = false)
    {
        const WebPData data { reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size()) };
        m_demux = partial ? WebPDemuxPartial(&data, nullptr) : WebPDemux(&data);
    }
    ~Demuxer() { WebPDemuxDelete(m_demux); }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;
    WebPDemuxer* get() const { return m_demux; }

private:
    WebPDemuxer* m_demux = nullptr;
};

// What the image chunk of the first frame holds, and where that frame lies on the canvas.
struct FirstFrame {
    QSize canvas;
    QRect rect; // on the canvas
    WebPBitstreamFeatures features;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    bool animated = false;
    bool extended = false; // chunks beyond the image's: the demuxer keeps a record of each
};

// `file`: the bytes the demuxer was given.
std::optional<FirstFrame> firstFrame(const Demuxer& demuxer, QByteArrayView file)
{
    if (!demuxer.get())
        return std::nullopt;
    FirstFrame first;
    const uint32_t flags = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
    first.animated = flags & ANIMATION_FLAG;
    first.extended = flags != 0;
    first.canvas = QSize(int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
        int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)));
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return std::nullopt;
    first.rect = QRect(frame.x_offset, frame.y_offset, frame.width, frame.height);
    first.bytes = frame.fragment.bytes;
    // Of a file given in part, a frame's size may reach past what was given.
    const auto* end = reinterpret_cast<const uint8_t*>(file.data() + file.size());
    first.length = first.bytes && first.bytes <= end ? std::min(frame.fragment.size, size_t(end - first.bytes)) : 0;
    WebPDemuxReleaseIterator(&frame);
    if (WebPGetFeatures(first.bytes, first.length, &first.features) != VP8_STATUS_OK || first.canvas.isEmpty()
        || first.rect.size() != QSize(first.features.width, first.features.height)
        || !QRect(QPoint(), first.canvas).contains(first.rect))
        return std::nullopt;
    return first;
}

// Where the frame lands on the canvas decoded at `out`: at least a pixel, so that a frame is never lost.
QRect scaledRect(QRect rect, QSize canvas, QSize out)
{
    if (out == canvas)
        return rect;
    const auto scale = [](int at, int from, int to) { return int((qint64(at) * to + from / 2) / from); };
    const int left = std::min(scale(rect.left(), canvas.width(), out.width()), out.width() - 1);
    const int top = std::min(scale(rect.top(), canvas.height(), out.height()), out.height() - 1);
    const int right = std::clamp(scale(rect.left() + rect.width(), canvas.width(), out.width()), left + 1, out.width());
    const int bottom
        = std::clamp(scale(rect.top() + rect.height(), canvas.height(), out.height()), top + 1, out.height());
    return QRect(left, top, right - left, bottom - top);
}

// libwebp's own memory for a frame of `frame` decoded to `out`: for a lossy image a few macroblock rows of the
// three planes and the scaler's, and its whole alpha plane; for a lossless one every pixel of the frame.
qint64 decoderBytes(const WebPBitstreamFeatures& features, QSize out)
{
    const qint64 width = features.width;
    const qint64 height = features.height;
    if (features.format == 1)
        return width * 3 * 16 * 4 + qint64(out.width()) * 4 * 8 * 4 + (features.has_alpha ? width * height : 0);
    return width * height * 4 + width * 4 * 32;
}

// The file, the demuxer's record of each of its chunks (a few dozen bytes for a chunk that may take eight), the
// picture at twice the fitted size and the fitted one, and libwebp's own memory for the first frame.
qint64 bytesFor(const FirstFrame& first, qint64 fileSize, int box)
{
    const QSize out = decodedSize(first.canvas, box);
    const QSize target = fitted(first.canvas, box);
    const QRect to = scaledRect(first.rect, first.canvas, out);
    return fileSize + (first.extended ? fileSize * 4 : 0) + qint64(out.width()) * out.height() * 4
        + qint64(target.width()) * target.height() * 4 + decoderBytes(first.features, to.size()) + 4 * MiB;
}

} // namespace

qint64 webpDecodeBytes(QByteArrayView head, qint64 fileSize, int box)
{
    const Demuxer demuxer(head, true);
    const auto first = firstFrame(demuxer, head);
    return first ? bytesFor(*first, fileSize, box) : -1;
}

Decoded decodeWebP(QByteArrayView file, int box, qint64 budget)
{
    // Qt's reader takes a file that libwebp cannot take apart as damaged, whatever is wrong with it.
    const Demuxer demuxer(file);
    const auto first = firstFrame(demuxer, file);
    if (!first)
        return Decoded::with(Decoded::Status::Damaged);
    if (bytesFor(*first, file.size(), box) > budget)
        return Decoded::with(Decoded::Status::Failed);
    QColorSpace space;
    WebPChunkIterator chunk;
    if ((WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG)
        && WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk)) {
        // Copied: the profile reader wants its data aligned.
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size)));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return Decoded::with(Decoded::Status::Failed);
    config.input = first->features;
    // An animation shows its first frame where it lies on the canvas, the rest of it transparent, as browsers
    // show it; it is decoded straight to its place on the canvas at the scale of the picture.
    const QSize out = decodedSize(first->canvas, box);
    const QRect to = scaledRect(first->rect, first->canvas, out);
    const bool alpha = first->animated || first->features.has_alpha;
    QImage image(out, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return Decoded::with(Decoded::Status::Failed);
    if (to.size() != out)
        image.fill(Qt::transparent);
    if (to.size() != first->rect.size()) {
        config.options.use_scaling = 1;
        config.options.scaled_width = to.width();
        config.options.scaled_height = to.height();
    }
    config.options.use_threads = 1;
    // Premultiplied, so that the scaler averages alpha as Qt's smooth scaling does.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    config.output.colorspace = alpha ? MODE_bgrA : MODE_BGRA;
#else
    config.output.colorspace = alpha ? MODE_Argb : MODE_ARGB;
#endif
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits() + qsizetype(to.top()) * image.bytesPerLine() + qsizetype(to.left()) * 4;
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.bytesPerLine()) * size_t(to.height() - 1) + size_t(to.width()) * 4;
    const VP8StatusCode status = WebPDecode(first->bytes, first->length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OUT_OF_MEMORY)
        return Decoded::with(Decoded::Status::Failed);
    if (status != VP8_STATUS_OK)
        return Decoded::with(Decoded::Status::Damaged);
    image.setColorSpace(space);
    return Decoded::done(image, first->canvas);
}

} // namespace mirevo::thumbs
