#include "picture_cache.h"

#include "decode_cost.h"
#include "thumbnail.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstdlib>

namespace mirevo::thumbs {

namespace {

// `size` shrunk to fit `box`, never enlarged.
QSize fit(QSize size, QSize box)
{
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The square to decode an image stored `stored` large in, so that the picture fits `box` however the image is
// turned: decoders shrink on load to a square, and the orientation is known only once decoding starts.
int decodeSquare(QSize stored, QSize box)
{
    const QSize plain = fit(stored, box);
    const QSize turned = fit(stored.transposed(), box);
    return std::max({ plain.width(), plain.height(), turned.width(), turned.height() });
}

// The picture of `key`: null when the image has none, nothing when `stopping` said so while it waited for the
// budget.
std::optional<QImage> makePicture(const PictureKey& key, DecodeBudget& budget, qint64 limit,
    const std::function<bool()>& stopping, const std::function<void(const PictureKey&)>& beforeDecode)
{
    const QSize box = key.box.boundedTo(QSize(LargestBox, LargestBox));
    int square = std::max(box.width(), box.height());
    DecodeCost cost = decodeCost(key.path, square);
    if (!cost.size.isEmpty()) {
        // A wide row box needs no more than the image's long side fitted into it.
        const int tighter = decodeSquare(cost.size, box);
        if (tighter < square) {
            square = tighter;
            cost = decodeCost(key.path, square);
        }
    }
    const qint64 bytes = cost.bytes < 0 ? limit : cost.bytes;
    // Files are opened and read without waiting (a pipe, a device, /proc/kmsg): one that cannot be has no picture.
    if (cost.unreadable || !cost.readFailure.isEmpty() || cost.damaged || std::max(bytes, cost.whole) > limit)
        return QImage();
    if (!budget.take(bytes, stopping))
        return std::nullopt;
    const auto given = qScopeGuard([&] { budget.give(bytes); });
    if (beforeDecode)
        beforeDecode(key);
    const Decoded decoded = decodePicture(key.path, square, bytes);
    if (decoded.status != Decoded::Status::Done || decoded.image.isNull())
        return QImage();
    // The formats a painter draws without converting.
    QImage image = decoded.image.convertToFormat(
        decoded.image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QSize target = fit(image.size(), box);
    if (!cost.size.isEmpty()) {
        // Fitted from the stored size rather than the decoded square, which may have lost a pixel to rounding.
        const bool turned = (image.width() > image.height()) != (cost.size.width() > cost.size.height());
        const QSize exact = fit(turned ? cost.size.transposed() : cost.size, box);
        if (std::abs(exact.width() - target.width()) <= 1 && std::abs(exact.height() - target.height()) <= 1)
            target = exact;
    }
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

PictureCache::PictureCache(DecodeBudget& budget, QObject* parent)
    : PictureCache(budget, Options {}, parent)
{
}

PictureCache::PictureCache(DecodeBudget& budget, Options options, QObject* parent)
    : QObject(parent)
    , m_budget(budget)
    , m_options(std::move(options))
    , m_byteCap(m_options.byteCap)
{
    const int workers = std::max(1, m_options.workers);
    for (int i = 0; i < workers; ++i)
        m_slots.push_back(std::make_unique<Slot>());
    for (const auto& slot : m_slots)
        m_workers.emplace_back([this, &slot = *slot] { work(slot); });
}

PictureCache::~PictureCache()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_priorities.clear();
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    // A delivery still posted goes with the object.
}

void PictureCache::request(const QString& path, QSize box)
{
    const PictureKey key { path, box };
    if (box.isEmpty()) {
        m_none.insert(key);
        return;
    }
    m_wanted.insert(key);
    if (m_pictures.contains(key) || m_none.contains(key))
        return;
    {
        std::lock_guard lock(m_mutex);
        if (resume(key))
            return;
        enqueue(key, ++m_lastPriority);
    }
    m_queued.notify_one();
}

void PictureCache::setWanted(const QList<PictureKey>& keys)
{
    m_wanted = QSet<PictureKey>(keys.begin(), keys.end());
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_priorities.begin(); it != m_priorities.end();) {
            if (m_wanted.contains(it.key())) {
                ++it;
            } else {
                m_queue.erase(it.value());
                it = m_priorities.erase(it);
            }
        }
        for (const auto& slot : m_slots) {
            if (slot->key && !m_wanted.contains(*slot->key))
                slot->cancel = true;
        }
        const qint64 before = m_lastPriority;
        m_lastPriority += keys.size();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const PictureKey& key = keys[i];
            if (key.box.isEmpty()) {
                m_none.insert(key);
                continue;
            }
            // Given twice, a key keeps its first place.
            if (m_pictures.contains(key) || m_none.contains(key) || m_priorities.value(key, 0) > before || resume(key))
                continue;
            enqueue(key, m_lastPriority - i);
        }
    }
    m_queued.notify_all();
    evict();
}

void PictureCache::forget(const QString& path, QSize box)
{
    const PictureKey key { path, box };
    m_wanted.remove(key);
    {
        std::lock_guard lock(m_mutex);
        dequeue(key);
        cancelWaiting(key);
    }
    evict();
}

void PictureCache::forgetFile(const QString& path)
{
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it.key().path == path) {
            m_bytes -= it->image.sizeInBytes();
            m_shown.erase(it->shown);
            it = m_pictures.erase(it);
        } else {
            ++it;
        }
    }
    m_none.removeIf([&path](const PictureKey& key) { return key.path == path; });
    const QSet<PictureKey> wanted = m_wanted;
    for (const PictureKey& key : wanted) {
        if (key.path == path)
            request(key.path, key.box);
    }
}

