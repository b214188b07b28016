/*
 * Checks that the artwork built into the program looks like the SVG files it comes from. The
 * resource lists are parsed again at run time to map each resource path to its source file, so the
 * expected set follows the lists. A picture under test is compared pixel by pixel with a fresh
 * drawing of its source at the same device size, within fixed tolerances. One test takes pictures
 * straight from the widgets library, another takes them out of real windows using the table of
 * places, and the last one ties that table to the resource lists.
 */
#include "about/about_box.h"
#include "app/app_form.h"
#include "app/feedback_form.h"
#include "app/new_version.h"
#include "support/app_test_main.h"
#include "versioninfo/hosts.h"
#include "widgets/artwork.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QXmlStreamReader>
#include <QtTest>
#if MIREVO_SVG_ARTWORK
#include <QSvgRenderer>
#else
#include <QProcess>
#endif

using namespace mirevo;

namespace {

// The build holds the pictures in one kind only.
#if MIREVO_SVG_ARTWORK
const QLatin1String BuiltKind(".svg");
// Looked up only to prove that a picture of this kind is absent from the resources.
const QLatin1String OtherKind(".png");
#else
const QLatin1String BuiltKind(".png");
const QLatin1String OtherKind(".svg");
#endif

// Every SVG that the resource lists name, by its resource path without extension, with its source file.
QMap<QString, QString> sourcePictures()
{
    // Keys look like ":/icons/close". The Places table uses the same form, so its entries can be
    // looked up here directly.
    QMap<QString, QString> pictures;
    const QString folder = QStringLiteral(MIREVO_RESOURCES);
    for (const char* list : { "artwork.qrc", "about.qrc" }) {
        QFile file(folder + u'/' + QLatin1String(list));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", list);
        QXmlStreamReader xml(&file);
        QString prefix;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"qresource") {
                // The prefix stays in force for the file elements that follow, until the next
                // qresource element replaces it.
                prefix = xml.attributes().value(QLatin1String("prefix")).toString();
            } else if (xml.name() == u"file") {
                // The attributes have to be read first, because readElementText() moves the reader
                // on to the end of the element.
                const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
                const QString path = xml.readElementText();
                // An alias replaces the path in the resource name only; the source file on disk is
                // still found by its path.
                QString name = alias.isEmpty() ? path : alias;
                if (!name.endsWith(QLatin1String(".svg")))
                    continue;
                name.chop(4);
                // A prefix of "/" is dropped so that the slash is not doubled: "/" with "app-icon"
                // gives ":/app-icon", and "/icons" with "close" gives ":/icons/close".
                pictures.insert(
                    QStringLiteral(":%1/%2").arg(prefix == u"/" ? QString() : prefix, name), folder + u'/' + path);
            }
        }
        // atEnd() is also true after a parse error, so without this check a malformed list would
        // pass for a shorter one.
        if (xml.hasError())
            qFatal("%s: %s", list, qPrintable(xml.errorString()));
    }
    return pictures;
}

// The SVG drawn straight at `size` device pixels, stretched as the program stretches it: by the build's own renderer,
// or by the one that made its PNGs.
QImage drawing(const QString& svg, QSize size)
{
#if MIREVO_SVG_ARTWORK
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and what the SVG leaves unpainted must be transparent
    // for the comparison.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(svg).render(&painter);
    return image;
#else
    QProcess rsvg;
    // With both width and height given and no option to keep the aspect ratio, the drawing is
    // stretched to exactly this size. With no output file named, the PNG goes to standard output.
    rsvg.start(QStringLiteral(MIREVO_RSVG_CONVERT),
        { QStringLiteral("--width"), QString::number(size.width()), QStringLiteral("--height"),
            QString::number(size.height()), svg });
    // A tool that cannot start, takes over 30 seconds, crashes or reports failure yields a null
    // image, which looksLike() then reports as a missing drawing.
    if (!rsvg.waitForFinished(30000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0)
        return {};
    return QImage::fromData(rsvg.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
#endif
}

// A drawing made at its size and a larger one scaled down smoothly differ by a few levels along the edges; a blocky,
// blurred, shifted or other picture differs by far more, over many pixels.
struct Difference {
    double mean = 0; // of each pixel's largest channel difference, in levels of 255
    double plain = 0; // share of the pixels off by more than a quarter of the range
};

// Both images must have the same size and must not be empty: the loops run over the first one's
// size, and the sums are divided by its pixel count. looksLike() makes sure of both before
// calling.
Difference difference(const QImage& picture, const QImage& reference)
{
    // Premultiplied colours fade to zero with the alpha, so a colour hidden under a fully
    // transparent pixel does not count as a difference.
    const QImage a = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    int plain = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The worst channel stands for the pixel. Channels off by 10, 70, 0 and 0 give 70,
            // which adds 70 to the sum and, being above 64, one plainly wrong pixel.
            const int d = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
            sum += d;
            plain += d > 64;
        }
    }
    const double pixels = double(a.width()) * a.height();
    return { sum / pixels, plain / pixels };
}

