/*
 * Works out sort orders as lists of row indices and leaves the rows themselves untouched. The keys
 * are built first, one per row at the row's own index, and then the indices are stably sorted by
 * looking the keys up. Keys that need the files go through readKeys, which may spread the reading
 * over threads but calls the hooks on the calling thread only. A stop is noticed while keys are
 * being built, not during the sort that follows.
 */
#include "row_sort.h"

#include "image_rows_model.h"
#include "platform/path_style.h"
#include "platform/thread_priority.h"
#include "taken_date.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

namespace mirevo::imagelist {

namespace {

// Reads one key per row on a few threads while the calling thread asks whether to stop and reports how far they
// came; a short list is read on the calling thread alone.
template <typename Key>
bool readKeys(
    const QList<ImageRow>& rows, std::vector<Key>& keys, const SortHooks& hooks, Key (*read)(const QString& path))
{
    // Sized before any worker starts, so that each thread writes its own element and the vector
    // never reallocates under them.
    keys.assign(size_t(rows.size()), Key {});
    // One thread for each 64 rows, up to the hook's limit: 63 rows give 0, 200 give 3, and 1000
    // give 8 with the default limit. A negative limit counts as 0.
    const int threads = int(std::clamp<qsizetype>(rows.size() / 64, 0, std::max(hooks.readThreads, 0)));
    const auto report = [&](qsizetype done) {
        if (hooks.progress)
            hooks.progress(done, rows.size());
    };
    if (threads == 0) {
        QElapsedTimer sinceReport;
        sinceReport.start();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (hooks.stop && hooks.stop())
                return false;
            keys[size_t(i)] = read(rows[i].path);
            if (sinceReport.elapsed() >= hooks.progressIntervalMs) {
                sinceReport.restart();
                report(i + 1);
            }
        }
        report(rows.size());
        return true;
    }

    std::atomic<qsizetype> next { 0 };
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::condition_variable allRead;
    qsizetype done = 0; // under the mutex
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            platform::lowerThisThreadsPriority();
            for (;;) {
                // Hands each row to exactly one worker. Relaxed order is enough, as the keys reach
                // the caller through the mutex and the joins, not through this counter.
                const qsizetype i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= rows.size() || stop.load(std::memory_order_relaxed))
                    return;
                keys[size_t(i)] = read(rows[i].path);
                // Counted only after the key is stored. Taking the mutex also keeps the last
                // notification from falling between the caller's check of `done` and its wait.
                std::lock_guard lock(mutex);
                if (++done == rows.size())
                    allRead.notify_all();
            }
        });
    }
    {
        const auto interval = std::chrono::milliseconds(std::max(hooks.progressIntervalMs, 1));
        std::unique_lock lock(mutex);
        // The lock is let go around both hooks, so that a slow one does not hold up the workers'
        // counting.
        for (;;) {
            // Asked before the first wait, so that a stop asked for at once is always seen.
            lock.unlock();
            const bool stopping = hooks.stop && hooks.stop();
            lock.lock();
            if (stopping) {
                stop = true;
                break;
            }
            if (done == rows.size())
                break;
            const qsizetype now = done;
            lock.unlock();
            report(now);
            lock.lock();
            // Returns early once the last key is in; otherwise the timeout brings the loop round
            // to ask for a stop and report again.
            allRead.wait_for(lock, interval, [&] { return done == rows.size(); });
        }
    }
    // Needed after a stop too: the workers use this function's locals by reference, and destroying
    // a joinable std::thread ends the program. A stop therefore still waits for the files being
    // read.
    for (std::thread& worker : workers)
        worker.join();
    if (stop)
        return false;
    report(rows.size());
    return true;
}

std::optional<qint64> modificationTime(const QString& path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified.toMSecsSinceEpoch();
}

// Rows with a key first, in the key's order; the others after them, as they were.
template <typename Key> void sortByOptional(std::vector<int>& order, const std::vector<std::optional<Key>>& keys)
{
    // Two rows without keys compare as equal both ways, which gives the strict weak ordering that
    // stable_sort requires and keeps them in list order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& x = keys[size_t(a)];
        const auto& y = keys[size_t(b)];
        if (!x || !y)
            return x.has_value() && !y.has_value();
        return *x < *y;
    });
}

} // namespace

std::optional<std::vector<int>> sortedOrder(const QList<ImageRow>& rows, SortKey key, const SortHooks& hooks)
{
    std::vector<int> order(size_t(rows.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);

    switch (key) {
    case SortKey::Name: {
        // Qt's "C" collation compares code points only, without numbers or case; such a system gets English.
        const QLocale locale = QLocale().name() == QLatin1String("C") ? QLocale(QLocale::English) : QLocale();
        QCollator collator(locale);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const bool windows = platform::nativePathStyle() == platform::PathStyle::Windows;
        std::vector<std::pair<QCollatorSortKey, QCollatorSortKey>> keys;
        keys.reserve(order.size());
        for (const ImageRow& row : rows) {
            // Stays -1 for a path without a folder: the name then starts at 0 and the folder part
            // is empty. For "a/b.jpg" it is 1, which gives "b.jpg" and "a".
            qsizetype slash = row.path.lastIndexOf(u'/');
            if (windows)
                slash = std::max(slash, row.path.lastIndexOf(u'\\'));
            const QStringView path(row.path);
            keys.emplace_back(collator.sortKey(path.mid(slash + 1).toString()),
                collator.sortKey(path.first(std::max<qsizetype>(slash, 0)).toString()));
            if (hooks.stop && (keys.size() % 4096) == 0 && hooks.stop())
                return std::nullopt;
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& x = keys[size_t(a)];
            const auto& y = keys[size_t(b)];
            if (const int c = x.first.compare(y.first))
                return c < 0;
            return x.second.compare(y.second) < 0;
        });
        break;
    }
    case SortKey::DateTaken:
    case SortKey::FileDate: {
        std::vector<std::optional<qint64>> keys;
        if (!readKeys(rows, keys, hooks, key == SortKey::DateTaken ? &takenTimeOf : &modificationTime))
            return std::nullopt;
        sortByOptional(order, keys);
        break;
    }
    case SortKey::Size: {
        // Pixel count, then width: 100 x 200 and 200 x 100 both have 20000 pixels, so the narrower
        // comes first. The product is taken in 64 bits, since two 32-bit sides can overflow 32.
        std::vector<std::optional<std::pair<qint64, qint32>>> keys;
        keys.reserve(order.size());
        for (const ImageRow& row : rows) {
            if (row.width < 0 || row.height < 0)
                keys.emplace_back();
            else
                keys.emplace_back(std::pair { qint64(row.width) * row.height, row.width });
        }
        sortByOptional(order, keys);
        break;
    }
    }
    return order;
}

std::vector<int> reversedOrder(qsizetype count)
{
    std::vector<int> order(size_t(std::max<qsizetype>(count, 0)));
    // Counts up from the back: 3 rows give 2, 1, 0.
    std::iota(order.rbegin(), order.rend(), 0);
    return order;
}

} // namespace mirevo::imagelist
