// Times opening a page of 10,000 images and writing it again, as "Open Page..." and a run of
// mirevo-page --from PAGE --output PAGE do, and checks that the page comes back byte for byte. Then the slope of
// reading against the size of the file: hostile pages whose first style was cut and followed by its closing quote
// and bracket on one line of 1 to 16 MB, and pages of our own of many images (each doubling of the bytes should
// about double the time); and how soon a read ends once it is asked to stop, on the longest line and on a page of
// almost 256 MB.
//
//   bench_page_read [RUNS]

#include "bench_support.h"
#include "page/gallery_page.h"
#include "page/page_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace mirevo;

namespace {

using bench::medianMs;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A page of ours whose first image's style was cut after its height and followed on its line by `piece` up to
// `lineBytes`, the rest of the page after it.
QByteArray craftedPage(page::TLinkMode mode, const QByteArray& piece, qsizetype lineBytes)
{
    page::TGallerySettings settings;
    settings.LinkMode = mode;
    const QByteArray original = page::buildGalleryPageBytes({ "/w/a.jpg", "/w/b.jpg", "/w/c.jpg" }, settings,
        QStringLiteral("/w/gallery.html"), QStringLiteral("cdn.example"), page::PathStyle::Posix);
    const qsizetype image = original.indexOf("<img src=");
    const qsizetype lineStart = original.lastIndexOf('\n', image) + 1;
    const qsizetype cut = original.indexOf("height: 100px", image) + 13;
    QByteArray crafted = original.first(cut);
    crafted.reserve(lineStart + lineBytes + original.size());
    while (crafted.size() - lineStart + piece.size() <= lineBytes)
        crafted += piece;
    return crafted + original.sliced(original.indexOf("\r\n", image));
}

// Reads the page at `path` whole, with or without a refusal; false when it was stopped.
bool readOnce(const QString& path, const std::function<bool()>& stop = {})
{
    try {
        page::readGalleryPage(path, page::PathStyle::Posix, stop);
    } catch (const page::ReadStopped&) {
        return false;
    } catch (const page::NotOurPage&) {
    }
    return true;
}

// The time of reading files of growing size, and its ratio to the one before.
void slope(const char* title, int runs, const QString& path, const std::vector<std::pair<QString, QByteArray>>& sizes)
{
    std::printf("%s\n", title);
    double before = 0;
    for (const auto& [name, bytes] : sizes) {
        writeFile(path, bytes);
        const double ms = medianMs(runs, [&] { readOnce(path); });
        if (before > 0)
            std::printf(
                "  %-22s %9.1f MB %10.1f ms   x%.2f\n", qPrintable(name), double(bytes.size()) / 1e6, ms, ms / before);
        else
            std::printf("  %-22s %9.1f MB %10.1f ms\n", qPrintable(name), double(bytes.size()) / 1e6, ms);
        before = ms;
    }
}

// How soon a stop is heeded: the longest stretch between two questions of a whole read (and before the first and
// after the last), and the time from a stop set by another thread to the read's end, at several points of it.
void stopping(const char* title, const QString& path)
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Clock::time_point last = Clock::now();
    const Clock::time_point start = last;
    Clock::duration longest {};
    qint64 questions = 0;
    readOnce(path, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        ++questions;
        return false;
    });
    const Clock::time_point end = Clock::now();
    longest = std::max(longest, end - last);
    const double whole = ms(end - start);

    // Seen: the question answered with the stop; over: the read has returned, its memory given back.
    double latestSeen = 0;
    double latestOver = 0;
    int stoppedReads = 0;
    for (int tenth = 1; tenth <= 9; ++tenth) {
        std::atomic_bool stop = false;
        bool ended = true;
        Clock::time_point seen;
        std::thread reader([&] {
            ended = readOnce(path, [&] {
                if (!stop.load())
                    return false;
                seen = Clock::now();
                return true;
            });
        });
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(whole * tenth / 10));
        const Clock::time_point asked = Clock::now();
        stop = true;
        reader.join();
        if (!ended) {
            latestSeen = std::max(latestSeen, ms(seen - asked));
            latestOver = std::max(latestOver, ms(Clock::now() - asked));
            ++stoppedReads;
        }
    }
    std::printf("%s: a whole read %.1f ms, %lld questions, longest stretch without one %.2f ms; "
                "a stop seen within %.2f ms, the read over within %.2f ms (%d of 9 reads stopped)\n",
        title, whole, questions, ms(longest), latestSeen, latestOver, stoppedReads);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir dir;
    const QString pagePath = dir.filePath(QStringLiteral("gallery.html"));
    QStringList images;
    for (int i = 0; i < 10000; ++i) {
        images << QStringLiteral("/home/ünïcode user/Bilder/%1/Urlaub in Köln — Tag %2/写真 IMG_%3 #%4.jpg")
                      .arg(2000 + i / 5000)
                      .arg(i / 100)
                      .arg(i, 6, 10, QLatin1Char('0'))
                      .arg(i % 7);
    }
    page::TGallerySettings settings;
    settings.FooterText = page::defaultFooterText(QStringLiteral("www.zelmora.example"), QStringLiteral("Mirevo"));
    const QString cdn = QStringLiteral("cdnjs.cloudflare.com");
    const QByteArray original = page::buildGalleryPageBytes(images, settings, pagePath, cdn);
    page::writeGalleryPage(pagePath, original);

    page::PageContents read;
    const double readOnly = medianMs(runs, [&] { read = page::readGalleryPage(pagePath); });
    const double both = medianMs(runs, [&] {
        const page::PageContents contents = page::readGalleryPage(pagePath);
        page::writeGalleryPage(
            pagePath, page::buildGalleryPageBytes(contents.images, contents.settings, pagePath, cdn));
    });
    if (read.images != images || page::buildGalleryPageBytes(read.images, read.settings, pagePath, cdn) != original) {
        std::fprintf(stderr, "the page did not come back as it was\n");
        return 1;
    }
    std::printf("page of 10,000 images, %.1f MB, %d runs, median\n", double(original.size()) / 1e6, runs);
    std::printf("open the page                   %10.1f ms\n", readOnly);
    std::printf("open it and write it again      %10.1f ms\n", both);

    // The slope: every doubling of the bytes should double the time, not square it.
    const QString slopePath = dir.filePath(QStringLiteral("slope.html"));
    std::vector<std::pair<QString, QByteArray>> lines;
    std::vector<std::pair<QString, QByteArray>> separators;
    for (const qint64 megabytes : { 1, 2, 4, 8, 16 }) {
        const qsizetype bytes = megabytes == 16 ? page::MaxPageLineBytes - 64 : qsizetype(megabytes << 20);
        const QString name = QStringLiteral("line of %1 MB").arg(megabytes);
        lines.emplace_back(name, craftedPage(page::TLinkMode::NoLink, "\"><br>", bytes));
        separators.emplace_back(
            name, craftedPage(page::TLinkMode::Popup, "; width: 1; margin: 2; border: 3\"></a><br>", bytes));
    }
    slope("a style cut after its height, then \"><br> again and again on its line (refused)", runs, slopePath, lines);
    lines.clear();
    slope("a style cut after its height, then its separators and \"></a><br> again and again (refused)", runs,
        slopePath, separators);
    separators.clear();
    std::vector<std::pair<QString, QByteArray>> pages;
    for (const int count : { 25'000, 50'000, 100'000, 200'000, 400'000 }) {
        QStringList paths = images;
        for (int i = images.size(); i < count; ++i)
            paths << images[i % images.size()];
        pages.emplace_back(
            QStringLiteral("%1 images").arg(count), page::buildGalleryPageBytes(paths, settings, slopePath, cdn));
    }
    slope("pages of our own (read)", runs, slopePath, pages);
    pages.clear();

    // A stop, on the longest line and on a page near the largest: a header of lines of a megabyte, then images.
    writeFile(slopePath, craftedPage(page::TLinkMode::NoLink, "\"><br>", page::MaxPageLineBytes - 64));
    stopping("a line of 16 MB", slopePath);
    {
        page::TGallerySettings large = settings;
        QString header;
        const QString headerLine = QString(QStringLiteral("Çiçekler <b>ünï</b> ")).repeated(50'000) + u'\n';
        while (header.size() < 90'000'000)
            header += headerLine;
        large.HeaderText = header;
        QStringList paths;
        for (int i = 0; paths.size() < 320'000; ++i)
            paths << images[i % images.size()];
        const QByteArray bytes = page::buildGalleryPageBytes(paths, large, slopePath, cdn);
        std::printf("a page of %.1f MB:\n", double(bytes.size()) / 1e6);
        writeFile(slopePath, bytes);
    }
    stopping("a page near 256 MB", slopePath);
    return 0;
}
