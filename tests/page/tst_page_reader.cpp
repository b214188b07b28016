/*
 * Checks that the gallery page reader undoes what the page writer does. Most tests build a page
 * with buildGalleryPageBytes, parse it with parseGalleryPage, compare the images and settings,
 * then build the page again and compare it byte for byte. Others change the built bytes first and
 * expect either a tolerant read or a refusal that names the first line that does not fit. The
 * tests of files, sizes and stops go through readGalleryPage on a real path, some of them on a
 * second thread. Helpers at the top make the settings, crafted pages and expected messages, and
 * the data slots fill the tables that the test slots run through.
 */
#include "page/gallery_page.h"
#include "page/page_reader.h"

#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <sys/stat.h>

using namespace mirevo::page;

// Qt Test keeps a table's cells by their metatype, so a type used as a column below has to be
// known to Qt's type system; these declarations do that for the types that are not Qt's own.
Q_DECLARE_METATYPE(mirevo::page::PathStyle)
Q_DECLARE_METATYPE(mirevo::page::TGallerySettings)
Q_DECLARE_METATYPE(std::optional<mirevo::page::PageThumbnails>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(mirevo::page::TLinkMode)

namespace {

// The writer takes this host as an argument and the reader does not, so pages that are to be
// compared by their bytes must be built with the same one.
const QString Cdn = QStringLiteral("cdnjs.cloudflare.com");

// Only the footer is set here; the other fields keep what TGallerySettings starts with, and some
// tests compare a whole read result with this value.
TGallerySettings defaults()
{
    TGallerySettings settings;
    settings.FooterText = defaultFooterText(QStringLiteral("www.zelmora.example"), QStringLiteral("Mirevo"));
    return settings;
}

// Starts from defaults(), sets the mode and then lets `change` alter anything, so a change could
// also override the mode. The check for an empty function is needed because calling an empty
// std::function throws.
TGallerySettings with(TLinkMode mode, const std::function<void(TGallerySettings&)>& change = {})
{
    TGallerySettings settings = defaults();
    settings.LinkMode = mode;
    if (change)
        change(settings);
    return settings;
}

// The page as the program writes it again from what was read.
QByteArray writtenAgain(const PageContents& read, const QString& pagePath, PathStyle style,
    const std::optional<PageThumbnails>& thumbnails, const std::optional<QString>& scripts)
{
    // What was read holds only whether there are thumbnails and the size of their box. The folder
    // and file names therefore come from the test's own case, while the box comes from the reader,
    // so a box misread shows up in the bytes.
    std::optional<PageThumbnails> again;
    if (read.thumbnails)
        again = PageThumbnails { thumbnails ? thumbnails->folderName : QString(),
            thumbnails ? thumbnails->names : QStringList(), read.thumbnailBox };
    // The scripts' folder is passed on only if the reader reported local scripts. A page that was
    // given a folder but has no popup reads as having none, and must still come out the same
    // without it.
    return buildGalleryPageBytes(
        read.images, read.settings, pagePath, Cdn, style, again, read.localScripts ? scripts : std::nullopt);
}

// Turns a refusal into its message so that a table can compare it. Other exceptions are let
// through and fail the test.
QString refusal(const QByteArray& bytes, const QString& pagePath = QStringLiteral("/w/gallery.html"))
{
    try {
        parseGalleryPage(bytes, pagePath, PathStyle::Posix);
    } catch (const NotOurPage& error) {
        return error.message();
    }
    // A page that was accepted gives this marker, which equals none of the expected messages, so a
    // wrong acceptance fails the comparison and is easy to see in its output.
    return QStringLiteral("<read>");
}

// The message starts with the file name, so this fits only pages read under the name gallery.html.
// Lines count from 1.
QString notOurs(int line)
{
    return QStringLiteral("gallery.html: line %1 is not part of a page that Mirevo writes").arg(line);
}

// Writes the file and hands back its path, so that the call can stand inside another expression.
// It closes the file on return, which flushes the buffered bytes before a reader opens it.
QString written(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY cannot be used here, since on failure it returns without a value from a function
    // that must return one; qFatal ends the whole run instead. A short write counts as a failure
    // too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A page we wrote, its first image's style cut after `cut` and followed on its line by copies of `piece` up to
// `lineBytes`; the rest of the page follows on the lines after it. `imageLine` is told the line of that image.
QByteArray craftedPage(
    TLinkMode mode, const QByteArray& cut, const QByteArray& piece, qsizetype lineBytes, int& imageLine)
{
    // Both `cut` and an image must occur in the page built here. With a `cut` that is not found,
    // indexOf gives -1 and the page would be cut near its very start.
    TGallerySettings settings = defaults();
    settings.LinkMode = mode;
    const QByteArray page = buildGalleryPageBytes(
        { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg" }, settings, "/w/gallery.html", Cdn, PathStyle::Posix);
    const qsizetype image = page.indexOf("<img src=");
    // In the modes with a link the line begins with the anchor and not with the image, so the
    // start is found by going back to the last line feed before the image.
    const qsizetype lineStart = page.lastIndexOf('\n', image) + 1;
    const qsizetype lineEnd = page.indexOf("\r\n", image);
    // The search starts at the image, so the same text in the head of the page cannot be taken for
    // the image's style.
    const qsizetype cutEnd = page.indexOf(cut, image) + cut.size();
    imageLine = int(page.first(image).count('\n')) + 1;
    QByteArray crafted = page.first(cutEnd);
    // Reserves more than the result can take, so that filling a line of 16 MB with pieces of a few
    // bytes does not move the buffer again and again.
    crafted.reserve(lineStart + lineBytes + page.size());
    // Only whole pieces are added and the line never grows past `lineBytes` by them. With the six
    // bytes of `"><br>` and a limit of 1000, the line ends up with 995 to 1000 bytes.
    while (crafted.size() - lineStart + piece.size() <= lineBytes)
        crafted += piece;
    // Goes on from the line end of the original line, so the lines after it stay as written, while
    // whatever else stood on the image's line is dropped.
    return crafted + page.sliced(lineEnd);
}

// Reads `pagePath` on a thread of its own while the stop answers with `stop`: "read", "stopped" or the failure.
class ReadOnAThread {
public:
    // The function run by the thread keeps `this`, so the object has to stay where it was made:
    // the unique_ptr rules out a copy, and the declared destructor keeps the compiler from adding
    // a move. `stop` is called on the new thread, so whatever it touches must be shared between
    // threads properly and outlive this object.
    ReadOnAThread(const QString& pagePath, std::function<bool()> stop)
        : m_thread(QThread::create([this, pagePath, stop = std::move(stop)] {
            // No exception may leave the thread's function, so the expected ones become text here.
            // The stop is caught first to keep it apart from failures; the refusal of a foreign
            // page comes in through the general platform error, as its message.
            try {
                readGalleryPage(pagePath, PathStyle::Posix, stop);
                m_outcome = "read";
            } catch (const ReadStopped&) {
                m_outcome = "stopped";
            } catch (const mirevo::platform::Error& error) {
                m_outcome = error.message();
            }
        }))
    {
        // Started in the body and not in the initialiser, because m_outcome is constructed after
        // m_thread and the thread writes to it.
        m_thread->start();
    }
    // Waits for the thread before the members go away: the thread writes m_outcome until its end,
    // and destroying a QThread that still runs aborts the program. A `stop` that blocks for ever
    // would therefore hang here.
    ~ReadOnAThread() { m_thread->wait(); }
    bool finished() const { return m_thread->isFinished(); }
    // To be asked only once finished() is true. Nothing locks m_outcome, and until then the other
    // thread may be writing it.
    QString outcome() const { return m_outcome; }

private:
    std::unique_ptr<QThread> m_thread;
    QString m_outcome;
};

} // namespace

// Qt Test runs each private slot, and before a slot `x` the slot `x_data`, if there is one; the
// test then runs once for each row of that table, with QFETCH taking the cells by column name and
// exact type. A column's type and the QFETCH type must be changed together.
class TestPageReader : public QObject {
    Q_OBJECT

private slots:
    // Write, read, write again: the same bytes, the same images, the same settings.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<TGallerySettings>("settings");
        QTest::addColumn<QString>("pagePath");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<std::optional<PageThumbnails>>("thumbnails");
        QTest::addColumn<std::optional<QString>>("scripts");

        const QString page = QStringLiteral("/w/site/gallery.html");
        // Seen from the folder of the page, /w/site, these lie beside it, below it, above it and
        // elsewhere, up to the root, so that the different forms of address the writer chooses
        // between are read back.
        const QStringList places = { "/w/site/beside.jpg", "/w/site/trip/day 1/below.png", "/w/above.gif",
            "/elsewhere/far.jpg", "/root.jpg" };
        // Names with characters that mean something in an address or in HTML: space, #, &, %, ?,
        // quotes, brackets, a tab and non-ASCII letters. A colon in the first segment could pass
        // for a scheme, as in 12:30.jpg, and file:x.jpg even looks like a file address.
        const QStringList awkward = { "/w/site/a b.jpg", "/w/site/#1 & 2.jpg", "/w/site/100%.jpg", "/w/site/why?.jpg",
            "/w/site/12:30.jpg", "/w/site/a:b/c.jpg", QStringLiteral("/w/site/été/写真 ünï.jpg"),
            "/w/site/\"quoted\" <x>.jpg", "/w/site/file:x.jpg", "/w/site/tab\there.jpg" };
        const std::optional<PageThumbnails> none;
        const std::optional<QString> network;
        // The names run in step with the five entries of `places`. The second is empty, and its
        // image must still be read back in its place.
        const PageThumbnails thumbs { "gallery-thumbs", { "0a1b.jpg", "", "2c3d.png", "4e5f.jpg", "6a7b.jpg" }, 256 };
        const QString beside = QStringLiteral("gallery-files");

        const QList<QPair<const char*, TLinkMode>> modes = { { "no link", TLinkMode::NoLink },
            { "same tab", TLinkMode::SameTab }, { "new tab", TLinkMode::NewTab }, { "popup", TLinkMode::Popup } };
        // Each of the four modes gets the same five rows, which makes 20, since the markup around
        // an image depends on the mode.
        for (const auto& [name, mode] : modes) {
            QTest::addRow("%s", name) << places << with(mode) << page << PathStyle::Posix << none << network;
            QTest::addRow("%s, awkward names", name)
                << awkward << with(mode) << page << PathStyle::Posix << none << network;
            QTest::addRow("%s, thumbnails", name)
                << places << with(mode) << page << PathStyle::Posix << std::optional(thumbs) << network;
            // The box is left at its default here, and roundTrip expects the reader to report that
            // same value.
            QTest::addRow("%s, thumbnails of an older page", name)
                << places << with(mode) << page << PathStyle::Posix
                << std::optional(PageThumbnails { thumbs.folderName, thumbs.names }) << network;
            // Covers the folder of the page, a folder below it, another folder on the drive,
            // another drive and a network share, with backslashes as separators.
            QTest::addRow("%s, windows paths", name)
                << QStringList { "C:\\Web\\Trip\\beach 1.jpg", "C:\\Web\\x.jpg", "C:\\Other\\y #2.png",
                       "D:\\Photos\\sunset.png", "\\\\server\\share\\z.jpg", QStringLiteral("C:\\Web\\été\\写真.jpg") }
                << with(mode) << "C:\\Web\\gallery.html" << PathStyle::Windows << none << network;
        }
        QTest::newRow("popup, scripts beside the page")
            << places << with(TLinkMode::Popup) << page << PathStyle::Posix << none << std::optional(beside);
        // The folder's name holds a colon, so a relative address that began with it plainly would
        // be taken for one with the scheme `a`.
        QTest::newRow("popup, scripts beside a page of a name with a colon")
            << places << with(TLinkMode::Popup) << "/w/site/a:b.html" << PathStyle::Posix << none
            << std::optional(QStringLiteral("a:b-files"));
        QTest::newRow("popup, scripts and thumbnails beside")
            << places << with(TLinkMode::Popup) << page << PathStyle::Posix << std::optional(thumbs)
            << std::optional(beside);
        // The same trap as with the scripts' folder, this time in the address of each thumbnail,
        // and with a box size that no other row uses.
        QTest::newRow("thumbnails in a folder of a name with a colon")
            << places << with(TLinkMode::NoLink) << "/w/site/a:b.html" << PathStyle::Posix
            << std::optional(PageThumbnails { "a:b-thumbs", thumbs.names, 96 }) << network;
        QTest::newRow("a page on a network share")
            << QStringList { "\\\\server\\share\\site\\a.jpg", "\\\\server\\share\\b.jpg", "\\\\other\\share\\c.jpg" }
            << with(TLinkMode::SameTab) << "\\\\server\\share\\site\\g.html" << PathStyle::Windows << none << network;
        // The folder of this page is the root itself, whose path already ends in a separator, so
        // joining it with a name must not add a second one.
        QTest::newRow("a page at the root") << QStringList { "/a.jpg", "/x/b.jpg" } << with(TLinkMode::SameTab)
                                            << "/g.html" << PathStyle::Posix << none << network;
        QTest::newRow("header and footer of HTML on several lines")
            << places
            << with(TLinkMode::Popup,
                   [](TGallerySettings& s) {
                       // CR LF and a bare LF are mixed on purpose. Both must come back as they
                       // were, so the reader may neither end the header at a line end nor make the
                       // line ends alike.
                       s.HeaderText = "<b>Trip</b>\r\n<em>2026</em>\n<br><a href=\"x?a=1&b=2\">more</a>";
                       // The footer holds a closing div and an opening one of the kind the page
                       // itself uses, so finding such a tag is not enough to know that the footer
                       // has ended.
                       s.FooterText = "<p>one</p>\r\n</div>\r\n<div style=\"text-align: center\"><p>two";
                   })
            << page << PathStyle::Posix << none << network;
        // The style values hold a quote and bracket that look like the end of the attribute, and
        // line ends that look like the end of the line. They do not repeat the separators between
        // the values, so one reading is still the right one and roundTrip compares each value.
        QTest::newRow("texts that hold quotes, brackets and line ends") << places
                                                                        << with(TLinkMode::SameTab,
                                                                               [](TGallerySettings& s) {
                                                                                   s.BackgroundColor = "\">\r\n<b>";
                                                                                   s.ThumbnailHeight = "1\">em";
                                                                                   s.ThumbnailWidth = "\r\n";
                                                                                   s.Margin = "\"></a>";
                                                                                   s.Border = "1px \">\r\n solid";
                                                                               })
                                                                        << page << PathStyle::Posix << none << network;
        QTest::newRow("a header that holds the gallery's opening")
            << places
            << with(TLinkMode::NoLink,
                   [](TGallerySettings& s) {
                       // A reader that stopped at the first `</h1></div>` would give the header as
                       // `x` and take the rest for the gallery. The whole text has to come back.
                       s.HeaderText = "x</h1></div>\r\n<div style=\"text-align: center\">\r\n<i>y</i>";
                   })
            << page << PathStyle::Posix << none << network;
        QTest::newRow("empty texts") << places
                                     << with(TLinkMode::NewTab,
                                            [](TGallerySettings& s) {
                                                // The values go empty all at once, so the reader has
                                                // to accept two separators with nothing between
                                                // them.
                                                s.BackgroundColor = s.ThumbnailHeight = s.ThumbnailWidth = s.Margin
                                                    = s.Border = s.HeaderText = s.FooterText = QString();
                                            })
                                     << page << PathStyle::Posix << none << network;
        // The integer division cuts the list to a length that fills its rows: 5 images for 1
        // column, 2 * (5 / 2) = 4 for 2 columns, and 5 for 5 columns.
        for (const int columns : { 1, 2, 5 }) {
            QTest::addRow("%d columns, rows full", columns)
                << places.mid(0, columns * (5 / columns))
                << with(TLinkMode::SameTab, [columns](TGallerySettings& s) { s.Columns = columns; }) << page
                << PathStyle::Posix << none << network;
        }
        // Five images in three columns give one row of three and one of two, so the count has to
        // come from the first row and the short last row must be accepted.
        QTest::newRow("3 columns, the last row not full")
            << places << with(TLinkMode::NoLink, [](TGallerySettings& s) { s.Columns = 3; }) << page << PathStyle::Posix
            << none << network;
        QTest::newRow("one image") << places.mid(0, 1) << with(TLinkMode::Popup) << page << PathStyle::Posix << none
                                   << network;
    }

    void roundTrip()
    {
        QFETCH(QStringList, images);
        QFETCH(TGallerySettings, settings);
        QFETCH(QString, pagePath);
        QFETCH(PathStyle, style);
        QFETCH(std::optional<PageThumbnails>, thumbnails);
        QFETCH(std::optional<QString>, scripts);
        // The same path and style go to both the writer and the reader, because the addresses in
        // the page are relative to the folder of the page.
        const QByteArray bytes = buildGalleryPageBytes(images, settings, pagePath, Cdn, style, thumbnails, scripts);
        const PageContents read = parseGalleryPage(bytes, pagePath, style);
        QCOMPARE(read.images, images);
        // The fields are compared one by one, and Columns is left out: in a page without a full
        // row, such as the one with one image, the count cannot be known. The comparison of bytes
        // at the end covers it.
        QCOMPARE(read.settings.LinkMode, settings.LinkMode);
        QCOMPARE(read.settings.HeaderText, settings.HeaderText);
        QCOMPARE(read.settings.FooterText, settings.FooterText);
        QCOMPARE(read.settings.BackgroundColor, settings.BackgroundColor);
        QCOMPARE(read.settings.Border, settings.Border);
        QCOMPARE(read.settings.Margin, settings.Margin);
        QCOMPARE(read.settings.ThumbnailHeight, settings.ThumbnailHeight);
        QCOMPARE(read.settings.ThumbnailWidth, settings.ThumbnailWidth);
        QCOMPARE(read.thumbnails, thumbnails.has_value());
        QCOMPARE(read.thumbnailBox, thumbnails ? thumbnails->box : 0);
        // Local scripts can be read back only from a popup page, so a folder given with another
        // mode is expected to leave no trace.
        QCOMPARE(read.localScripts, scripts.has_value() && settings.LinkMode == TLinkMode::Popup);
        // Comes last because a difference in bytes says little; a wrong field is reported by its
        // own comparison first. It also catches what no field shows, such as a lost line break.
        QCOMPARE(writtenAgain(read, pagePath, style, thumbnails, scripts), bytes);
    }

    // Texts that repeat the separators of the image style cannot be told apart; any reading writes the same page.
    void ambiguousTextsWriteTheSamePage_data()
    {
        QTest::addColumn<TGallerySettings>("settings");
        // Written into the style this gives `height: 1px; width: 2px; width: ...`, which can be
        // split after `1px` or after `2px`. Both splits write the same text again, so either is a
        // right answer.
        QTest::newRow("a height holding the width")
            << with(TLinkMode::SameTab, [](TGallerySettings& s) { s.ThumbnailHeight = "1px; width: 2px"; });
        // Without a link, the quote, bracket and line end in this border look just like the end of
        // an image at the end of a row.
        QTest::newRow("a border holding the style's end and a line's")
            << with(TLinkMode::NoLink, [](TGallerySettings& s) { s.Border = "x\">\r\ny"; });
        QTest::newRow("a border holding the link's end")
            << with(TLinkMode::SameTab, [](TGallerySettings& s) { s.Border = "x\"></a><br>\r\n"; });
        // The text closes the footer's own tags and ends the line, so the footer could be thought
        // to end at the `a`.
        QTest::newRow("a footer holding the footer's end")
            << with(TLinkMode::Popup, [](TGallerySettings& s) { s.FooterText = "a</p></div>\r\nb"; });
    }

    void ambiguousTextsWriteTheSamePage()
    {
        QFETCH(TGallerySettings, settings);
        const QStringList images = { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg" };
        const QByteArray bytes = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix);
        // Only the images and the bytes written again are checked. Comparing the settings would
        // demand one of several readings that are equally right.
        const PageContents read = parseGalleryPage(bytes, "/w/g.html", PathStyle::Posix);
        QCOMPARE(read.images, images);
        QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), bytes);
    }

    // Where no row is full the page cannot tell the count of columns: the one read writes the same page.
    void columnsOfPagesWithoutAFullRow_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("columns");
        // The count that the reader has to report, which differs from the count the page was made
        // with in most rows.
        QTest::addColumn<int>("read");
        // Three images on one line would look the same in 5 columns as in 0, so the reader answers
        // with the usual count, 5.
        QTest::newRow("fewer images than the usual count") << 3 << 0 << 5;
        QTest::newRow("fewer images than a large count") << 3 << 40 << 5;
        // With 5 columns the writer would have ended a row after the fifth image. The page has no
        // such break, so 5 is ruled out and the answer is 0, which sets all images on one line.
        QTest::newRow("as many images as the usual count, on one line") << 5 << 0 << 0;
        QTest::newRow("more images than the usual count, on one line") << 7 << 8 << 0;
        // A negative count writes the same page as 0, and 0 is what comes back for both.
        QTest::newRow("negative columns") << 7 << -2 << 0;
        QTest::newRow("no images") << 0 << 3 << 5;
    }

    void columnsOfPagesWithoutAFullRow()
    {
        QFETCH(int, images);
        QFETCH(int, columns);
        QFETCH(int, read);
        QStringList paths;
        for (int i = 0; i < images; ++i)
            paths << QStringLiteral("/w/%1.jpg").arg(i);
        const TGallerySettings settings
            = with(TLinkMode::Popup, [columns](TGallerySettings& s) { s.Columns = columns; });
        const QByteArray bytes = buildGalleryPageBytes(paths, settings, "/w/g.html", Cdn, PathStyle::Posix);
        const PageContents contents = parseGalleryPage(bytes, "/w/g.html", PathStyle::Posix);
        QCOMPARE(contents.settings.Columns, read);
        QCOMPARE(contents.images, paths);
        // This is the real demand on a count that was guessed: it must produce the very page it
        // was read from.
        QCOMPARE(buildGalleryPageBytes(paths, contents.settings, "/w/g.html", Cdn, PathStyle::Posix), bytes);
    }

    // Pages we did not write are refused, naming the first line that does not fit.
    void foreignPagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QStringList images = { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg", "/w/d.jpg", "/w/e.jpg", "/w/f.jpg" };
        // Two columns put the images at known lines: a and b on 14, c and d on 15, e and f on 16.
        // The expected line numbers below rest on this.
        TGallerySettings settings = with(TLinkMode::Popup, [](TGallerySettings& s) { s.Columns = 2; });
        // Lines 1-12: the head and the header; 13: the gallery's block; 14-16: three rows of two.
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/gallery.html", Cdn, PathStyle::Posix);
        // Works on a copy, so one row's change does not reach the next. QByteArray::replace
        // changes each occurrence and does nothing if there is none; a page left unchanged by a
        // stale search text would be read, and its row would fail.
        const auto replaced
            = [&page](const QByteArray& from, const QByteArray& to) { return QByteArray(page).replace(from, to); };
        QTest::newRow("empty") << QByteArray() << notOurs(1);
        QTest::newRow("another page") << QByteArray("<!DOCTYPE html>\r\n<html>\r\n<body>hello</body>\r\n</html>\r\n")
                                      << notOurs(3);
        QTest::newRow("a changed title") << replaced("Image Gallery", "My Pictures") << notOurs(5);
        QTest::newRow("a script that was swapped") << replaced("sha512-v2CJ", "sha512-AAAA") << notOurs(6);
        QTest::newRow("a line added in the gallery")
            << replaced("<a href=\"c.jpg\">", "<p>new</p>\r\n<a href=\"c.jpg\">") << notOurs(15);
        // Only the opening tag of the link goes. The mode was settled by the images before, so an
        // image without a link no longer fits.
        QTest::newRow("an image without its link")
            << replaced("<a href=\"d.jpg\"><img src=\"d.jpg\"", "<img src=\"d.jpg\"") << notOurs(15);
        QTest::newRow("a link to another file than its image")
            << replaced("<img src=\"e.jpg\"", "<img src=\"x.jpg\"") << notOurs(16);
        // One style holds for the whole page. The reader has to compare later images with it, as a
        // page written again could not keep a different height for the last one.
        QTest::newRow("an image of another style") << replaced(
            "<img src=\"f.jpg\" alt=\"f\" style=\"height: 100px", "<img src=\"f.jpg\" alt=\"f\" style=\"height: 9px")
                                                   << notOurs(16);
        // Without the break after d the second row runs on with e and f, four images where the
        // first row had two.
        QTest::newRow("a row of another length")
            << replaced("</a><br>\r\n<a href=\"e.jpg\">", "</a><a href=\"e.jpg\">") << notOurs(15);
        QTest::newRow("a changed script at the end") << replaced("preload: [0,1]", "preload: [0,2]") << notOurs(29);
        QTest::newRow("something after the end") << page + "<!-- more -->\r\n" << notOurs(42);
        QTest::newRow("cut short") << page.left(page.indexOf("<a href=\"e.jpg\"")) << notOurs(16);
    }

    // refusal() parses under /w/gallery.html, the path these pages were built for.
    void foreignPagesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(refusal(bytes), message);
    }

    // A header or footer changed by hand, with any HTML on one line or several, still opens.
    void handEditedTextsOpen_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("footer");
        // The entity in the footer has to come back as `&copy;` and not as the sign it stands for,
        // because header and footer are HTML and are kept as they are written.
        QTest::newRow("one line of HTML") << QByteArray("<span class=\"big\">Trip</span>") << QByteArray("&copy; me");
        QTest::newRow("several lines, LF")
            << QByteArray("Trip\n<br>\n<small>2026</small>") << QByteArray("<p>a</p>\n<p>b</p>");
        QTest::newRow("several lines, CR LF")
            << QByteArray("<h2>x</h2>\r\n</div>\r\n<div>") << QByteArray("<table>\r\n<tr><td>1</td></tr>\r\n</table>");
        // Both texts close the tags around them and open them again, in the very words of the
        // page, so the reader has to look past the first place that seems to be the end.
        QTest::newRow("markup of the page itself")
            << QByteArray("</h1></div>\r\n<div style=\"text-align: center\"><h1>")
            << QByteArray("</p></div>\r\n<div style=\"text-align: center\"><p>");
    }

    void handEditedTextsOpen()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, footer);
        const QStringList images = { "/w/a.jpg", "/w/b.jpg" };
        // HEADER and FOOTER only mark the places to replace. They must not occur anywhere else in
        // the page, since the replacement below changes each occurrence.
        const TGallerySettings settings = with(TLinkMode::Popup, [](TGallerySettings& s) {
            s.HeaderText = "HEADER";
            s.FooterText = "FOOTER";
        });
        const QByteArray edited = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix)
                                      .replace("HEADER", header)
                                      .replace("FOOTER", footer);
        const PageContents read = parseGalleryPage(edited, "/w/g.html", PathStyle::Posix);
        QCOMPARE(read.images, images);
        QCOMPARE(read.settings.HeaderText, QString::fromUtf8(header));
        QCOMPARE(read.settings.FooterText, QString::fromUtf8(footer));
        // Compared with the edited bytes and not with the page first built: what was changed by
        // hand has to survive opening and saving.
        QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), edited);
    }

    // An editor may save the page with LF line ends, a byte-order mark and without the last line's end.
    void pagesSavedByAnEditorOpen()
    {
        const QStringList images = { "/w/a b.jpg", "/w/c.jpg" };
        const TGallerySettings settings = with(TLinkMode::Popup);
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix);
        // The three bytes in front are the byte-order mark of UTF-8. The replacement works on a
        // copy, because the untouched page is needed for the comparison at the end.
        QByteArray edited = "\xEF\xBB\xBF" + QByteArray(page).replace("\r\n", "\n");
        // After the replacement a line end is a single byte, so taking one byte off removes the
        // last line's end and nothing else.
        edited.chop(1);
        const PageContents read = parseGalleryPage(edited, "/w/g.html", PathStyle::Posix);
        QCOMPARE(read.images, images);
        // Whole settings can be compared although two images fill no row, because the count the
        // reader falls back on is the one the settings start with.
        QCOMPARE(read.settings, settings);
        // The editor's changes are not kept: the page is written again with CR LF, without the
        // mark and with its last line end.
        QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), page);
    }

    // A file too large for a page is refused by its size or by its first line that is too long, before it is read
    // whole.
    void filesTooLargeAreRefused_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        // One byte past the limit. This refusal names the size and no line, which shows that it
        // comes before any line is looked at.
        QTest::newRow("over 256 MB") << QByteArray("<!DOCTYPE html>\r\n") << MaxPageBytes + 1
                                     << "gallery.html: over 256 MB, larger than any page that Mirevo writes";
        // The first line takes 17 bytes with its line end, which leaves a second line of
        // MaxPageLineBytes + 83 bytes. The first line is a right one, so the message must name the
        // second.
        QTest::newRow("a second line over 16 MB")
            << QByteArray("<!DOCTYPE html>\r\n") << MaxPageLineBytes + 100 << notOurs(2);
        // There is no line end at all, so the first line is as long as the file, two bytes over
        // the limit.
        QTest::newRow("a first line over 16 MB") << QByteArray("x") << MaxPageLineBytes + 2 << notOurs(1);
    }

    void filesTooLargeAreRefused()
    {
        QFETCH(QByteArray, start);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile file(dir.filePath("gallery.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(start) == start.size());
        QVERIFY(file.resize(size)); // sparse: zero bytes, no line end
        // The file is closed before it is read, so that the reader sees all of it at its final
        // size.
        file.close();
        QString error;
        try {
            readGalleryPage(file.fileName(), PathStyle::Posix);
        } catch (const NotOurPage& e) {
            error = e.message();
        }
        // If nothing was thrown, `error` is still empty and the comparison fails, so a page that
        // is accepted by mistake does not pass.
        QCOMPARE(error, message);
    }

    void aPageIsReadFromItsFile()
    {
        QTemporaryDir dir;
        const QString pagePath = dir.filePath("my page.html");
        // Neither image is ever created: reading a page has to work from the text alone, without
        // looking for the files it names.
        const QStringList images = { dir.filePath("x/a.jpg"), dir.filePath("b c.png") };
        const QByteArray bytes = buildGalleryPageBytes(images, defaults(), pagePath, Cdn, PathStyle::Posix);
        QFile file(pagePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const PageContents read = readGalleryPage(pagePath, PathStyle::Posix);
        QCOMPARE(read.images, images);
        QCOMPARE(read.settings, defaults());

        QString error;
        // A file that cannot be read is another kind of failure than a page that is not ours. The
        // more specific exception is caught first, since the general handler would take it as
        // well.
        try {
            readGalleryPage(dir.filePath("missing.html"), PathStyle::Posix);
        } catch (const NotOurPage&) {
            QFAIL("a missing file is not a foreign page");
        } catch (const mirevo::platform::Error& e) {
            error = e.message();
        }
        // Only the start is compared, because the reason after it is the system's own text and may
        // differ from one machine to another.
        QVERIFY2(error.startsWith("Cannot read file \"" + dir.filePath("missing.html") + "\". "), qPrintable(error));
    }

    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Opening a pipe for reading normally waits until somebody opens it for writing, which
        // never happens here. The test would hang if the reader opened it in the plain way.
        QTest::newRow("a named pipe that nobody writes") << "fifo"
                                                         << "Not a regular file but a named pipe";
        QTest::newRow("a device") << "device"
                                  << "Not a regular file but a device or socket";
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
    }

    void onlyARegularFileIsRead()
    {
        // Chosen as the page by mistake, none of them may keep the reader waiting.
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The pipe and the folder are made at this path, under the name of a page, so only the
        // kind of the file can give them away. The device replaces the path by its own.
        QString path = dir.filePath("page.html");
        // /dev/zero gives bytes without end and without a line end, so a reader that took it for a
        // file would go on until some limit stopped it.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "device")
            path = QStringLiteral("/dev/zero");
        else
            QVERIFY(QDir().mkpath(path));
        QString error;
        try {
            readGalleryPage(path, PathStyle::Posix);
        } catch (const mirevo::platform::Error& e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("Cannot read file \"%1\". %2").arg(path, reason));
    }

    // Random settings and lists, seeded so that a failure comes back: every page reads back to what made it.
    void randomPagesReadBack()
    {
        // The fixed seed gives the same sequence in each run, so the round named by a failure can
        // be run again. Adding, removing or moving a draw below changes all the rounds after it.
        QRandomGenerator random(20260517);
        // bounded() leaves out its upper end, so the index is valid for a list that is not empty;
        // an empty one must not be passed.
        const auto pick = [&random](const QStringList& from) { return from[int(random.bounded(from.size()))]; };
        // Joins from 0 to `most` pieces. The `+ 1` is there because the bound is left out: with 3
        // the draw is from 0 to 3, so empty texts come up too.
        const auto textOf = [&](const QStringList& pieces, int most) {
            QString text;
            for (int n = int(random.bounded(most + 1)); n > 0; --n)
                text += pick(pieces);
            return text;
        };
        // Quotes, brackets and line ends are here, but no property name. No mix of these pieces
        // can therefore repeat a separator such as `; width: `, which would make the page
        // ambiguous and the comparison of settings wrong.
        const QStringList stylePieces = { "1px", " solid ", "#ABCDEF", "\"", ">", "<", "&amp;", "é",
            QStringLiteral("写"), ";", ":", "\r\n", "\n" };
        const QStringList htmlPieces = { "<b>", "</b>", "<a href=\"x?a=1&b=2\">", "</a>", "<br>", "\r\n", "\n", "é",
            "\"", ">", "<", "Trip ", QStringLiteral("😀") };
        const QStringList posixNamePieces
            = { "a", " ", "#", "&", "%", "?", ":", "é", QStringLiteral("写真"), "'", "\"", "<", ">", "+", "=" };
        // Leaves out ?, :, quotes and angle brackets, which Windows does not allow in file names.
        const QStringList windowsNamePieces = { "a", " ", "#", "&", "%", "é", QStringLiteral("写真"), "'", "+", "=" };
        const QStringList posixFolders = { "/w/site", "/w/site/sub", "/w/site/sub/deeper", "/w", "/", "/other/x y" };
        const QStringList windowsFolders
            = { "C:\\w\\site", "C:\\w\\site\\sub", "C:\\w", "C:\\", "D:\\x", "\\\\srv\\share\\y" };
        const TLinkMode modes[] = { TLinkMode::NoLink, TLinkMode::SameTab, TLinkMode::NewTab, TLinkMode::Popup };

        for (int round = 0; round < 400; ++round) {
            const bool windows = random.bounded(4) == 0;
            const PathStyle style = windows ? PathStyle::Windows : PathStyle::Posix;
            const QString pagePath = windows ? "C:\\w\\site\\gallery.html" : "/w/site/gallery.html";
            TGallerySettings settings;
            settings.LinkMode = modes[random.bounded(4)];
            // Gives -1 to 7. Counts of 0 or less put all images on one line and are accounted for
            // in `expected`.
            settings.Columns = int(random.bounded(-1, 8));
            settings.BackgroundColor = textOf(stylePieces, 3);
            settings.ThumbnailHeight = textOf(stylePieces, 3);
            settings.ThumbnailWidth = textOf(stylePieces, 3);
            settings.Margin = textOf(stylePieces, 3);
            settings.Border = textOf(stylePieces, 3);
            settings.HeaderText = textOf(htmlPieces, 6);
            settings.FooterText = textOf(htmlPieces, 6);
            QStringList images;
            QStringList names;
            // From 1 to 12 images, so a count of up to 7 columns gives full rows, short rows and
            // pages without a full row.
            for (int n = 1 + int(random.bounded(12)); n > 0; --n) {
                const QString folder = pick(windows ? windowsFolders : posixFolders);
                const QString name
                    = textOf(windows ? windowsNamePieces : posixNamePieces, 4) + pick({ ".jpg", ".png" });
                // A root such as `/` or `C:\` already ends in its separator: `/` and `a.jpg` make
                // `/a.jpg`, while `/w` needs one added to make `/w/a.jpg`.
                images << folder + (folder.endsWith(windows ? '\\' : '/') ? "" : windows ? "\\" : "/") + name;
                // About a third of the names are empty, to mix them with real ones. They are drawn
                // even if the page gets no thumbnails, and must stay as many as the images.
                names << (random.bounded(3) == 0 ? QString() : QString::number(random.generate(), 16) + ".jpg");
            }
            std::optional<PageThumbnails> thumbnails;
            if (random.bounded(2))
                thumbnails = PageThumbnails { "gallery-thumbs", names, int(random.bounded(3)) * 128 };
            // The folder is given in any mode, although only a popup page shows it; the check of
            // localScripts below allows for that.
            std::optional<QString> scripts;
            if (random.bounded(2))
                scripts = QStringLiteral("gallery-files");

            const QByteArray bytes = buildGalleryPageBytes(images, settings, pagePath, Cdn, style, thumbnails, scripts);
            // Declared outside the try so that the checks after it can use it. A refusal ends the
            // test at once, with the round in its message.
            PageContents read;
            try {
                read = parseGalleryPage(bytes, pagePath, style);
            } catch (const NotOurPage& error) {
                QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error.message())));
            }
            const QString where = QStringLiteral("round %1").arg(round);
            QVERIFY2(read.images == images, qPrintable(where));
            // Equal to what was put in, except for a count that left no full row, such as 5
            // columns for 3 images, where the reader's own answer is taken over. With 7 columns
            // and 7 images one row is full, and the count has to be exact.
            TGallerySettings expected = settings;
            if (settings.Columns <= 0 || settings.Columns > images.size())
                expected.Columns = read.settings.Columns; // the page cannot tell; checked by the bytes below
            QVERIFY2(read.settings == expected, qPrintable(where));
            QVERIFY2(read.thumbnails == thumbnails.has_value(), qPrintable(where));
            QVERIFY2(read.localScripts == (scripts && settings.LinkMode == TLinkMode::Popup), qPrintable(where));
            QVERIFY2(writtenAgain(read, pagePath, style, thumbnails, scripts) == bytes, qPrintable(where));
        }
    }

    // A style cut short and followed by its closing quote and bracket many times on one line, as a hostile page
    // holds it, is refused by the line of its image; each length of line costs one pass.
    void craftedStylesAreRefusedByTheirLine_data()
    {
        QTest::addColumn<TLinkMode>("mode");
        QTest::addColumn<QByteArray>("cut");
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<qsizetype>("lineBytes");
        // Stays 64 bytes under the limit for a line. A line over the limit is refused with the
        // same message, so without this margin the rows would pass without the style ever being
        // looked at.
        const qsizetype longest = MaxPageLineBytes - 64;
        // The lengths grow from a thousand bytes to nearly 16 MB, so that work which grew with the
        // square of the length would show as a test that hardly ends.
        for (const qsizetype bytes : { qsizetype(1000), qsizetype(120'000), qsizetype(600'000), longest }) {
            QTest::addRow("no link, the height alone, a line of %lld bytes", qint64(bytes))
                << TLinkMode::NoLink << QByteArray("height: 100px") << QByteArray("\"><br>") << bytes;
        }
        QTest::newRow("same tab, the height alone, the longest line")
            << TLinkMode::SameTab << QByteArray("height: 100px") << QByteArray("\"></a><br>") << longest;
        // Here the cut comes after the last value, so the first image is whole and what follows
        // repeats the end of an image without an image.
        QTest::newRow("no link, the whole style, the longest line")
            << TLinkMode::NoLink << QByteArray("border: 1px solid #000000") << QByteArray("\"><br>") << longest;
        // Each piece holds a full set of separators, so there are very many places where each
        // value could end, and trying them all in combination would take far too long.
        QTest::newRow("popup, the style's separators again and again, the longest line")
            << TLinkMode::Popup << QByteArray("height: 100px")
            << QByteArray("; width: 1; margin: 2; border: 3\"></a><br>") << longest;
    }

    void craftedStylesAreRefusedByTheirLine()
    {
        QFETCH(TLinkMode, mode);
        QFETCH(QByteArray, cut);
        QFETCH(QByteArray, piece);
        QFETCH(qsizetype, lineBytes);
        // Set by craftedPage in the statement below, before it is used for the expected message.
        int imageLine = 0;
        QTemporaryDir dir;
        const QString page = written(dir.filePath("gallery.html"), craftedPage(mode, cut, piece, lineBytes, imageLine));
        QString error;
        try {
            readGalleryPage(page, PathStyle::Posix);
        } catch (const NotOurPage& e) {
            error = e.message();
        }
        QCOMPARE(error, notOurs(imageLine));
    }

    // A stop asked for from another thread ends a read in any part of it, and is told apart from a page that is
    // not ours. The reader is held at one of its questions until the stop is set, so that the read cannot end on
    // its own first.
    void aStopEndsTheRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("at"); // the question answered with the stop, in eighths of all of them
        // From the first question to the last one, so that the stop falls into the start, the
        // middle and the end of a read.
        for (const int at : { 0, 2, 4, 6, 8 }) {
            QTest::addRow("a page of 200,000 images, stopped at %d/8", at) << "large" << at;
            QTest::addRow("a line of 16 MB, stopped at %d/8", at) << "crafted" << at;
        }
    }

    void aStopEndsTheRead()
    {
        QFETCH(QString, kind);
        QFETCH(int, at);
        // Each page is written and read whole once, for what a read that is not stopped ends with and asks.
        struct Page {
            QString path;
            // How often a read that runs to its end asks whether to stop. The rows take their
            // eighths from this number.
            qint64 questions = 0;
        };
        // Static, so that the five rows of a kind share one page and one count instead of making
        // them anew; the folder is removed when the program ends.
        static QTemporaryDir dir;
        static QHash<QString, Page> pages;
        // An entry is added only after all the checks on the whole read have passed, so after a
        // failure the next row makes the page again.
        if (!pages.contains(kind)) {
            const QString pagePath = dir.filePath(kind + "/gallery.html");
            QVERIFY(QDir().mkpath(dir.filePath(kind)));
            QString whole;
            if (kind == "large") {
                QStringList images;
                // The images are spread over folders of a thousand: number 12345 becomes `day
                // 12/image 12345.jpg`.
                for (int i = 0; i < 200'000; ++i)
                    images << QStringLiteral("/w/photos/day %1/image %2.jpg").arg(i / 1000).arg(i);
                written(pagePath, buildGalleryPageBytes(images, defaults(), pagePath, Cdn, PathStyle::Posix));
                whole = "read";
            } else {
                int imageLine = 0;
                written(pagePath,
                    craftedPage(TLinkMode::NoLink, "height: 100px", "\"><br>", MaxPageLineBytes - 64, imageLine));
                // The crafted page is refused in the end, so its whole read finishes with the
                // refusal and not with "read".
                whole = notOurs(imageLine);
            }
            // Counted on the reader's thread and read on this one, hence atomic. It is declared
            // before the reader, so it is destroyed after it, and the reader's destructor has
            // waited for the thread by then.
            std::atomic<qint64> questions = 0;
            const ReadOnAThread read(pagePath, [&questions] {
                ++questions;
                return false;
            });
            QTRY_VERIFY_WITH_TIMEOUT(read.finished(), 60'000);
            QCOMPARE(read.outcome(), whole);
            // Asked many times along the way, not only at the start: at least once for each megabyte.
            QVERIFY2(
                questions.load() > QFileInfo(pagePath).size() >> 20, qPrintable(QString::number(questions.load())));
            pages.insert(kind, Page { pagePath, questions.load() });
        }
        const QString pagePath = pages[kind].path;

        // With 1000 questions, 2 eighths hold the reader at question 250 and 8 eighths at the
        // last. At 0 the product is 0, which no count matches, so it is raised to the first
        // question. This relies on the reader asking equally often each time it reads the same
        // file.
        const qint64 held = std::max<qint64>(1, pages[kind].questions * at / 8);
        // These are all declared before the reader, because its thread uses them by reference
        // until the reader's destructor has waited for it.
        std::atomic_bool stop = false;
        std::atomic<qint64> asked = 0;
        QSemaphore reached;
        QSemaphore resume;
        // Runs on the reader's thread. At the chosen question it reports that it got there and
        // waits, and the stop is looked at only after the wait, so that this very question is
        // answered with it.
        const ReadOnAThread read(pagePath, [&] {
            if (++asked == held) {
                reached.release();
                // The wait has a limit: if the test gives up before it releases `resume`, the
                // thread goes on after a minute, and the destructor that waits for it can return.
                resume.tryAcquire(1, 60'000);
            }
            return stop.load();
        });
        QVERIFY(reached.tryAcquire(1, 60'000));
        // Must come before the release. The other way round, the reader could wake, still see no
        // stop and read on.
        stop = true;
        resume.release();
        QTRY_VERIFY_WITH_TIMEOUT(read.finished(), 60'000);
        QCOMPARE(read.outcome(), QStringLiteral("stopped"));
        QCOMPARE(asked.load(), held); // nothing more was done once it was told
    }

    // A zero byte never reaches a path, a page written again or a listing: its line is refused, raw or escaped,
    // unless a line before it does not fit.
    void zeroBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QStringList images = { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg", "/w/d.jpg" };
        // Short texts of one line and two columns keep the line numbers known, and Trip and End
        // give the rows words to search for.
        TGallerySettings settings = with(TLinkMode::SameTab, [](TGallerySettings& s) {
            s.Columns = 2;
            s.HeaderText = "Trip";
            s.FooterText = "End";
        });
        // Lines 1-9: the head and the header; 10: the gallery's block; 11-12: two rows of two; 14: the footer.
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/gallery.html", Cdn, PathStyle::Posix);
        // Unlike the helper for foreign pages this one ends the run if the text is missing, so a
        // row cannot be left testing an unchanged page. It takes the bytes by value, which lets
        // calls be nested.
        const auto replaced = [](QByteArray bytes, const QByteArray& from, const QByteArray& to) {
            if (!bytes.contains(from))
                qFatal("no %s in the page", from.constData());
            return bytes.replace(from, to);
        };
        // The length is given because a plain literal would end at its zero and give an empty
        // array.
        const QByteArray zero("\0", 1);
        // The quoted name stands in the link and in the image, and both are changed, so they still
        // agree and only the zero can be the reason for the refusal.
        QTest::newRow("an escaped zero in an image's address")
            << replaced(page, "\"c.jpg\"", "\"c.jpg%00.png\"") << notOurs(12);
        QTest::newRow("an escaped zero in a file address")
            << replaced(page, "\"c.jpg\"", "\"file:///w/c.jpg%00.png\"") << notOurs(12);
        QTest::newRow("a zero byte in an address")
            << replaced(page, "\"c.jpg\"", "\"c.jpg" + zero + ".png\"") << notOurs(12);
        QTest::newRow("a zero byte in an alternative text")
            << replaced(page, "alt=\"b\"", "alt=\"b" + zero + "x\"") << notOurs(11);
        QTest::newRow("a zero byte in the header") << replaced(page, "Trip", "Tr" + zero + "ip") << notOurs(9);
        QTest::newRow("a zero byte in a header of several lines")
            << replaced(page, "Trip", "Trip\r\n<br>\r\n" + zero) << notOurs(11);
        QTest::newRow("a zero byte in the background")
            << replaced(page, "#E6E6FA", "#E6" + zero + "E6FA") << notOurs(8);
        QTest::newRow("a zero byte in the footer") << replaced(page, "End", "E" + zero + "nd") << notOurs(14);
        QTest::newRow("a zero byte in the footer, after a line that does not fit")
            << replaced(replaced(page, "End", "E" + zero + "nd"), "<a href=\"c.jpg\">", "<a href=\"x.jpg\">")
            << notOurs(12);

        // A page with thumbnails and no link keeps the address of the full image in data-original,
        // which is a further way for an escaped zero to reach a path.
        TGallerySettings noLink = settings;
        noLink.LinkMode = TLinkMode::NoLink;
        const QByteArray thumbnails = buildGalleryPageBytes(images, noLink, "/w/gallery.html", Cdn, PathStyle::Posix,
            PageThumbnails { "gallery-thumbs", { "1.jpg", "2.jpg", "3.jpg", "4.jpg" }, 256 });
        QTest::newRow("an escaped zero in the original of a thumbnail")
            << replaced(thumbnails, "data-original=\"d.jpg\"", "data-original=\"d.jpg%00.png\"") << notOurs(12);
    }

    void zeroBytesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(refusal(bytes), message);
    }

    // The square of the thumbnails that a page records is one that --thumbnail-size takes; another is named.
    void thumbnailBoxesOutOfRangeAreRefused_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("message"); // empty: read
        const QString outOfRange
            = QStringLiteral("gallery.html: line 10: data-thumbnail-box takes a whole number from 1 to 4096, not %1.");
        QTest::newRow("1") << 1 << QString();
        QTest::newRow("4096") << 4096 << QString();
        QTest::newRow("4097") << 4097 << outOfRange.arg(4097);
        QTest::newRow("999999") << 999999 << outOfRange.arg(999999);
        // Nine digits are still read as a number and refused by the range, with the number in the
        // message.
        QTest::newRow("999999999") << 999999999 << outOfRange.arg(999999999);
        // With ten digits the text is no longer taken for a number of this kind, so the line as a
        // whole is refused and no range is named.
        QTest::newRow("1000000000, more digits than any") << 1000000000 << notOurs(10);
    }

    void thumbnailBoxesOutOfRangeAreRefused()
    {
        QFETCH(int, box);
        QFETCH(QString, message);
        const QStringList images = { "/w/a.jpg", "/w/b.jpg" };
        const TGallerySettings settings = with(TLinkMode::SameTab);
        // The writer puts any box into the page without checking it, which is what lets the pages
        // out of range be made this way.
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/gallery.html", Cdn, PathStyle::Posix,
            PageThumbnails { "gallery-thumbs", { "1.jpg", "2.jpg" }, box });
        if (message.isEmpty())
            QCOMPARE(parseGalleryPage(page, "/w/gallery.html", PathStyle::Posix).thumbnailBox, box);
        else
            QCOMPARE(refusal(page), message);
    }

    // A file address names a path from a root of this machine, or on Windows one of another host; nothing
    // depends on the folder the program runs in.
    void fileAddressesOfHosts_data()
    {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("read"); // the second image's path; empty: the page is refused by its line
        // Three slashes mean that the host is empty and the path starts at the third.
        QTest::newRow("posix, no host") << PathStyle::Posix << QByteArray("file:///x/blue.jpg") << "/x/blue.jpg";
        QTest::newRow("posix, this host")
            << PathStyle::Posix << QByteArray("file://localhost/x/blue.jpg") << "/x/blue.jpg";
        // A POSIX path has no place for a host, so the address is refused instead of dropping the
        // host and naming another file.
        QTest::newRow("posix, another host") << PathStyle::Posix << QByteArray("file://imgs/blue.jpg") << QString();
        QTest::newRow("posix, a drive as the host")
            << PathStyle::Posix << QByteArray("file://D:/blue.jpg") << QString();
        QTest::newRow("windows, no host")
            << PathStyle::Windows << QByteArray("file:///D:/x/blue.jpg") << "D:\\x\\blue.jpg";
        QTest::newRow("windows, this host")
            << PathStyle::Windows << QByteArray("file://localhost/D:/x/blue.jpg") << "D:\\x\\blue.jpg";
        // On Windows the host becomes the server of a network path, so the same address that POSIX
        // refuses is read here.
        QTest::newRow("windows, another host")
            << PathStyle::Windows << QByteArray("file://imgs/blue.jpg") << "\\\\imgs\\blue.jpg";
        QTest::newRow("windows, a host alone") << PathStyle::Windows << QByteArray("file://imgs") << QString();
    }

    void fileAddressesOfHosts()
    {
        QFETCH(PathStyle, style);
        QFETCH(QByteArray, url);
        QFETCH(QString, read);
        const bool windows = style == PathStyle::Windows;
        const QString pagePath = windows ? "C:\\w\\gallery.html" : "/w/gallery.html";
        const QStringList images = windows ? QStringList { "C:\\w\\a.jpg", "C:\\w\\b.jpg", "C:\\w\\c.jpg" }
                                           : QStringList { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg" };
        // Lines 1-9: the head and the header; 10: the gallery's block; 11: the images.
        const QByteArray page = buildGalleryPageBytes(images, with(TLinkMode::SameTab), pagePath, Cdn, style)
                                    .replace("\"b.jpg\"", "\"" + url + "\"");
        // The address was put into the link and the image alike, so the two agree and only the
        // address itself decides between a path and a refusal.
        if (read.isEmpty()) {
            // Parsed here and not through refusal(), which knows only the POSIX style.
            QString error;
            try {
                parseGalleryPage(page, pagePath, style);
            } catch (const NotOurPage& e) {
                error = e.message();
            }
            // Only the page's name, however its style writes paths.
            QVERIFY2(error.endsWith(": line 11 is not part of a page that Mirevo writes"), qPrintable(error));
        } else {
            // The images on either side are checked too, so that an odd address in the middle may
            // not shift or change its neighbours.
            QCOMPARE(parseGalleryPage(page, pagePath, style).images, (QStringList { images[0], read, images[2] }));
        }
    }

    // Pages written before they named their character set open, and are written again with it.
    void pagesWithoutTheCharacterSetOpen()
    {
        const QStringList images = { QStringLiteral("/w/Çiçek.jpg"), "/w/b.jpg" };
        // Letters outside ASCII in the header and in a file name show whether the bytes are read
        // as UTF-8 even when the page does not say so.
        const TGallerySettings settings
            = with(TLinkMode::Popup, [](TGallerySettings& s) { s.HeaderText = QStringLiteral("Çiçekler"); });
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix);
        QVERIFY(page.startsWith("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>"));
        // Two older forms, one with CR LF and one with LF. In both the line of the character set
        // is missing, so the lines after it stand one higher than in a page written now.
        for (const QByteArray& older : { QByteArray(page).replace("<meta charset=\"utf-8\">\r\n", ""),
                 QByteArray(page).replace("<meta charset=\"utf-8\">\r\n", "").replace("\r\n", "\n") }) {
            const PageContents read = parseGalleryPage(older, "/w/g.html", PathStyle::Posix);
            QCOMPARE(read.images, images);
            QCOMPARE(read.settings, settings);
            QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), page);
        }
        // Only where it is written: another place, or twice, does not fit.
        QCOMPARE(refusal(QByteArray(page).replace("<title>Image Gallery</title>\r\n",
                     "<title>Image Gallery</title>\r\n<meta charset=\"utf-8\">\r\n")),
            notOurs(6));
        QCOMPARE(refusal(QByteArray(page).replace(
                     "<meta charset=\"utf-8\">\r\n", "<meta charset=\"utf-8\">\r\n<meta charset=\"utf-8\">\r\n")),
            notOurs(5));
    }

    void addressesBecomePaths_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<std::optional<QString>>("path");
        // Gives a row's cells in the order of the columns above, which `<<` needs, and lets the
        // addresses be written as plain literals.
        const auto row
            = [](const char* name, const char* url, const QString& folder, PathStyle style,
                  std::optional<QString> path) { QTest::newRow(name) << QByteArray(url) << folder << style << path; };
        const PathStyle posix = PathStyle::Posix;
        const PathStyle windows = PathStyle::Windows;
        const std::nullopt_t refused = std::nullopt;
        row("beside", "a%20b.jpg", "/w/site", posix, "/w/site/a b.jpg");
        row("below", "x/y/a.jpg", "/w/site", posix, "/w/site/x/y/a.jpg");
        // Each `..` takes one folder away: /w/site, then /w, then the root.
        row("above", "../../a.jpg", "/w/site", posix, "/a.jpg");
        // The `./` was put there only to keep `a:` from being read as a scheme, so it is taken off
        // again.
        row("a colon's guard", "./a:b.jpg", "/w", posix, "/w/a:b.jpg");
        // The first segment, `x`, holds no colon and needed no guard, so here the `./` was part of
        // the path and stays. Dropping it would change the bytes when the page is written again.
        row("a dot segment that was in the path", "./x/a:b.jpg", "/w", posix, "/w/./x/a:b.jpg");
        row("non-ASCII", "%C3%A9t%C3%A9.jpg", "/w", posix, QStringLiteral("/w/été.jpg"));
        // One `..` uses up /w, and there is nothing left for the second, which is kept in the path
        // and not lost.
        row("beyond the root", "../../a.jpg", "/w", posix, "/../a.jpg");
        row("an escaped zero byte", "imgs/blue.jpg%00.png", "/w", posix, refused);
        row("windows, below", "Trip/beach%201.jpg", "C:\\Web", windows, "C:\\Web\\Trip\\beach 1.jpg");
        row("windows, above to the drive", "../a.jpg", "C:\\Web", windows, "C:\\a.jpg");
        row("windows, an escaped zero byte", "a%00.jpg", "C:\\Web", windows, refused);

        // A file address names a path from a root, never one from the folder the program runs in.
        row("a file address", "file:///x/%23.jpg", "/w", posix, "/x/#.jpg");
        row("a file address of this host", "file://localhost/x/a.jpg", "/w", posix, "/x/a.jpg");
        // The names of hosts do not depend on case, so the comparison with localhost must not
        // either.
        row("a file address of this host, in capitals", "file://LocalHost/x/a.jpg", "/w", posix, "/x/a.jpg");
        row("a file address of another host", "file://imgs/blue.jpg", "/w", posix, refused);
        // `D:` stands where the host belongs. Windows paths take it for a drive, but here it is
        // just another host.
        row("a file address of a drive", "file://D:/Photos/a.png", "/w", posix, refused);
        row("a file address of a host alone", "file://localhost", "/w", posix, refused);
        row("a file address with an escaped zero byte", "file:///x/a%00.jpg", "/w", posix, refused);
        // The host is empty and the path begins with two slashes, both of which are kept.
        row("a file address of two slashes", "file:////srv/share/a.png", "/w", posix, "//srv/share/a.png");
        // A drive in the place of the host is read as a drive, so the result is D:\Photos and not
        // a share on a server named D.
        row("windows, another drive", "file://D:/Photos/a%20b.png", "C:\\Web", windows, "D:\\Photos\\a b.png");
        // The slash before the drive belongs to the form of the address and is dropped from the
        // path.
        row("windows, a drive from the root", "file:///D:/Photos/a.png", "C:\\Web", windows, "D:\\Photos\\a.png");
        row("windows, a drive of this host", "file://localhost/D:/a.png", "C:\\Web", windows, "D:\\a.png");
        // Without a drive the path starts at a root with a single backslash; the drive of the
        // page's folder is not added.
        row("windows, the root", "file:///x/a.png", "C:\\Web", windows, "\\x\\a.png");
        row("windows, this host", "file://localhost/x/a.png", "C:\\Web", windows, "\\x\\a.png");
        // Four slashes and a host in the usual place both lead to a network path, so the two forms
        // must give the same kind of result.
        row("windows, a share", "file:////srv/share/a.png", "C:\\Web", windows, "\\\\srv\\share\\a.png");
        row("windows, another host", "file://srv/share/a%20b.png", "C:\\Web", windows, "\\\\srv\\share\\a b.png");
        row("windows, a host that looked like a folder", "file://imgs/blue.jpg", "C:\\Web", windows,
            "\\\\imgs\\blue.jpg");
        row("windows, a host alone", "file://srv", "C:\\Web", windows, refused);
    }

    void addressesBecomePaths()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, folder);
        QFETCH(PathStyle, style);
        QFETCH(std::optional<QString>, path);
        // Calls the conversion directly, so a failure here points to the address itself and not to
        // the parsing of a page around it. A refusal is an empty optional, not an exception.
        QCOMPARE(imagePathFromUrl(url, folder, style), path);
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc file included after
// it is required because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPageReader)
#include "tst_page_reader.moc"
