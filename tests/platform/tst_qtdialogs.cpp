/*
 * Drives real Qt file dialogs and message boxes through platform::QtDialogs and reads from their
 * widgets what a user would see. The calls block in a modal event loop, so a test first queues a
 * script on a zero timer and then makes the call; the script runs inside that loop, finds the
 * active modal widget, acts on it and closes it. What the script reads goes into locals of the
 * test, which are compared once the call has returned.
 */
#include "platform/dialogs.h"
#include "support/files.h"
#include "support/image_fixtures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace mirevo;

namespace {

// Runs `script` on the file dialog once it is shown; a dialog left open by a failed check is cancelled.
void onDialog(std::function<void(QFileDialog*)> script)
{
    // The timer fires when an event loop runs, here the one that the dialog call starts, so
    // onDialog has to come before that call. The script is copied into the lambda because onDialog
    // has returned by then.
    QTimer::singleShot(0, [script] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        // A failed check returns from the script alone, not from the test, which is still blocked
        // in the dialog call. Without this guard nothing would close the dialog and the call would
        // not come back.
        const auto cancel = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        script(dialog);
    });
}

// Presses the dialog's accept button, as a user would.
void clickAccept(QFileDialog* dialog)
{
    // The button is found by its role because its text depends on the request:
    // chooseSeveralFolders has it renamed to Select.
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
        if (dialog->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            // A click on a disabled button does nothing, so this waits until the dialog has taken
            // in the selection.
            QTRY_VERIFY(button->isEnabled());
            button->click();
            return;
        }
    }
    QFAIL("no accept button");
}

// Lists the rows below the view's root index, which is the folder being shown. The dialog's model
// fills in the background, so callers repeat the call until the names they need have come or gone.
// The sorting lets the result be compared with a fixed list whatever the order of the view.
QStringList visibleNames(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        names << view->model()->index(r, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
}

} // namespace

class TestQtDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    platform::QtDialogs m_dialogs;

