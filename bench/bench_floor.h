#pragma once

// The floor that the benchmarks of pictures stand on.

#include <QImageReader>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace mirevo::bench {

// What the decoder alone costs: every JPEG of `images` at the smallest decode a JPEG allows, with no turning,
// scaling or encoding, on `threads` threads.
inline void decodeEighths(const QStringList& images, int threads)
{
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> decoded = 0;
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < images.size(); i = next++) {
                if (!images[i].endsWith(QLatin1String(".jpg")))
                    continue;
                QImageReader reader(images[i]);
                reader.setAutoTransform(false);
                const QSize size = reader.size();
                reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
                if (!reader.read().isNull())
                    ++decoded;
            }
        });
    }
    workers.clear();
    if (decoded == 0)
        qFatal("no JPEG decoded");
}

} // namespace mirevo::bench
