#pragma once

#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace mirevo::imagelist {

struct ImageRow;

enum class SortKey {
    Name, // the file name, then the folder, as a person reads them: "IMG_2" before "IMG_10", any case
    DateTaken, // when the photo was taken (see takenTimeOf); rows without a date after the others
    FileDate, // the file's modification time; rows whose file cannot be read after the others
    Size, // pixel count, then width; rows without a size after the others
};

struct SortHooks {
    // Asked now and then; true ends the sort without an order.
    std::function<bool()> stop;
    // How many files have been read, for the keys that read them; called now and then, and once at the end.
    std::function<void(qsizetype done, qsizetype total)> progress;
    int progressIntervalMs = 100;
    // Threads that read the files; most of the time goes to waiting on the disk.
    int readThreads = 8;
};

// The order in which `rows` stand sorted by `key`: for each place, the index in `rows` of the row that goes
// there. Stable: rows with equal keys keep their order. Nothing when stopped.
std::optional<std::vector<int>> sortedOrder(const QList<ImageRow>& rows, SortKey key, const SortHooks& hooks = {});

// The order that reverses `count` rows, in the same form.
std::vector<int> reversedOrder(qsizetype count);

} // namespace mirevo::imagelist
