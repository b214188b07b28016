/*
 * Tests the command-line program that writes gallery pages. Some tests call the option parser
 * directly and compare the settings it returns. The others start the built program at MIREVO_PAGE
 * as a child process and check its exit status, what it prints and the files it leaves. Where a
 * whole page is expected, its bytes usually come from buildGalleryPageBytes, called here with the
 * images and settings the run should have used. Functions ending in _data supply the rows that the
 * function of the same name fetches column by column. One folder of sample images serves many
 * tests, and tests that change or count files mostly make a temporary folder of their own.
 */
#include "cli/options.h"
#include "imagelist/folder_scan.h"
#include "page/gallery_page.h"
#include "support/exif_fixtures.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "support/lightbox_packages.h"
#include "thumbs/thumbnails.h"
#include "versioninfo/hosts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirevo;

namespace {

// What one child process left behind. The status of -1 covers a run that did not start, timed out
// or crashed, so none of these can be mistaken for an exit code the program chose.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end and collects its output. An empty working directory leaves the child
// in the test's own. The childSetup function runs in the child between fork and exec, so it must
// keep to plain system calls, and the limits it sets carry over into the program. With a
// standardOutputFile, the output goes to that file and the out field stays empty.
Run run(const QStringList& arguments, const QString& workingDirectory = {}, std::function<void()> childSetup = {},
    const QString& standardOutputFile = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    if (!standardOutputFile.isEmpty())
        process.setStandardOutputFile(standardOutputFile);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(QStringLiteral(MIREVO_PAGE), arguments);
    // False means either a failed start or a run longer than 60 seconds. The default Run then
    // carries status -1, and the QProcess destructor kills a child that is still running.
    if (!process.waitForFinished(60000))
        return {};
    // The exit code means something only after a normal exit, so a crash is turned into -1 here.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

// A run under a limit of address space, with its peak memory: a run that tries more fails instead of
// taking the machine.
struct LimitedRun {
    int status = -1;
    QString err;
    // The largest resident memory of the child, in bytes.
    qint64 peakBytes = 0;
};

// Starts the program with fork and execv so that wait4 can hand back the resource usage of this
// one child. The steps depend on their order: the argument strings are made before the fork, the
// limit is set in the child before the exec, and standard error is drained before the wait.
LimitedRun runLimited(const QStringList& arguments, rlim_t addressSpace)
{
    int errPipe[2];
    if (::pipe(errPipe) != 0)
        return {};
    // Holds the bytes that the argv pointers refer to. It is filled completely before the first
    // pointer is taken and must live until execv has been called.
    QList<QByteArray> owned { QByteArrayLiteral(MIREVO_PAGE) };
    for (const QString& argument : arguments)
        owned << QFile::encodeName(argument);
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    // execv finds the end of the arguments by a null pointer.
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The limit is set in the child alone, so the test itself stays unlimited, and it survives
        // the exec. If the exec fails, the child leaves with 127, the status shells use for a
        // command that cannot be run. It leaves by _exit, which skips the cleanup that belongs to
        // the parent.
        const rlimit limit { addressSpace, addressSpace };
        ::setrlimit(RLIMIT_AS, &limit);
        ::dup2(errPipe[1], 2);
        ::close(errPipe[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    // The parent has closed its copy of the write end, as otherwise the read below would not see
    // the end of the data. Reading comes before wait4 because a child that fills the pipe would
    // block, and both processes would then wait for each other.
    QByteArray err;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, n);
    ::close(errPipe[0]);
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {};
    // Linux reports ru_maxrss in kilobytes, hence the factor of 1024. A child ended by a signal
    // gives -1.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(err), qint64(usage.ru_maxrss) * 1024 };
}

// Returns an empty array for a file that cannot be opened as well as for an empty one. A
// comparison with a page's bytes then simply fails, but a check that something is absent from the
// result would also pass for a missing file.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests share m_dir, which lives as long as this object, so a file one test leaves there is
// visible to later ones. Files added beside the tree folder do not change what a scan of that
// folder finds. Inside a test function a failed check returns at once, which is why cleanup is
// left to destructors and scope guards.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A folder with three images, one of them in a subfolder, and one text file.
    QString m_tree;
    // An image whose extension is not that of an image format, so it reaches a page only by being
    // named.
    QString m_loose;

    QString path(const QString& relative) { return m_dir.filePath(relative); }

    // The settings a run without options should use: the defaults of the settings type, with the
    // footer filled in from the site's host. Tests of single options start from this value and
    // change the fields concerned.
    page::TGallerySettings windowDefaults()
    {
        page::TGallerySettings settings;
        settings.FooterText = page::defaultFooterText(QLatin1String(versioninfo::SiteHost), QStringLiteral("Mirevo"));
        return settings;
    }

private slots:
    // Qt Test calls this once before the first test. A failure here stops the whole class, since
    // the tests rely on these files.
    void initTestCase()
    {
        m_tree = path(QStringLiteral("tree"));
        // Creates the parent folder of each file. Asking for a folder that exists already succeeds
        // too, so it does no harm that several names share the tree folder.
        for (const char* f : { "tree/b.png", "tree/A sub/x.png", "tree/c d.jpg", "tree/notes.txt" })
            QVERIFY(QDir().mkpath(QFileInfo(path(QString::fromLatin1(f))).absolutePath()));
        QVERIFY(test::writeFile(path("tree/b.png"), test::qtImage({ 4, 4 }, "png")));
        QVERIFY(test::writeFile(path("tree/A sub/x.png"), test::qtImage({ 4, 4 }, "png")));
        QVERIFY(test::writeFile(path("tree/c d.jpg"), test::qtImage({ 4, 4 }, "jpg")));
        // Lies among the images to show that a folder scan passes over it; a test below counts
        // four images in all, three from the tree and the loose one.
        QVERIFY(test::writeFile(path("tree/notes.txt"), "text"));
        // A file named on the command line is taken whatever its extension, as Add File takes it.
        m_loose = path(QStringLiteral("loose.picture"));
        QVERIFY(test::writeFile(m_loose, test::qtImage({ 4, 4 }, "png")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    }

    // Rows for the parser alone, with no process started. The setting column names the one field
    // that differs from the defaults, and an empty setting means that nothing may differ. For a
    // row that does not end in WritePage, the settings are not compared.
    void optionsAreRead_data()
    {
        using Action = cli::CommandLine::Action;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("setting"); // the one setting that the row changes, as "name=value"
        // The first entry is the program's name, as in argv, because the parser takes the whole
        // argument list.
        const QStringList base { "mirevo-page", "-o", "p.html", "a.png" };
        QTest::newRow("defaults") << base << Action::WritePage << ""
                                  << "";
        QTest::newRow("long output") << QStringList { "mirevo-page", "--output", "p.html", "a.png" }
                                     << Action::WritePage << ""
                                     << "";
        QTest::newRow("height") << base + QStringList { "--height", "7em" } << Action::WritePage << ""
                                << "height=7em";
        QTest::newRow("width") << base + QStringList { "--width=50%" } << Action::WritePage << ""
                               << "width=50%";
        // A value that begins with a dash must be taken as the value of --columns and not as
        // another option.
        QTest::newRow("columns") << base + QStringList { "--columns", "-3" } << Action::WritePage << ""
                                 << "columns=-3";
        QTest::newRow("background") << base + QStringList { "--background", "black" } << Action::WritePage << ""
                                    << "background=black";
        QTest::newRow("border") << base + QStringList { "--border", "none" } << Action::WritePage << ""
                                << "border=none";
        QTest::newRow("margin") << base + QStringList { "--margin", "0" } << Action::WritePage << ""
                                << "margin=0";
        QTest::newRow("header") << base + QStringList { "--header", "<b>H</b>" } << Action::WritePage << ""
                                << "header=<b>H</b>";
        // An empty footer given on the command line differs from no footer option at all: the row
        // expects an empty text, where a row without the option expects the default footer passed
        // to the parser.
        QTest::newRow("footer") << base + QStringList { "--footer", "" } << Action::WritePage << ""
                                << "footer=";
        // The number after the equals sign is the value of the link mode's enumeration: 0 for
        // none, 1 for the same tab and 2 for a new tab. The test casts it back, so reordering that
        // enumeration breaks these rows.
        QTest::newRow("link none") << base + QStringList { "--link", "none" } << Action::WritePage << ""
                                   << "link=0";
        QTest::newRow("link same tab") << base + QStringList { "--link", "same-tab" } << Action::WritePage << ""
                                       << "link=1";
        QTest::newRow("link new tab") << base + QStringList { "--link", "new-tab" } << Action::WritePage << ""
                                      << "link=2";
        QTest::newRow("open") << base + QStringList { "--open" } << Action::WritePage << ""
                              << "open=1";
        QTest::newRow("help") << QStringList { "mirevo-page", "--help" } << Action::ShowHelp << ""
                              << "";
        // The value x for --columns would be a usage error by itself. A request for help is still
        // answered, without an error text.
        QTest::newRow("help wins over errors")
            << QStringList { "mirevo-page", "-h", "--columns", "x" } << Action::ShowHelp << ""
            << "";
        QTest::newRow("version") << QStringList { "mirevo-page", "--version" } << Action::ShowVersion << ""
                                 << "";
        QTest::newRow("columns not whole")
            << base + QStringList { "--columns", "2.5" } << Action::UsageError << "--columns takes a whole number."
            << "";
        QTest::newRow("unknown link") << base + QStringList { "--link", "lightbox" } << Action::UsageError
                                      << "--link takes none, same-tab, new-tab or popup."
                                      << "";
        QTest::newRow("unknown option") << base + QStringList { "--colums", "3" } << Action::UsageError
                                        << "Unknown option 'colums'."
                                        << "";
        QTest::newRow("value missing") << base + QStringList { "--height" } << Action::UsageError
                                       << "Missing value after '--height'."
                                       << "";
        QTest::newRow("no output") << QStringList { "mirevo-page", "a.png" } << Action::UsageError
                                   << "No --output file given."
                                   << "";
        QTest::newRow("no paths") << QStringList { "mirevo-page", "-o", "p.html" } << Action::UsageError
                                  << "No image file or folder given."
                                  << "";
        QTest::newRow("list") << QStringList { "mirevo-page", "--list", "a.png" } << Action::ListRows << ""
                              << "";
        QTest::newRow("list with a page")
            << base + QStringList { "--list" } << Action::UsageError << "--list writes no page; leave out --output."
            << "";
        QTest::newRow("null without list")
            << base + QStringList { "--null" } << Action::UsageError << "--null goes with --list."
            << "";
        QTest::newRow("thumbnails") << base + QStringList { "--thumbnails" } << Action::WritePage << ""
                                    << "thumbnails=256";
        QTest::newRow("thumbnail size") << base + QStringList { "--thumbnails", "--thumbnail-size", "96" }
                                        << Action::WritePage << ""
                                        << "thumbnails=96";
        QTest::newRow("thumbnail size alone") << base + QStringList { "--thumbnail-size", "96" } << Action::UsageError
                                              << "--thumbnail-size goes with --thumbnails."
                                              << "";
        // The values 0 and 4097 lie just outside the allowed range of 1 to 4096. The text 1e2 is
        // 100 in scientific notation, but only plain whole numbers are accepted.
        for (const char* size : { "0", "4097", "1e2", "big" }) {
            QTest::addRow("thumbnail size %s", size)
                << base + QStringList { "--thumbnails", "--thumbnail-size", size } << Action::UsageError
                << "--thumbnail-size takes a whole number from 1 to 4096."
                << "";
        }
        QTest::newRow("thumbnails on standard output")
            << QStringList { "mirevo-page", "-o", "-", "--thumbnails", "a.png" } << Action::UsageError
            << "--thumbnails needs a page file to put them beside."
            << "";
        QTest::newRow("thumbnails of a list")
            << QStringList { "mirevo-page", "--list", "--thumbnails", "a.png" } << Action::UsageError
            << "--thumbnails needs a page file to put them beside."
            << "";
        // There is no value to compare for this switch. The name before the equals sign is enough,
        // as the last check of the test compares the flag with it.
        QTest::newRow("local scripts") << base + QStringList { "--local-scripts" } << Action::WritePage << ""
                                       << "local-scripts=";
        // The three link modes that are not popup are refused together with local scripts. The row
        // above gives no --link and passes, so the default mode has to be popup.
        for (const char* mode : { "none", "same-tab", "new-tab" }) {
            QTest::addRow("local scripts with --link %s", mode)
                << base + QStringList { "--local-scripts", "--link", mode } << Action::UsageError
                << "--local-scripts goes with --link popup."
                << "";
        }
        QTest::newRow("local scripts on standard output")
            << QStringList { "mirevo-page", "-o", "-", "--local-scripts", "a.png" } << Action::UsageError
            << "--local-scripts needs a page file to put them beside."
            << "";
        QTest::newRow("local scripts of a list")
            << QStringList { "mirevo-page", "--list", "--local-scripts", "a.png" } << Action::UsageError
            << "--local-scripts needs a page file to put them beside."
            << "";
        QTest::newRow("an unknown sort") << QStringList { "mirevo-page", "--list", "--sort", "colour", "a.png" }
                                         << Action::UsageError << "--sort takes name, date, mtime or size."
                                         << "";
        QTest::newRow("open a page on standard output") << QStringList { "mirevo-page", "-o", "-", "--open", "a.png" }
                                                        << Action::UsageError << "--open needs a page file to open."
                                                        << "";
    }

    // Parses one row and rebuilds the expected settings from its name=value text. Action, error
    // and help are checked for each row; paths also for a list; output, settings and flags only
    // when a page is to be written.
    void optionsAreRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(cli::CommandLine::Action, action);
        QFETCH(QString, error);
        QFETCH(QString, setting);
        const QString footer = QStringLiteral("the footer");
        const cli::CommandLine line = cli::parseCommandLine(arguments, footer);
        QCOMPARE(line.action, action);
        QCOMPARE(line.error, error);
        // The help text has to be filled in whatever the action is, including a usage error.
        QVERIFY(line.help.contains(QStringLiteral("--output")));
        if (action == cli::CommandLine::Action::ListRows)
            QCOMPARE(line.paths, QStringList { "a.png" });
        if (action != cli::CommandLine::Action::WritePage)
            return;
        QCOMPARE(line.output, QStringLiteral("p.html"));
        QCOMPARE(line.paths, QStringList { "a.png" });

        // Starts from the defaults plus the footer that was handed to the parser. Then at most one
        // field is changed, so the comparison of the whole settings also catches an option that
        // alters a second field by mistake.
        page::TGallerySettings expected;
        expected.FooterText = footer;
        bool open = false;
        int thumbnailBox = 0;
        // The name is the part before the first equals sign and the value is all that follows it,
        // so a value may hold equals signs itself. For columns=-3 this gives columns and -3. An
        // empty setting gives an empty name, which matches no branch and leaves the defaults.
        const QString name = setting.section(u'=', 0, 0);
        const QString value = setting.section(u'=', 1);
        if (name == u"height")
            expected.ThumbnailHeight = value;
        else if (name == u"width")
            expected.ThumbnailWidth = value;
        else if (name == u"columns")
            expected.Columns = value.toInt();
        else if (name == u"background")
            expected.BackgroundColor = value;
        else if (name == u"border")
            expected.Border = value;
        else if (name == u"margin")
            expected.Margin = value;
        else if (name == u"header")
            expected.HeaderText = value;
        else if (name == u"footer")
            expected.FooterText = value;
        else if (name == u"link")
            expected.LinkMode = page::TLinkMode(value.toInt());
        else if (name == u"open")
            open = true;
        else if (name == u"thumbnails")
            thumbnailBox = value.toInt();
        QCOMPARE(line.settings, expected);
        QCOMPARE(line.open, open);
        QCOMPARE(line.thumbnailBox, thumbnailBox);
        QCOMPARE(line.localScripts, name == u"local-scripts");
    }

    // Without --thumbnail-size the thumbnails are sharp at twice the page's size.
    void thumbnailBoxFollowsThePageSize_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("box");
        QTest::newRow("defaults") << QStringList {} << 256;
        QTest::newRow("300px high") << QStringList { "--height", "300px" } << 600;
        // The larger side decides: twice 500 pixels gives 1000, where the height of 80 would give
        // 160.
        QTest::newRow("wide") << QStringList { "--width", "500px", "--height", "80px" } << 1000;
        // A length in em has no pixel count to double, so the result is 256, as in the row without
        // options.
        QTest::newRow("a size not in pixels") << QStringList { "--height", "20em" } << 256;
        QTest::newRow("an explicit size wins") << QStringList { "--height", "300px", "--thumbnail-size", "96" } << 96;
    }

    // The options of the row are placed between the fixed ones and the image. The error is
    // compared first, so that a row the parser refuses is reported by its message and not by a
    // wrong number.
    void thumbnailBoxFollowsThePageSize()
    {
        QFETCH(QStringList, options);
        QFETCH(int, box);
        const cli::CommandLine line = cli::parseCommandLine(
            QStringList { "mirevo-page", "-o", "p.html", "--thumbnails" } + options + QStringList { "a.png" }, {});
        QCOMPARE(line.error, QString());
        QCOMPARE(line.thumbnailBox, box);
    }

    // The two rows name the same files in two ways and must lead to the same page.
    void writesWhatTheWindowWrites_data()
    {
        QTest::addColumn<bool>("relativeArguments");
        QTest::newRow("absolute paths") << false;
        QTest::newRow("relative paths") << true;
    }

    // Compares the program's page byte for byte with one built in this process. With relative
    // arguments the run starts in m_dir, where out/gallery.html and tree mean the same files as
    // the absolute paths of the other row.
    void writesWhatTheWindowWrites()
    {
        QFETCH(bool, relativeArguments);
        const QString page = path(QStringLiteral("out/gallery.html"));
        const Run r = relativeArguments ? run({ "--output", "out/gallery.html", "tree", "loose.picture" }, m_dir.path())
                                        : run({ "--output", page, m_tree, m_loose });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());

        // Rebuilds the image list in the order of the arguments: the folder's images as the scan
        // finds them, then the loose file.
        QStringList images;
        imagelist::ScanFolder(m_tree, images);
        images << m_loose;
        // Three images from the tree and the loose one. Without this count, a scan that finds
        // nothing could shorten the list on both sides and go unnoticed.
        QCOMPARE(images.size(), 4);
        QCOMPARE(read(page),
            page::buildGalleryPageBytes(images, windowDefaults(), page, QLatin1String(versioninfo::CdnHost)));
    }

    // Each row pairs options with a piece of HTML that must appear in the page. The pieces are
    // long enough to show the place as well as the value, such as the link that follows the
    // opening of the centred block.
    void optionsReachThePage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("height and width") << QStringList { "--height", "7em", "--width",
            "50%" } << "style=\"height: 7em; width: 50%; margin: 10px; border: 1px solid #000000\"";
        QTest::newRow("margin and border")
            << QStringList { "--margin", "0", "--border", "none" } << "margin: 0; border: none\"";
        QTest::newRow("background") << QStringList { "--background", "black" }
                                    << "<body style=\"background-color: black\">";
        QTest::newRow("header as HTML") << QStringList { "--header", "<em>Trip</em>" } << "<h1><em>Trip</em></h1>";
        QTest::newRow("footer") << QStringList { "--footer", "(c) me" } << "<p>(c) me</p>";
        QTest::newRow("no link") << QStringList { "--link", "none" } << "<div style=\"text-align: center\">\r\n<img";
        QTest::newRow("new tab") << QStringList { "--link", "new-tab" } << "target=\"_blank\"";
        QTest::newRow("same tab") << QStringList { "--link", "same-tab" }
                                  << "<div style=\"text-align: center\">\r\n<a href";
        QTest::newRow("popup") << QStringList { "--link", "popup" } << "magnificPopup";
        // The piece covers the end of one link and the start of the next, so it shows what
        // separates two images: a line break with one column, and nothing at all in the rows with
        // 0 or -2.
        QTest::newRow("one column") << QStringList { "--columns", "1" } << "</a><br>\r\n<a href=\"tree/b.png\">";
        QTest::newRow("zero columns: one line") << QStringList { "--columns", "0" } << "</a><a href=\"tree/b.png\">";
        QTest::newRow("negative columns: one line")
            << QStringList { "--columns", "-2" } << "</a><a href=\"tree/b.png\">";
    }

