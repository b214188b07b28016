// Times Add Folder in the main window as a user lives it: a fresh window, shown, loads a folder tree. For each
// run: the time until the list holds every row, and the longest stretch, from the start of the load until it is
// over, in which the window's thread ran none of the ticks of a 1 ms timer, that is, could neither paint nor take
// input. Only the event loop is watched, so the numbers mean the same whether the load holds the window's thread
// or runs elsewhere and sends rows in batches.
//
//   QT_QPA_PLATFORM=offscreen bench_window_load FOLDER EXPECTED_ROWS [RUNS] [--no-paging]
//
// One line per run and the medians on standard output; where each longest stretch fell (rows and status text
// on either side of it) on standard error. After the last run, the list is paged through with PageDown from top to
// bottom as a user pages through it, pictures and all, in the list and then in the grid: the longest stretch of the
// window's thread while it pages and the peak memory of the process; --no-paging leaves that out, for runs of the load
// alone taken in turns with another build.

#include "app/app_form.h"
#include "app/application.h"
#include "imagelist/image_rows_model.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace mirevo;

namespace {

constexpr int DeadlineMs = 10 * 60 * 1000;
constexpr int QuietMs = 200; // no rows for this long after the last one: the load is over
constexpr int SettleMs = 300; // the shown window paints and its start-up timers pass before a load

// Answers every box as a user who wants the load to go on would, and says on standard error that it came.
class AnsweringDialogs : public platform::Dialogs {
public:
    void showMessage(QWidget*, const QString& caption, const QString& text, platform::MessageIcon) override
    {
        tell(caption, text);
    }
    bool showMessageWithOption(
        QWidget*, const QString& caption, const QString& text, platform::MessageIcon, const QString&) override
    {
        tell(caption, text);
        return true; // "Skip the rest": one box per load at most
    }
    bool askYesNo(QWidget*, const QString& caption, const QString& text, platform::MessageIcon) override
    {
        tell(caption, text);
        return false;
    }
    QStringList openFiles(QWidget*, const platform::OpenFilesRequest&) override { return {}; }
    QStringList chooseFolders(QWidget*, const platform::FoldersRequest&) override { return {}; }
    QString saveFile(QWidget*, const platform::SaveFileRequest&) override { return {}; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    void beep() override { }

    int messages = 0;

private:
    void tell(const QString& caption, const QString& text)
    {
        ++messages;
        std::fprintf(stderr, "  box \"%s\": %s\n", qPrintable(caption), qPrintable(text.left(300)));
    }
};

class NoShell : public platform::Shell {
public:
    void openUrl(const QUrl&) override { }
    void openFile(const QString&) override { }
    void showInFileManager(const QString&) override { }
    void openInTextEditor(const QString&) override { }
};

struct Run {
    int rows = 0;
    double lastRowMs = 0;
    double longestBusyMs = 0;
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

void waitMs(int duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Pages through the view `name` of `form` with PageDown every `everyMs`, until it moves no further; prints
// the longest stretch without a 1 ms tick, the time it took, and the process's peak memory.
void pageThrough(app::TAppForm& form, const char* name, int everyMs)
{
    auto* list = form.findChild<QAbstractItemView*>(QString::fromLatin1(name));
    const int rows = list->model()->rowCount();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    waitMs(SettleMs);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    QEventLoop loop;
    int pages = 0;
    QTimer press;
    press.setInterval(everyMs);
    int before = -1;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // A grid's last line may end before the column the keyboard goes down in: there it stays.
        const int current = list->currentIndex().row();
        if (current >= rows - 1 || current == before) {
            loop.quit();
            return;
        }
        before = current;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &up);
        ++pages;
    });
    clock.start();
    beat.start();
    press.start();
    loop.exec();
    waitMs(SettleMs); // the pictures of the last page
    beat.stop();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("paging %s  rows %d  pages %d  ms %.0f  longest_busy_ms %.1f  peak_rss_mb %.0f\n", name, rows, pages,
        ms(clock.nsecsElapsed()), ms(longest), double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

Run measure(AnsweringDialogs& dialogs, platform::Shell& shell, const QString& folder, int expected, bool& failed,
    bool pageAfter = false)
{
    const int messagesBefore = dialogs.messages;
    auto form = std::make_unique<app::TAppForm>(dialogs, shell, QCoreApplication::applicationFilePath());
    form->show();
    waitMs(SettleMs);

    const QAbstractItemModel& rows = form->rows();
    const auto* status = form->findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"));
    const auto statusText = [status] { return status ? status->text() : QString(); };

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 started = -1;
    qint64 returned = -1;
    qint64 lastRow = -1;

    // The heartbeat: every gap between two ticks is time in which the window's thread did something else.
    qint64 lastTick = 0;
    int rowsAtLastTick = 0;
    QString statusAtLastTick;
    qint64 longest = 0;
    qint64 longestStart = 0;
    int rowsBeforeLongest = 0;
    int rowsAfterLongest = 0;
    QString statusBeforeLongest;
    QString statusAfterLongest;
    int stretchesOver100Ms = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 gap = now - lastTick;
        if (gap >= 100'000'000)
            ++stretchesOver100Ms;
        if (gap > longest) {
            longest = gap;
            longestStart = lastTick;
            rowsBeforeLongest = rowsAtLastTick;
            rowsAfterLongest = rows.rowCount();
            statusBeforeLongest = statusAtLastTick;
            statusAfterLongest = statusText();
        }
        lastTick = now;
        rowsAtLastTick = rows.rowCount();
        statusAtLastTick = statusText();
    });

    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(QuietMs);
    QObject::connect(&quiet, &QTimer::timeout, [&] {
        if (returned < 0)
            quiet.start(); // a load that holds the thread is over only when it gives it back
        else
            loop.quit();
    });
    // What inserting rows costs the window's thread: the model, and the views, whose slots were connected
    // earlier and so run between these two.
    qint64 insertStart = 0;
    qint64 insertTotal = 0;
    qint64 insertLongest = 0;
    int inserts = 0;
    const QMetaObject::Connection aboutToInsert = QObject::connect(
        &rows, &QAbstractItemModel::rowsAboutToBeInserted, [&] { insertStart = clock.nsecsElapsed(); });
    const QMetaObject::Connection inserted = QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&] {
        const qint64 took = clock.nsecsElapsed() - insertStart;
        insertTotal += took;
        insertLongest = std::max(insertLongest, took);
        ++inserts;
        if (lastRow < 0 && rows.rowCount() >= expected)
            lastRow = clock.nsecsElapsed() - started;
        if (lastRow >= 0)
            quiet.start();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        // A load that holds the thread would never give it back to a loop that is told to quit.
        std::fprintf(stderr, "error: %d of %d rows after %d s\n", rows.rowCount(), expected, DeadlineMs / 1000);
        std::fflush(nullptr);
        std::_Exit(1);
    });

    QTimer::singleShot(0, form.get(), [&] {
        started = clock.nsecsElapsed();
        form->KlasorYukle(folder);
        returned = clock.nsecsElapsed() - started;
    });
    clock.start();
    beat.start();
    deadline.start(DeadlineMs);
    loop.exec();
    beat.stop();
    QObject::disconnect(aboutToInsert);
    QObject::disconnect(inserted);

    Run run;
    run.rows = rows.rowCount();
    run.lastRowMs = ms(lastRow);
    run.longestBusyMs = ms(longest);
    if (run.rows != expected) {
        std::fprintf(stderr, "error: %d rows, %d expected\n", run.rows, expected);
        failed = true;
    }
    std::fprintf(stderr,
        "  longest stretch from %.0f ms (rows %d, status \"%s\") to %.0f ms (rows %d, status \"%s\"); "
        "%d stretches of 100 ms or more; %d insertions, %.0f ms in all, the longest %.0f ms; KlasorYukle returned "
        "after %.0f ms; %d boxes\n",
        std::max(0.0, ms(longestStart - started)), rowsBeforeLongest, qPrintable(statusBeforeLongest),
        ms(longestStart + longest - started), rowsAfterLongest, qPrintable(statusAfterLongest), stretchesOver100Ms,
        inserts, ms(insertTotal), ms(insertLongest), ms(returned), dialogs.messages - messagesBefore);
    if (pageAfter && !failed) {
        pageThrough(*form, "ListView1", 30);
        // The same rows as the grid of large pictures.
        form->findChild<QAction*>(QStringLiteral("ShowPictures1"))->trigger();
        waitMs(SettleMs);
        pageThrough(*form, "PictureGrid1", 30);
    }
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print(const char* label, int rows, double lastRowMs, double longestBusyMs)
{
    std::printf("%-8s rows %d  last_row_ms %.1f  longest_busy_ms %.1f\n", label, rows, lastRowMs, longestBusyMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const bool paging = !(argc == 5 && std::strcmp(argv[4], "--no-paging") == 0);
    if (argc < 3 || argc > 5 || (argc == 5 && paging)) {
        std::fprintf(
            stderr, "usage: QT_QPA_PLATFORM=offscreen %s FOLDER EXPECTED_ROWS [RUNS] [--no-paging]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto ownedDialogs = std::make_unique<AnsweringDialogs>();
    AnsweringDialogs& dialogs = *ownedDialogs;
    app::Application application(argc, argv, std::move(ownedDialogs), std::make_unique<NoShell>());
    const QString folder = QDir::toNativeSeparators(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    const int expected = std::atoi(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (expected < 1 || runs < 1) {
        std::fprintf(stderr, "EXPECTED_ROWS and RUNS must be at least 1\n");
        return 2;
    }

    bool failed = false;
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i) {
        const Run run = measure(dialogs, application.shell(), folder, expected, failed, paging && i == runs - 1);
        results.push_back(run);
        print(qPrintable(QStringLiteral("run %1").arg(i + 1)), run.rows, run.lastRowMs, run.longestBusyMs);
        if (failed)
            return 1;
    }
    std::vector<double> lastRow;
    std::vector<double> busy;
    for (const Run& run : results) {
        lastRow.push_back(run.lastRowMs);
        busy.push_back(run.longestBusyMs);
    }
    print("median", expected, median(lastRow), median(busy));
    return 0;
}
