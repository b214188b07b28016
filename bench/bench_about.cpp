// The About window's rain: one tick with its drawing for the 446 by 374 window at scales 1 and 2, against
// one fill of the whole surface; then the process's CPU time while the window stays open for 10 s.
//
//   QT_QPA_PLATFORM=offscreen bench_about [TICKS] [SECONDS]

#include "about/about_box.h"
#include "about/rain.h"
#include "about/rain_surface.h"
#include "online/site.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "versioninfo/hosts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace mirevo;

namespace {

// User and system time of the whole process, all its threads included, so only the difference
// between two calls tells what a stretch of work cost.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes its own copy, so sorting leaves the caller's order alone. It needs at least one time; of
// an even number it returns the upper of the two middle ones, e.g. 3 for 1, 2, 3, 4.
double medianUs(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Fills the window's need for a shell with calls that do nothing, so a run opens no other program.
class NoShell : public platform::Shell {
public:
    void openUrl(const QUrl&) override { }
    void openFile(const QString&) override { }
    void showInFileManager(const QString&) override { }
    void openInTextEditor(const QString&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    std::printf("%-34s %12s %12s\n", "", "median us", "per 50 ms");
    for (const qreal scale : { 1.0, 2.0 }) {
        about::RainSurface surface(font);
        surface.resize(QSize(446, 374), scale);
        // bounded(n) yields 0 to n - 1; a range of zero or less gives 0 without asking the
        // generator.
        about::Rain rain([](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; });
        rain.StartMatrix(452, 400, surface);
        std::vector<double> tick;
        std::vector<double> fill;
        for (int i = 0; i < ticks; ++i) {
            QElapsedTimer timer;
            timer.start();
            // begin() and end() lie inside the timed stretch, so their cost counts towards the
            // tick.
            surface.begin();
            rain.StepMatrix(surface);
            surface.end();
            tick.push_back(double(timer.nsecsElapsed()) / 1e3);
            timer.restart();
            surface.clear();
            fill.push_back(double(timer.nsecsElapsed()) / 1e3);
        }
        const double t = medianUs(tick);
        // 50 ms are 50000 us, so a median tick of 500 us prints as 1.00%.
        std::printf(
            "tick, %d drops, scale %.0f %*s %12.1f %11.2f%%\n", rain.dropCount, scale, 9, "", t, t / 50000.0 * 100);
        std::printf("baseline: one fill of the surface, scale %.0f %12.1f\n", scale, medianUs(fill));
    }

    // The whole window as the program shows it: timers, painting, the event loop.
    platform::QtDialogs dialogs;
    NoShell shell;
    auto* box = new about::TAboutBox(dialogs, shell, QCoreApplication::applicationFilePath(),
        online::makerSite(QString::fromUtf8(versioninfo::SiteHost)));
    box->show();
    // Events already pending after show() are handled here, before the first CPU reading, so their
    // cost stays out of the result.
    QCoreApplication::processEvents();
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double used = cpuSeconds() - before;
    // CPU time over wall time: 0.05 s used in 10 s prints as 0.50%. Work on several threads could
    // pass 100%.
    std::printf("window open %.1f s: %d ticks, CPU %.3f s = %.2f%% of one core\n", double(wall.elapsed()) / 1000,
        box->rain().frameCount, used, used / (double(wall.elapsed()) / 1000) * 100);
    // The window goes before the shell, the dialogs and the application, which are destroyed only
    // when main returns.
    delete box;
    return 0;
}