// Share of the pixels that are more opaque than not.
double visibleShare(const QImage& picture)
{
    int visible = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            visible += qAlpha(picture.pixel(x, y)) >= 128;
    return double(visible) / (double(picture.width()) * picture.height());
}

// The picture looks like its drawing at the picture's own device size.
bool looksLike(const QImage& picture, const QString& svg, QString& why)
{
    if (picture.isNull()) {
        why = QStringLiteral("no picture");
        return false;
    }
    const double visible = visibleShare(picture);
    // Without this floor, an empty picture would match an equally empty drawing perfectly. At
    // 32x32, 52 of the 1024 pixels must be visible. The null check comes first because the share
    // of an empty picture would be 0 divided by 0.
    if (visible < 0.05) {
        why = QStringLiteral("%1% of the picture visible").arg(visible * 100);
        return false;
    }
    const QImage reference = drawing(svg, picture.size());
    // A failed drawing is a null image of size 0x0, so it ends here as well.
    if (reference.size() != picture.size()) {
        why = QStringLiteral("no drawing of %1 at %2x%3").arg(svg).arg(picture.width()).arg(picture.height());
        return false;
    }
    const Difference d = difference(picture, reference);
    // Filled in on success too; the callers print it only when the check fails.
    why = QStringLiteral("%1x%2: %3 levels off on average, %4% of the pixels plainly")
              .arg(picture.width())
              .arg(picture.height())
              .arg(d.mean, 0, 'f', 2)
              .arg(d.plain * 100, 0, 'f', 2);
    // Both limits are needed, since a small but strong error can hide in the average. At 32x32, 90
    // pixels off by 80 average about 7 levels, which passes, but they are 8.8% of the pixels,
    // which fails.
    return d.mean <= 8 && d.plain <= 0.08;
}

// Main is the form that the fixture already holds; open() creates the others for the row that asks
// for them.
enum class Window { Main, Feedback, About, Notice };

// One row of shown(). The control is an object name, and names such as "Button1" and "Image1"
// recur in several windows, so only window and control together identify a place. The artwork must
// be a key of sourcePictures().
struct Place {
    const char* row;
    Window window;
    const char* control; // none: the window's own icon
    const char* artwork;
};

// Where the windows show the artwork.
const Place Places[] = {
    { "Add File", Window::Main, "ToolButton1", ":/icons/add-file" },
    { "Add Folder", Window::Main, "ToolButton2", ":/icons/folder" },
    { "Settings", Window::Main, "ToolButton3", ":/icons/settings" },
    { "Create", Window::Main, "ToolButton4", ":/icons/gallery" },
    { "Feedback", Window::Main, "ToolButton5", ":/icons/envelope" },
    { "About", Window::Main, "ToolButton6", ":/icons/information" },
    { "Help", Window::Main, "ToolButton7", ":/icons/question" },
    { "Up", Window::Main, "Button1", ":/icons/arrow-up" },
    { "Down", Window::Main, "Button2", ":/icons/arrow-down" },
    { "Top", Window::Main, "Button3", ":/icons/arrow-top" },
    { "Bottom", Window::Main, "Button4", ":/icons/arrow-bottom" },
    { "Exit item", Window::Main, "Exit1", ":/icons/exit" },
    { "Help item", Window::Main, "Help1", ":/icons/question" },
    { "Send Feedback item", Window::Main, "SendFeedback1", ":/icons/feedback" },
    { "About item", Window::Main, "About1", ":/icons/information" },
    { "window icon", Window::Main, nullptr, ":/app-icon" },
    { "Send", Window::Feedback, "BitBtn1", ":/icons/envelope" },
    { "I like it", Window::Feedback, "Image1", ":/icons/smile" },
    { "I dislike it", Window::Feedback, "Image2", ":/icons/sad" },
    { "About Info", Window::About, "BitBtn2", ":/about/arrow" },
    { "About icon", Window::About, "Image1", ":/app-icon" },
    { "About logo", Window::About, "Image2", ":/about/logo" },
    { "About kitten", Window::About, "ImageEgg", ":/about/kitten" },
    { "notice close", Window::Notice, "Button1", ":/icons/close" },
    { "notice icon", Window::Notice, "Image1", ":/app-icon" },
};

} // namespace

