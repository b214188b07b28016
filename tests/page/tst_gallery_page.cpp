/*
 * Pins down the HTML that the gallery builder writes, comparing whole pages line by line and as
 * bytes, and checks the helpers that make addresses, alt texts, colours and footer text. Page
 * tests start from one shared set of settings, change only the fields they are about, and either
 * compare the full list of lines or look at fixed positions in it. Those positions depend on the
 * link mode, because a Popup page has three more lines in its head. Most tests come in pairs,
 * where a slot ending in _data fills a table and the slot of the same name runs once for each row.
 * Paths are plain strings read under an explicit path style, so Windows and POSIX rules are both
 * checked on any platform and no image file has to exist.
 */
#include "page/colors.h"
#include "page/gallery_page.h"
#include "page/product_slug.h"

#include <QtTest>

using namespace mirevo::page;

// The data tables carry PathStyle through addColumn and QFETCH, which work on Qt metatypes. The
// macro belongs at global scope, outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(mirevo::page::PathStyle)

namespace {

const QString Cdn = QStringLiteral("cdnjs.cloudflare.com");

// Sets only the footer and leaves the other fields at the initial values of the struct. The
// full-page expectations therefore also pin those initial values: Popup links, the title My
// Gallery, the lavender background and the 100px thumbnails. Changing one of them in the struct
// breaks workedExample.
TGallerySettings defaults()
{
    TGallerySettings settings;
    settings.FooterText = defaultFooterText(QStringLiteral("www.zelmora.example"), QStringLiteral("Mirevo"));
    return settings;
}

// The tail of an img tag: it begins with the space that parts it from the attribute before and
// ends with the closing bracket of the tag. Expected markup is built by appending it last, so
// nothing may follow it inside the tag.
const QString Style
    = QStringLiteral(" style=\"height: 100px; width: 100px; margin: 10px; border: 1px solid #000000\">");

// The 21 lines that a Popup page has between its footer and the closing body tag. The selector has
// to match the popup-gallery class on the block around the images, and the delegate 'a' is why
// Popup images are still wrapped in anchors. Indentation counts, since the lines are compared
// exactly.
QStringList popupScript()
{
    return {
        "<script>",
        "  $(document).ready(function() {",
        "    $('.popup-gallery').magnificPopup({",
        "      delegate: 'a',",
        "      type: 'image',",
        "      tLoading: 'Loading image...',",
        "      mainClass: 'mfp-img-mobile',",
        "      gallery: {",
        "        enabled: true,",
        "        navigateByImgClick: true,",
        "        preload: [0,1]",
        "      },",
        "      image: {",
        "        tError: '<a href=\"%url%\">The image #%curr%</a> could not be loaded.',",
        "        titleSrc: function(item) {",
        "          return item.el.attr('title');",
        "        }",
        "      }",
        "    });",
        "  });",
        "</script>",
    };
}

const QStringList WorkedExampleImages = { "C:\\Web\\Trip\\beach 1.jpg", "D:\\Photos\\sunset.png" };

} // namespace

// Qt Test calls the private slots itself and finds a table by its name, so a test and its _data
// slot must be renamed together. No state is kept in the object: each test builds its own settings
// and paths, and the order of the tests doesn't matter.
class TestGalleryPage : public QObject {
    Q_OBJECT

private slots:
    // The whole default page, in Popup mode, under Windows path rules. Both images stand on one
    // line of the page, which is why their markup is joined into a single element of the expected
    // list.
    void workedExample()
    {
        QStringList expected = {
            "<!DOCTYPE html>",
            "<html>",
            "<head>",
            "<meta charset=\"utf-8\">",
            "<title>Image Gallery</title>",
            "<script src=\"https://cdnjs.cloudflare.com/ajax/libs/jquery/3.7.1/jquery.min.js\" "
            "integrity=\"sha512-v2CJ7UaYy4JwqLDIrZUI/4hqeoQieOmAZNXBeQyjo21dadnwR+8ZaIJVT8EE2iyI61OV8e6M8PP2/"
            "4hpQINQ/g==\" crossorigin=\"anonymous\"></script>",
            "<script src=\"https://cdnjs.cloudflare.com/ajax/libs/magnific-popup.js/1.2.0/"
            "jquery.magnific-popup.min.js\" integrity=\"sha512-fCRpXk4VumjVNtE0j+OyOqzPxF1eZwacU3kN3SsznRPWHgMTSSo7INc8"
            "aY03KQDBWztuMo5KjKzCFXI/a5rVYQ==\" crossorigin=\"anonymous\"></script>",
            "<link rel=\"stylesheet\" href=\"https://cdnjs.cloudflare.com/ajax/libs/magnific-popup.js/1.2.0/"
            "magnific-popup.min.css\">",
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
            "</head>",
            "<body style=\"background-color: #E6E6FA\">",
            "<div style=\"text-align: center\"><h1>My Gallery</h1></div>",
            "<div class=\"popup-gallery\" style=\"text-align: center\">",
            "<a href=\"Trip/beach%201.jpg\"><img src=\"Trip/beach%201.jpg\" alt=\"beach 1\"" + Style
                + "</a><a href=\"file://D:/Photos/sunset.png\"><img src=\"file://D:/Photos/sunset.png\" alt=\"sunset\""
                + Style + "</a>",
            "</div>",
            "<div style=\"text-align: center\"><p>Generated using <a "
            "href=\"http://www.zelmora.example/software/mirevo/\">Mirevo</a></p></div>",
        };
        // The script comes after the footer, just before the body closes. By then the gallery
        // block has been parsed, and the libraries it calls were loaded in the head.
        expected += popupScript();
        expected += QStringList { "</body>", "</html>" };

        const QStringList lines
            = BuildGalleryPage(WorkedExampleImages, defaults(), "C:\\Web\\gallery.html", Cdn, PathStyle::Windows);
        QCOMPARE(lines, expected);
        // The byte form is the same list of lines in UTF-8, joined with CR LF, and the last line
        // is ended too. Without the extra line end in the expectation the two would differ by two
        // bytes.
        QCOMPARE(
            buildGalleryPageBytes(WorkedExampleImages, defaults(), "C:\\Web\\gallery.html", Cdn, PathStyle::Windows),
            expected.join("\r\n").toUtf8() + "\r\n");
    }

