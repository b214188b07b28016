#pragma once

// What the benchmarks share: medians of runs, and lists of files.

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace mirevo::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median milliseconds of `runs` runs of `job`, after one run that warms it up.
inline double medianMs(int runs, const std::function<void()>& job)
{
    std::vector<double> times;
    job();
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        job();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(std::move(times));
}

// The paths of a file with one path a line.
inline QStringList readList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QStringList paths;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            paths << line;
    }
    return paths;
}

} // namespace mirevo::bench
