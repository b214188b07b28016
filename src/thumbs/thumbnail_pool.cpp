/*
 * Makes the thumbnails of a list of images on several threads, reusing those the folder already
 * has. Workers draw indexes from a shared counter, take their share of the decoding budget before
 * they decode, and leave names by index and problems in lists under the mutex. The calling thread
 * meanwhile only reports progress; once the workers have ended it joins them, then throws the
 * first failure or returns the results in list order.
 */
#include "thumbnail_pool.h"

#include "decode_cost.h"
#include "platform/errors.h"
#include "platform/file_write.h"
#include "thumbnail_folder.h"

#include <QDir>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace mirevo::thumbs {

MadeThumbnails makeThumbnails(const QStringList& images, const QString& folder, const MakeOptions& options)
{
    createThumbnailFolder(folder);
    const qsizetype total = images.size();
    // One element per image, sized before the threads start: each worker writes only the elements
    // of the indexes it drew, so no lock is needed. A name left empty means no thumbnail.
    std::vector<QString> names(static_cast<size_t>(total));
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = 0;
    std::atomic<bool> failed = false;
    std::mutex mutex;
    std::condition_variable workerEnded;
    int running = 0;
    QString failure;
    QList<TooLarge> tooLarge;
    QList<Damaged> damaged;
    QList<Unreadable> unreadable;
    DecodeBudget ownBudget(options.sharedBudget ? 0 : options.decodeBudget);
    DecodeBudget& budget = options.sharedBudget ? *options.sharedBudget : ownBudget;
    const QDir dir(folder);

    const auto fail = [&](const QString& message) {
        std::lock_guard lock(mutex);
        // Only the first failure keeps its message; the flag also makes the other workers stop.
        if (!failed.exchange(true))
            failure = message;
    };
    const auto stopping = [&] { return failed.load() || (options.stop && options.stop->load()); };
    // Each worker takes the next image in turn, so that every thread holds one decoded image at most.
    const auto work = [&] {
        // An exception that left a thread's function would end the whole process, so it is turned
        // into a failure that the caller gets.
        try {
            for (qsizetype i = next++; i < total && !stopping(); i = next++) {
                const QString key = thumbnailKey(images[i], options.box);
                QString name;
                // Whether the file is a JPEG or a PNG is known only after decoding, so both names
                // are tried.
                for (const char* extension : { ".jpg", ".png" }) {
                    if (dir.exists(key + QLatin1String(extension)))
                        name = key + QLatin1String(extension);
                }
                // Files are opened and read without waiting: a pipe or a device in the list is refused at once.
                if (name.isEmpty()) {
                    const DecodeCost cost = decodeCost(images[i], options.box);
                    // A negative cost stands for no estimate: the image is then charged the whole
                    // decodeBudget.
                    const qint64 bytes = cost.bytes < 0 ? options.decodeBudget : cost.bytes;
                    bool dataDamaged = false;
                    QString readFailure;
                    const auto record = [&](auto& list, auto entry) {
                        std::lock_guard lock(mutex);
                        list.append(entry);
                    };
                    if (cost.unreadable) {
                        // Said when the list was made; the page links the file as it is.
                    } else if (!cost.readFailure.isEmpty()) {
                        record(unreadable, Unreadable { i, cost.readFailure });
                    } else if (std::max(bytes, cost.whole) > options.decodeBudget) {
                        record(tooLarge, TooLarge { i, cost.size });
                    } else if (cost.damaged) {
                        record(damaged, Damaged { i });
                    } else if (!budget.take(bytes, stopping)) {
                        // This index is not counted in `done`, so the result reads as stopped.
                        break;
                    } else if (const auto thumbnail = [&] {
                                   // The guard belongs to the lambda, so the budget goes back as
                                   // soon as decoding and encoding end, also by an exception, and
                                   // is not held while the file is written.
                                   const auto given = qScopeGuard([&] { budget.give(bytes); });
                                   return makeThumbnail(images[i], options.box, bytes, &dataDamaged, &readFailure);
                               }()) {
                        name = key + u'.' + thumbnail->extension;
                        const QString path = dir.filePath(name);
                        try {
                            platform::writeWholeFile(path, thumbnail->bytes);
                        } catch (const platform::OSError& e) {
                            fail(platform::cannotCreateFileText(path, e.systemMessage()));
                            break;
                        }
                    } else if (dataDamaged) {
                        record(damaged, Damaged { i });
                    } else if (!readFailure.isEmpty()) {
                        record(unreadable, Unreadable { i, readFailure });
                    }
                }
                names[size_t(i)] = name;
                // Counts images dealt with, including those that got no thumbnail.
                ++done;
            }
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what())); // out of memory, most likely
        }
        // Every way out of the loop comes here; the caller waits for `running` to reach 0.
        std::lock_guard lock(mutex);
        --running;
        workerEnded.notify_all();
    };

    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    std::vector<std::thread> workers;
    // Set before the first thread starts: set later, it could overwrite the decrement of a worker
    // that had already ended, and the wait below would never finish.
    running = threads;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work);
    // Starts at -1 so that a count of 0 is reported too.
    qsizetype reported = -1;
    const auto report = [&] {
        if (options.progress && done != reported)
            options.progress(reported = done, total);
    };
    {
        std::unique_lock lock(mutex);
        while (!workerEnded.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
            // Unlocked while the caller's progress function runs, so that a slow one does not hold
            // up workers that need the mutex.
            lock.unlock();
            report();
            lock.lock();
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        throw platform::Error(failure);
    // Gives the final count, which the last 50 ms round may have missed.
    report();
    MadeThumbnails made;
    made.names = QStringList(names.begin(), names.end());
    // By the count, not by the stop flag: a stop that comes after the last image was finished
    // leaves this false, as does an empty list.
    made.stopped = done.load() < total;
    // Workers append as they finish, in no fixed order; sorting by index restores the order of
    // `images`.
    std::sort(tooLarge.begin(), tooLarge.end(), [](const TooLarge& a, const TooLarge& b) { return a.index < b.index; });
    made.tooLarge = tooLarge;
    std::sort(damaged.begin(), damaged.end(), [](const Damaged& a, const Damaged& b) { return a.index < b.index; });
    made.damaged = damaged;
    std::sort(unreadable.begin(), unreadable.end(),
        [](const Unreadable& a, const Unreadable& b) { return a.index < b.index; });
    made.unreadable = unreadable;
    return made;
}

} // namespace mirevo::thumbs