    // The same two images without links. The three lines that load the lightbox, the popup-gallery
    // class, the anchors and the closing script all go, which leaves 15 lines. The order of the
    // remaining lines is unchanged.
    void workedExampleWithoutLinks()
    {
        TGallerySettings settings = defaults();
        settings.LinkMode = TLinkMode::NoLink;
        const QStringList expected = {
            "<!DOCTYPE html>",
            "<html>",
            "<head>",
            "<meta charset=\"utf-8\">",
            "<title>Image Gallery</title>",
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
            "</head>",
            "<body style=\"background-color: #E6E6FA\">",
            "<div style=\"text-align: center\"><h1>My Gallery</h1></div>",
            "<div style=\"text-align: center\">",
            "<img src=\"Trip/beach%201.jpg\" alt=\"beach 1\"" + Style + "<img src=\"file://D:/Photos/sunset.png\" "
                + "alt=\"sunset\"" + Style,
            "</div>",
            "<div style=\"text-align: center\"><p>Generated using <a "
            "href=\"http://www.zelmora.example/software/mirevo/\">Mirevo</a></p></div>",
            "</body>",
            "</html>",
        };
        QCOMPARE(BuildGalleryPage(WorkedExampleImages, settings, "C:\\Web\\gallery.html", Cdn, PathStyle::Windows),
            expected);
    }

    // One image beside the page in each link mode. Same Tab and Popup give identical image markup;
    // what sets them apart is the rest of the page, which linkModes checks through the number of
    // lines.
    void linkModes_data()
    {
        QTest::addColumn<TLinkMode>("mode");
        QTest::addColumn<QString>("markup");
        const QString img = "<img src=\"a.png\" alt=\"a\"" + Style;
        QTest::newRow("No Link") << TLinkMode::NoLink << img;
        QTest::newRow("Same Tab") << TLinkMode::SameTab << "<a href=\"a.png\">" + img + "</a>";
        QTest::newRow("New Tab") << TLinkMode::NewTab << "<a href=\"a.png\" target=\"_blank\">" + img + "</a>";
        QTest::newRow("Popup") << TLinkMode::Popup << "<a href=\"a.png\">" + img + "</a>";
    }

    void linkModes()
    {
        QFETCH(TLinkMode, mode);
        QFETCH(QString, markup);
        TGallerySettings settings = defaults();
        settings.LinkMode = mode;
        const QStringList lines = BuildGalleryPage({ "/w/a.png" }, settings, "/w/g.html", Cdn, PathStyle::Posix);
        // On a list, contains compares whole elements, so the row of images must equal the markup
        // exactly. An extra attribute or a trailing line break in it would fail the test.
        QVERIFY(lines.contains(markup));
        // A page whose images fit on one line has 15 lines. Popup adds 3 in the head to load the
        // lightbox and 21 for the script, and 15 + 3 + 21 = 39.
        QCOMPARE(lines.size(), mode == TLinkMode::Popup ? 39 : 15);
    }

