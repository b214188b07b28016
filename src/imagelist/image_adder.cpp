/*
 * Probes each path for its size and passes the rows to the model in batches, written out before
 * any callback so that the callback finds them in the list.
 */
#include "image_adder.h"

#include "image_probe.h"
#include "image_rows_model.h"

#include <QElapsedTimer>

namespace mirevo::imagelist {

void addImages(ImageRowsModel& model, const QStringList& paths, const AddHooks& hooks)
{
    QList<ImageRow> batch;
    QElapsedTimer sinceReport;
    sinceReport.start();
    const auto flush = [&] {
        model.appendRows(batch);
        batch.clear();
    };

    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const ProbeResult probe = probeImageSize(path);
        // A size that cannot be told becomes -1 in both fields, which the model's data() shows as
        // blank cells.
        batch.append(
            { path, probe.size.isValid() ? probe.size.width() : -1, probe.size.isValid() ? probe.size.height() : -1 });
        if (!probe.size.isValid()) {
            flush();
            if (hooks.failed)
                hooks.failed(path, probe.error);
        }
        if (hooks.progress && sinceReport.elapsed() >= hooks.progressIntervalMs) {
            flush();
            hooks.progress(i + 1, paths.size());
            sinceReport.restart();
        }
    }
    // Adds the rows gathered since the last report; with no paths, appendRows gets an empty batch
    // and does nothing.
    flush();
    if (hooks.progress)
        hooks.progress(paths.size(), paths.size());
}

} // namespace mirevo::imagelist
