#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace mirevo::imagelist {

class ImageRowsModel;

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

// Appends one row per path, in order, each with the image's size; failures and progress are reported in list
// order on the calling thread. Rows go into the model in batches, so that views and progress reports cost
// little per row.
void addImages(ImageRowsModel& model, const QStringList& paths, const AddHooks& hooks = {});

} // namespace mirevo::imagelist
