#include "page/gallery_page.h"
#include "page/page_reader.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace mirevo::page;

Q_DECLARE_METATYPE(mirevo::page::PathStyle)
Q_DECLARE_METATYPE(mirevo::page::TGallerySettings)
Q_DECLARE_METATYPE(std::optional<mirevo::page::PageThumbnails>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString Cdn = QStringLiteral("cdnjs.cloudflare.com");

TGallerySettings defaults()
{
    TGallerySettings settings;
    settings.FooterText = defaultFooterText(QStringLiteral("www.zelmora.example"), QStringLiteral("Mirevo"));
    return settings;
}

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
    std::optional<PageThumbnails> again;
    if (read.thumbnails)
        again = PageThumbnails { thumbnails ? thumbnails->folderName : QString(),
            thumbnails ? thumbnails->names : QStringList(), read.thumbnailBox };
    return buildGalleryPageBytes(
        read.images, read.settings, pagePath, Cdn, style, again, read.localScripts ? scripts : std::nullopt);
}

QString refusal(const QByteArray& bytes, const QString& pagePath = QStringLiteral("/w/gallery.html"))
{
    try {
        parseGalleryPage(bytes, pagePath, PathStyle::Posix);
    } catch (const NotOurPage& error) {
        return error.message();
    }
    return QStringLiteral("<read>");
}