void PictureCache::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_priorities.clear();
        m_made.clear();
        ++m_generation;
        for (const auto& slot : m_slots)
            slot->cancel = true;
    }
    m_pictures.clear();
    m_shown.clear();
    m_none.clear();
    m_wanted.clear();
    m_bytes = 0;
    ++m_clears;
}

std::optional<QImage> PictureCache::picture(const QString& path, QSize box)
{
    const auto it = m_pictures.find(PictureKey { path, box });
    if (it == m_pictures.end())
        return std::nullopt;
    m_shown.splice(m_shown.end(), m_shown, it->shown);
    return it->image;
}

PictureState PictureCache::state(const QString& path, QSize box) const
{
    const PictureKey key { path, box };
    if (m_pictures.contains(key))
        return PictureState::Ready;
    if (m_none.contains(key))
        return PictureState::None;
    std::lock_guard lock(m_mutex);
    return m_priorities.contains(key) || inProgress(key) ? PictureState::Waiting : PictureState::Missing;
}

void PictureCache::setByteCap(qint64 bytes)
{
    m_byteCap = bytes;
    evict();
}

qsizetype PictureCache::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    const auto busy = std::count_if(m_slots.begin(), m_slots.end(), [](const auto& slot) { return bool(slot->key); });
    return m_priorities.size() + busy + m_made.size();
}

void PictureCache::enqueue(const PictureKey& key, qint64 priority)
{
    dequeue(key);
    m_queue.emplace(priority, key);
    m_priorities.insert(key, priority);
}

void PictureCache::dequeue(const PictureKey& key)
{
    const auto it = m_priorities.find(key);
    if (it == m_priorities.end())
        return;
    m_queue.erase(it.value());
    m_priorities.erase(it);
}

void PictureCache::cancelWaiting(const PictureKey& key)
{
    for (const auto& slot : m_slots) {
        if (slot->key == key)
            slot->cancel = true;
    }
}

bool PictureCache::inProgress(const PictureKey& key) const
{
    // Work begun before a clear() is thrown away when done, so it does not count.
    const bool working = std::any_of(m_slots.begin(), m_slots.end(),
        [&](const auto& slot) { return slot->key == key && slot->generation == m_generation; });
    return working || std::any_of(m_made.begin(), m_made.end(), [&key](const Made& made) { return made.key == key; });
}

bool PictureCache::resume(const PictureKey& key)
{
    for (const auto& slot : m_slots) {
        // Wanted again: a worker waiting for the budget for it keeps waiting.
        if (slot->key == key && slot->generation == m_generation)
            slot->cancel = false;
    }
    return inProgress(key);
}

void PictureCache::work(Slot& slot)
{
    const auto stopping = [this, &slot] { return m_stopping.load() || slot.cancel.load(); };
    for (;;) {
        PictureKey key;
        quint64 generation = 0;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            const auto next = std::prev(m_queue.end());
            key = next->second;
            m_queue.erase(next);
            m_priorities.remove(key);
            slot.key = key;
            slot.generation = generation = m_generation;
            slot.cancel = false;
        }
        std::optional<QImage> image;
        try {
            image = makePicture(key, m_budget, m_options.decodeLimit, stopping, m_options.beforeDecode);
        } catch (const std::exception&) {
            image = QImage(); // out of memory, most likely: no picture rather than a retry
        }
        bool post = false;
        {
            std::lock_guard lock(m_mutex);
            slot.key.reset();
            if (m_stopping)
                return;
            if (generation != m_generation)
                continue;
            if (!image) {
                // Given up while waiting for the budget; asked again since, it goes back to the front.
                if (!slot.cancel)
                    enqueue(key, ++m_lastPriority);
                continue;
            }
            m_made.append(Made { key, *image });
            post = !std::exchange(m_deliveryPosted, true);
        }
        if (post)
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void PictureCache::deliver()
{
    QList<Made> made;
    {
        std::lock_guard lock(m_mutex);
        made.swap(m_made);
        m_deliveryPosted = false;
    }
    const quint64 clears = m_clears;
    for (const Made& one : made) {
        // A receiver may clear the list.
        if (m_clears != clears)
            return;
        if (one.image.isNull()) {
            m_none.insert(one.key);
        } else {
            const auto old = m_pictures.find(one.key);
            if (old != m_pictures.end()) {
                m_bytes -= old->image.sizeInBytes();
                m_shown.erase(old->shown);
                m_pictures.erase(old);
            }
            m_shown.push_back(one.key);
            m_pictures.insert(one.key, Entry { one.image, std::prev(m_shown.end()) });
            m_bytes += one.image.sizeInBytes();
            evict();
        }
        emit pictureReady(one.key.path, one.key.box);
    }
}

void PictureCache::evict()
{
    // The newest picture stays even when it alone passes the cap, so that a view that asks for it gets it.
    auto it = m_shown.begin();
    while (m_bytes > m_byteCap && it != m_shown.end() && std::next(it) != m_shown.end()) {
        if (m_wanted.contains(*it)) {
            ++it;
            continue;
        }
        const auto entry = m_pictures.find(*it);
        m_bytes -= entry->image.sizeInBytes();
        m_pictures.erase(entry);
        it = m_shown.erase(it);
    }
}

} // namespace mirevo::thumbs
