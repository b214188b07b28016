#pragma once

#include "decode_budget.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace mirevo::thumbs {

// One picture of one image: the image's path and the box, in device pixels, that the picture fits.
struct PictureKey {
    QString path;
    QSize box;
    bool operator==(const PictureKey&) const = default;
};

inline size_t qHash(const PictureKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.path, key.box.width(), key.box.height());
}

enum class PictureState {
    Missing, // never asked, dropped from memory, or no longer wanted before it was made
    Waiting, // asked and not made yet
    Ready, // picture() gives it
    None, // the image has no picture (damaged, too large, not a file, gone): a mark is painted, it is not asked again
};

// The pictures of the image list's rows and grid, made on a few workers within the decoding budget that Create
// shares, kept in memory up to a byte cap. Lives on the window's thread; the views ask and paint, never wait.
class PictureCache : public QObject {
    Q_OBJECT

public:
    struct Options {
        int workers = 2;
        qint64 byteCap = qint64(256) << 20; // what pictures no longer wanted may hold
        qint64 decodeLimit = DefaultDecodeBudget; // the total of the budget given: an image that needs more is refused
        // Called on a worker with the budget taken, right before it decodes `key`; lets tests hold a worker.
        std::function<void(const PictureKey& key)> beforeDecode;
    };

    explicit PictureCache(DecodeBudget& budget, QObject* parent = nullptr);
    PictureCache(DecodeBudget& budget, Options options, QObject* parent = nullptr);
    // Waits for the decodes in progress (one image each worker at most), never for what is queued.
    ~PictureCache() override;

    // Asks for a picture, ahead of everything asked before it; it stays wanted until forget() or setWanted()
    // leaves it out. A picture already made or already known to have none is not made again.
    void request(const QString& path, QSize box);
    // The pictures shown now, the first to be made first; whatever else was waiting is dropped before it starts.
    void setWanted(const QList<PictureKey>& keys);
    // No longer wanted: dropped from the queue if not started; a picture already made stays until evicted.
    void forget(const QString& path, QSize box);
    // The image at `path` changed: its pictures are made again when next asked.
    void forgetFile(const QString& path);
    // The list was cleared: everything waiting, made or in progress is dropped.
    void clear();

    // The picture to paint, at most `box`, upright; counts as shown for the cap's order.
    std::optional<QImage> picture(const QString& path, QSize box);
    PictureState state(const QString& path, QSize box) const;

    // Pictures that are not wanted go, least recently shown first, while more than `bytes` are held; the wanted
    // ones stay, so that a screen never pushes out its own pictures.
    void setByteCap(qint64 bytes);
    qint64 byteCap() const { return m_byteCap; }
    qint64 bytesHeld() const { return m_bytes; }
    // Pictures queued, in progress or made and not yet delivered.
    qsizetype pendingCount() const;

signals:
    // A picture, or its absence (state() None), arrived for `path` and `box`.
    void pictureReady(const QString& path, QSize box);

private:
    struct Slot {
        std::optional<PictureKey> key;
        quint64 generation = 0;
        std::atomic<bool> cancel = false; // the key is no longer wanted: give up waiting for the budget
    };
    struct Made {
        PictureKey key;
        QImage image; // null: no picture
    };
    struct Entry {
        QImage image;
        std::list<PictureKey>::iterator shown;
    };

    void work(Slot& slot);
    void deliver();
    void enqueue(const PictureKey& key, qint64 priority); // with m_mutex held
    void dequeue(const PictureKey& key); // with m_mutex held
    void cancelWaiting(const PictureKey& key); // with m_mutex held
    bool inProgress(const PictureKey& key) const; // with m_mutex held
    bool resume(const PictureKey& key); // inProgress(), and a worker that was giving it up goes on; m_mutex held
    void evict();

    DecodeBudget& m_budget;
    const Options m_options;

    // Shared with the workers, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::map<qint64, PictureKey> m_queue; // highest priority first
    QHash<PictureKey, qint64> m_priorities;
    qint64 m_lastPriority = 0;
    QList<Made> m_made;
    bool m_deliveryPosted = false;
    quint64 m_generation = 0;
    std::atomic<bool> m_stopping = false;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<std::thread> m_workers;

    // The window's thread only.
    QHash<PictureKey, Entry> m_pictures;
    std::list<PictureKey> m_shown; // least recently shown first
    QSet<PictureKey> m_none;
    QSet<PictureKey> m_wanted;
    qint64 m_byteCap;
    qint64 m_bytes = 0;
    quint64 m_clears = 0;
};

} // namespace mirevo::thumbs