QString notOurs(int line)
{
    return QStringLiteral("gallery.html: line %1 is not part of a page that Mirevo writes").arg(line);
}

} // namespace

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
        const QStringList places = { "/w/site/beside.jpg", "/w/site/trip/day 1/below.png", "/w/above.gif",
            "/elsewhere/far.jpg", "/root.jpg" };
        const QStringList awkward = { "/w/site/a b.jpg", "/w/site/#1 & 2.jpg", "/w/site/100%.jpg", "/w/site/why?.jpg",
            "/w/site/12:30.jpg", "/w/site/a:b/c.jpg", QStringLiteral("/w/site/été/写真 ünï.jpg"),
            "/w/site/\"quoted\" <x>.jpg", "/w/site/file:x.jpg", "/w/site/tab\there.jpg" };
        const std::optional<PageThumbnails> none;
        const std::optional<QString> network;
        const PageThumbnails thumbs { "gallery-thumbs", { "0a1b.jpg", "", "2c3d.png", "4e5f.jpg", "6a7b.jpg" }, 256 };
        const QString beside = QStringLiteral("gallery-files");

        const QList<QPair<const char*, TLinkMode>> modes = { { "no link", TLinkMode::NoLink },
            { "same tab", TLinkMode::SameTab }, { "new tab", TLinkMode::NewTab }, { "popup", TLinkMode::Popup } };
        for (const auto& [name, mode] : modes) {
            QTest::addRow("%s", name) << places << with(mode) << page << PathStyle::Posix << none << network;
            QTest::addRow("%s, awkward names", name)
                << awkward << with(mode) << page << PathStyle::Posix << none << network;
            QTest::addRow("%s, thumbnails", name)
                << places << with(mode) << page << PathStyle::Posix << std::optional(thumbs) << network;
            QTest::addRow("%s, thumbnails of an older page", name)
                << places << with(mode) << page << PathStyle::Posix
                << std::optional(PageThumbnails { thumbs.folderName, thumbs.names }) << network;
            QTest::addRow("%s, windows paths", name)
                << QStringList { "C:\\Web\\Trip\\beach 1.jpg", "C:\\Web\\x.jpg", "C:\\Other\\y #2.png",
                       "D:\\Photos\\sunset.png", "\\\\server\\share\\z.jpg", QStringLiteral("C:\\Web\\été\\写真.jpg") }
                << with(mode) << "C:\\Web\\gallery.html" << PathStyle::Windows << none << network;
        }
        QTest::newRow("popup, scripts beside the page")
            << places << with(TLinkMode::Popup) << page << PathStyle::Posix << none << std::optional(beside);
        QTest::newRow("popup, scripts beside a page of a name with a colon")
            << places << with(TLinkMode::Popup) << "/w/site/a:b.html" << PathStyle::Posix << none
            << std::optional(QStringLiteral("a:b-files"));
        QTest::newRow("popup, scripts and thumbnails beside")
            << places << with(TLinkMode::Popup) << page << PathStyle::Posix << std::optional(thumbs)
            << std::optional(beside);
        QTest::newRow("thumbnails in a folder of a name with a colon")
            << places << with(TLinkMode::NoLink) << "/w/site/a:b.html" << PathStyle::Posix
            << std::optional(PageThumbnails { "a:b-thumbs", thumbs.names, 96 }) << network;
        QTest::newRow("a page on a network share")
            << QStringList { "\\\\server\\share\\site\\a.jpg", "\\\\server\\share\\b.jpg", "\\\\other\\share\\c.jpg" }
            << with(TLinkMode::SameTab) << "\\\\server\\share\\site\\g.html" << PathStyle::Windows << none << network;
        QTest::newRow("a page at the root") << QStringList { "/a.jpg", "/x/b.jpg" } << with(TLinkMode::SameTab)
                                            << "/g.html" << PathStyle::Posix << none << network;
        QTest::newRow("header and footer of HTML on several lines")
            << places
            << with(TLinkMode::Popup,
                   [](TGallerySettings& s) {
                       s.HeaderText = "<b>Trip</b>\r\n<em>2026</em>\n<br><a href=\"x?a=1&b=2\">more</a>";
                       s.FooterText = "<p>one</p>\r\n</div>\r\n<div style=\"text-align: center\"><p>two";
                   })
            << page << PathStyle::Posix << none << network;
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
                       s.HeaderText = "x</h1></div>\r\n<div style=\"text-align: center\">\r\n<i>y</i>";
                   })
            << page << PathStyle::Posix << none << network;
        QTest::newRow("empty texts") << places
                                     << with(TLinkMode::NewTab,
                                            [](TGallerySettings& s) {
                                                s.BackgroundColor = s.ThumbnailHeight = s.ThumbnailWidth = s.Margin
                                                    = s.Border = s.HeaderText = s.FooterText = QString();
                                            })
                                     << page << PathStyle::Posix << none << network;
        for (const int columns : { 1, 2, 5 }) {
            QTest::addRow("%d columns, rows full", columns)
                << places.mid(0, columns * (5 / columns))
                << with(TLinkMode::SameTab, [columns](TGallerySettings& s) { s.Columns = columns; }) << page
                << PathStyle::Posix << none << network;
        }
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
        const QByteArray bytes = buildGalleryPageBytes(images, settings, pagePath, Cdn, style, thumbnails, scripts);
        const PageContents read = parseGalleryPage(bytes, pagePath, style);
        QCOMPARE(read.images, images);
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
        QCOMPARE(read.localScripts, scripts.has_value() && settings.LinkMode == TLinkMode::Popup);
        QCOMPARE(writtenAgain(read, pagePath, style, thumbnails, scripts), bytes);
    }

    // Texts that repeat the separators of the image style cannot be told apart; any reading writes the same page.
    void ambiguousTextsWriteTheSamePage_data()
    {
        QTest::addColumn<TGallerySettings>("settings");
        QTest::newRow("a height holding the width")
            << with(TLinkMode::SameTab, [](TGallerySettings& s) { s.ThumbnailHeight = "1px; width: 2px"; });
        QTest::newRow("a border holding the style's end and a line's")
            << with(TLinkMode::NoLink, [](TGallerySettings& s) { s.Border = "x\">\r\ny"; });
        QTest::newRow("a border holding the link's end")
            << with(TLinkMode::SameTab, [](TGallerySettings& s) { s.Border = "x\"></a><br>\r\n"; });
        QTest::newRow("a footer holding the footer's end")
            << with(TLinkMode::Popup, [](TGallerySettings& s) { s.FooterText = "a</p></div>\r\nb"; });
    }

    void ambiguousTextsWriteTheSamePage()
    {
        QFETCH(TGallerySettings, settings);
        const QStringList images = { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg" };
        const QByteArray bytes = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix);
        const PageContents read = parseGalleryPage(bytes, "/w/g.html", PathStyle::Posix);
        QCOMPARE(read.images, images);
        QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), bytes);
    }

    // Where no row is full the page cannot tell the count of columns: the one read writes the same page.
    void columnsOfPagesWithoutAFullRow_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("read");
        QTest::newRow("fewer images than the usual count") << 3 << 0 << 5;
        QTest::newRow("fewer images than a large count") << 3 << 40 << 5;
        QTest::newRow("as many images as the usual count, on one line") << 5 << 0 << 0;
        QTest::newRow("more images than the usual count, on one line") << 7 << 8 << 0;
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
        QCOMPARE(buildGalleryPageBytes(paths, contents.settings, "/w/g.html", Cdn, PathStyle::Posix), bytes);
    }

    // Pages we did not write are refused, naming the first line that does not fit.
    void foreignPagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QStringList images = { "/w/a.jpg", "/w/b.jpg", "/w/c.jpg", "/w/d.jpg", "/w/e.jpg", "/w/f.jpg" };
        TGallerySettings settings = with(TLinkMode::Popup, [](TGallerySettings& s) { s.Columns = 2; });
        // Lines 1-12: the head and the header; 13: the gallery's block; 14-16: three rows of two.
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/gallery.html", Cdn, PathStyle::Posix);
        const auto replaced
            = [&page](const QByteArray& from, const QByteArray& to) { return QByteArray(page).replace(from, to); };
        QTest::newRow("empty") << QByteArray() << notOurs(1);
        QTest::newRow("another page") << QByteArray("<!DOCTYPE html>\r\n<html>\r\n<body>hello</body>\r\n</html>\r\n")
                                      << notOurs(3);
        QTest::newRow("a changed title") << replaced("Image Gallery", "My Pictures") << notOurs(5);
        QTest::newRow("a script that was swapped") << replaced("sha512-v2CJ", "sha512-AAAA") << notOurs(6);
        QTest::newRow("a line added in the gallery")
            << replaced("<a href=\"c.jpg\">", "<p>new</p>\r\n<a href=\"c.jpg\">") << notOurs(15);
        QTest::newRow("an image without its link")
            << replaced("<a href=\"d.jpg\"><img src=\"d.jpg\"", "<img src=\"d.jpg\"") << notOurs(15);
        QTest::newRow("a link to another file than its image")
            << replaced("<img src=\"e.jpg\"", "<img src=\"x.jpg\"") << notOurs(16);
        QTest::newRow("an image of another style") << replaced(
            "<img src=\"f.jpg\" alt=\"f\" style=\"height: 100px", "<img src=\"f.jpg\" alt=\"f\" style=\"height: 9px")
                                                   << notOurs(16);
        QTest::newRow("a row of another length")
            << replaced("</a><br>\r\n<a href=\"e.jpg\">", "</a><a href=\"e.jpg\">") << notOurs(15);
        QTest::newRow("a changed script at the end") << replaced("preload: [0,1]", "preload: [0,2]") << notOurs(29);
        QTest::newRow("something after the end") << page + "<!-- more -->\r\n" << notOurs(42);
        QTest::newRow("cut short") << page.left(page.indexOf("<a href=\"e.jpg\"")) << notOurs(16);
    }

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
        QTest::newRow("one line of HTML") << QByteArray("<span class=\"big\">Trip</span>") << QByteArray("&copy; me");
        QTest::newRow("several lines, LF")
            << QByteArray("Trip\n<br>\n<small>2026</small>") << QByteArray("<p>a</p>\n<p>b</p>");
        QTest::newRow("several lines, CR LF")
            << QByteArray("<h2>x</h2>\r\n</div>\r\n<div>") << QByteArray("<table>\r\n<tr><td>1</td></tr>\r\n</table>");
        QTest::newRow("markup of the page itself")
            << QByteArray("</h1></div>\r\n<div style=\"text-align: center\"><h1>")
            << QByteArray("</p></div>\r\n<div style=\"text-align: center\"><p>");
    }

    void handEditedTextsOpen()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, footer);
        const QStringList images = { "/w/a.jpg", "/w/b.jpg" };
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
        QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), edited);
    }

    // An editor may save the page with LF line ends, a byte-order mark and without the last line's end.
    void pagesSavedByAnEditorOpen()
    {
        const QStringList images = { "/w/a b.jpg", "/w/c.jpg" };
        const TGallerySettings settings = with(TLinkMode::Popup);
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix);
        QByteArray edited = "\xEF\xBB\xBF" + QByteArray(page).replace("\r\n", "\n");
        edited.chop(1);
        const PageContents read = parseGalleryPage(edited, "/w/g.html", PathStyle::Posix);
        QCOMPARE(read.images, images);
        QCOMPARE(read.settings, settings);
        QCOMPARE(buildGalleryPageBytes(read.images, read.settings, "/w/g.html", Cdn, PathStyle::Posix), page);
    }

    // A file too large for a page is refused by its size or by its first line that is too long, before it is read
    // whole.
    void filesTooLargeAreRefused_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("over 256 MB") << QByteArray("<!DOCTYPE html>\r\n") << MaxPageBytes + 1
                                     << "gallery.html: over 256 MB, larger than any page that Mirevo writes";
        QTest::newRow("a second line over 16 MB")
            << QByteArray("<!DOCTYPE html>\r\n") << MaxPageLineBytes + 100 << notOurs(2);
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
        file.close();
        QString error;
        try {
            readGalleryPage(file.fileName(), PathStyle::Posix);
        } catch (const NotOurPage& e) {
            error = e.message();
        }
        QCOMPARE(error, message);
    }

    void aPageIsReadFromItsFile()
    {
        QTemporaryDir dir;
        const QString pagePath = dir.filePath("my page.html");
        const QStringList images = { dir.filePath("x/a.jpg"), dir.filePath("b c.png") };
        const QByteArray bytes = buildGalleryPageBytes(images, defaults(), pagePath, Cdn, PathStyle::Posix);
        QFile file(pagePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const PageContents read = readGalleryPage(pagePath, PathStyle::Posix);
        QCOMPARE(read.images, images);
        QCOMPARE(read.settings, defaults());

        QString error;
        try {
            readGalleryPage(dir.filePath("missing.html"), PathStyle::Posix);
        } catch (const NotOurPage&) {
            QFAIL("a missing file is not a foreign page");
        } catch (const mirevo::platform::Error& e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith("Cannot read file \"" + dir.filePath("missing.html") + "\". "), qPrintable(error));
    }

    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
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
        QString path = dir.filePath("page.html");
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
        QRandomGenerator random(20260517);
        const auto pick = [&random](const QStringList& from) { return from[int(random.bounded(from.size()))]; };
        const auto textOf = [&](const QStringList& pieces, int most) {
            QString text;
            for (int n = int(random.bounded(most + 1)); n > 0; --n)
                text += pick(pieces);
            return text;
        };
        const QStringList stylePieces = { "1px", " solid ", "#ABCDEF", "\"", ">", "<", "&amp;", "é",
            QStringLiteral("写"), ";", ":", "\r\n", "\n" };
        const QStringList htmlPieces = { "<b>", "</b>", "<a href=\"x?a=1&b=2\">", "</a>", "<br>", "\r\n", "\n", "é",
            "\"", ">", "<", "Trip ", QStringLiteral("😀") };
        const QStringList posixNamePieces
            = { "a", " ", "#", "&", "%", "?", ":", "é", QStringLiteral("写真"), "'", "\"", "<", ">", "+", "=" };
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
            for (int n = 1 + int(random.bounded(12)); n > 0; --n) {
                const QString folder = pick(windows ? windowsFolders : posixFolders);
                const QString name
                    = textOf(windows ? windowsNamePieces : posixNamePieces, 4) + pick({ ".jpg", ".png" });
                images << folder + (folder.endsWith(windows ? '\\' : '/') ? "" : windows ? "\\" : "/") + name;
                names << (random.bounded(3) == 0 ? QString() : QString::number(random.generate(), 16) + ".jpg");
            }
            std::optional<PageThumbnails> thumbnails;
            if (random.bounded(2))
                thumbnails = PageThumbnails { "gallery-thumbs", names, int(random.bounded(3)) * 128 };
            std::optional<QString> scripts;
            if (random.bounded(2))
                scripts = QStringLiteral("gallery-files");

            const QByteArray bytes = buildGalleryPageBytes(images, settings, pagePath, Cdn, style, thumbnails, scripts);
            PageContents read;
            try {
                read = parseGalleryPage(bytes, pagePath, style);
            } catch (const NotOurPage& error) {
                QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error.message())));
            }
            const QString where = QStringLiteral("round %1").arg(round);
            QVERIFY2(read.images == images, qPrintable(where));
            TGallerySettings expected = settings;
            if (settings.Columns <= 0 || settings.Columns > images.size())
                expected.Columns = read.settings.Columns; // the page cannot tell; checked by the bytes below
            QVERIFY2(read.settings == expected, qPrintable(where));
            QVERIFY2(read.thumbnails == thumbnails.has_value(), qPrintable(where));
            QVERIFY2(read.localScripts == (scripts && settings.LinkMode == TLinkMode::Popup), qPrintable(where));
            QVERIFY2(writtenAgain(read, pagePath, style, thumbnails, scripts) == bytes, qPrintable(where));
        }
    }

    // Pages written before they named their character set open, and are written again with it.
    void pagesWithoutTheCharacterSetOpen()
    {
        const QStringList images = { QStringLiteral("/w/Çiçek.jpg"), "/w/b.jpg" };
        const TGallerySettings settings
            = with(TLinkMode::Popup, [](TGallerySettings& s) { s.HeaderText = QStringLiteral("Çiçekler"); });
        const QByteArray page = buildGalleryPageBytes(images, settings, "/w/g.html", Cdn, PathStyle::Posix);
        QVERIFY(page.startsWith("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>"));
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
        QTest::addColumn<QString>("path");
        QTest::newRow("beside") << QByteArray("a%20b.jpg") << "/w/site" << PathStyle::Posix << "/w/site/a b.jpg";
        QTest::newRow("below") << QByteArray("x/y/a.jpg") << "/w/site" << PathStyle::Posix << "/w/site/x/y/a.jpg";
        QTest::newRow("above") << QByteArray("../../a.jpg") << "/w/site" << PathStyle::Posix << "/a.jpg";
        QTest::newRow("a colon's guard") << QByteArray("./a:b.jpg") << "/w" << PathStyle::Posix << "/w/a:b.jpg";
        QTest::newRow("a dot segment that was in the path")
            << QByteArray("./x/a:b.jpg") << "/w" << PathStyle::Posix << "/w/./x/a:b.jpg";
        QTest::newRow("non-ASCII") << QByteArray("%C3%A9t%C3%A9.jpg") << "/w" << PathStyle::Posix
                                   << QStringLiteral("/w/été.jpg");
        QTest::newRow("a file address") << QByteArray("file:///x/%23.jpg") << "/w" << PathStyle::Posix << "/x/#.jpg";
        QTest::newRow("beyond the root") << QByteArray("../../a.jpg") << "/w" << PathStyle::Posix << "/../a.jpg";
        QTest::newRow("windows, below") << QByteArray("Trip/beach%201.jpg") << "C:\\Web" << PathStyle::Windows
                                        << "C:\\Web\\Trip\\beach 1.jpg";
        QTest::newRow("windows, above to the drive")
            << QByteArray("../a.jpg") << "C:\\Web" << PathStyle::Windows << "C:\\a.jpg";
        QTest::newRow("windows, another drive")
            << QByteArray("file://D:/Photos/a%20b.png") << "C:\\Web" << PathStyle::Windows << "D:\\Photos\\a b.png";
        QTest::newRow("windows, a share")
            << QByteArray("file:////srv/share/a.png") << "C:\\Web" << PathStyle::Windows << "\\\\srv\\share\\a.png";
    }

    void addressesBecomePaths()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, folder);
        QFETCH(PathStyle, style);
        QFETCH(QString, path);
        QCOMPARE(imagePathFromUrl(url, folder, style), path);
    }
};

QTEST_GUILESS_MAIN(TestPageReader)
#include "tst_page_reader.moc"