    // Thumbnails change what the page shows, never what its links open; the pinned worked examples above keep
    // the page without them as it was.
    void thumbnailsReplaceSources_data()
    {
        QTest::addColumn<TLinkMode>("mode");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("markup");
        // With thumbnails, the loading and decoding attributes stand between the alt text and the
        // style. They are expected on each image of such a page, even on one that has no thumbnail
        // of its own.
        const QString lazy = " loading=\"lazy\" decoding=\"async\"" + Style;
        const QString first = "<img src=\"g-thumbs/0123.jpg\" alt=\"a b\"" + lazy;
        const QString second = "<img src=\"g-thumbs/4567.png\" alt=\"c\"" + lazy;
        // Without a link, the original's address stays on the image for the page's reader.
        const QString a = " data-original=\"x/a%20b.jpg\"";
        // The page is /w/site/g.html, so the original /w/c.tif is one step up. The recorded
        // address is relative to the page and encoded, just like the address a link would have.
        const QString c = " data-original=\"../c.tif\"";
        QTest::newRow("no link") << TLinkMode::NoLink << "g-thumbs" << QStringList { "0123.jpg", "4567.png" }
                                 << "<img src=\"g-thumbs/0123.jpg\"" + a + " alt=\"a b\"" + lazy
                + "<img src=\"g-thumbs/4567.png\"" + c + " alt=\"c\"" + lazy;
        QTest::newRow("same tab") << TLinkMode::SameTab << "g-thumbs" << QStringList { "0123.jpg", "4567.png" }
                                  << "<a href=\"x/a%20b.jpg\">" + first + "</a><a href=\"../c.tif\">" + second + "</a>";
        QTest::newRow("new tab") << TLinkMode::NewTab << "g-thumbs" << QStringList { "0123.jpg", "4567.png" }
                                 << "<a href=\"x/a%20b.jpg\" target=\"_blank\">" + first
                + "</a><a href=\"../c.tif\" target=\"_blank\">" + second + "</a>";
        QTest::newRow("popup") << TLinkMode::Popup << "g-thumbs" << QStringList { "0123.jpg", "4567.png" }
                               << "<a href=\"x/a%20b.jpg\">" + first + "</a><a href=\"../c.tif\">" + second + "</a>";
        // Thumbnail names run parallel to the images, and an empty name means there is none for
        // that image. The second image then shows its original, ../c.tif, and needs no
        // data-original because its source already is that address.
        QTest::newRow("one undecodable") << TLinkMode::NoLink << "g-thumbs" << QStringList { "0123.jpg", "" }
                                         << "<img src=\"g-thumbs/0123.jpg\"" + a + " alt=\"a b\"" + lazy
                + "<img src=\"../c.tif\" alt=\"c\"" + lazy;
        // The folder is named after the page, whose name may hold anything a file name can.
        QTest::newRow("page name escaped")
            << TLinkMode::NoLink << "my page #1 & <more>?-thumbs" << QStringList { "0123.jpg", "4567.png" }
            << "<img src=\"my%20page%20%231%20%26%20%3Cmore%3E%3F-thumbs/0123.jpg\"" + a + " alt=\"a b\"" + lazy
                + "<img src=\"my%20page%20%231%20%26%20%3Cmore%3E%3F-thumbs/4567.png\"" + c + " alt=\"c\"" + lazy;
        // A colon in the first segment of a relative address would be read as the end of a scheme,
        // so a: would look like one. The ./ in front prevents that, and the colon itself stays
        // unencoded.
        QTest::newRow("page name with a colon")
            << TLinkMode::NoLink << "a:b-thumbs" << QStringList { "0123.jpg", "4567.png" }
            << "<img src=\"./a:b-thumbs/0123.jpg\"" + a + " alt=\"a b\"" + lazy + "<img src=\"./a:b-thumbs/4567.png\""
                + c + " alt=\"c\"" + lazy;
    }

    void thumbnailsReplaceSources()
    {
        QFETCH(TLinkMode, mode);
        QFETCH(QString, folderName);
        QFETCH(QStringList, names);
        QFETCH(QString, markup);
        TGallerySettings settings = defaults();
        settings.LinkMode = mode;
        const QStringList images = { "/w/site/x/a b.jpg", "/w/c.tif" };
        // The names in the table pair up with these two images by position. The first has a space
        // in its name and lies below the page's folder, while the second lies above it, so
        // encoding and stepping up are both covered.
        const QStringList lines = BuildGalleryPage(
            images, settings, "/w/site/g.html", Cdn, PathStyle::Posix, PageThumbnails { folderName, names });
        // The second argument prints the whole page when the check fails, since a bare contains
        // would only say that it was false.
        QVERIFY2(lines.contains(markup), qPrintable(lines.join('\n')));
        // Builds the same page without thumbnails to show that they alter lines but neither add
        // nor remove any. Code that finds lines by position can then treat both kinds of page
        // alike.
        const QStringList without = BuildGalleryPage(images, settings, "/w/site/g.html", Cdn, PathStyle::Posix);
        QCOMPARE(lines.size(), without.size());
    }

    // A page of thumbnails records their box on the gallery's block, so that reading it back makes the same ones.
    void thumbnailBoxIsRecorded_data()
    {
        QTest::addColumn<TLinkMode>("mode");
        QTest::addColumn<std::optional<int>>("box");
        QTest::addColumn<QString>("block");
        QTest::newRow("no thumbnails") << TLinkMode::NoLink << std::optional<int>()
                                       << "<div style=\"text-align: center\">";
        // Zero differs from no value here: thumbnails are passed to the builder, but without a
        // known box. The page must then leave the attribute out rather than write a box of 0.
        QTest::newRow("a box not told") << TLinkMode::NoLink << std::optional<int>(0)
                                        << "<div style=\"text-align: center\">";
        QTest::newRow("a box") << TLinkMode::SameTab << std::optional<int>(256)
                               << "<div style=\"text-align: center\" data-thumbnail-box=\"256\">";
        QTest::newRow("popup")
            << TLinkMode::Popup << std::optional<int>(96)
            << "<div class=\"popup-gallery\" style=\"text-align: center\" data-thumbnail-box=\"96\">";
    }