    // Runs the program with the row's options between the output and the images. On a failure the
    // first 2000 characters of the page are printed, which include the head and the start of the
    // gallery.
    void optionsReachThePage()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const QString page = path(QStringLiteral("options.html"));
        const Run r = run(QStringList { "--output", page } + options + QStringList { m_tree, m_loose });
        QCOMPARE(r.status, 0);
        const QString html = QString::fromUtf8(read(page));
        QVERIFY2(html.contains(expected), qPrintable(html.left(2000)));
    }

    // The status separates two kinds of failure: 2 for arguments that make no sense and 1 for a
    // run that was understood but could not do its work.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The path climbs out of two folders: from tree/A sub up to tree, up again to the top,
        // then down into out. That folder may hold a page from an earlier test but no image, so
        // the run finds nothing to show.
        QTest::newRow("folder without images")
            << QStringList { path("tree/A sub/../../out") } << 1 << "No image added!";
        QTest::newRow("unknown option") << QStringList { "--colums", "3", m_tree } << 2 << "Unknown option 'colums'";
        QTest::newRow("bad link mode") << QStringList { "--link", "lightbox", m_tree } << 2 << "--link takes";
        QTest::newRow("columns not a number") << QStringList { "--columns", "2.5", m_tree } << 2 << "--columns takes";
        QTest::newRow("no paths") << QStringList {} << 2 << "No image file or folder given.";
        // The expected text stops before the system's reason, because the test compares only how
        // the message begins.
        QTest::newRow("missing folder for the page") << QStringList { "--output", path("nowhere/p.html"), m_tree } << 1
                                                     << "Cannot create file \"" + path("nowhere/p.html") + "\". ";
    }

    // Rows that do not name an output get one here. Without it, the missing output would be
    // reported and not the problem the row is about.
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (!arguments.contains(QStringLiteral("--output")))
            arguments = QStringList { "--output", path("failed.html") } + arguments;
        const Run r = run(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.startsWith(QStringLiteral("mirevo-page: ") + message), qPrintable(r.err));
        // One line naming the problem, and for a usage error one line on where to learn more.
        QCOMPARE(r.err.count(u'\n'), status == 2 ? 2 : 1);
        if (status == 2)
            QVERIFY2(r.err.endsWith(QStringLiteral("\nTry 'mirevo-page --help' for more information.\n")),
                qPrintable(r.err));
        // Messages belong on standard error. Standard output stays empty, and a run that fails
        // must not leave a page behind.
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(path("failed.html")));
    }

    // An image that cannot be read is reported but does not fail the run, and it keeps its place
    // on the page. Two TIFF files, with extensions in different spelling and case, lead to a
    // single warning, so standard error has two lines for three files.
    void brokenImagesAndTiffAreReported()
    {
        const QString broken = path(QStringLiteral("broken.png"));
        const QString tiffA = path(QStringLiteral("a.tif"));
        const QString tiffB = path(QStringLiteral("b.TIFF"));
        QVERIFY(test::writeFile(broken, "not an image"));
        QVERIFY(test::writeFile(tiffA, test::qtImage({ 3, 3 }, "tif")));
        QVERIFY(test::writeFile(tiffB, test::qtImage({ 3, 3 }, "tif")));
        const QString page = path(QStringLiteral("broken.html"));
        const Run r = run({ "--output", page, broken, tiffA, tiffB });
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.startsWith(QStringLiteral("mirevo-page: %1: ").arg(broken)), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 2); // the image, then the TIFF warning
        QCOMPARE(r.err.count(QStringLiteral("no longer support displaying TIFF")), 1);
        QVERIFY(read(page).contains("broken.png"));
    }

    void aFileThatCannotBeOpenedKeepsItsRowWithTheReason()
    {
        // Permission bits do not stop root, so the run is then an unprivileged user's.
        QTemporaryDir dir;
        // QTemporaryDir makes its folder accessible to its owner alone. Other users need to pass
        // through it to reach the image and get the refusal from the image itself.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString locked = dir.filePath(QStringLiteral("locked.png"));
        QVERIFY(test::writeFile(locked, test::qtImage({ 2, 2 }, "png")));
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
        const QString page = dir.filePath(QStringLiteral("page.html"));
        QProcess process;
        if (::geteuid() == 0) {
            // The build tree may be closed to other users: the program runs from a copy in the open folder.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
            const QString copy = dir.filePath(QStringLiteral("mirevo-page"));
            QVERIFY(QFile::copy(QStringLiteral(MIREVO_PAGE), copy));
            // setpriv gives up the root identity and then becomes the program, so the exit code
            // and the messages read below are the program's own. The folder was opened for writing
            // above because the unprivileged user has to create the page there.
            process.start(QStringLiteral("setpriv"),
                { "--reuid=nobody", "--regid=nogroup", "--clear-groups", copy, "-o", page, locked });
        } else {
            process.start(QStringLiteral(MIREVO_PAGE), { "-o", page, locked });
        }
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
            QStringLiteral("mirevo-page: %1: Permission denied\n").arg(locked));
        // A file that exists but may not be read counts as a warning: the run succeeds and the
        // page still names the image.
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(read(page).contains("locked.png"));
    }

    void pathsAreResolvedByTheSystem()
    {
        // "lk/.." is the parent of where the link points, as the shell and the kernel see it.
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere/inner"))));
        QVERIFY(test::writeFile(path(QStringLiteral("elsewhere/x.png")), test::qtImage({ 2, 2 }, "png")));
        QVERIFY(QFile::link(path(QStringLiteral("elsewhere/inner")), path(QStringLiteral("lk"))));
        // The link lk leads to elsewhere/inner, so lk/.. is the folder elsewhere, and both the
        // page and the image lie there. Cancelling the two parts as text would give m_dir instead.
        // The checks below therefore want no page in m_dir and an image address of plain x.png.
        const Run r = run({ "--output", "lk/../page.html", "--link", "none", "lk/../x.png" }, m_dir.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QVERIFY(!QFile::exists(path(QStringLiteral("page.html"))));
        const QByteArray html = read(path(QStringLiteral("elsewhere/page.html")));
        QVERIFY2(html.contains("<img src=\"x.png\""), html.constData());
    }

    void whatReachesTheTerminalIsSafe()
    {
        // A damaged PNG whose name would clear the screen and set the window title; libpng also speaks up on it.
        const QString hostile = path(QStringLiteral("x\x1b[2J\x1b]0;TITLE\x07.png"));
        // The eight bytes of the PNG signature make the file look like a PNG, and the 40 bytes
        // after it are no valid data. The decoder thus gets as far as an error of its own.
        QVERIFY(test::writeFile(hostile, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(40, '\xff')));
        // The byte ff does not occur in UTF-8, so this name cannot be written as a QString. It is
        // built from raw bytes and created with open, because writeFile takes a QString.
        const QByteArray undecodable = QFile::encodeName(path(QStringLiteral("odd/"))) + "bad\xff.png";
        QVERIFY(QDir().mkpath(path(QStringLiteral("odd"))));
        QVERIFY(test::writeFile(path(QStringLiteral("odd/good.png")), test::qtImage({ 2, 2 }, "png")));
        const int fd = ::open(undecodable.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Removed by the same raw bytes it was created with, also when a check below returns
        // early.
        const auto remove = qScopeGuard([&] { ::unlink(undecodable.constData()); });

        const Run r = run({ "--output", path(QStringLiteral("hostile.html")), hostile, path(QStringLiteral("odd")) });
        QCOMPARE(r.status, 0);
        // The comparison is exact, so a line printed by the image library itself would fail it. In
        // the name, the escape character has to appear as the two characters \e and the bell as
        // \x07. The undecodable name is counted but not printed, and good.png from the same folder
        // causes no message.
        QCOMPARE(r.err,
            QStringLiteral("mirevo-page: %1: The image data is damaged or incomplete\n"
                           "mirevo-page: 1 file name is not valid text and was left out.\n")
                .arg(path(QStringLiteral("x\\e[2J\\e]0;TITLE\\x07.png"))));
    }

    void aFailedWriteLeavesTheOldPage()
    {
        const QString page = path(QStringLiteral("old.html"));
        QVERIFY(test::writeFile(page, "the old page"));
        QStringList many;
        // The same image 300 times makes the page much longer than the 4096 bytes the run may
        // write.
        for (int i = 0; i < 300; ++i)
            many << m_loose;
        // A file-size limit stands in for a full disk.
        const Run r = run(QStringList { "--output", page } + many, {}, [] {
            // By default, the signal for exceeding the file size limit ends the process. Ignored,
            // it lets the write fail with an error the program can report. Both the ignored signal
            // and the limit carry over through the exec.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 4096, 4096 };
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(r.status, 1);
        QVERIFY2(
            r.err.contains(QStringLiteral("Cannot create file \"%1\". File too large").arg(page)), qPrintable(r.err));
        // The old page must be untouched, down to its bytes, and no further file may stand beside
        // it whose name starts with old.html.
        QCOMPARE(read(page), QByteArray("the old page"));
        QCOMPARE(QDir(m_dir.path()).entryList({ "old.html*" }), QStringList { "old.html" });
    }

    // Whole runs of the program: what it writes, what it says, and how it ends.
    void runs_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "PAGE" stands for the page's path
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("said"); // the lines on standard error, each as it begins
        QTest::addColumn<bool>("written");
        const QString broken = path(QStringLiteral("unreadable.png"));
        const QString missing = path(QStringLiteral("nonexistent"));
        // A path that goes on below a regular file. The system answers this with a different
        // reason than for a name that does not exist.
        const QString fileAsFolder = m_loose + QStringLiteral("/x.png");
        // A path that cannot be reached makes the status 1 although the page is written with the
        // rest. An unreadable image, in a later row, is only a warning and leaves the status at 0.
        QTest::newRow("a missing path among good ones")
            << QStringList { "-o", "PAGE", missing, m_loose } << 1
            << QStringList { "mirevo-page: cannot access '" + missing + "': No such file or directory" } << true;
        QTest::newRow("only paths that cannot be reached")
            << QStringList { "-o", "PAGE", missing, fileAsFolder } << 1
            << QStringList { "mirevo-page: cannot access '" + missing + "': No such file or directory",
                   "mirevo-page: cannot access '" + fileAsFolder + "': Not a directory",
                   "mirevo-page: No image added!" }
            << false;
        QTest::newRow("an unreadable image stays on the page")
            << QStringList { "-o", "PAGE", broken, m_loose } << 0 << QStringList { "mirevo-page: " + broken + ": " }
            << true;
        QTest::newRow("quiet") << QStringList { "--quiet", "-o", "PAGE", broken, m_loose } << 0 << QStringList {}
                               << true;
        // Here --quiet drops the line about the broken image but keeps the one about the missing
        // path, since that is what makes the status 1.
        QTest::newRow("quiet still says what fails the run")
            << QStringList { "-q", "-o", "PAGE", missing, broken, m_loose } << 1
            << QStringList { "mirevo-page: cannot access '" + missing + "': " } << true;
        QTest::newRow("a bad option") << QStringList { "--colour", "red", "-o", "PAGE", m_loose } << 2
                                      << QStringList { "mirevo-page: Unknown option 'colour'.",
                                             "Try 'mirevo-page --help' for more information." }
                                      << false;
        QTest::newRow("a bad value") << QStringList { "--columns", "many", "-o", "PAGE", m_loose } << 2
                                     << QStringList { "mirevo-page: --columns takes a whole number.",
                                            "Try 'mirevo-page --help' for more information." }
                                     << false;
    }

    // Compares status, messages, the presence of the page and part of its content for one row. The
    // number of lines must match as well as how each begins, so an unexpected extra message fails
    // the test.
    void runs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, said);
        QFETCH(bool, written);
        QVERIFY(test::writeFile(path(QStringLiteral("unreadable.png")), "not an image"));
        const QString page = path(QStringLiteral("run.html"));
        // Clears the page of the previous row, so that its existence afterwards tells about this
        // run alone.
        QFile::remove(page);
        // The anchors let only an argument that is exactly PAGE be replaced, not one that contains
        // the word.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PAGE$")), page);
        const Run r = run(arguments);
        QCOMPARE(r.status, status);
        // Text that ends in a line break splits into its lines plus an empty last part, which is
        // taken off and checked. Empty output splits into one empty part, so the quiet row is left
        // with zero lines, as expected.
        QStringList lines = r.err.split(u'\n');
        QCOMPARE(lines.takeLast(), QString()); // every line ends
        QCOMPARE(lines.size(), said.size());
        for (qsizetype i = 0; i < said.size(); ++i)
            QVERIFY2(lines[i].startsWith(said[i]), qPrintable(lines[i]));
        QCOMPARE(QFile::exists(page), written);
        if (written) {
            QVERIFY(read(page).contains("loose.picture"));
            // The image that could be read is on the page, while a path that could not be reached
            // leaves no trace there.
            QVERIFY(!read(page).contains("nonexistent"));
        }
        QVERIFY(r.out.isEmpty());
    }

    void thumbnailsBesideThePage()
    {
        QTemporaryDir dir;
        // The stored picture is 800 by 600, and orientation 6 turns it a quarter, so it is shown
        // as 600 by 800. Fitted into a square of 100, that becomes 75 by 100, which is checked
        // below.
        const QString photo
            = test::writeFileIn(dir, QStringLiteral("photo.jpg"), test::jpegWithOrientation({ 800, 600 }, 6));
        const QString clear
            = test::writeFileIn(dir, QStringLiteral("clear.png"), test::qtImage({ 40, 30 }, "png", -1, true));
        const QString broken = test::writeFileIn(dir, QStringLiteral("broken.png"), "not an image");
        const QString page = dir.filePath(QStringLiteral("my page.html"));
        // The thumbnail folder stands beside the page and takes the page's name without its
        // extension, followed by -thumbs.
        const QString folder = dir.filePath(QStringLiteral("my page-thumbs"));

        Run r = run({ "-q", "-o", page, "--thumbnails", "--thumbnail-size", "100", photo, broken, clear });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // A thumbnail's file name is made from the image's path and the box size. The 100 here
        // must therefore be the one given to --thumbnail-size, or the name would not match.
        const QString photoThumbnail = thumbs::thumbnailKey(photo, 100) + QStringLiteral(".jpg");
        const QString clearThumbnail = thumbs::thumbnailKey(clear, 100) + QStringLiteral(".png");
        QCOMPARE(QImage(QDir(folder).filePath(photoThumbnail)).size(), QSize(75, 100)); // turned upright
        // A picture of 40 by 30 already fits into the square of 100 and is not enlarged.
        QCOMPARE(QImage(QDir(folder).filePath(clearThumbnail)).size(), QSize(40, 30));
        // The list of thumbnails runs parallel to the list of images. The empty entry in the
        // middle belongs to the broken image, which is shown by its original file.
        QCOMPARE(read(page),
            page::buildGalleryPageBytes({ photo, broken, clear }, windowDefaults(), page,
                QLatin1String(versioninfo::CdnHost), page::nativePathStyle(),
                page::PageThumbnails {
                    QStringLiteral("my page-thumbs"), { photoThumbnail, "", clearThumbnail }, 100 }));
        // The link leads to the original while the image shows the thumbnail. The space in the
        // folder's name has to be written as %20 in the address.
        QVERIFY(read(page).contains("<a href=\"photo.jpg\"><img src=\"my%20page-thumbs/" + photoThumbnail.toLatin1()));

        // Another page from fewer images: the thumbnail it no longer shows goes, a file of the user's stays.
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "mine"));
        r = run({ "-q", "-o", page, "--thumbnails", "--thumbnail-size", "100", photo });
        QCOMPARE(r.status, 0);
        // The file name of the thumbnail starts with a hexadecimal digit, which sorts before the n
        // of notes.txt, so the expected order is fixed.
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, (QStringList { photoThumbnail, QStringLiteral("notes.txt") }));

        // Without thumbnails the page is the one it always was, and the folder is left as it is.
        r = run({ "-q", "-o", page, photo });
        QCOMPARE(r.status, 0);
        QCOMPARE(read(page),
            page::buildGalleryPageBytes({ photo }, windowDefaults(), page, QLatin1String(versioninfo::CdnHost)));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }

    // The lightbox's files from a cache filled by hand, with no way to the network: the page and the folder beside
    // it are all a browser needs. A second run leaves the files as they are.
    void localScriptsFromACacheFilledByHand()
    {
        QTemporaryDir dir;
        const QString cache = dir.filePath(QStringLiteral("cache"));
        QVERIFY(test::fillLightboxCache(cache + QStringLiteral("/ZELMORA/Mirevo/cdn")));
        const QString photo = test::writeFileIn(dir, QStringLiteral("photo.png"), test::qtImage({ 8, 6 }, "png"));
        const QString page = dir.filePath(QStringLiteral("été #1.html"));
        // Kept in a variable until the end of the function, because both runs must happen while it
        // is in place.
        const auto restore = test::cacheAndProxy(cache);

        Run r = run({ "-o", page, "--local-scripts", photo });
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        // The address escapes the page's name as UTF-8 bytes: é becomes %C3%A9, the space %20 and
        // the number sign %23. An unescaped number sign would end the path and start a fragment,
        // and the browser would ask for the wrong file.
        QVERIFY(read(page).contains("<script src=\"%C3%A9t%C3%A9%20%231-files/jquery.min.js\"></script>\r\n"));
        const QString folder = dir.filePath(QStringLiteral("été #1-files"));
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, QStringList({ "jquery.magnific-popup.min.js", "jquery.min.js", "magnific-popup.css" }));
        QCOMPARE(read(QDir(folder).filePath(QStringLiteral("jquery.min.js"))),
            test::lightboxPackageFile("/ajax/libs/jquery/3.7.1/jquery.min.js"));

        // An unchanged modification time after the second run shows that the script was left alone
        // and not written again with the same content.
        const QDateTime written = QFileInfo(QDir(folder).filePath(QStringLiteral("jquery.min.js"))).lastModified();
        r = run({ "-o", page, "--local-scripts", photo });
        QCOMPARE(r.status, 0);
        QCOMPARE(QFileInfo(QDir(folder).filePath(QStringLiteral("jquery.min.js"))).lastModified(), written);
    }

    // Neither a cache nor a way to the network: one message, exit 1, and the old page stays.
    void localScriptsWithoutCacheOrNetwork()
    {
        QTemporaryDir dir;
        const QString cache = dir.filePath(QStringLiteral("cache"));
        const QString photo = test::writeFileIn(dir, QStringLiteral("photo.png"), test::qtImage({ 8, 6 }, "png"));
        const QString page = test::writeFileIn(dir, QStringLiteral("g.html"), "old page");
        const auto restore = test::cacheAndProxy(cache);
        const Run r = run({ "-o", page, "--local-scripts", photo });
        QCOMPARE(r.status, 1);
        // The host appears twice in the message. Both places are marked %1, so a single call of
        // arg fills both.
        const QString start = QStringLiteral("mirevo-page: Cannot fetch the lightbox's files from %1: https://%1/ajax/"
                                             "libs/jquery/3.7.1/jquery.min.js: ")
                                  .arg(QLatin1String(versioninfo::CdnHost));
        QVERIFY2(r.err.startsWith(start) && r.err.count(u'\n') == 1, qPrintable(r.err));
        QCOMPARE(read(page), QByteArray("old page"));
        // The listing shows that the failed run has made neither a cache folder nor a folder for
        // the scripts beside the page.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({ "g.html", "photo.png" }));
    }

    void imagesTooLargeForTheDecodingBudget()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers reserve more address space than the limit allows");
