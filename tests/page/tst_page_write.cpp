#include "page/gallery_page.h"
#include "platform/errors.h"
#include "support/elf_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace mirevo;

namespace {

// Child mode: write a page under a file-size limit and print the error.
constexpr char ChildFlag[] = "--write-with-size-limit";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString writeError(const QString& path, const QByteArray& bytes)
{
    try {
        page::writeGalleryPage(path, bytes);
    } catch (const platform::Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestPageWrite : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QByteArray m_old = "<html>the old page</html>\r\n";

    QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void writesTheBytes()
    {
        const QString path = m_dir.filePath(QStringLiteral("new/page.html"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QByteArray bytes("<p>\xc3\xa9</p>\r\n\r\n");
        QCOMPARE(writeError(path, bytes), QString());
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(entries(QFileInfo(path).absolutePath()), QStringList { "page.html" });
    }

    void replacesAnExistingPage()
    {
        const QString path = m_dir.filePath(QStringLiteral("replace.html"));
        QVERIFY(test::writeFile(path, m_old));
        QCOMPARE(writeError(path, "new"), QString());
        QCOMPARE(readAll(path), QByteArray("new"));
    }

    void aLinkStaysALink()
    {
        const QString target = m_dir.filePath(QStringLiteral("real.html"));
        const QString link = m_dir.filePath(QStringLiteral("link.html"));
        QVERIFY(test::writeFile(target, m_old));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(writeError(link, "through the link"), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(target), QByteArray("through the link"));
    }

    void targetsThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing/page.html"
                                        << "No such file or directory";
        QTest::newRow("folder is a file") << "plain.txt/page.html"
                                          << "Not a directory";
        QTest::newRow("target is a folder") << "afolder"
                                            << "";
    }

    void targetsThatCannotBeCreated()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, reason);
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "text"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("afolder"))));
        const QStringList before = entries(m_dir.path());
        const QString path = m_dir.filePath(relativePath);
        const QString error = writeError(path, "page");
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)), qPrintable(error));
        QVERIFY2(error.size() > QStringLiteral("Cannot create file \"%1\". ").arg(path).size(), qPrintable(error));
        if (!reason.isEmpty())
            QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(entries(m_dir.path()), before);
    }

    void aFullDiskLeavesTheOldPage()
    {
        // A file-size limit stands in for a full disk; it applies to root too.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        QVERIFY(test::writeFile(path, m_old));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { ChildFlag, path, QStringLiteral("8192") });
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("File too large")), qPrintable(output));
        QCOMPARE(readAll(path), m_old);
        QCOMPARE(entries(dir.path()), QStringList { "page.html" });
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], ChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { rlim_t(std::atoll(argv[3])), rlim_t(std::atoll(argv[3])) };
        setrlimit(RLIMIT_FSIZE, &limit);
        const QString error = writeError(QString::fromLocal8Bit(argv[2]), QByteArray(100000, 'x'));
        std::printf("%s\n", qPrintable(error));
        return error.isEmpty() ? 1 : 0;
    }
    QCoreApplication app(argc, argv);
    TestPageWrite test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_page_write.moc"