    void thumbnailBoxIsRecorded()
    {
        QFETCH(TLinkMode, mode);
        QFETCH(std::optional<int>, box);
        QFETCH(QString, block);
        TGallerySettings settings = defaults();
        settings.LinkMode = mode;
        std::optional<PageThumbnails> thumbnails;
        // Only a row with a value makes a PageThumbnails at all, so the first row tests a page
        // without thumbnails and the second one with thumbnails and a box of 0.
        if (box)
            thumbnails = PageThumbnails { "g-thumbs", { "0123.jpg" }, *box };
        const QStringList lines
            = BuildGalleryPage({ "/w/a.png" }, settings, "/w/g.html", Cdn, PathStyle::Posix, thumbnails);
        // The block that holds the images is the tenth line of the page, index 9. In Popup mode
        // the three lines that load the lightbox come before it and move it to index 12.
        QCOMPARE(lines[mode == TLinkMode::Popup ? 12 : 9], block);
    }

    // A Popup page with the lightbox's files beside it differs from the default page in its three lines that
    // load them, and in nothing else; other link modes load nothing and stay as they were.
    void scriptsBesideThePage_data()
    {
        QTest::addColumn<TLinkMode>("mode");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("head");
        // The three lines expected when the lightbox is loaded from a folder beside the page. They
        // have no integrity or crossorigin attributes, and the stylesheet is magnific-popup.css,
        // not the .min.css that is loaded from the network. The folder is passed in already
        // encoded, so each row spells out the encoding it expects.
        const auto head = [](const QString& folder) {
            return QStringList { "<script src=\"" + folder + "/jquery.min.js\"></script>",
                "<script src=\"" + folder + "/jquery.magnific-popup.min.js\"></script>",
                "<link rel=\"stylesheet\" href=\"" + folder + "/magnific-popup.css\">" };
        };
        QTest::newRow("popup") << TLinkMode::Popup << "gallery-files" << head("gallery-files");
        QTest::newRow("spaces, # and &") << TLinkMode::Popup << "my page #1 & co-files"
                                         << head("my%20page%20%231%20%26%20co-files");
        QTest::newRow("not ASCII") << TLinkMode::Popup << QStringLiteral("été 写真.htm.files")
                                   << head("%C3%A9t%C3%A9%20%E5%86%99%E7%9C%9F.htm.files");
        QTest::newRow("a colon") << TLinkMode::Popup << "a:b-files" << head("./a:b-files");
        // An empty list stands for a page that must not change. In these modes the folder name is
        // still passed to the builder but must leave no trace in the output.
        QTest::newRow("no link") << TLinkMode::NoLink << "gallery-files" << QStringList();
        QTest::newRow("same tab") << TLinkMode::SameTab << "gallery-files" << QStringList();
        QTest::newRow("new tab") << TLinkMode::NewTab << "gallery-files" << QStringList();
    }

    void scriptsBesideThePage()
    {
        QFETCH(TLinkMode, mode);
        QFETCH(QString, folderName);
        QFETCH(QStringList, head);
        TGallerySettings settings = defaults();
        settings.LinkMode = mode;
        const QStringList images = { "/w/site/x/a b.jpg", "/w/c.png" };
        const QString page = "/w/site/g.html";
        // Starts from the default page and swaps in the three lines, so any other difference the
        // folder might cause shows up in the final comparison.
        QStringList expected = BuildGalleryPage(images, settings, page, Cdn, PathStyle::Posix);
        if (!head.isEmpty()) {
            // Makes sure that the lines about to be replaced are the ones that load the libraries.
            // If the head gained a line above them, the fixed indexes 5 to 7 would point at
            // something else, and these checks would say so directly.
            QVERIFY(expected[5].startsWith("<script src=\"https://cdnjs.cloudflare.com/ajax/libs/jquery/"));
            QVERIFY(expected[7].startsWith("<link rel=\"stylesheet\" href=\"https://cdnjs.cloudflare.com/"));
            expected.replace(5, head[0]);
            expected.replace(6, head[1]);
            expected.replace(7, head[2]);
        }
        // The folder comes after the thumbnails in the parameter list, so the thumbnails have to
        // be passed explicitly as absent.
        QCOMPARE(buildGalleryPageBytes(images, settings, page, Cdn, PathStyle::Posix, std::nullopt, folderName),
            expected.join("\r\n").toUtf8() + "\r\n");
    }

