// The main window on a real X server: its caption as the window system shows it, and files dragged with the
// server's pointer from another window onto it.

#include "app/app_form.h"
#include "imagelist/image_rows_model.h"
#include "support/app_test_main.h"
#include "support/drag_source_window.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "support/pointer_drag.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

using namespace mirevo;
using imagelist::ImageRow;

class TestXServer : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    QTemporaryDir m_dir;

    QString png(const QString& relativePath, QSize size)
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!test::writeFile(path, test::qtImage(size, "png")))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QPoint listCenter() const
    {
        const QWidget* viewport
            = child<QWidget>("ListView1")->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        return viewport->mapToGlobal(viewport->rect().center());
    }

private slots:
    void init()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void withoutAnIdentityTheCaptionIsEmpty()
    {
        openWindow(QStringLiteral("/nonexistent"));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), { "-id", QString::number(m_form->winId()), "WM_NAME", "_NET_WM_NAME" });
        QVERIFY(xprop.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(xprop.readAllStandardOutput()),
            QStringLiteral("WM_NAME(STRING) = \n_NET_WM_NAME(UTF8_STRING) = \n"));
    }

    void aProposedMoveIsTakenAsACopy()
    {
        const QString image = png(QStringLiteral("moved/a.png"), { 3, 2 });
        test::DragSourceWindow source({ QUrl::fromLocalFile(image) }, Qt::MoveAction);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QProcess xdotool;
        test::startPointerDrag(xdotool, source.mapToGlobal(source.rect().center()), listCenter());
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        QVERIFY(source.finished);
        QCOMPARE(source.result, Qt::CopyAction);
        QTRY_COMPARE(m_form->rows().rows(), (QList<ImageRow> { { image, 3, 2 } }));
    }
};

MIREVO_APP_TEST_MAIN(TestXServer)
#include "tst_xserver.moc"
