#pragma once

#include "decode_budget.h"
#include "thumbnail.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace mirevo::thumbs {

struct MakeOptions {
    int box = DefaultBox;
    int threads = 0; // 0: one per core
    std::function<void(qsizetype done, qsizetype total)> progress; // on the calling thread, as the count grows
    const std::atomic<bool>* stop = nullptr; // set from anywhere: no further thumbnail is started
    qint64 decodeBudget = DefaultDecodeBudget; // shared by all workers; a larger image alone is refused
    // Taken from with others that decode at the same time (the list's pictures); its total is `decodeBudget`.
    DecodeBudget* sharedBudget = nullptr;
};

struct TooLarge {
    qsizetype index; // in the list of images
    QSize size;
};

struct Damaged {
    qsizetype index; // in the list of images
};

struct Unreadable {
    qsizetype index; // in the list of images
    QString reason; // the system's words
};

struct MadeThumbnails {
    QStringList names; // per image, in list order: the file in the folder, or empty where there is none
    QList<TooLarge> tooLarge; // in list order: images whose decoding would not fit the budget
    QList<Damaged> damaged; // in list order: images that could be read but not decoded
    // In list order: files that opened but could not be read through, or whose reads would have waited.
    QList<Unreadable> unreadable;
    bool stopped = false;
};

// Makes the thumbnails of `images` in `folder`, reusing those already there, on a pool of threads that each
// hold one decoded image at a time. Throws platform::Error when a thumbnail cannot be written.
MadeThumbnails makeThumbnails(const QStringList& images, const QString& folder, const MakeOptions& options = {});

} // namespace mirevo::thumbs
