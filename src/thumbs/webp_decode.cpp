#include "webp_decode.h"

#include "thumbnail.h"

#include <QColorSpace>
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
    explicit Demuxer(QByteArrayView file)
    {
        const WebPData data { reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size()) };
        m_demux = WebPDemux(&data);
    }
    ~Demuxer() { WebPDemuxDelete(m_demux); }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;
    WebPDemuxer* get() const { return m_demux; }

private:
    WebPDemuxer* m_demux = nullptr;
};

} // namespace

qint64 webpDecodeBytes(QByteArrayView head, qint64 fileSize, int box)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.data()), size_t(head.size()), &features) != VP8_STATUS_OK
        || features.has_animation || features.width <= 0 || features.height <= 0)
        return -1;
    const QSize stored(features.width, features.height);
    const QSize out = decodedSize(stored, box);
    const QSize target = fitted(stored, box);
    // The file, the picture at twice the fitted size and the fitted one; libwebp's rows: for a lossy image a
    // few macroblock rows of the three planes and the scaler's, for a lossless one every pixel of the image.
    qint64 bytes = fileSize + qint64(out.width()) * out.height() * 4 + qint64(target.width()) * target.height() * 4;
    if (features.format == 1)
        bytes += qint64(stored.width()) * 3 * 16 * 4 + qint64(out.width()) * 4 * 8 * 4;
    else
        bytes += qint64(stored.width()) * stored.height() * 4 + qint64(stored.width()) * 4 * 32;
    return bytes + 4 * MiB;
}

Decoded decodeWebP(QByteArrayView file, int box, qint64 budget)
{
    // Qt's reader takes a file that libwebp cannot take apart as damaged, whatever is wrong with it.
    const Demuxer demuxer(file);
    if (!demuxer.get())
        return Decoded::with(Decoded::Status::Damaged);
    const uint32_t flags = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
    if (flags & ANIMATION_FLAG)
        return Decoded::with(Decoded::Status::NotHandled);
    QColorSpace space;
    WebPChunkIterator chunk;
    if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk)) {
        // Copied: the profile reader wants its data aligned.
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size)));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return Decoded::with(Decoded::Status::Damaged);
    const uint8_t* bytes = frame.fragment.bytes;
    const size_t length = frame.fragment.size;
    WebPDemuxReleaseIterator(&frame);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return Decoded::with(Decoded::Status::Failed);
    if (WebPGetFeatures(bytes, length, &config.input) != VP8_STATUS_OK)
        return Decoded::with(Decoded::Status::Damaged);
    const QSize stored(config.input.width, config.input.height);
    if (stored.isEmpty())
        return Decoded::with(Decoded::Status::Damaged);
    const qint64 needs = webpDecodeBytes(file, file.size(), box);
    if (needs > budget)
        return Decoded::with(Decoded::Status::Failed);
    const QSize out = decodedSize(stored, box);
    const bool alpha = config.input.has_alpha;
    QImage image(out, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return Decoded::with(Decoded::Status::Failed);
    if (out != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = out.width();
        config.options.scaled_height = out.height();
    }
    config.options.use_threads = 1;
    // Premultiplied, so that the scaler averages alpha as Qt's smooth scaling does.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    config.output.colorspace = alpha ? MODE_bgrA : MODE_BGRA;
#else
    config.output.colorspace = alpha ? MODE_Argb : MODE_ARGB;
#endif
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes, length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OUT_OF_MEMORY)
        return Decoded::with(Decoded::Status::Failed);
    if (status != VP8_STATUS_OK)
        return Decoded::with(Decoded::Status::Damaged);
    image.setColorSpace(space);
    return Decoded::done(image, stored);
}

} // namespace mirevo::thumbs
