#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace mirevo::imagelist {

class ImageRowsModel;
struct ImageRow;

struct AddHooks {
    // A file whose size cannot be told; its row is already in the list, without a size.
    std::function<void(const QString& path, const QString& error)> failed;
    // How far the adding has come; called now and then, and once at the end.
    std::function<void(qsizetype done, qsizetype total)> progress;
    int progressIntervalMs = 50;
    // Asked after each file; true ends the adding there, with the rows added so far.
    std::function<bool()> stop;
    // Threads that read image headers ahead of the list; 1 reads them one by one on the calling thread.
    int probeThreads = 8;
};

// Gives one row per path, in order, each with the image's size, to `append` in batches, so that views and
// progress reports cost little per row; failures and progress are reported in list order, all on the calling
// thread, which may be a worker's.
void probeRows(
    const QStringList& paths, const std::function<void(QList<ImageRow>&& batch)>& append, const AddHooks& hooks = {});

// Appends one row per path to the model, as probeRows gives them.
void addImages(ImageRowsModel& model, const QStringList& paths, const AddHooks& hooks = {});

} // namespace mirevo::imagelist