class TestArtwork : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // Feedback and About receive the main form as their last argument, but the notice does not, so
    // it is held here for cleanup() to destroy.
    std::unique_ptr<QWidget> m_notice;

    // The caller must not delete the result: the main form and the notice belong to members of the
    // fixture.
    QWidget* open(Window which)
    {
        switch (which) {
        case Window::Main:
            return m_form.get();
        case Window::Feedback:
            return new app::TFeedbackForm(m_dialogs, online::Site {}, m_form.get());
        case Window::About:
            return new about::TAboutBox(m_dialogs, m_shell, QString(),
                online::makerSite(QString::fromUtf8(versioninfo::SiteHost)), m_form.get());
        case Window::Notice:
            m_notice = std::make_unique<app::TNewVer>(
                QStringLiteral("2.1"), QUrl(QStringLiteral("https://example.invalid/")), m_shell);
            return m_notice.get();
        }
        return nullptr;
    }

    // What `control` shows, at the window's scale, and the size it takes on screen.
    static QPixmap shownPicture(QWidget* window, const char* control, QSize& shownSize)
    {
        const qreal scale = window->devicePixelRatioF();
        if (!control) {
            // A window icon has no size of its own inside the window, so a fixed one is asked for.
            shownSize = QSize(32, 32);
            return window->windowIcon().pixmap(shownSize, scale);
        }
        // Searched as QObject because an action is not a widget. An unknown name gives null, every
        // cast below then fails, and the null pixmap returned at the end fails the test.
        QObject* found = window->findChild<QObject*>(QString::fromLatin1(control));
        if (auto* action = qobject_cast<QAction*>(found)) {
            const int side = window->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, window);
            shownSize = QSize(side, side);
            return action->icon().pixmap(shownSize, scale);
        }
        // Buttons and labels are widgets too, so they must be tried before the general widget
        // case.
        if (auto* button = qobject_cast<QAbstractButton*>(found)) {
            shownSize = button->iconSize();
            return button->icon().pixmap(shownSize, scale);
        }
        if (auto* label = qobject_cast<QLabel*>(found)) {
            const QPixmap pixmap = label->pixmap();
            // Logical size: a 64x64 pixmap with a pixel ratio of 2 takes 32x32 on screen.
            shownSize = pixmap.deviceIndependentSize().toSize();
            // Larger than the label, it would be cut.
            if (!QRect(QPoint(), label->size()).contains(QRect(QPoint(), shownSize)))
                return {};
            return pixmap;
        }
        if (auto* widget = qobject_cast<QWidget*>(found)) {
            // A widget that paints the picture itself, alone on a transparent ground.
            shownSize = widget->size();
            QPixmap pixmap(widget->size() * scale);
            pixmap.setDevicePixelRatio(scale);
            pixmap.fill(Qt::transparent);
            // Passing DrawChildren alone leaves out the default DrawWindowBackground flag, which
            // would paint the window's ground behind the picture.
            widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
            return pixmap;
        }
        return {};
    }