    // Settings are written into the page exactly as given, with no escaping, trimming or checking,
    // so markup in the header works as markup. Image names are treated differently: AltText
    // escapes them.
    void settingsGoInRaw()
    {
        TGallerySettings s;
        s.ThumbnailHeight = "5em";
        s.ThumbnailWidth = "";
        s.Margin = "0";
        s.Border = "none";
        s.BackgroundColor = "rgb(1, 2, 3)\"";
        s.HeaderText = "<b>Tom & Jerry</b>";
        s.FooterText = "";
        s.LinkMode = TLinkMode::NoLink;
        const QStringList lines = BuildGalleryPage({ "/w/a.png" }, s, "/w/g.html", Cdn, PathStyle::Posix);
        QCOMPARE(lines[7], QStringLiteral("<body style=\"background-color: rgb(1, 2, 3)\"\">"));
        QCOMPARE(lines[8], QStringLiteral("<div style=\"text-align: center\"><h1><b>Tom & Jerry</b></h1></div>"));
        // An empty width still leaves its property in the style, as "width: ;", and the other
        // values follow in the same order. No property is dropped when its value is empty.
        QCOMPARE(lines[10],
            QStringLiteral("<img src=\"a.png\" alt=\"a\" style=\"height: 5em; width: ; margin: 0; border: none\">"));
        // An empty footer keeps its line with an empty paragraph, so the number of lines doesn't
        // depend on the text.
        QCOMPARE(lines[12], QStringLiteral("<div style=\"text-align: center\"><p></p></div>"));
    }