private slots:
    void initTestCase()
    {
        // The picture is 300 wide, more than the 200 that the test allows the preview, so the
        // preview has to scale it down.
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("a.png")), test::qtImage({ 300, 150 }, "png")));
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("b.gif")), test::gifImage({ 4, 4 }, 1)));
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("notes.txt")), "text"));
        // The two folders serve both kinds of dialog: name filters leave them in the list of
        // files, and they are the whole list when folders are chosen.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("one"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("two"))));
    }

    void openFilesShowsTheProgramsTypesAndAPreview()
    {
        platform::OpenFilesRequest request;
        request.title = QStringLiteral("Open");
        request.filters = { { QStringLiteral("All (*.gif;*.png)"), QStringLiteral("*.gif;*.png") },
            { QStringLiteral("GIF Image (*.gif)"), QStringLiteral("*.gif") } };
        request.preview = true;

        QStringList comboTexts;
        QStringList shownWithAll;
        QStringList shownWithGif;
        bool previewShown = false;
        onDialog([&](QFileDialog* dialog) {
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(combo);
            for (int i = 0; i < combo->count(); ++i)
                comboTexts << combo->itemText(i);
            // The request names no start folder, so the script goes there itself and then waits
            // for the listing.
            dialog->setDirectory(m_dir.path());
            QTRY_VERIFY(visibleNames(dialog).contains(QStringLiteral("a.png")));
            shownWithAll = visibleNames(dialog);
            combo->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, which stands for a choice by the user, so
            // the script emits it by hand to have the filter applied.
            combo->activated(1);
            QTRY_VERIFY(!visibleNames(dialog).contains(QStringLiteral("a.png")));
            shownWithGif = visibleNames(dialog);
            // Back to the first filter, since a.png is clicked next and the second one hides it.
            combo->setCurrentIndex(0);
            combo->activated(0);
            QTRY_VERIFY(visibleNames(dialog).contains(QStringLiteral("a.png")));

            auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // With its default arguments match() stops after one hit, so a size of 1 means that
            // the item was found.
            const QModelIndexList hits = view->model()->match(
                view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, QStringLiteral("a.png"));
            QCOMPARE(hits.size(), 1);
            // visualRect and the click both use the viewport's coordinates, so the item has to be
            // in view or the click would miss it.
            view->scrollTo(hits[0]);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(hits[0]).center());
            auto* preview = dialog->findChild<QLabel*>(QStringLiteral("PicturePreview"));
            QVERIFY(preview);
            QTRY_VERIFY(!preview->pixmap().isNull());
            previewShown = preview->pixmap().width() <= 200 && preview->pixmap().width() > 0;
            clickAccept(dialog);
        });
        const QStringList chosen = m_dialogs.openFiles(nullptr, request);

        QCOMPARE(comboTexts, QStringList({ "All (*.gif;*.png)", "GIF Image (*.gif)" }));
        // notes.txt is in neither list because no filter names its ending.
        QCOMPARE(shownWithAll, QStringList({ "a.png", "b.gif", "one", "two" }));
        QCOMPARE(shownWithGif, QStringList({ "b.gif", "one", "two" }));
        QVERIFY(previewShown);
        QCOMPARE(chosen, QStringList({ m_dir.filePath(QStringLiteral("a.png")) }));
    }

    void thePreviewOfAPipeOpensNothing()
    {
        // A pipe named like a picture, pasted after a picture was chosen: reading it would wait for a writer
        // that never comes.
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("a.png")), test::qtImage({ 30, 20 }, "png")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
        platform::OpenFilesRequest request;
        request.filters = { { QStringLiteral("All (*.png)"), QStringLiteral("*.png") } };
        request.preview = true;
        // Both flags start as false, so a script that ended early at a failed check also fails the
        // test after the call.
        bool pictureShown = false;
        bool previewEmpty = false;
        onDialog([&](QFileDialog* dialog) {
            dialog->setDirectory(dir.path());
            QTRY_VERIFY(visibleNames(dialog).contains(QStringLiteral("a.png")));
            auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            const QModelIndexList hits = view->model()->match(
                view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, QStringLiteral("a.png"));
            QCOMPARE(hits.size(), 1);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(hits[0]).center());
            auto* preview = dialog->findChild<QLabel*>(QStringLiteral("PicturePreview"));
            // A picture must be in the preview first, or finding it empty at the end would prove
            // nothing.
            QTRY_VERIFY(!preview->pixmap().isNull());
            pictureShown = true;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Pasted whole, the name takes the selection away from the picture at once, and the preview follows.
            QApplication::clipboard()->setText(QStringLiteral("pipe.png"));
            name->setFocus();
            // The click on a.png has put that name into the field; the pasted name must replace
            // it, not join it.
            name->selectAll();
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(dialog->selectedFiles().value(0), dir.filePath(QStringLiteral("pipe.png")));
            // Read without a wait: the paste itself must have emptied the preview.
            previewEmpty = preview->pixmap().isNull();
            dialog->reject();
        });
        m_dialogs.openFiles(nullptr, request);
        QVERIFY(pictureShown);
        QVERIFY(previewEmpty);
    }

    void aMessageWithAnOption_data()
    {
        // press is the text of the button to click, and chosen is what showMessageWithOption must
        // return for it.
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("the option") << "Skip the rest" << true;
        QTest::newRow("OK") << "OK" << false;
    }

    void aMessageWithAnOption()
    {
        QFETCH(QString, press);
        QFETCH(bool, chosen);
        QStringList buttons;
        QString text;
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
            text = box->text();
            // An ampersand in a button's text marks its shortcut key and is not shown, so it is
            // taken out before the texts are compared. The texts are gathered before the second
            // loop clicks, as the click closes the box.
            for (QAbstractButton* button : box->buttons())
                buttons << button->text().remove(u'&');
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove(u'&') == press)
                    button->click();
            }
        });
        QCOMPARE(m_dialogs.showMessageWithOption(nullptr, QStringLiteral("ERROR"), QStringLiteral("Filename: x"),
                     platform::MessageIcon::Error, QStringLiteral("Skip the rest")),
            chosen);
        QCOMPARE(text, QStringLiteral("Filename: x"));
        // The order of the buttons follows the habits of the platform, so they are compared
        // sorted.
        buttons.sort();
        QCOMPARE(buttons, QStringList({ "OK", "Skip the rest" }));
    }

    void namesAreShownAsTheyAre_data()
    {
        // A label that read these texts as markup would change them: the bold tags would vanish,
        // and the entity would become a plain ampersand.
        QTest::addColumn<QString>("text");
        QTest::newRow("bold tags") << QStringLiteral("Filename: /p/<b>holiday</b>.png\r\rThe image data is damaged");
        QTest::newRow("a picture") << QStringLiteral("Filename: /p/<img src=x.png>.png");
        QTest::newRow("an entity") << QStringLiteral("a &amp; b.png");
        QTest::newRow("a server's reply") << QStringLiteral("<html><body><h1>502</h1></body></html>");
    }

    void namesAreShownAsTheyAre()
    {
        QFETCH(QString, text);
        // What the real box's label shows, for each kind of box.
        QStringList shown;
        const auto readAndClose = [&] {
            QMessageBox* box = nullptr;
            QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown << (label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("(as markup)"));
            // The box of askYesNo has no OK button, so it is closed with No; a box left open would
            // block its call.
            box->button(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No)->click();
        };
        // One timer for one box: the call below returns when its box is closed, and only then is
        // the next timer set.
        QTimer::singleShot(0, readAndClose);
        m_dialogs.showMessage(nullptr, QStringLiteral("ERROR"), text, platform::MessageIcon::Error);
        QTimer::singleShot(0, readAndClose);
        m_dialogs.showMessageWithOption(
            nullptr, QStringLiteral("ERROR"), text, platform::MessageIcon::Error, QStringLiteral("Skip the rest"));
        QTimer::singleShot(0, readAndClose);
        m_dialogs.askYesNo(nullptr, QStringLiteral("Question"), text, platform::MessageIcon::Question);
        QCOMPARE(shown, QStringList({ text, text, text }));
    }

    void chooseSeveralFolders()
    {
        platform::FoldersRequest request;
        request.title = QStringLiteral("Select folder:");
        request.acceptLabel = QStringLiteral("Select");
        request.startFolder = m_dir.path();
        request.multiple = true;

        QString acceptText;
        QString nameBox;
        onDialog([&](QFileDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Select folder:"));
            // Read before the selection below can change it: with nothing chosen yet, the field
            // must hold the start folder.
            nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            // The accept button is the standard Open button under a new label. If there is none
            // the text stays empty, and the check after the call fails.
            acceptText = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)
                ? dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text()
                : QString();
            auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // The folder also holds three files, which must not be listed when folders are chosen.
            QTRY_COMPARE(visibleNames(dialog), QStringList({ "one", "two" }));
            view->selectAll();
            QTRY_COMPARE(view->selectionModel()->selectedRows().size(), 2);
            clickAccept(dialog);
        });
        QStringList chosen = m_dialogs.chooseFolders(nullptr, request);
        // The order in which the dialog returns the selected folders does not matter here.
        chosen.sort();
        QCOMPARE(acceptText, QStringLiteral("Select"));
        QCOMPARE(nameBox, m_dir.path());
        QCOMPARE(chosen, QStringList({ m_dir.filePath(QStringLiteral("one")), m_dir.filePath(QStringLiteral("two")) }));
    }
};

// The dialogs are widgets and need the QApplication that QTEST_MAIN sets up.
QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
