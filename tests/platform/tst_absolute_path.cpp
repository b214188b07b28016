/*
 * Checks platform::absolutePath against a small tree made once in a temporary folder, where the
 * link lk points at real/inner. A row of resolves_data goes through the function twice, as a path
 * relative to the current folder and as one below m_root, and both must give the same answer. This
 * needs initTestCase to have made that folder the current one.
 */
#include "platform/absolute_path.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirevo;

class TestAbsolutePath : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root; // the temporary folder as the system names it

private slots:
    void initTestCase()
    {
        // The temporary folder may itself be reached through a link, and the results are compared
        // as text, so the canonical name is needed.
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/real/inner")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/real/inner"), m_root + QStringLiteral("/lk")));
        QVERIFY(QDir::setCurrent(m_root));
    }

    void resolves_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // below the temporary folder
        QTest::newRow("relative name") << "page.html"
                                       << "/page.html";
        // lk leads to real/inner, whose parent is real; shortening the text alone would give
        // /page.html.
        QTest::newRow("dot-dot after a link goes to the link target's parent") << "lk/../page.html"
                                                                               << "/real/page.html";
        QTest::newRow("dot-dot as the last name") << "lk/.."
                                                  << "/real";
        QTest::newRow("a link without dots stays a link") << "lk/x.png"
                                                          << "/lk/x.png";
        QTest::newRow("dot and doubled slashes") << "./real//inner/./x.png"
                                                 << "/real/inner/x.png";
        QTest::newRow("trailing slash") << "real/"
                                        << "/real";
        QTest::newRow("nothing there: by the text") << "missing/../x.png"
                                                    << "/x.png";
    }

    void resolves()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(platform::absolutePath(given), m_root + expected);
        QCOMPARE(platform::absolutePath(m_root + u'/' + given), m_root + expected);
    }
};

QTEST_GUILESS_MAIN(TestAbsolutePath)
#include "tst_absolute_path.moc"
