#include "rows_from_files.h"

#include "image_probe.h"
#include "image_rows_model.h"
#include "platform/thread_priority.h"

#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace mirevo::imagelist {

namespace {

// Probes the paths on a few threads, ahead of the reader, which takes the results strictly in order.
// Mostly waiting on the disk, so more threads than cores pay off on a cold cache.
class ParallelProbe {
public:
    ParallelProbe(const QStringList& paths, int threads)
        : m_paths(paths)
        , m_results(size_t(paths.size()))
        , m_ready(new std::atomic<bool>[size_t(paths.size())] {})
    {
        for (int t = 0; t < threads; ++t)
            m_workers.emplace_back([this] { work(); });
    }

    ~ParallelProbe()
    {
        m_stop = true; // the workers finish the file in hand and leave
    }

    ProbeResult take(qsizetype index)
    {
        m_ready[size_t(index)].wait(false, std::memory_order_acquire);
        return std::move(m_results[size_t(index)]);
    }

private:
    void work()
    {
        platform::lowerThisThreadsPriority();
        for (;;) {
            const qsizetype i = m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_paths.size() || m_stop.load(std::memory_order_relaxed))
                return;
            m_results[size_t(i)] = probeImageSize(m_paths[i]);
            m_ready[size_t(i)].store(true, std::memory_order_release);
            m_ready[size_t(i)].notify_one();
        }
    }

    const QStringList& m_paths;
    std::vector<ProbeResult> m_results;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<qsizetype> m_next { 0 };
    std::atomic<bool> m_stop { false };
    std::vector<std::jthread> m_workers; // last, so that they are joined before anything they use goes
};

} // namespace

void addImages(ImageRowsModel& model, const QStringList& paths, const AddHooks& hooks)
{
    probeRows(
        paths, [&model](QList<ImageRow>&& batch) { model.appendRows(batch); }, hooks);
}

void probeRows(
    const QStringList& paths, const std::function<void(QList<ImageRow>&& batch)>& append, const AddHooks& hooks)
{
    // A handful of files is not worth starting threads for.
    std::unique_ptr<ParallelProbe> parallel;
    if (paths.size() >= 32 && hooks.probeThreads > 1)
        parallel = std::make_unique<ParallelProbe>(paths, hooks.probeThreads);

    QList<ImageRow> batch;
    QElapsedTimer sinceReport;
    sinceReport.start();
    const auto flush = [&] {
        if (!batch.isEmpty())
            append(std::exchange(batch, {}));
    };

    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const ProbeResult probe = parallel ? parallel->take(i) : probeImageSize(path);
        const bool known = probe.size.isValid();
        batch.append({ path, known ? probe.size.width() : -1, known ? probe.size.height() : -1 });
        if (!known) {
            flush();
            if (hooks.failed)
                hooks.failed(path, probe.error);
        }
        if (hooks.progress && sinceReport.elapsed() >= hooks.progressIntervalMs) {
            flush();
            hooks.progress(i + 1, paths.size());
            sinceReport.restart();
        }
        if (hooks.stop && hooks.stop()) {
            flush();
            return;
        }
    }
    flush();
    if (hooks.progress)
        hooks.progress(paths.size(), paths.size());
}

} // namespace mirevo::imagelist