    // A row ends in a line break when it is full, even if it is the last one: 4 images in 2
    // columns give two lines that both end in a break, while 5 images leave a third line with one
    // image and no break. Zero or a negative number of columns means no limit, so all images share
    // one line.
    void columns_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("perLine"); // images on each row line; negative: the line ends in <br>
        QTest::newRow("5 images, 2 columns") << 5 << 2 << QList<int> { -2, -2, 1 };
        QTest::newRow("4 images, 2 columns") << 4 << 2 << QList<int> { -2, -2 };
        QTest::newRow("3 images, 1 column") << 3 << 1 << QList<int> { -1, -1, -1 };
        QTest::newRow("3 images, 0 columns") << 3 << 0 << QList<int> { 3 };
        QTest::newRow("3 images, -4 columns") << 3 << -4 << QList<int> { 3 };
        QTest::newRow("2 images, 5 columns") << 2 << 5 << QList<int> { 2 };
        QTest::newRow("no images") << 0 << 5 << QList<int> {};
    }

    void columns()
    {
        QFETCH(int, images);
        QFETCH(int, columns);
        QFETCH(QList<int>, perLine);
        TGallerySettings settings = defaults();
        settings.Columns = columns;
        settings.LinkMode = TLinkMode::NoLink;
        QStringList paths;
        for (int i = 0; i < images; ++i)
            paths << QStringLiteral("/w/%1.png").arg(i);
        const QStringList lines = BuildGalleryPage(paths, settings, "/w/g.html", Cdn, PathStyle::Posix);
        // Without links, 10 lines come before the rows and 4 after them: the end of the block, the
        // footer and the closing body and html tags. With 5 images in 2 columns the page has 17
        // lines, and 17 - 10 - 4 leaves the 3 rows. With no images the result is an empty list.
        const QStringList rowLines = lines.mid(10, lines.size() - 10 - 4);
        QList<int> counted;
        // Packs two facts into one number: its size is how many images the line holds and its sign
        // whether the line ends in a break. Two images followed by a break give -2.
        for (const QString& line : rowLines)
            counted << int(line.count(QStringLiteral("<img"))) * (line.endsWith(QStringLiteral("<br>")) ? -1 : 1);
        QCOMPARE(counted, perLine);
        // The block must close right after the last row. With no images it closes at index 10,
        // directly after it opens.
        QCOMPARE(lines[10 + rowLines.size()], QStringLiteral("</div>"));
    }

    void imageUrl_data()
    {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("url");
        const auto W = PathStyle::Windows;
        const auto P = PathStyle::Posix;
        QTest::newRow("W: in the page folder") << W << "C:\\Web\\g.html"
                                               << "C:\\Web\\beach.jpg"
                                               << "beach.jpg";
        QTest::newRow("W: below") << W << "C:\\Web\\g.html"
                                  << "C:\\Web\\Trip\\Day 1\\a.jpg"
                                  << "Trip/Day%201/a.jpg";
        QTest::newRow("W: sibling folder") << W << "C:\\Web\\g.html"
                                           << "C:\\Other\\x.jpg"
                                           << "../Other/x.jpg";
        QTest::newRow("W: two levels up") << W << "C:\\a\\b\\g.html"
                                          << "C:\\x.jpg"
                                          << "../../x.jpg";
        QTest::newRow("W: page at the root") << W << "C:\\g.html"
                                             << "C:\\Pics\\x.jpg"
                                             << "Pics/x.jpg";
        // Folder names are compared without regard to case under Windows rules, so C:\Web and
        // C:\WEB are one folder and the address is just the file name. The POSIX row on letter
        // case expects the opposite.
        QTest::newRow("W: folder names differ in case") << W << "C:\\Web\\g.html"
                                                        << "C:\\WEB\\x.jpg"
                                                        << "x.jpg";
        // Drives, unlike folders, are compared exactly here: c: and C: count as different, and the
        // image gets a full address. RelativePath has another rule and accepts drives that differ
        // in case.
        QTest::newRow("W: lower-case drive of the page") << W << "c:\\Web\\g.html"
                                                         << "C:\\Web\\x.jpg"
                                                         << "file://C:/Web/x.jpg";
        QTest::newRow("W: other drive") << W << "C:\\Web\\g.html"
                                        << "D:\\Photos\\sunset.png"
                                        << "file://D:/Photos/sunset.png";
        QTest::newRow("W: same share") << W << "\\\\srv\\share\\web\\g.html"
                                       << "\\\\srv\\share\\pics\\a b.jpg"
                                       << "../pics/a%20b.jpg";
        // The server and share together play the part of the drive, so two shares on one server
        // have no relative address. The full path itself begins with two slashes, which gives four
        // after "file:".
        QTest::newRow("W: other share") << W << "\\\\srv\\share\\g.html"
                                        << "\\\\srv\\other\\a.jpg"
                                        << "file:////srv/other/a.jpg";
        QTest::newRow("W: share and drive") << W << "C:\\g.html"
                                            << "\\\\srv\\share\\a.jpg"
                                            << "file:////srv/share/a.jpg";
        // The path is 3 + 260 + 6 = 269 characters long. Although the drive is the same and a
        // relative address could be spelled out, a path beyond the limit gets a full one.
        const QString deep = "C:\\" + QString(260, u'd') + "\\x.jpg";
        QTest::newRow("W: too long for a relative path")
            << W << "C:\\Web\\g.html" << deep << "file://C:/" + QString(260, u'd') + "/x.jpg";
        QTest::newRow("W: escapes") << W << "C:\\Web\\g.html"
                                    << "C:\\Web\\#1 50% é.jpg"
                                    << "%231%2050%25%20%C3%A9.jpg";
        QTest::newRow("P: in the page folder") << P << "/home/u/web/g.html"
                                               << "/home/u/web/beach.jpg"
                                               << "beach.jpg";
        QTest::newRow("P: below") << P << "/home/u/web/g.html"
                                  << "/home/u/web/Trip/b 1.jpg"
                                  << "Trip/b%201.jpg";
        QTest::newRow("P: sibling folder") << P << "/home/u/web/g.html"
                                           << "/home/u/pics/x.jpg"
                                           << "../pics/x.jpg";
        QTest::newRow("P: from the root") << P << "/g.html"
                                          << "/home/x.jpg"
                                          << "home/x.jpg";
        QTest::newRow("P: to the top") << P << "/a/b/g.html"
                                       << "/x.jpg"
                                       << "../../x.jpg";
        QTest::newRow("P: case matters") << P << "/Web/g.html"
                                         << "/web/x.jpg"
                                         << "../web/x.jpg";
        // Under POSIX rules a backslash is an ordinary character of a name. It is encoded as %5C
        // and neither separates folders nor turns into a slash.
        QTest::newRow("P: backslash and quote in a name") << P << "/w/g.html"
                                                          << "/w/a\\b\"c<d>.png"
                                                          << "a%5Cb%22c%3Cd%3E.png";
        QTest::newRow("P: relative image path") << P << "/w/g.html"
                                                << "x.png"
                                                << "file://x.png";
        // A colon in the first segment would make it a scheme; anywhere else it is harmless.
        QTest::newRow("P: colon in a name beside the page") << P << "/w/g.html"
                                                            << "/w/photo:1.jpg"
                                                            << "./photo:1.jpg";
        QTest::newRow("P: colon in the first folder") << P << "/w/g.html"
                                                      << "/w/a:b/x.jpg"
                                                      << "./a:b/x.jpg";
        QTest::newRow("P: colon in a deeper name") << P << "/w/g.html"
                                                   << "/w/a/b:c.jpg"
                                                   << "a/b:c.jpg";
        QTest::newRow("P: colon after a step up") << P << "/w/g.html"
                                                  << "/v:1/x.jpg"
                                                  << "../v:1/x.jpg";
        QTest::newRow("P: colon in another drive's address") << P << "/w/g.html"
                                                             << "x:.png"
                                                             << "file://x:.png";
    }

    void imageUrl()
    {
        QFETCH(PathStyle, style);
        QFETCH(QString, page);
        QFETCH(QString, image);
        QFETCH(QString, url);
        // The folder and the drive are both taken from the page under the same style as the image.
        // Mixing styles would cut the paths at different separators.
        QCOMPARE(ImageUrl(image, PageFolder(page, style), PathDrive(page, style), style), url);
    }

    void pageFolderAndDrive_data()
    {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("drive");
        QTest::newRow("W: folder") << PathStyle::Windows << "C:\\Web\\g.html"
                                   << "C:\\Web"
                                   << "C:";
        QTest::newRow("W: drive root") << PathStyle::Windows << "C:\\g.html"
                                       << "C:\\"
                                       << "C:";
        QTest::newRow("W: share") << PathStyle::Windows << "\\\\srv\\share\\g.html"
                                  << "\\\\srv\\share"
                                  << "\\\\srv\\share";
        // POSIX paths have no drive, and an empty string says so.
        QTest::newRow("P: folder") << PathStyle::Posix << "/home/u/g.html"
                                   << "/home/u"
                                   << "";
        QTest::newRow("P: root") << PathStyle::Posix << "/g.html"
                                 << "/"
                                 << "";
    }

    void pageFolderAndDrive()
    {
        QFETCH(PathStyle, style);
        QFETCH(QString, page);
        QFETCH(QString, folder);
        QFETCH(QString, drive);
        QCOMPARE(PageFolder(page, style), folder);
        QCOMPARE(PathDrive(page, style), drive);
    }

    void relativePath_data()
    {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected"); // "-" for none
        const auto W = PathStyle::Windows;
        const auto P = PathStyle::Posix;
        QTest::newRow("Windows, same folder") << W << "C:\\Pics\\a.png"
                                              << "C:\\Pics"
                                              << ".\\a.png";
        QTest::newRow("Windows, below") << W << "C:\\Pics\\Trip\\x.jpg"
                                        << "C:\\Pics"
                                        << ".\\Trip\\x.jpg";
        // Both the drive letter and the folder differ in case, and the path is still relative.
        // From C:\pics\Web it takes one step up to the shared folder and then goes down into
        // Other.
        QTest::newRow("Windows, sibling, folders in other case") << W << "c:\\PICS\\Other\\x.jpg"
                                                                 << "C:\\pics\\Web"
                                                                 << "..\\Other\\x.jpg";
        QTest::newRow("Windows, from the root") << W << "C:\\x.jpg"
                                                << "C:\\"
                                                << ".\\x.jpg";
        QTest::newRow("Windows, other drive") << W << "D:\\x.jpg"
                                              << "C:\\Pics"
                                              << "-";
        QTest::newRow("Windows, share") << W << "\\\\srv\\share\\a\\x.jpg"
                                        << "\\\\srv\\share\\b"
                                        << "..\\a\\x.jpg";
        // The file's path is 3 + 260 + 4 = 267 characters long and gets no result, even though it
        // lies directly in the folder.
        QTest::newRow("Windows, past 260 characters") << W << "C:\\" + QString(260, u'n') + ".jpg"
                                                      << "C:\\"
                                                      << "-";
        QTest::newRow("POSIX, below") << P << "/home/u/p/Trip/x.jpg"
                                      << "/home/u/p"
                                      << "./Trip/x.jpg";
        QTest::newRow("POSIX, two up") << P << "/home/u/x.jpg"
                                       << "/home/u/p/web"
                                       << "../../x.jpg";
        QTest::newRow("POSIX, from the root") << P << "/x.jpg"
                                              << "/"
                                              << "./x.jpg";
        QTest::newRow("POSIX, letter case counts") << P << "/home/U/x.jpg"
                                                   << "/home/u"
                                                   << "../U/x.jpg";
        QTest::newRow("POSIX, relative file") << P << "x.jpg"
                                              << "/home/u"
                                              << "-";
    }

    void relativePath()
    {
        QFETCH(PathStyle, style);
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // No result is turned into "-" so that a plain string column can hold it. It can't be
        // confused with a path, because the paths expected in the table start with a dot.
        QCOMPARE(RelativePath(file, folder, style).value_or(QStringLiteral("-")), expected);
    }

    // The alt text is the file name without its folder and last extension, escaped for use inside
    // a quoted attribute. Only the last dot counts, so a.b.png gives a.b, and a name that is
    // nothing but an extension gives an empty text.
    void altText_data()
    {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("alt");
        QTest::newRow("space") << PathStyle::Windows << "C:\\Web\\beach 1.jpg"
                               << "beach 1";
        QTest::newRow("two dots") << PathStyle::Windows << "C:\\a.b.png"
                                  << "a.b";
        QTest::newRow("no dot") << PathStyle::Posix << "/w/README"
                                << "README";
        QTest::newRow("dot first") << PathStyle::Posix << "/w/.png"
                                   << "";
        // A path with a drive but no backslash still has its name cut after the colon. Otherwise
        // the text would read C:x.
        QTest::newRow("after a drive colon") << PathStyle::Windows << "C:x.png"
                                             << "x";
        // The dot must be looked for in the name alone. Taking the last dot of the whole path
        // would cut inside the folder w.d.
        QTest::newRow("dot in a folder only") << PathStyle::Posix << "/w.d/name"
                                              << "name";
        QTest::newRow("accents stay") << PathStyle::Posix << "/w/été.png"
                                      << "été";
        QTest::newRow("markup is escaped") << PathStyle::Posix << "/w/\"><img src=x onerror=alert(1)>.png"
                                           << "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;";
        QTest::newRow("ampersand") << PathStyle::Posix << "/w/a&b.png"
                                   << "a&amp;b";
    }

    void altText()
    {
        QFETCH(PathStyle, style);
        QFETCH(QString, image);
        QFETCH(QString, alt);
        QCOMPARE(AltText(image, style), alt);
    }

    // Encoding works on the UTF-8 bytes of the text, with upper-case hexadecimal digits. Slash and
    // colon are kept, so that whole paths can be encoded in one go.
    void percentEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space") << " "
                               << "%20";
        // Percent is in this list, so encoding isn't idempotent: %20 given as input would come out
        // as %2520. Text must pass through exactly once.
        QTest::newRow("the fourteen") << "*<>#%\"{}|\\^[]`"
                                      << "%2A%3C%3E%23%25%22%7B%7D%7C%5C%5E%5B%5D%60";
        QTest::newRow("kept punctuation") << "/:.-_~!$'()+,;=@"
                                          << "/:.-_~!$'()+,;=@";
        QTest::newRow("ampersand, which HTML would read as an entity") << "a&amp;b"
                                                                       << "a%26amp;b";
        QTest::newRow("question mark, which would start a query") << "a?b"
                                                                  << "a%3Fb";
        QTest::newRow("letters and digits") << "AZaz09"
                                            << "AZaz09";
        // Codes below 32 are encoded with two digits, so a tab becomes %09. The next row shows
        // that 127, though also a control character, is left as it is.
        QTest::newRow("control characters") << QString("\x01\t\n\x1f") << "%01%09%0A%1F";
        QTest::newRow("code 127 stays") << QString(QChar(127)) << QString(QChar(127));
        QTest::newRow("e acute") << "é"
                                 << "%C3%A9";
        QTest::newRow("CJK") << "写真"
                             << "%E5%86%99%E7%9C%9F";
        QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001F600") << "%F0%9F%98%80";
        // Half of a surrogate pair has no UTF-8 form, so the replacement character U+FFFD takes
        // its place, as the bytes EF BF BD. The letter after it is unaffected.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "a"
                                        << "%EF%BF%BDa";
    }

    void percentEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(PercentEncode(text), encoded);
    }

    // Colours are held with blue in the highest byte and red in the lowest, the reverse of the
    // order in HTML. So #E6E6FA becomes 0xFAE6E6, and writing it back restores the order in upper
    // case.
    void colors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("color"); // -1: fails
        QTest::addColumn<QString>("html"); // what the colour writes back
        QTest::newRow("lavender") << "#E6E6FA" << 0xFAE6E6 << "#E6E6FA";
        QTest::newRow("red") << "#FF0000" << 0x0000FF << "#FF0000";
        QTest::newRow("lower case") << "#e6e6fa" << 0xFAE6E6 << "#E6E6FA";
        // Three digits aren't the CSS short form. After the first character, pairs are read as
        // red, green and blue: FF, then the single F, then nothing, which counts as zero. That
        // gives 0x000FFF and writes back as #FF0F00.
        QTest::newRow("three digits") << "#FFF" << 0x000FFF << "#FF0F00";
        QTest::newRow("first character ignored") << "x000001" << 0x010000 << "#000001";
        QTest::newRow("trailing text ignored") << "#123456zz" << 0x563412 << "#123456";
        QTest::newRow("empty") << "" << -1 << "";
        QTest::newRow("only the hash") << "#" << -1 << "";
        QTest::newRow("not hexadecimal") << "#GG0000" << -1 << "";
        // The first character is skipped whatever it is, so "red" leaves "ed", read as a red of
        // 0xED. "green" leaves "reen", whose first pair isn't hexadecimal, and the conversion
        // fails.
        QTest::newRow("a name that reads as digits") << "red" << 0x0000ED << "#ED0000";
        QTest::newRow("a name that does not") << "green" << -1 << "";
    }

    void colors()
    {
        QFETCH(QString, text);
        QFETCH(int, color);
        QFETCH(QString, html);
        const auto value = HtmlToColor(text);
        // Checks first that success or failure is as expected. The value is only read when there
        // is one, so rows that should fail stop here and their html column is never used.
        QCOMPARE(value.has_value(), color >= 0);
        if (value) {
            QCOMPARE(int(*value), color);
            QCOMPARE(ColorToHtml(*value), html);
        }
    }

    // The product's name appears twice, as a slug in the path and unchanged as the link's text, so
    // My Gallery is linked under my-gallery. The port stays part of the host.
    void defaultFooter()
    {
        // The host is the caller's: the function adds the path and the product's name.
        QCOMPARE(defaultFooterText(QStringLiteral("site.example:8443"), QStringLiteral("My Gallery")),
            QStringLiteral("Generated using <a href=\"http://site.example:8443/software/my-gallery/\">My Gallery</a>"));
        // Only the letters A to Z are lowered, and spaces become hyphens. Accented capitals stay
        // as they are: ÉTÉ turns into ÉtÉ, with just its T changed.
        QCOMPARE(ProductSlug(QStringLiteral("Ça Va ÉTÉ")), QStringLiteral("Ça-va-ÉtÉ"));
    }
};

// Makes a main function with a core application only, so the tests need no display. The include
// after it brings in the generated meta-object code, which a class with Q_OBJECT needs when it is
// defined in a .cpp file, and it has to come after the class.
QTEST_GUILESS_MAIN(TestGalleryPage)
#include "tst_gallery_page.moc"