#endif
        // Files of a few KB whose headers claim 46000 by 46000 pixels: decoded, each would take gigabytes.
        QTemporaryDir dir;
        // That is 2,116,000,000 pixels. At four bytes a pixel, one such image would need about 8.5
        // GB, far more than the limit set for the run below.
        const QSize claimed(46000, 46000);
        QStringList crafted;
        crafted << test::writeFileIn(dir, "progressive.jpg", test::claimingSize("jpg", claimed, true))
                << test::writeFileIn(dir, "baseline.jpg", test::claimingSize("jpg", claimed))
                << test::writeFileIn(dir, "claims.png", test::claimingSize("png", claimed))
                << test::writeFileIn(dir, "claims.webp", test::claimingSize("webp", claimed))
                << test::writeFileIn(dir, "claims.gif", test::claimingSize("gif", claimed));
        for (const QString& file : crafted)
            QVERIFY(QFileInfo(file).size() < 16 * 1024);
        // A real photo of 24 megapixels in several scans fits the budget and gets its thumbnail.
        const QString photo
            = test::writeFileIn(dir, "photo.jpg", test::qtImage({ 6000, 4000 }, "jpg", 80, false, true));
        const QString page = dir.filePath("g.html");

        // Two shifted left by 30 is 2 GiB of address space. No box size is given, so the
        // thumbnails are made for the default square of 256.
        const LimitedRun r
            = runLimited(QStringList { "-o", page, "--thumbnails" } + crafted + QStringList { photo }, rlim_t(2) << 30);
        QCOMPARE(r.status, 0);
        QStringList said = r.err.split(u'\n', Qt::SkipEmptyParts);
        QStringList expected;
        // The baseline file would fit at an eighth of its size, but its few bytes cannot hold what it claims.
        for (const QString& file : crafted) {
            // One line is expected for each crafted file, in the order of the arguments. The real
            // photo comes last and must cause no line at all.
            expected << "mirevo-page: " + file
                    + (file.endsWith("baseline.jpg")
                            ? QStringLiteral(": damaged image data, no thumbnail")
                            : QStringLiteral(": too large to make a thumbnail (46000 x 46000)"));
        }
        QCOMPARE(said, expected);
        // The peak may exceed the decoding budget by 256 MiB, which leaves room for the program
        // itself and its libraries.
        QVERIFY2(
            r.peakBytes < thumbs::DefaultDecodeBudget + (qint64(256) << 20), qPrintable(QString::number(r.peakBytes)));
        // The refused images show their originals; the photo its thumbnail.
        const QByteArray html = read(page);
        for (const char* name : { "progressive.jpg", "baseline.jpg", "claims.png", "claims.webp", "claims.gif" })
            QVERIFY(html.contains(QByteArray("<img src=\"") + name));
        QVERIFY(html.contains("<img src=\"g-thumbs/" + thumbs::thumbnailKey(photo, 256).toLatin1() + ".jpg"));
        // The photo of 6000 by 4000 is scaled to a width of 256. The height is 4000 x 256 / 6000 =
        // 170.67 and is cut to 170.
        QCOMPARE(QImage(dir.filePath("g-thumbs/" + thumbs::thumbnailKey(photo, 256) + ".jpg")).size(), QSize(256, 170));

        // --quiet says nothing of them.
        QCOMPARE(run({ "-q", "-o", page, "--thumbnails", crafted.first() }).err, QString());
    }

    void twoRunsForOnePageAtOnce()
    {
        // Each run shows its own images; whichever page is left, every thumbnail it shows is there.
        QTemporaryDir dir;
        // Even numbers go to the first set and odd ones to the second, 30 images each. The height
        // grows with the number, so no two images have the same size.
        QList<QStringList> sets(2);
        for (int i = 0; i < 60; ++i)
            sets[i % 2] << test::writeFileIn(
                dir, QStringLiteral("%1.jpg").arg(i), test::qtImage({ 600, 400 + i }, "jpg"));
        const QString page = dir.filePath("g.html");
        // Which run finishes last depends on timing, so the race is repeated. The later rounds
        // also find the thumbnail folder already filled by the earlier ones.
        for (int round = 0; round < 3; ++round) {
            QList<QProcess*> runs;
            for (const QStringList& images : sets) {
                // The processes have this object as their parent, so they are still cleaned up if
                // a check fails before the delete below.
                runs << new QProcess(this);
                runs.last()->start(
                    QStringLiteral(MIREVO_PAGE), QStringList { "-q", "-o", page, "--thumbnails" } + images);
            }
            for (QProcess* process : runs) {
                QVERIFY(process->waitForFinished(60000));
                QCOMPARE(process->exitCode(), 0);
                delete process;
            }
            const QByteArray html = read(page);
            // Matches addresses in the thumbnail folder whose file name is 32 hexadecimal digits
            // followed by .jpg, and captures the name to look it up on disk.
            static const QRegularExpression shown(QStringLiteral("src=\"g-thumbs/([0-9a-f]{32}\\.jpg)\""));
            int thumbnails = 0;
            for (const QRegularExpressionMatch& m : shown.globalMatch(QString::fromLatin1(html))) {
                QVERIFY2(QFile::exists(dir.filePath("g-thumbs/" + m.captured(1))), qPrintable(m.captured(1)));
                ++thumbnails;
            }
            // Exactly one set of 30 must be shown. A smaller number would mean that images fell
            // back to their originals, a larger one that the two runs were mixed. The lock file
            // must be gone once both runs have ended.
            QCOMPARE(thumbnails, 30);
            QVERIFY(!QFile::exists(dir.filePath("g-thumbs/.lock")));
        }
    }

    void aRunWaitsForTheFolder()
    {
        QTemporaryDir dir;
        const QString image = test::writeFileIn(dir, "a.png", test::qtImage({ 40, 30 }, "png"));
        const QString page = dir.filePath("g.html");
        QVERIFY(QDir().mkpath(dir.filePath("g-thumbs")));
        // The test plays the other run by holding the folder's lock. The pointer allows the lock
        // to be released in the middle of the function by destroying it.
        auto held = std::make_unique<QLockFile>(dir.filePath("g-thumbs/.lock"));
        QVERIFY(held->tryLock(0));
        QProcess process;
        process.start(QStringLiteral(MIREVO_PAGE), { "-o", page, "--thumbnails", image });
        QByteArray said;
        // The macro evaluates its condition repeatedly until it holds or 5 seconds pass. The
        // output may arrive in pieces, so every attempt appends what is new and searches the
        // whole.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (said += process.readAllStandardError()).contains("waiting for another run"), said, 5000);
        // While the lock is held, the page must not exist. Releasing the lock then lets the same
        // process go on and finish with status 0.
        QVERIFY(!QFile::exists(page));
        held.reset();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(read(page).contains("g-thumbs/"));
    }

    void whatAKilledRunLeftGoes()
    {
        QTemporaryDir dir;
        const QString image = test::writeFileIn(dir, "a.png", test::qtImage({ 40, 30 }, "png"));
        const QString page = dir.filePath("g.html");
        const QString folder = dir.filePath("g-thumbs");
        QVERIFY(QDir().mkpath(folder));
        // A lock and half-written thumbnails of a run that was killed: its process is gone.
        const pid_t pid = ::fork();
        // The child takes the lock and leaves by _exit, so the destructor that would remove the
        // lock file does not run. What remains is a lock file that names a process which has
        // ended.
        if (pid == 0) {
            QLockFile lock(QDir(folder).filePath(".lock"));
            ::_exit(lock.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        // Waiting for the child also removes it from the process table. Until then it would remain
        // as a zombie, and its process number would still count as existing.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(".lock")));
        const QString key = thumbs::thumbnailKey(image, 256);
        // The first name has the form of an unfinished thumbnail: a dot, the key, the extension
        // and a random ending. The second has the same shape but no key in it, so it belongs to
        // someone else and must stay.
        QVERIFY(test::writeFile(QDir(folder).filePath("." + key + ".png.7dq2kz"), "half"));
        QVERIFY(test::writeFile(QDir(folder).filePath(".notes.txt.7dq2kz"), "not ours"));

        QElapsedTimer timer;
        timer.start();
        const Run r = run({ "-o", page, "--thumbnails", image });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // The limit shows that the run recognises the dead lock at once and does not wait for it
        // to grow old.
        QVERIFY(timer.elapsed() < 5000);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList { ".notes.txt.7dq2kz", key + ".jpg" }));
    }

    void aGalleryKeptInItsPhotoFolder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("index.html") << "index.html";
        QTest::newRow("gallery.html") << "gallery.html";
    }

    void aGalleryKeptInItsPhotoFolder()
    {
        // The most natural place for the page is among its photos: its own thumbnails are not photos of it.
        QFETCH(QString, page);
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i)
            test::writeFileIn(dir, QStringLiteral("p%1.jpg").arg(i), test::qtImage({ 640, 480 }, "jpg"));
        static const QRegularExpression image(QStringLiteral("<img src="));
        // From the second round on, the scan of the current folder meets the page and the
        // thumbnails of the round before. If those were taken as photos, the count would grow
        // beyond 5.
        for (int round = 0; round < 3; ++round) {
            const Run r = run({ "--thumbnails", "--output", page, "." }, dir.path());
            QCOMPARE(r.err, QString());
            QCOMPARE(r.status, 0);
            QCOMPARE(QString::fromUtf8(read(dir.filePath(page))).count(image), 5);
        }
        QCOMPARE(run({ "--list", "." }, dir.path()).out.count(u'\n'), 5);
        // Asked for by name, a thumbnail is taken as any file is.
        const QString folder = thumbs::thumbnailFolderFor(dir.filePath(page));
        const QString thumbnail = QDir(folder).entryList(QDir::Files).first();
        // Passing over thumbnails applies to a folder that is scanned. A file given by its own
        // path is listed, which gives one line.
        QCOMPARE(run({ "--list", QDir(folder).filePath(thumbnail) }).out.count(u'\n'), 1);
    }

    void locksThatNoLiveRunHoldsAreTakenOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty, as a full disk leaves it") << QByteArray() << QString();
        // The length is given explicitly because the text contains a zero byte: three bytes and
        // the seven letters of garbage make 10.
        QTest::newRow("damaged") << QByteArray("\xff\xfe\x00garbage", 10) << QString();
        // The lock file's lines are the process number, the program's name and the machine's name.
        // The number 999999999 is above the highest process number Linux gives out, so no live
        // process can have it.
        QTest::newRow("a process of this machine that is gone") << QByteArray("999999999\nmirevo-page\n")
                + QSysInfo::machineHostName().toUtf8() + '\n' << QString();
        // A process number from another machine cannot be looked up here. The run takes the lock
        // over all the same but says so, naming the lock file and the machine.
        QTest::newRow("another machine's")
            << QByteArray("4242\nmirevo-page\nfaraway-host\n0f1e2d3c4b5a69788796a5b4c3d2e1f0\n")
            << "mirevo-page: taking over '%1', left by a run on the machine 'faraway-host'\n";
    }

    void locksThatNoLiveRunHoldsAreTakenOver()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString image = test::writeFileIn(dir, "a.png", test::qtImage({ 40, 30 }, "png"));
        const QString page = dir.filePath("g.html");
        QVERIFY(QDir().mkpath(dir.filePath("g-thumbs")));
        const QString lock = dir.filePath("g-thumbs/.lock");
        QVERIFY(test::writeFile(lock, content));
        QProcess process;
        process.start(QStringLiteral(MIREVO_PAGE), { "-o", page, "--thumbnails", image });
        // Before, the run waited for ever.
        const bool ended = process.waitForFinished(20000);
        // Killing a run that still waits lets the test report its messages in the check below.
        if (!ended)
            process.kill();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(ended, qPrintable(err));
        // The empty text is compared as it is, since arg would warn about a text with no place
        // marker. For the other row, the marker is filled with the lock's path.
        QCOMPARE(err, said.isEmpty() ? said : said.arg(lock));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(read(page).contains("g-thumbs/"));
        QVERIFY(!QFile::exists(lock));
    }

    void leftoversOfAPageWriteCutShortGo_data()
    {
        QTest::addColumn<bool>("thumbnails");
        QTest::newRow("a page of originals") << false;
        QTest::newRow("a page of thumbnails") << true;
    }

    void leftoversOfAPageWriteCutShortGo()
    {
        QFETCH(bool, thumbnails);
        QTemporaryDir dir;
        const QString image = test::writeFileIn(dir, "a.png", test::qtImage({ 40, 30 }, "png"));
        const QString page = dir.filePath("g.html");
        // Whole copies of the page that runs killed while writing it left, and files that only look alike.
        const QStringList ours = { ".g.html.k3j9x2", ".g.html.0" };
        const QStringList others = { ".g.html.K3J9X2", ".g.htm.k3j9x2", "g.html.k3j9x2", ".g.html.", ".gg.html.abc" };
        for (const QString& name : ours + others)
            QVERIFY(test::writeFile(dir.filePath(name), "<html>an old copy</html>"));
        // The temporary file of a write still under way elsewhere holds its lock, and stays.
        const QString live = dir.filePath(".g.html.l1ve");
        QVERIFY(test::writeFile(live, "being written"));
        // The lock belongs to this open descriptor, so it has to stay open while the program runs;
        // closing it at the end releases the lock. The name matches the pattern of a leftover, and
        // the lock alone is what keeps the file.
        const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        const auto release = qScopeGuard([&] { ::close(held); });

        QStringList arguments = { "-o", page, image };
        if (thumbnails)
            arguments << "--thumbnails";
        const Run r = run(arguments);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        // Besides the names that only look alike, the locked file, the image and the new page
        // remain. The thumbnail folder of the second row does not appear, as only files are
        // listed.
        QStringList expected = others + QStringList { ".g.html.l1ve", "a.png", "g.html" };
        expected.sort();
        QCOMPARE(left, expected);
    }

    void anUnreadableTreeFailsTheRunAndIsNamed()
    {
        // Permission bits do not stop root: the runs are then an unprivileged user's, from a copy of the program in a
        // folder that user may read.
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        const QString top = dir.filePath(QStringLiteral("top"));
        // One image comes before the closed folder and one after it, which shows that the scan
        // goes on past the folder it cannot open.
        for (const char* name : { "top/a.png", "top/locked/hidden.png", "top/z/c.png" }) {
            QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(QString::fromLatin1(name))).path()));
            QVERIFY(test::writeFile(dir.filePath(QString::fromLatin1(name)), test::qtImage({ 4, 3 }, "png")));
        }
        QVERIFY(::chmod(QFile::encodeName(top).constData(), 0777) == 0);
        const QString locked = top + QStringLiteral("/locked");
        // The folder is closed only after its image has been written. The guard below opens it
        // again, so that the temporary folder can be removed afterwards.
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
        const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0755); });
        QString program = QStringLiteral(MIREVO_PAGE);
        QStringList prefix;
        if (::geteuid() == 0) {
            program = dir.filePath(QStringLiteral("mirevo-page"));
            QVERIFY(QFile::copy(QStringLiteral(MIREVO_PAGE), program));
            // As root, the copy becomes an argument of setpriv, and each run's own arguments
            // follow it. Otherwise the prefix stays empty and the program is started directly.
            prefix = QStringList { "--reuid=nobody", "--regid=nogroup", "--clear-groups", program };
            program = QStringLiteral("setpriv");
        }
        const auto runAs = [&](const QStringList& arguments) {
            QProcess process;
            process.start(program, prefix + arguments);
            process.waitForFinished(60000);
            return Run { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError()) };
        };
        // The same single line is expected from each of the three runs, whether the closed folder
        // is met during a scan or named directly.
        const QString named = "mirevo-page: cannot open directory '" + locked + "': Permission denied\n";

        Run r = runAs({ "--list", top });
        QCOMPARE(r.err, named);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, top + "/a.png\t4\t3\n" + top + "/z/c.png\t4\t3\n");

        r = runAs({ "--list", locked });
        QCOMPARE(r.err, named);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QString());

        // The page of the rest is written all the same.
        const QString page = top + QStringLiteral("/page.html");
        // The folder top was opened for writing above, so that the unprivileged user can create
        // the page in it. The status is 1 although the page is complete but for the closed folder.
        r = runAs({ "-o", page, top });
        QCOMPARE(r.err, named);
        QCOMPARE(r.status, 1);
        QVERIFY(read(page).contains("z/c.png"));
    }

    void damagedImagesAreToldFromLargeOnes()
    {
        QTemporaryDir dir;
        const QByteArray photo = test::qtImage({ 4000, 3000 }, "jpg");
        QByteArray corruptScan = test::qtImage({ 800, 600 }, "jpg");
        // The bytes ff da mark the start of a scan in a JPEG. Twenty bytes further on lies past
        // the scan's header of 14 bytes for three colour components, so the damage hits the
        // compressed data and leaves the headers readable.
        const qsizetype scan = corruptScan.indexOf("\xff\xda");
        QVERIFY(scan > 0);
        corruptScan.replace(scan + 20, 2000, QByteArray(2000, '\xff'));
        const QStringList images = {
            test::writeFileIn(dir, "cut.jpg", photo.left(700)),
            test::writeFileIn(dir, "good.jpg", photo),
            test::writeFileIn(dir, "corrupt-scan.jpg", corruptScan),
            test::writeFileIn(dir, "claims.png", test::claimingSize("png", { 46000, 46000 })),
            test::writeFileIn(dir, "junk-data.png", test::pngWithJunkData({ 800, 600 })),
        };
        const QString page = dir.filePath("g.html");
        const Run r = run(QStringList { "-o", page, "--thumbnails" } + images);
        QCOMPARE(r.status, 0);
        // The lines come in the order of the images. The entry at index 1 is the good photo and
        // has no line, and the one at index 3 is refused for its claimed size, not as damaged.
        QCOMPARE(r.err,
            "mirevo-page: " + images[0] + ": damaged image data, no thumbnail\n" + "mirevo-page: " + images[2]
                + ": damaged image data, no thumbnail\n" + "mirevo-page: " + images[3]
                + ": too large to make a thumbnail (46000 x 46000)\n" + "mirevo-page: " + images[4]
                + ": damaged image data, no thumbnail\n");
        const QByteArray html = read(page);
        for (const char* name : { "cut.jpg", "corrupt-scan.jpg", "claims.png", "junk-data.png" })
            QVERIFY(html.contains(QByteArray("<img src=\"") + name));
        QVERIFY(!html.contains("<img src=\"good.jpg"));
    }

    void thumbnailsThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else a file stands where the folder belongs
        QTest::addColumn<QString>("message");
        // The two rows stop at different steps: the first when the folder is to be made, the
        // second when a file inside it is to be written. The expected text of the second ends
        // after the folder's path, because the file's name is not fixed here.
        QTest::newRow("a file in the folder's place") << false << "Cannot create folder \"%1\". Not a directory";
        QTest::newRow("a full disk") << true << "Cannot create file \"%1/";
    }

    void thumbnailsThatCannotBeWritten()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString photo
            = test::writeFileIn(dir, QStringLiteral("photo.jpg"), test::jpegWithOrientation({ 640, 480 }, 1));
        // Filled only for the row with the full disk, and declared at this level so that the file
        // system stays mounted until the checks are done.
        std::optional<test::SmallFileSystem> disk;
        QString folder = dir.path();
        if (fullDisk) {
            disk.emplace();
            if (!disk->isMounted())
                QSKIP("cannot mount a small file system here (needs root)");
            folder = disk->path();
        }
        const QString page = QDir(folder).filePath(QStringLiteral("g.html"));
        const QString thumbnails = QDir(folder).filePath(QStringLiteral("g-thumbs"));
        QVERIFY(test::writeFile(page, "the old page"));
        // The old page is written first, while there is still room. After that, either the disk is
        // filled completely or a file takes the name the thumbnail folder needs.
        if (fullDisk)
            QVERIFY(disk->fillLeaving(QStringLiteral("filler"), 0));
        else
            QVERIFY(test::writeFile(thumbnails, "in the way"));
        const Run r = run({ "-o", page, "--thumbnails", photo });
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("mirevo-page: ") + message.arg(thumbnails)), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        QCOMPARE(read(page), QByteArray("the old page"));
    }

    // On a terminal the long steps count up on one line, which ends once the step is over.
    void progressOnATerminal()
    {
        // A pseudo terminal: the program writes to its other end, and the test reads here what
        // would appear on the screen. O_NOCTTY keeps it from becoming the controlling terminal of
        // the test.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        const auto closeMaster = qScopeGuard([master] { ::close(master); });
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        // ptsname returns a pointer into static storage, so the name is copied at once.
        const QByteArray terminal = ptsname(master);
        // Held open here too, so that what the program wrote stays readable once it has ended.
        const int held = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
        QVERIFY(held >= 0);
        const auto closeHeld = qScopeGuard([held] { ::close(held); });
        QTemporaryDir dir;
        QStringList photos;
        for (int i = 0; i < 3; ++i)
            photos << test::writeFileIn(
                dir, QStringLiteral("p%1.jpg").arg(i), test::jpegWithOrientation({ 64, 48 }, 1));
        const Run r = run(
            QStringList { "-o", dir.filePath(QStringLiteral("g.html")), "--thumbnails" } + photos, {}, [terminal] {
                // This runs after QProcess has set up its pipes and puts the terminal in place of
                // the one for standard error. The messages therefore arrive at the master end and
                // not in the err field of the result.
                const int fd = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
                ::dup2(fd, STDERR_FILENO);
            });
        QCOMPARE(r.status, 0);
        QByteArray seen(4096, '\0');
        // Without O_NONBLOCK, the read would wait for ever if the program had written nothing, as
        // the held descriptor keeps the terminal from reporting an end.
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        const ssize_t got = ::read(master, seen.data(), seen.size());
        QVERIFY(got > 0);
        seen.truncate(got);
        seen.replace("\r\n", "\n"); // the terminal's own line ends
        // Files named one by one are loaded one by one; the count of thumbnails ends once.
        QVERIFY2(seen.startsWith(QByteArray("\rLoading Files... 1 / 1\n").repeated(3) + "\rMaking thumbnails... "),
            seen.constData());
        QVERIFY2(seen.endsWith(" 3 / 3\n"), seen.constData());
        QCOMPARE(seen.count("Making thumbnails... 3 / 3"), 1);
    }

    void thePageOnStandardOutput()
    {
        // The same bytes as a page written into the current folder.
        const Run file = run({ "-o", "here.html", "tree", "loose.picture" }, m_dir.path());
        QCOMPARE(file.status, 0);
        // Uses QProcess directly, because the comparison is of raw bytes and the run function
        // turns the output into text.
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(MIREVO_PAGE), { "-o", "-", "tree", "loose.picture" });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray out = process.readAllStandardOutput();
        QCOMPARE(out, read(path(QStringLiteral("here.html"))));
        QVERIFY(out.contains("<a href=\"tree/b.png\""));
        // The dash stands for standard output and must not be taken as the name of a file in the
        // current folder.
        QVERIFY(!QFile::exists(path(QStringLiteral("-"))));
        // A standard output that cannot take the page fails the run.
        const Run full = run({ "-o", "-", m_loose }, {}, {}, QStringLiteral("/dev/full"));
        QCOMPARE(full.status, 1);
        QCOMPARE(full.err, QStringLiteral("mirevo-page: write error: No space left on device\n"));
    }

    void sortedAndReversed_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("order"); // file names
        // Named and modified in an order that is neither the day's nor the size's.
        QTest::newRow("as named") << QStringList {} << QStringList { "IMG_10.jpg", "b.png", "IMG_2.jpg", "A.png" };
        // Upper and lower case are treated alike, as A comes before b and b before IMG. Numbers
        // are compared by value, so 2 comes before 10.
        QTest::newRow("name") << QStringList { "--sort", "name" }
                              << QStringList { "A.png", "b.png", "IMG_2.jpg", "IMG_10.jpg" };
        // The photos go by their camera dates of 12 June, 09:00 before 15:00. The PNGs have none
        // and go by their files' dates of 3 and 4 July, which puts them last.
        QTest::newRow("date taken") << QStringList { "--sort", "date" }
                                    << QStringList { "IMG_2.jpg", "IMG_10.jpg", "A.png", "b.png" };
        QTest::newRow("file date") << QStringList { "--sort", "mtime" }
                                   << QStringList { "IMG_10.jpg", "IMG_2.jpg", "A.png", "b.png" };
        // The PNGs have 600 and 400 pixels, the photos 64 each. Equal sizes keep the order in
        // which they were named, IMG_10 and then IMG_2, and the reversal turns the whole list
        // round, so IMG_2 comes first.
        QTest::newRow("size, reversed") << QStringList { "--sort", "size", "--reverse" }
                                        << QStringList { "b.png", "A.png", "IMG_2.jpg", "IMG_10.jpg" };
        QTest::newRow("reversed as named")
            << QStringList { "--reverse" } << QStringList { "A.png", "IMG_2.jpg", "b.png", "IMG_10.jpg" };
    }

    // Lists the images with the row's options and then writes a page with the same ones. Both have
    // to follow the one expected order.
    void sortedAndReversed()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, order);
        QTemporaryDir dir;
        const auto camera = [](const char* date) {
            test::ExifDates dates;
            dates.original = date;
            // With the offset given, the camera dates do not depend on the time zone of the
            // machine that runs the test. The file times below are set in UTC for the same effect.
            dates.offsetOriginal = "+00:00";
            return test::jpegWithExif(test::exifBlock(dates)); // 8 x 8
        };
        const QString late = test::writeFileIn(dir, "IMG_10.jpg", camera("2024:06:12 15:00:00"));
        const QString early = test::writeFileIn(dir, "IMG_2.jpg", camera("2024:06:12 09:00:00"));
        const QString big = test::writeFileIn(dir, "b.png", test::qtImage({ 30, 20 }, "png"));
        const QString mid = test::writeFileIn(dir, "A.png", test::qtImage({ 20, 20 }, "png"));
        // The PNGs have only their files' times, both after the photos'; the photos' files are older still.
        const auto touch = [](const QString& path, int day) {
            QFile file(path);
            // A failed check in here returns from this lambda only. The failure is recorded, but
            // the test function goes on.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(
                QDateTime(QDate(2024, 7, day), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
        };
        touch(late, 1);
        touch(early, 2);
        touch(mid, 3);
        touch(big, 4);
        const QStringList named { late, big, early, mid };

        const Run listed = run(QStringList { "--list" } + options + named);
        QCOMPARE(listed.status, 0);
        QStringList names;
        for (const QString& line : listed.out.split(u'\n', Qt::SkipEmptyParts))
            names.append(QFileInfo(line.section(u'\t', 0, 0)).fileName());
        QCOMPARE(names, order);

        // A page in the same order.
        const QString page = dir.filePath("sorted.html");
        QCOMPARE(run(QStringList { "-q", "-o", page } + options + named).status, 0);
        QStringList expected;
        for (const QString& name : order)
            expected.append(dir.filePath(name));
        QCOMPARE(read(page),
            page::buildGalleryPageBytes(
                expected, windowDefaults(), page, QLatin1String(versioninfo::CdnHost), page::nativePathStyle()));
    }

    void listing_data()
    {
        QTest::addColumn<bool>("nullSeparated");
        QTest::newRow("lines") << false;
        QTest::newRow("zero bytes") << true;
    }

    void listing()
    {
        QFETCH(bool, nullSeparated);
        QTemporaryDir dir;
        // The names contain the characters that have a meaning in the listing itself: the tab
        // between fields, the line break between entries and the backslash of the escapes.
        const QString tab = dir.filePath(QStringLiteral("a\tb.png"));
        const QString lineBreak = dir.filePath(QStringLiteral("c\nd\\e.png"));
        const QString unreadable = dir.filePath(QStringLiteral("f.png"));
        QVERIFY(test::writeFile(tab, test::qtImage({ 5, 3 }, "png")));
        QVERIFY(test::writeFile(lineBreak, test::qtImage({ 2, 7 }, "png")));
        QVERIFY(test::writeFile(unreadable, "not an image"));
        QStringList arguments { "--list", "--quiet", lineBreak, tab, unreadable };
        // Goes in at index 1, directly after --list.
        if (nullSeparated)
            arguments.insert(1, QStringLiteral("--null"));
        QProcess process;
        process.start(QStringLiteral(MIREVO_PAGE), arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());
        const QByteArray folder = QFile::encodeName(dir.path());
        // With zero bytes as separators, the names are printed as they are. On lines, a tab
        // becomes \t, a line break \n and a backslash two backslashes, so each image stays on one
        // line with its three fields. The image that cannot be read keeps its entry with both size
        // fields empty, and the order is that of the arguments.
        const QByteArray expected = nullSeparated
            ? folder + "/c\nd\\e.png\t2\t7" + '\0' + folder + "/a\tb.png\t5\t3" + '\0' + folder + "/f.png\t\t" + '\0'
            : folder + "/c\\nd\\\\e.png\t2\t7\n" + folder + "/a\\tb.png\t5\t3\n" + folder + "/f.png\t\t\n";
        QCOMPARE(process.readAllStandardOutput(), expected);
    }

    // A photo turned a quarter by its EXIF is listed as it is shown: 300 x 400 for one stored 400 x 300.
    void turnedPhotosAreListedAsShown()
    {
        QTemporaryDir dir;
        const QSize stored(400, 300);
        const QByteArray block = test::orientationBlock(6);
        const QString jpeg = test::writeFileIn(dir, QStringLiteral("a.jpg"), test::jpegWithExif(block, stored));
        const QString png = test::writeFileIn(dir, QStringLiteral("b.png"), test::pngWithExif(block, stored));
        const QString tiff = test::writeFileIn(dir, QStringLiteral("c.tif"), test::tiffImage({ stored }, false, 8));
        // Orientation 3 is half a turn, which leaves width and height as stored, 400 by 300. The
        // other values used here, 6 and 8, are quarter turns and swap the two sides.
        const QString upright
            = test::writeFileIn(dir, QStringLiteral("d.jpg"), test::jpegWithExif(test::orientationBlock(3), stored));
        // Browsers do not turn a WebP as its EXIF says, and neither do the program's pictures.
        const QString webp = test::writeFileIn(dir, QStringLiteral("e.webp"), test::webpWithExif(block, false, stored));
        const Run r = run({ "--list", dir.path() });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out,
            jpeg + "\t300\t400\n" + png + "\t300\t400\n" + tiff + "\t300\t400\n" + upright + "\t400\t300\n" + webp
                + "\t400\t300\n");
    }

    // A page of thumbnails from --from has nowhere to put them on standard output: the run stops and says why,
    // unless --no-thumbnails asks for a page of the originals.
    void aPageOfThumbnailsOnStandardOutput()
    {
        QTemporaryDir dir;
        const QString photo = test::writeFileIn(dir, QStringLiteral("photo.png"), test::qtImage({ 40, 30 }, "png"));
        const QString page = dir.filePath(QStringLiteral("gallery.html"));
        QCOMPARE(run({ "-q", "--thumbnails", "-o", page, photo }).status, 0);

        const Run refused = run({ "--from", page, "-o", "-" });
        // The status is that of a usage error, although the conflict shows only once the page has
        // been read.
        QCOMPARE(refused.status, 2);
        QCOMPARE(refused.out, QString());
        QVERIFY2(refused.err.startsWith("mirevo-page: The page has thumbnails, which standard output has no folder "
                                        "for; --no-thumbnails writes it with the originals.\n"),
            qPrintable(refused.err));

        // The run starts in the folder of the photo, as addresses in a page on standard output are
        // relative to the current folder. That makes the expected address plain photo.png.
        const Run originals = run({ "--from", page, "-o", "-", "--no-thumbnails" }, dir.path());
        QCOMPARE(originals.status, 0);
        QCOMPARE(originals.err, QString());
        QVERIFY(originals.out.contains("<img src=\"photo.png\""));
        QVERIFY(!originals.out.contains("gallery-thumbs"));
    }

    // With --from, the page's settings, thumbnails and scripts, replaced by the options given.
    void startingFromAPage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("pageThumbnails");
        QTest::addColumn<int>("pageBox");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("setting"); // the one setting the options change, as "name=value"
        QTest::addColumn<int>("thumbnailBox");
        QTest::addColumn<bool>("localScripts");
        // No image is named, since the images come from the page. The columns after the arguments
        // describe the page itself; a box of 0 stands for a page that does not tell its size.
        const QStringList base = { "mirevo-page", "--from", "p.html", "-o", "q.html" };
        QTest::newRow("the page's settings") << base << true << 300 << ""
                                             << "" << 300 << true;
        QTest::newRow("an option wins") << base + QStringList { "--columns", "2" } << false << 0 << ""
                                        << "columns=2" << 0 << true;
        QTest::newRow("a header given") << base + QStringList { "--header", "<i>new</i>" } << false << 0 << ""
                                        << "header=<i>new</i>" << 0 << true;
        // Local scripts go with popup links, so choosing another mode drops them without an error,
        // although the page had them.
        QTest::newRow("another link mode leaves the scripts")
            << base + QStringList { "--link", "none" } << false << 0 << ""
            << "link=0" << 0 << false;
        QTest::newRow("no thumbnails") << base + QStringList { "--no-thumbnails" } << true << 300 << ""
                                       << "" << 0 << true;
        QTest::newRow("no scripts beside") << base + QStringList { "--no-local-scripts" } << false << 0 << ""
                                           << "" << 0 << false;
        QTest::newRow("another size of the page's thumbnails")
            << base + QStringList { "--thumbnail-size", "96" } << true << 300 << ""
            << "" << 96 << true;
        // The page's height of 200 pixels is doubled to 400. The next row arrives at the same
        // number when the page has thumbnails but does not tell their box.
        QTest::newRow("thumbnails where the page had none") << base + QStringList { "--thumbnails" } << false << 0 << ""
                                                            << "" << 400 << true;
        QTest::newRow("a box the page does not tell") << base << true << 0 << ""
                                                      << "" << 400 << true;
        QTest::newRow("a size without thumbnails") << base + QStringList { "--thumbnail-size", "96" } << false << 0
                                                   << "--thumbnail-size goes with --thumbnails."
                                                   << "" << 0 << true;
        QTest::newRow("scripts beside with the page's link mode")
            << base + QStringList { "--local-scripts" } << false << 0 << ""
            << "" << 0 << true;
        // A page of thumbnails does not silently become a page of the originals.
        const QString toOutput = "The page has thumbnails, which standard output has no folder for; "
                                 "--no-thumbnails writes it with the originals.";
        QTest::newRow("thumbnails on standard output") << QStringList { "mirevo-page", "--from", "p.html", "-o", "-" }
                                                       << true << 300 << toOutput << "" << 0 << false;
        QTest::newRow("a thumbnail size on standard output")
            << QStringList { "mirevo-page", "--from", "p.html", "-o", "-", "--thumbnail-size", "96" } << true << 300
            << toOutput << "" << 0 << false;
        QTest::newRow("standard output without the page's thumbnails")
            << QStringList { "mirevo-page", "--from", "p.html", "-o", "-", "--no-thumbnails" } << true << 300 << ""
            << "" << 0 << false;
        QTest::newRow("standard output of a page of originals")
            << QStringList { "mirevo-page", "--from", "p.html", "-o", "-" } << false << 0 << ""
            << "" << 0 << false;
        // The page's box stays while its thumbnails keep their size (200px by 100px), as in the window.
        QTest::newRow("the page's height given again keeps its box")
            << base + QStringList { "--height", "200px" } << true << 300 << ""
            << "" << 300 << true;
        // A changed size replaces the page's box of 300: twice 300 pixels is 600. In the next row
        // the width of 450 is the larger side and gives 900.
        QTest::newRow("a new height works the box out anew")
            << base + QStringList { "--height", "300px" } << true << 300 << ""
            << "height=300px" << 600 << true;
        QTest::newRow("a new width works the box out anew")
            << base + QStringList { "--width", "450px" } << true << 300 << ""
            << "width=450px" << 900 << true;
        QTest::newRow("a new height not in pixels") << base + QStringList { "--height", "12em" } << true << 300 << ""
                                                    << "height=12em" << 256 << true;
        QTest::newRow("an explicit size wins over a new height")
            << base + QStringList { "--height", "300px", "--thumbnail-size", "96" } << true << 300 << ""
            << "height=300px" << 96 << true;
    }

    // The page's contents are put together by hand, so no file is read. The arguments are parsed
    // first and startFromPage then merges the contents into the result, with options that were
    // given winning over the page.
    void startingFromAPage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, pageThumbnails);
        QFETCH(int, pageBox);
        QFETCH(QString, error);
        QFETCH(QString, setting);
        QFETCH(int, thumbnailBox);
        QFETCH(bool, localScripts);
        page::PageContents contents;
        contents.images = QStringList { "/w/a.jpg" };
        contents.settings.ThumbnailHeight = QStringLiteral("200px");
        contents.settings.Columns = 7;
        contents.settings.HeaderText = QStringLiteral("<b>Trip</b>\r\n2026");
        contents.settings.FooterText = QStringLiteral("mine");
        contents.thumbnails = pageThumbnails;
        contents.thumbnailBox = pageBox;
        contents.localScripts = true;

        cli::CommandLine line = cli::parseCommandLine(arguments, QStringLiteral("the default footer"));
        // Parsing alone must succeed in each row. Conflicts that depend on the page's contents
        // show up only in the next step.
        QCOMPARE(line.action, cli::CommandLine::Action::WritePage);
        QCOMPARE(line.from, QStringLiteral("p.html"));
        // No error comes back as an empty optional, which is turned into an empty text to compare
        // with the row. After an error the remaining fields are not compared, so the values those
        // rows carry for them do not matter.
        QCOMPARE(cli::startFromPage(line, contents).value_or(QString()), error);
        if (!error.isEmpty())
            return;
        // The expected settings start from the page's own and not from the defaults, so a setting
        // of the page that got lost on the way fails the comparison.
        page::TGallerySettings expected = contents.settings;
        const QString name = setting.section(u'=', 0, 0);
        const QString value = setting.section(u'=', 1);
        if (name == u"columns")
            expected.Columns = value.toInt();
        else if (name == u"header")
            expected.HeaderText = value;
        else if (name == u"link")
            expected.LinkMode = page::TLinkMode(value.toInt());
        else if (name == u"height")
            expected.ThumbnailHeight = value;
        else if (name == u"width")
            expected.ThumbnailWidth = value;
        QCOMPARE(line.settings, expected);
        QCOMPARE(line.thumbnailBox, thumbnailBox);
        QCOMPARE(line.localScripts, localScripts);
    }

    // Rules that the parser can decide from the arguments alone, before the page named by --from
    // is opened.
    void optionsOfAStartFromAPage_data()
    {
        using Action = cli::CommandLine::Action;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("no paths needed") << QStringList { "mirevo-page", "--from", "p.html", "-o", "q.html" }
                                         << Action::WritePage << "";
        QTest::newRow("a list") << QStringList { "mirevo-page", "--from", "p.html", "--list" } << Action::ListRows
                                << "";
        QTest::newRow("still an output") << QStringList { "mirevo-page", "--from", "p.html" } << Action::UsageError
                                         << "No --output file given.";
        QTest::newRow("no thumbnails without a page") << QStringList { "mirevo-page", "-o", "q.html", "--no-thumbnails",
            "a.png" } << Action::UsageError << "--no-thumbnails goes with --from.";
        QTest::newRow("no scripts beside without a page")
            << QStringList { "mirevo-page", "-o", "q.html", "--no-local-scripts", "a.png" } << Action::UsageError
            << "--no-local-scripts goes with --from.";
        QTest::newRow("thumbnails and none")
            << QStringList { "mirevo-page", "--from", "p.html", "-o", "q.html", "--thumbnails", "--no-thumbnails" }
            << Action::UsageError << "--thumbnails and --no-thumbnails ask for opposites.";
        QTest::newRow("scripts beside and not") << QStringList {
            "mirevo-page", "--from", "p.html", "-o", "q.html", "--local-scripts", "--no-local-scripts"
        } << Action::UsageError << "--local-scripts and --no-local-scripts ask for opposites.";
        // Without --link the mode is the page's own and not known yet. Here it is given and is not
        // popup, so the conflict can be reported at once.
        QTest::newRow("scripts beside with another link given")
            << QStringList { "mirevo-page", "--from", "p.html", "-o", "q.html", "--local-scripts", "--link", "none" }
            << Action::UsageError << "--local-scripts goes with --link popup.";
    }

    void optionsOfAStartFromAPage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(cli::CommandLine::Action, action);
        QFETCH(QString, error);
        const cli::CommandLine line = cli::parseCommandLine(arguments, QStringLiteral("f"));
        QCOMPARE(line.action, action);
        QCOMPARE(line.error, error);
    }

    // A page written, read and written again over itself is the same page, whatever it holds.
    void aPageWrittenFromItselfStaysTheSame_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("popup") << QStringList {};
        QTest::newRow("no link") << QStringList { "--link", "none" };
        QTest::newRow("same tab") << QStringList { "--link", "same-tab", "--columns", "2" };
        QTest::newRow("new tab") << QStringList { "--link", "new-tab", "--columns", "0" };
        QTest::newRow("thumbnails") << QStringList { "--thumbnails" };
        QTest::newRow("thumbnails without links") << QStringList { "--thumbnails", "--link", "none" };
        // The texts include line breaks of both kinds and a closing div, which looks like a part
        // of the page's own frame. Reading the page back must still find where each text ends.
        QTest::newRow("header and footer of HTML on several lines")
            << QStringList { "--header", "<b>Trip</b>\n<i>2026</i>", "--footer", "<p>a</p>\r\n</div><p>b" };
        // These values stand inside quoted attributes of the page. The quotes and angle brackets
        // must be escaped on writing and turned back on reading.
        QTest::newRow("texts with quotes and brackets")
            << QStringList { "--background", "\">x", "--border", "1px \"solid\"", "--margin", "<0>" };
    }

    void aPageWrittenFromItselfStaysTheSame()
    {
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        // The page goes into site, so one image lies beside it and the others are reached through
        // the parent folder.
        QVERIFY(QDir().mkpath(dir.filePath("site")) && QDir().mkpath(dir.filePath("pics/a #1")));
        QStringList images;
        // Characters with a meaning in HTML or in addresses: an ampersand, a number sign, a
        // percent sign, a question mark, a colon and a letter outside ASCII.
        for (const QString& name : { QStringLiteral("site/beside & here.png"), QStringLiteral("pics/a #1/100%.jpg"),
                 QStringLiteral("pics/why?.png"), QStringLiteral("pics/12:30.png"), QStringLiteral("pics/été.jpg") }) {
            images << dir.filePath(name);
            QVERIFY(test::writeFile(images.last(), test::qtImage({ 6, 4 }, name.endsWith("jpg") ? "jpg" : "png")));
        }
        const QString page = dir.filePath("site/my gallery.html");
        Run r = run(QStringList { "-q", "-o", page } + options + images);
        QCOMPARE(r.status, 0);
        const QByteArray first = read(page);
        // No option is repeated here, so settings and thumbnails must come from the page itself.
        // It is read completely before the same file is written.
        r = run({ "--from", page, "-o", page });
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        // Compares bytes and not just meaning, so a changed escape or line end fails as well.
        QCOMPARE(read(page), first);

        // Listed in the page's order with their sizes.
        r = run({ "--from", page, "--list" });
        QCOMPARE(r.status, 0);
        QString expected;
        for (const QString& image : images)
            expected += image + "\t6\t4\n";
        QCOMPARE(r.out, expected);
    }

    // The page's images come first, then the paths given; an option changes what it names alone.
    void pathsAndOptionsAddToThePage()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, QStringLiteral("a.png"), test::qtImage({ 3, 2 }, "png"));
        const QString b = test::writeFileIn(dir, QStringLiteral("b.png"), test::qtImage({ 5, 4 }, "png"));
        const QString page = dir.filePath("g.html");
        // The new page lies in another folder than the first, so the addresses of the images have
        // to be worked out anew and cannot be copied.
        const QString other = dir.filePath("other/g.html");
        QVERIFY(QDir().mkpath(dir.filePath("other")));
        QCOMPARE(run({ "-q", "-o", page, "--header", "Mine", "--link", "new-tab", a }).status, 0);
        const Run r = run({ "--from", page, "-o", other, "--columns", "1", b });
        QCOMPARE(r.status, 0);
        // Header and link mode are expected from the page and the number of columns from the
        // option. The images are the page's own, followed by the one named in the second run.
        page::TGallerySettings settings = windowDefaults();
        settings.HeaderText = QStringLiteral("Mine");
        settings.LinkMode = page::TLinkMode::NewTab;
        settings.Columns = 1;
        QCOMPARE(
            read(other), page::buildGalleryPageBytes({ a, b }, settings, other, QLatin1String(versioninfo::CdnHost)));
    }

    // An image the page names that is gone keeps its place without a size, and is named once.
    void missingImagesOfAPageAreKept()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, QStringLiteral("a.png"), test::qtImage({ 3, 2 }, "png"));
        const QString gone = test::writeFileIn(dir, QStringLiteral("gone.png"), test::qtImage({ 5, 4 }, "png"));
        const QString page = dir.filePath("g.html");
        QCOMPARE(run({ "-q", "-o", page, "--thumbnails", gone, a }).status, 0);
        const QByteArray before = read(page);
        QVERIFY(QFile::remove(gone));
        Run r = run({ "--from", page, "--list" });
        QCOMPARE(r.status, 0);
        // The missing image keeps its place at the head of the list, with both size fields empty.
        QCOMPARE(r.out, gone + "\t\t\n" + a + "\t3\t2\n");
        QCOMPARE(r.err, "mirevo-page: " + gone + ": No such file or directory\n");
        r = run({ "--from", page, "-o", page });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, "mirevo-page: " + gone + ": No such file or directory\n");
        // The same page, but that the image that is gone shows itself instead of a thumbnail.
        QString expected = QString::fromUtf8(before);
        // Expects the original's address in place of the thumbnail's for this one image and no
        // other change in the page.
        expected.replace(QRegularExpression(QStringLiteral("<img src=\"g-thumbs/[0-9a-f]+\\.(jpg|png)\" alt=\"gone\"")),
            QStringLiteral("<img src=\"gone.png\" alt=\"gone\""));
        // Makes sure that the pattern was found. Otherwise the expected page would be the
        // unchanged one, and the test would ask for the wrong result.
        QVERIFY(expected != QString::fromUtf8(before));
        QCOMPARE(QString::fromUtf8(read(page)), expected);
    }

    // A page read back never steers a run: an address with a zero byte or of another host, or a square of
    // thumbnails that --thumbnail-size would refuse, refuses the page whole; nothing is listed or written.
    void hostilePagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("from"); // in the page the program wrote
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        // Lines 1-9: the head and the header; 10: the gallery's block; 11: the images.
        const QString line11 = QStringLiteral("g.html: line 11 is not part of a page that Mirevo writes");
        QTest::newRow("an escaped zero byte in an address")
            << QByteArray("href=\"b.png\"") << QByteArray("href=\"b.png%00.jpg\"") << line11;
        // The length is given because of the zero byte in the middle: alt=, two quotes, b, the
        // zero byte and c make 9 bytes.
        QTest::newRow("a zero byte in an alternative text")
            << QByteArray("alt=\"b\"") << QByteArray("alt=\"b\0c\"", 9) << line11;
        // After the two slashes the first part of a file address is the host, so pics names
        // another machine here and not a folder.
        QTest::newRow("a file address of another host")
            << QByteArray("href=\"b.png\"") << QByteArray("href=\"file://pics/b.png\"") << line11;
        QTest::newRow("a square of thumbnails too large")
            << QByteArray("data-thumbnail-box=\"96\"") << QByteArray("data-thumbnail-box=\"999999\"")
            << "g.html: line 10: data-thumbnail-box takes a whole number from 1 to 4096, not 999999.";
    }

    // Writes a real page, changes one detail in it and then tries three uses: listing it, writing
    // another page from it and writing it over itself. Each use must stop with the one message and
    // status 1.
    void hostilePagesAreRefused()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, QStringLiteral("a.png"), test::qtImage({ 3, 2 }, "png"));
        const QString b = test::writeFileIn(dir, QStringLiteral("b.png"), test::qtImage({ 5, 4 }, "png"));
        const QString page = dir.filePath("g.html");
        // The link mode and the box size are chosen so that the texts the rows replace occur in
        // the page.
        QCOMPARE(
            run({ "-q", "-o", page, "--link", "same-tab", "--thumbnails", "--thumbnail-size", "96", a, b }).status, 0);
        QByteArray bytes = read(page);
        QVERIFY(bytes.contains(from));
        // The replacement changes bytes itself, so the variable holds what is now in the file and
        // serves for the comparison at the end.
        QVERIFY(test::writeFile(page, bytes.replace(from, to)));
        const QString output = test::writeFileIn(dir, QStringLiteral("out.html"), "kept");
        for (const QStringList& arguments : { QStringList { "--from", page, "--list", "--null" },
                 QStringList { "--from", page, "-o", output }, QStringList { "--from", page, "-o", page } }) {
            const Run r = run(arguments);
            QCOMPARE(r.err, "mirevo-page: " + message + "\n");
            QCOMPARE(r.status, 1);
            QCOMPARE(r.out, QString());
        }
        QCOMPARE(read(output), QByteArray("kept"));
        QCOMPARE(read(page), bytes);
    }

    // A page written before pages named their character set opens, and is written again with it.
    void aPageWithoutTheCharacterSetIsWrittenWithIt()
    {
        QTemporaryDir dir;
        const QString image = test::writeFileIn(dir, QStringLiteral("Çiçek.png"), test::qtImage({ 3, 2 }, "png"));
        const QString page = dir.filePath("g.html");
        QCOMPARE(run({ "-q", "-o", page, "--header", QStringLiteral("Çiçekler"), image }).status, 0);
        const QByteArray written = read(page);
        QVERIFY(written.startsWith("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>"));
        // Changes a copy, because the page as first written is still needed to compare with the
        // result.
        QVERIFY(test::writeFile(page, QByteArray(written).replace("<meta charset=\"utf-8\">\r\n", "")));
        const Run r = run({ "--from", page, "-o", page });
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(read(page), written);
    }

    // A page whose image is a pipe, or the kernel's log (a regular file to stat, whose reads wait for the kernel's
    // next message): the run opens and reads without waiting, writes the page with that image as it is, says why
    // it has no thumbnail, lets go of the thumbnail folder and ends.
    void imagesThatWouldWaitEndTheRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a pipe nobody writes to") << "pipe"
                                                 << ": Not a regular file but a named pipe";
        QTest::newRow("the kernel's log, read empty")
            << "kmsg"
            << ": cannot be read (Resource temporarily unavailable), no thumbnail";
    }

    // The waiting image comes first in the page and an ordinary photo second. The photo must still
    // get its thumbnail, which shows that the run went on past the first.
    void imagesThatWouldWaitEndTheRun()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString waiting = dir.filePath(QStringLiteral("pipe.png"));
        if (kind == u"pipe") {
            // Opening a pipe for reading normally waits until someone opens it for writing, and
            // nobody does so here.
            QCOMPARE(::mkfifo(QFile::encodeName(waiting).constData(), 0600), 0);
        } else {
            QString why;
            waiting = test::kernelLogReadEmpty(&why);
            // The kernel's log may not be usable on this machine. The reason is then reported, and
            // the row is skipped rather than failed.
            if (waiting.isEmpty())
                QSKIP(qPrintable(why));
        }
        const QString photo = test::writeFileIn(dir, QStringLiteral("photo.png"), test::qtImage({ 30, 20 }, "png"));
        // The page names the image by a file address, as a page a user edited may.
        const QString from = dir.filePath(QStringLiteral("p.html"));
        QByteArray bytes = page::buildGalleryPageBytes(
            { waiting, photo }, windowDefaults(), from, QLatin1String(versioninfo::CdnHost));
        const QByteArray relative = QFile::encodeName(QDir(dir.path()).relativeFilePath(waiting));
        // The address occurs twice, once in the link and once in the image. The count makes sure
        // that the replacement below reaches both.
        QCOMPARE(bytes.count("\"" + relative + "\""), 2);
        bytes.replace("\"" + relative + "\"", "\"" + QUrl::fromLocalFile(waiting).toEncoded() + "\"");
        QVERIFY(test::writeFile(from, bytes));
        const QString page = dir.filePath(QStringLiteral("q.html"));
        const Run r = run({ "--from", from, "--thumbnails", "--output", page });
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("mirevo-page: " + waiting + message + "\n"), qPrintable(r.err));
        const QString written = QString::fromUtf8(read(page));
        const QString name = QFileInfo(waiting).completeBaseName();
        // The new page shows the waiting image by its original file, with a relative address again
        // although the page it was read from had a file address.
        QVERIFY2(
            written.contains(QStringLiteral("<img src=\"%1\" alt=\"%2\"").arg(relative, name)), qPrintable(written));
        QVERIFY(written.contains(
            QRegularExpression(QStringLiteral("<img src=\"q-thumbs/[0-9a-f]+\\.jpg\" alt=\"photo\""))));
        // The folder's lock went with the run.
        QLockFile lock(dir.filePath(QStringLiteral("q-thumbs/.lock")));
        QVERIFY(lock.tryLock(0));
    }

    // A page we did not write is refused, naming its first line that does not fit; the output is not touched.
    void foreignPagesAreRefused()
    {
        QTemporaryDir dir;
        const QString foreign = test::writeFileIn(dir, QStringLiteral("gallery.html"),
            "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Image Gallery</title>\r\n<style>b{}</style>\r\n");
        const QString output = test::writeFileIn(dir, QStringLiteral("out.html"), "kept");
        // The fifth line, the style element, is the first that does not belong to a page of this
        // program. The first set of arguments also names a good image, which must not make the run
        // go ahead without the page.
        for (const QStringList& arguments : { QStringList { "--from", foreign, "-o", output, m_loose },
                 QStringList { "--from", foreign, "--list" }, QStringList { "--from", foreign, "-o", foreign } }) {
            const Run r = run(arguments);
            QCOMPARE(r.status, 1);
            QCOMPARE(
                r.err, QStringLiteral("mirevo-page: gallery.html: line 5 is not part of a page that Mirevo writes\n"));
            QCOMPARE(r.out, QString());
        }
        // Neither the refused runs nor the one after them, whose page does not exist, may write to
        // the output. The missing page is reported with its full path, while the refused one
        // appears by its file name.
        QCOMPARE(read(output), QByteArray("kept"));
        const Run missing = run({ "--from", dir.filePath("none.html"), "-o", output });
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.startsWith("mirevo-page: Cannot read file \"" + dir.filePath("none.html") + "\". "),
            qPrintable(missing.err));
    }

    // Both requests need neither an image nor an output, end with status 0 and answer on standard
    // output.
    void versionAndHelp()
    {
        const Run version = run({ "--version" });
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out,
            QStringLiteral("mirevo-page (Mirevo) %1\n").arg(QLatin1String(versioninfo::BuildVersionMajorMinor)));
        const Run help = run({ "--help" });
        QCOMPARE(help.status, 0);
        for (const char* option : { "--output", "--height", "--width", "--columns", "--background", "--border",
                 "--margin", "--header", "--footer", "--link", "--open", "--thumbnails", "--thumbnail-size", "--from",
                 "--no-thumbnails", "--no-local-scripts" })
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
    }
};

// Supplies a main function with a QCoreApplication, so the tests run without a display. The
// include after it brings in the code that moc generates for the class, which is needed here
// because the class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