private slots:
    void init() { openWindow(QString()); }
    void cleanup()
    {
        // Runs after every row, even one that stopped at a failed check. Resetting an empty
        // m_notice does nothing.
        m_notice.reset();
        m_form.reset();
    }

    // Each built-in picture, in the build's kind only, as an icon and stretched over a box, at the small sizes of
    // menus and buttons and at scale 2.
    void builtIn_data()
    {
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<QString>("svg");
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("scale");
        const QMap<QString, QString> pictures = sourcePictures();
        // These three keys lie under different prefixes, so a list that is misread or paths that
        // are put together wrongly show up here instead of as missing rows.
        QVERIFY(pictures.contains(QStringLiteral(":/icons/close")));
        QVERIFY(pictures.contains(QStringLiteral(":/app-icon")));
        QVERIFY(pictures.contains(QStringLiteral(":/about/logo")));
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
            for (int side : { 16, 32 }) {
                for (qreal scale : { 1.0, 2.0 })
                    QTest::addRow("%s %d@%g", qPrintable(it.key()), side, scale)
                        << it.key() << it.value() << side << scale;
            }
        }
    }
    void builtIn()
    {
        QFETCH(QString, artwork);
        QFETCH(QString, svg);
        QFETCH(int, side);
        QFETCH(qreal, scale);
        QVERIFY2(QFile::exists(artwork + BuiltKind), qPrintable(artwork + BuiltKind));
        QVERIFY2(!QFile::exists(artwork + OtherKind), qPrintable(artwork + OtherKind));
        QString why;

        const QIcon icon = widgets::artworkIcon(artwork);
        QVERIFY(!icon.isNull());
        const QPixmap iconPixmap = icon.pixmap(QSize(side, side), scale);
        QCOMPARE(iconPixmap.devicePixelRatio(), scale);
        // An icon keeps its proportions, so only the longer side is sure to fill the box: side 16
        // at scale 2 gives 32 device pixels.
        QCOMPARE(std::max(iconPixmap.width(), iconPixmap.height()), qRound(side * scale));
        QVERIFY2(looksLike(iconPixmap.toImage(), svg, why), qPrintable(QStringLiteral("icon: ") + why));

        // Unlike the icon, this one must fill the whole square, whatever the proportions of the
        // drawing. The reference is stretched in the same way.
        const QPixmap stretched = widgets::renderedArtwork(artwork, QSize(side, side), scale);
        QCOMPARE(stretched.devicePixelRatio(), scale);
        QCOMPARE(stretched.size(), QSize(side, side) * scale);
        QVERIFY2(looksLike(stretched.toImage(), svg, why), qPrintable(QStringLiteral("stretched: ") + why));
    }

    // Every place that shows a picture shows its own, as sharp as the screen's scale allows.
    void shown_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("artwork");
        for (const Place& place : Places)
            QTest::newRow(place.row) << place.window << QByteArray(place.control) << QString::fromLatin1(place.artwork);
    }
    void shown()
    {
        QFETCH(Window, window);
        QFETCH(QByteArray, control);
        QFETCH(QString, artwork);
        // An artwork name that the resource lists do not contain gives an empty string, so a wrong
        // entry in Places fails on the next line.
        const QString svg = sourcePictures().value(artwork);
        QVERIFY2(!svg.isEmpty(), qPrintable(artwork));
        QWidget* shownIn = open(window);
        const qreal scale = shownIn->devicePixelRatioF();
        QSize shownSize;
        // The null control of a window icon row became an empty byte array in the data table and
        // is turned back into null here.
        const QPixmap picture = shownPicture(shownIn, control.isEmpty() ? nullptr : control.constData(), shownSize);
        QVERIFY(!picture.isNull());
        QVERIFY(!shownSize.isEmpty());
        QCOMPARE(picture.devicePixelRatio(), scale);
        // The picture must have one pixel for each device pixel it covers: 32x32 on screen at
        // scale 2 needs 64x64.
        QCOMPARE(picture.size(), shownSize * scale);
        QString why;
        QVERIFY2(looksLike(picture.toImage(), svg, why), qPrintable(why));
#if !MIREVO_SVG_ARTWORK
        // Scaled down or kept, never up: a picture scaled up is blurred.
        const QSize built = QImageReader(artwork + BuiltKind).size();
        // If the file cannot be read, its size is invalid, with negative sides, and the check
        // fails.
        QVERIFY2(std::max(built.width(), built.height()) >= std::max(picture.width(), picture.height()),
            qPrintable(QStringLiteral("built at %1x%2").arg(built.width()).arg(built.height())));
#endif
    }

    // No picture is built in without a place checked above.
    void everyPictureHasAPlace()
    {
        // This covers one direction only; shown() covers the other, that each place names a
        // picture from the lists.
        QStringList placed;
        for (const Place& place : Places)
            placed << QString::fromLatin1(place.artwork);
        const QStringList pictures = sourcePictures().keys();
        // With no pictures at all, the loop below would pass without checking anything.
        QVERIFY(!pictures.isEmpty());
        for (const QString& picture : pictures)
            QVERIFY2(placed.contains(picture), qPrintable(picture));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
MIREVO_APP_TEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
