/*
 * Tests the pane of images in the main window, which shows one model of rows either as a list or
 * as a grid of pictures. init() opens and activates a new main window and points m_view at the
 * list; showGrid() switches to the grid and moves m_view there, so that the helpers serve both
 * views. Many tests fill the model with made-up paths of one letter, act through buttons, menu
 * items, keys or drags, and then compare order() and selected() with a table. Where the X server's
 * own pointer or keyboard is wanted, the xdotool program supplies it while the test goes on
 * handling events.
 */
#include "app/app_form.h"
#include "app/image_list_view.h"
#include "app/image_loading.h"
#include "app/picture_grid.h"
#include "app/preview_window.h"
#include "app/row_pictures.h"
#include "app/row_sorting.h"
#include "imagelist/image_rows_model.h"
#include "support/app_test_main.h"
#include "support/exif_fixtures.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "support/pointer_drag.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

using namespace mirevo;

using Rows = QList<int>;

// Needs an X display and the xdotool program. Its keys go to whichever window has the input focus,
// so another window that takes the focus during a run takes the keys too.
class TestImageListPane : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // The list, or the grid once showGrid() made it the shown view.
    QAbstractItemView* m_view = nullptr;

    // Looked up by name at each call, because each test has a main window of its own.
    app::PictureGrid* grid() const { return m_form->findChild<app::PictureGrid*>(QStringLiteral("PictureGrid1")); }

    // How many pictures the grid's first line holds, as it lays them out.
    int picturesPerLine() const
    {
        // Counts the rows whose top edge equals that of row 0 and stops at the first one placed
        // lower. An empty model gives 0.
        const int top = m_view->visualRect(m_form->rows().index(0, 0)).top();
        int count = 0;
        // The bound comes first, so that no row past the last is asked for when the pictures all
        // fit on one line.
        while (count < m_form->rows().rowCount() && m_view->visualRect(m_form->rows().index(count, 0)).top() == top)
            ++count;
        return count;
    }

    // Empty while no drop mark shows; -1 stands for the place below the last row. The cast fails
    // when the grid is the shown view, and the grid is asked instead.
    std::optional<int> dropRow() const
    {
        if (auto* list = qobject_cast<app::ImageListView*>(m_view))
            return list->dropRow();
        return grid()->dropRow();
    }

    // Ctrl+2, as a user shows the pictures; then Ctrl+minus to their smallest, so that a few lines of them fit.
    void showGrid()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Taken from the list before the switch, as the place the grid has to fill afterwards.
        const QRect place = m_view->geometry();
        QTest::keyClick(m_form.get(), Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(grid()->isVisible());
        // In the list's place once the window has laid it out.
        QTRY_COMPARE(grid()->geometry(), place);
        // Two presses have to reach the smallest size, which the check below makes sure of. If the
        // starting size or the step changes, the number of presses here has to follow.
        QTest::keyClick(m_form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(m_form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(grid()->pictureSize(), app::PictureGrid::SmallestPicture);
        // Comes last, since the lines above still need the list. A check that fails earlier
        // returns from here with m_view still at the list.
        m_view = grid();
    }

    // Each letter gives a row whose width is the letter's own code and whose height is 1: A
    // becomes /p/A.png, 65 x 1. The widths therefore grow with the alphabet, which the sorts by
    // size rely on, and order() can tell whether a row kept its data.
    void fill(const QString& names)
    {
        QList<imagelist::ImageRow> rows;
        for (QChar c : names)
            rows.append({ QStringLiteral("/p/%1.png").arg(c), c.unicode(), 1 });
        m_form->rows().appendRows(rows);
    }

    // Reads the rows back as a string of letters; the letter is the fourth character of
    // "/p/A.png". An exclamation mark after a letter means that the width no longer belongs to the
    // path, so a move that mixed up two rows fails the comparison. Only rows made by fill() can be
    // read this way.
    QString order() const
    {
        QString result;
        for (const auto& row : m_form->rows().rows()) {
            result += row.path.mid(3, 1);
            if (row.width != row.path[3].unicode())
                result += u'!';
        }
        return result;
    }

    // Changes the selection alone and leaves the current row where it was. Tests that depend on
    // the keyboard's place set it separately or click the row.
    void select(const Rows& rows)
    {
        m_view->clearSelection();
        for (int r : rows)
            m_view->selectionModel()->select(
                m_form->rows().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Sorted because selectedRows() promises no order; the tables list rows from top to bottom.
    Rows selected() const
    {
        Rows rows;
        for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A row that shows only in part counts as visible.
    bool rowVisible(int row) const
    {
        return m_view->viewport()->rect().intersects(m_view->visualRect(m_form->rows().index(row, 0)));
    }

    QPoint rowCenter(int row) const { return m_view->visualRect(m_form->rows().index(row, 0)).center(); }

    // A drop at the middle of `row`, or below the last row when it is -1.
    QPoint dropPoint(int row) const
    {
        // Needs at least one row. The place below the last row is 20 pixels under it, which lies
        // outside the viewport when the list is long; the drags check that before they start.
        const QRect last = m_view->visualRect(m_form->rows().index(m_form->rows().rowCount() - 1, 0));
        return row >= 0 ? rowCenter(row) : QPoint(20, last.bottom() + 20);
    }

    // A drag with the X server's pointer: Qt's own drag loop sees it as it sees a user's hand.
    void mouseDrag(int from, int row)
    {
        // Positions in the views are relative to the viewport, while the pointer moves in screen
        // coordinates, hence the mapping of both ends.
        QWidget* viewport = m_view->viewport();
        QVERIFY(viewport->rect().contains(dropPoint(row)));
        QProcess xdotool;
        test::startPointerDrag(xdotool, viewport->mapToGlobal(rowCenter(from)), viewport->mapToGlobal(dropPoint(row)));
        // Polling keeps the event loop running while the pointer moves. Waiting on the process
        // itself would block the window that has to answer the drag.
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        QCOMPARE(xdotool.exitCode(), 0);
    }

    // A drag with the pointer that rests at `to`, in the view's viewport; `shown` is the drop mark the view
    // showed meanwhile.
    void dragShowingTheMark(QPoint from, QPoint to, std::optional<int>& shown)
    {
        // Looks for the mark every 10 ms during the drag. Moments without a mark do not overwrite
        // the result, so `shown` ends as the last mark seen, or stays as the caller passed it if
        // there was none.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (dropRow())
                shown = dropRow();
        });
        watch.start(10);
        QProcess xdotool;
        QWidget* viewport = m_view->viewport();
        QVERIFY(viewport->rect().contains(from) && viewport->rect().contains(to));
        test::startPointerDrag(xdotool, viewport->mapToGlobal(from), viewport->mapToGlobal(to), 400);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        QCOMPARE(xdotool.exitCode(), 0);
    }

    // Drag events sent straight to the list, for data that no drag of this process would carry; offered for
    // copying and moving, as a file manager offers its files.
    void dropOnList(QMimeData* mime, int row)
    {
        // Enter, move and drop go out in the order in which Qt delivers them to a widget during a
        // drag. The events live on the stack because sendEvent() handles them before it returns,
        // and the data stays with the caller.
        const QPoint at = dropPoint(row);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &enter);
        QDragMoveEvent move(at, offered, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &move);
        QDropEvent drop(at, offered, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &drop);
    }

    void command(const char* name) { m_form->findChild<QAction*>(QString::fromLatin1(name))->trigger(); }

    // Keys pressed on the X server's keyboard, as a user presses them; they go to the window with the input focus.
    void pressKeys(const QStringList& keys)
    {
        // The keys are pressed one after another with a pause of 60 ms. When this returns they
        // have been sent, but the window may not have acted on them yet, so callers poll for the
        // effect.
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), QStringList { "key", "--delay", "60" } + keys);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        QCOMPARE(xdotool.exitCode(), 0);
    }

    // A command of the Edit menu by its letter, as a user opens the menu with Alt+D and presses the letter.
    void editMenuItem(const QString& letter)
    {
        // The letter is pressed only once the menu is open; before that it would go to the list as
        // an ordinary key. The menu closes as soon as the letter chooses an item, and that is what
        // the last wait looks for.
        auto* edit = m_form->findChild<QMenu*>(QStringLiteral("EditMenu"));
        pressKeys({ QStringLiteral("alt+d") });
        QTRY_VERIFY(edit->isVisible());
        pressKeys({ letter });
        QTRY_VERIFY(!edit->isVisible());
    }

    // `count` rows whose names, as numbers, are a shuffle: the row at i is named (i * 37) % count.
    void fillShuffled(int count)
    {
        // 37 and 200 share no factor, so 200 rows get 200 different names: row 0 is 000, row 1 is
        // 037, row 5 is 185 and row 6 is 022. A count that is a multiple of 37 would repeat names.
        // Three digits with leading zeros make the order by name the same as the order by number.
        QList<imagelist::ImageRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({ QStringLiteral("/p/%1.png").arg((i * 37) % count, 3, 10, QLatin1Char('0')), 10, 10 });
        m_form->rows().appendRows(rows);
    }

private slots:
    void init()
    {
        openWindow(QStringLiteral("/nonexistent"));
        m_dialogs.messages.clear(); // the identity report of a window without a version block
        // Set anew for each test, since showGrid() may have left it at the grid of a window that
        // is gone.
        m_view = m_form->findChild<app::ImageListView*>(QStringLiteral("ListView1"));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow(); // keys go to the active window only
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void reorderButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Rows>("selectedAfter");
        QTest::newRow("Up on the first row") << "Button1" << Rows { 0 } << "ABCDEF" << Rows { 0 };
        QTest::newRow("Down on the last row") << "Button2" << Rows { 5 } << "ABCDEF" << Rows { 5 };
        // The buttons move the first selected row only. Here C at row 2 changes places with B,
        // while F at row 5 stays; both remain selected, now as rows 1 and 5.
        QTest::newRow("Up, rows 2 and 5 selected") << "Button1" << Rows { 2, 5 } << "ACBDEF" << Rows { 1, 5 };
        QTest::newRow("Down, rows 1 and 3 selected") << "Button2" << Rows { 1, 3 } << "ACBDEF" << Rows { 2, 3 };
        // Both images stay selected as they change places.
        QTest::newRow("Down, rows 1 and 2 selected") << "Button2" << Rows { 1, 2 } << "ACBDEF" << Rows { 1, 2 };
        // B changes places with A and lands at row 0; C stays at row 2, so the selection gets a
        // gap.
        QTest::newRow("Up, rows 1 and 2 selected") << "Button1" << Rows { 1, 2 } << "BACDEF" << Rows { 0, 2 };
        // C goes to the top and pushes A and B down by one. E is selected too, but it lies below
        // that stretch and keeps row 4.
        QTest::newRow("Top, several selected") << "Button3" << Rows { 2, 4 } << "CABDEF" << Rows { 0, 4 };
        QTest::newRow("Top on the first row") << "Button3" << Rows { 0 } << "ABCDEF" << Rows { 0 };
        QTest::newRow("Bottom on row 1 of 6") << "Button4" << Rows { 1 } << "ACDEFB" << Rows { 5 };
        // A goes to the end and the rows after it move up, so D, still selected, is now row 2 and
        // no longer row 3.
        QTest::newRow("Bottom, rows 0 and 3 selected") << "Button4" << Rows { 0, 3 } << "BCDEFA" << Rows { 2, 5 };
        QTest::newRow("Bottom on the last row") << "Button4" << Rows { 5 } << "ABCDEF" << Rows { 5 };
        // With nothing selected each of the four buttons must leave the order alone and stay
        // silent.
        for (const char* b : { "Button1", "Button2", "Button3", "Button4" })
            QTest::newRow(qPrintable(QStringLiteral("%1, nothing selected").arg(b)))
                << b << Rows {} << "ABCDEF" << Rows {};
    }

    void reorderButtons()
    {
        QFETCH(QString, button);
        QFETCH(Rows, selection);
        QFETCH(QString, after);
        QFETCH(Rows, selectedAfter);
        fill(QStringLiteral("ABCDEF"));
        select(selection);
        m_form->findChild<QToolButton*>(button)->click();
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void movedRowIsScrolledIntoView_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("to");
        QTest::newRow("Top") << "Button3" << 150 << 0;
        QTest::newRow("Bottom") << "Button4" << 3 << 199;
        QTest::newRow("Up on the first row") << "Button1" << 0 << 0;
        QTest::newRow("Down") << "Button2" << 120 << 121;
    }

    void movedRowIsScrolledIntoView()
    {
        QFETCH(QString, button);
        QFETCH(int, row);
        QFETCH(int, to);
        QList<imagelist::ImageRow> rows;
        for (int i = 0; i < 200; ++i)
            rows.append({ QStringLiteral("/p/%1.png").arg(i) });
        m_form->rows().appendRows(rows);
        select({ row });
        // The view starts at the top, or at the last row when row 0 is the one to move. Up on the
        // first row then shows that a press which moves nothing still brings its row into view.
        m_view->scrollTo(m_form->rows().index(row == 0 ? 199 : 0, 0));
        m_form->findChild<QToolButton*>(button)->click();
        // The path carries the row's old number, so this proves that the chosen row is the one now
        // at `to`.
        QCOMPARE(m_form->rows().rows()[to].path, QStringLiteral("/p/%1.png").arg(row));
        QTRY_VERIFY(rowVisible(to));
    }

    void dragReorder_data()
    {
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<int>("grab");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Rows>("selectedAfter"); // the moved rows, where they went
        // Dropped rows land before the target row, counted as the rows stood before the drag. B
        // dropped on row 4 goes before E: A C D B E F, where B is row 3, since its own old place
        // has closed up.
        QTest::newRow("one row down") << Rows { 1 } << 1 << 4 << "ACDBEF" << Rows { 3 };
        // Rows that lay apart come together in their old order; a target of -1 puts them after the
        // last row.
        QTest::newRow("two rows below the last") << Rows { 1, 3 } << 3 << -1 << "ACEFBD" << Rows { 4, 5 };
        QTest::newRow("a row onto itself") << Rows { 2 } << 2 << 2 << "ABCDEF" << Rows { 2 };
        QTest::newRow("block before an earlier row") << Rows { 4, 5 } << 5 << 1 << "AEFBCD" << Rows { 1, 2 };
        // The target C is itself being dragged. The block B, C, E goes where the rows left before
        // the target end, which is after A, and D and F follow.
        QTest::newRow("onto a dragged row with more after it")
            << Rows { 1, 2, 4 } << 4 << 2 << "ABCEDF" << Rows { 1, 2, 3 };
    }

    void dragReorder()
    {
        QFETCH(Rows, selection);
        QFETCH(int, grab);
        QFETCH(int, target);
        QFETCH(QString, after);
        QFETCH(Rows, selectedAfter);
        fill(QStringLiteral("ABCDEF"));
        select(selection);
        // The row under the pointer is part of the selection, so the press keeps the selection and
        // the drag takes the whole of it.
        mouseDrag(grab, target);
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        // The keyboard goes on from the row the pointer held.
        QCOMPARE(m_form->rows().rows()[m_view->currentIndex().row()].path,
            QStringLiteral("/p/%1.png").arg(QChar(u'A' + grab)));
    }

    void theDropMarkShowsWhereTheRowsLand_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("offset"); // from the middle of the target row
        QTest::addColumn<QString>("after");
        // Both halves of a row mean the same place: the mark names the target row, and the dragged
        // row lands before it whether the pointer is near the upper or the lower edge.
        QTest::newRow("lower edge of a row below") << 4 << 1 << "ACDBEF";
        QTest::newRow("upper edge of a row below") << 4 << -1 << "ACDBEF";
        QTest::newRow("lower edge of a row above") << 0 << 1 << "BACDEF";
    }

    void theDropMarkShowsWhereTheRowsLand()
    {
        QFETCH(int, target);
        QFETCH(int, offset);
        QFETCH(QString, after);
        fill(QStringLiteral("ABCDEF"));
        select({ 1 });
        const QRect row = m_view->visualRect(m_form->rows().index(target, 0));
        // Only the sign of `offset` counts. The point lies 2 pixels inside the edge, so that the
        // pointer is still on the target row and not on its neighbor.
        const QPoint at(row.center().x(), offset > 0 ? row.bottom() - 2 : row.top() + 2);
        std::optional<int> shown;
        dragShowingTheMark(rowCenter(1), at, shown);
        QCOMPARE(shown, std::optional<int>(target));
        QCOMPARE(order(), after);
        // The mark has to be gone once the drag is over.
        QCOMPARE(dropRow(), std::nullopt);
    }

    void dragFromElsewhereIsRefused()
    {
        fill(QStringLiteral("ABCDEF"));
        select({ 0 });
        QMimeData mime;
        // The type is the one the list uses for its own rows, so the refusal has to rest on the
        // content and not on the type alone.
        mime.setData(imagelist::ImageRowsModel::RowsMimeType, "another list");
        dropOnList(&mime, 3);
        QCOMPARE(order(), QStringLiteral("ABCDEF"));
        QCOMPARE(selected(), Rows { 0 });
    }

    void filesDroppedOnTheListAreAdded_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("on the list") << false;
        QTest::newRow("on the grid") << true;
    }

    void filesDroppedOnTheListAreAdded()
    {
        QFETCH(bool, pictures);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("new.png"));
        // A real picture of 3 x 2 pixels, since the rows added from a drop come from files on
        // disk.
        QVERIFY(test::writeFile(image, test::qtImage({ 3, 2 }, "png")));
        fill(QStringLiteral("AB"));
        if (pictures)
            showGrid();
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(image) });
        // Dropped on the first row, and yet the new image is expected at the end: the place of the
        // drop does not matter for files.
        dropOnList(&mime, 0);
        QTRY_COMPARE(m_form->rows().rowCount(), 3); // taken once the drag is over
        QCOMPARE(m_form->rows().rows().last().path, image);
    }

    void homeEndAndPagesAsInAList_data()
    {
        // With -1 nothing is selected at first, which tells a key that selects its row from one
        // that only moves the keyboard's place.
        QTest::addColumn<int>("start"); // the row clicked first; -1: the list only got the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<int>("current");
        // Of six rows that all show.
        QTest::newRow("End") << 2 << int(Qt::Key_End) << 0 << Rows { 5 } << 5;
        QTest::newRow("Home") << 2 << int(Qt::Key_Home) << 0 << Rows { 0 } << 0;
        QTest::newRow("Shift+End") << 2 << int(Qt::Key_End) << int(Qt::ShiftModifier) << Rows { 2, 3, 4, 5 } << 5;
        QTest::newRow("Shift+Home") << 2 << int(Qt::Key_Home) << int(Qt::ShiftModifier) << Rows { 0, 1, 2 } << 0;
        QTest::newRow("Ctrl+End moves without selecting")
            << 2 << int(Qt::Key_End) << int(Qt::ControlModifier) << Rows { 2 } << 5;
        QTest::newRow("Ctrl+Home moves without selecting")
            << 2 << int(Qt::Key_Home) << int(Qt::ControlModifier) << Rows { 2 } << 0;
        // With six rows in sight a page reaches past the end, so Page Down stops at the last row
        // and Page Up at the first.
        QTest::newRow("Page Down") << 2 << int(Qt::Key_PageDown) << 0 << Rows { 5 } << 5;
        QTest::newRow("Page Up") << 2 << int(Qt::Key_PageUp) << 0 << Rows { 0 } << 0;
        QTest::newRow("Shift+Page Down") << 2 << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << Rows { 2, 3, 4, 5 }
                                         << 5;
        // The first row may already be the current one here, yet Home still has to select it.
        QTest::newRow("Home on the first row, just focused") << -1 << int(Qt::Key_Home) << 0 << Rows { 0 } << 0;
        QTest::newRow("End, just focused") << -1 << int(Qt::Key_End) << 0 << Rows { 5 } << 5;
        QTest::newRow("Home on the selected first row") << 0 << int(Qt::Key_Home) << 0 << Rows { 0 } << 0;
    }

    void homeEndAndPagesAsInAList()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Rows, selection);
        QFETCH(int, current);
        fill(QStringLiteral("ABCDEF"));
        m_view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_view->hasFocus());
        if (start >= 0) {
            // A click sets the selection, the current row and the row that Shift extends from, all
            // at once; select() would set only the first.
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rowCenter(start));
            QCOMPARE(selected(), Rows { start });
        } else {
            QVERIFY(selected().isEmpty());
        }
        QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(selected(), selection);
        QCOMPARE(m_view->currentIndex().row(), current);
    }

    void shiftF10OpensTheContextMenu()
    {
        fill(QStringLiteral("ABC"));
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        // The menu has to open without holding up the key press, because this same test looks at
        // it and closes it afterwards.
        QTest::keyClick(m_view, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = m_form->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
    }

    void tabLeavesTheList()
    {
        fill(QStringLiteral("ABCDEF"));
        select({ 2 });
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        // Item views can use Tab to step through their items; here one press has to leave the list
        // and keep its selection.
        QTest::keyClick(m_view, Qt::Key_Tab);
        QVERIFY(!m_view->hasFocus());
        QCOMPARE(selected(), Rows { 2 });
        // Coming back from the next control must land on the list, and one more step back must
        // leave it on the other side.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(m_view->hasFocus());
        QTest::keyClick(m_view, Qt::Key_Backtab);
        QVERIFY(!m_view->hasFocus());
        QCOMPARE(selected(), Rows { 2 });
    }

    void openAndShow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<QStringList>("paths");
        // The rows are selected in the order 4, 0, 2, but the files are opened from top to bottom:
        // A, C, E.
        QTest::newRow("Open, three rows")
            << "Open1"
            << "openFile" << Rows { 4, 0, 2 } << QStringList { "/p/A.png", "/p/C.png", "/p/E.png" };
        QTest::newRow("Open, nothing") << "Open1"
                                       << "openFile" << Rows {} << QStringList {};
        QTest::newRow("Show in Explorer, three rows")
            << "OpenwithExplorer1"
            << "showInFileManager" << Rows { 1, 3, 5 } << QStringList { "/p/B.png", "/p/D.png", "/p/F.png" };
        QTest::newRow("Show in Explorer, nothing") << "OpenwithExplorer1"
                                                   << "showInFileManager" << Rows {} << QStringList {};
    }

    void openAndShow()
    {
        QFETCH(QString, item);
        QFETCH(QString, operation);
        QFETCH(Rows, selection);
        QFETCH(QStringList, paths);
        fill(QStringLiteral("ABCDEF"));
        select(selection);
        // The second round lets the shell refuse. The same calls are expected again, one for each
        // path, which proves that the first refusal does not end the loop over the files.
        for (bool refuse : { false, true }) {
            m_shell.calls.clear();
            m_shell.refuse = refuse; // a refusal is not reported and does not stop the others
            command(item.toLatin1().constData());
            QList<QPair<QString, QString>> expected;
            for (const QString& p : paths)
                expected.append({ operation, p });
            QCOMPARE(m_shell.calls, expected);
        }
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(order(), QStringLiteral("ABCDEF"));
    }

    void deleteRows_data()
    {
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("after");
        QTest::newRow("two rows") << Rows { 1, 3 } << false << "ACEF";
        QTest::newRow("nothing selected") << Rows {} << false << "ABCDEF";
        QTest::newRow("every row") << Rows { 0, 1, 2, 3, 4, 5 } << false << "";
        QTest::newRow("Delete key") << Rows { 0, 5 } << true << "BCDE";
    }

    void deleteRows()
    {
        QFETCH(Rows, selection);
        QFETCH(bool, key);
        QFETCH(QString, after);
        fill(QStringLiteral("ABCDEF"));
        select(selection);
        // Both ways of deleting are tried: the key, which the view must receive with the focus,
        // and the menu item.
        if (key) {
            m_view->setFocus();
            QTest::keyClick(m_view, Qt::Key_Delete);
        } else {
            command("Delete1");
        }
        QCOMPARE(order(), after);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // As in a file manager: the row that took the place of the first one deleted is the one chosen, so that
    // Delete again goes on from there.
    void deleteGoesOnFromTheRowThatTookThePlace_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<QString>("afterOne");
        QTest::addColumn<int>("chosen"); // selected and current after the first Delete
        QTest::addColumn<QString>("afterTwo");
        // C goes, D moves up into row 2 and is chosen; the second Delete removes D and leaves
        // ABEF.
        QTest::newRow("a row in the middle") << false << Rows { 2 } << "ABDEF" << 2 << "ABEF";
        // The place of the first deleted row counts. With B and D gone, C is at row 1 and is
        // chosen, and the next Delete takes it.
        QTest::newRow("two rows apart") << false << Rows { 1, 3 } << "ACEF" << 1 << "AEF";
        QTest::newRow("the first row") << false << Rows { 0 } << "BCDEF" << 0 << "CDEF";
        // No row follows to take the place, so the choice falls on the new last row, E at row 4.
        QTest::newRow("the last row") << false << Rows { 5 } << "ABCDE" << 4 << "ABCD";
        QTest::newRow("the last two rows") << false << Rows { 4, 5 } << "ABCD" << 3 << "ABC";
        QTest::newRow("a picture in the middle, in the grid") << true << Rows { 2 } << "ABDEF" << 2 << "ABEF";
        QTest::newRow("the last picture, in the grid") << true << Rows { 5 } << "ABCDE" << 4 << "ABCD";
    }

    void deleteGoesOnFromTheRowThatTookThePlace()
    {
        QFETCH(bool, pictures);
        QFETCH(Rows, selection);
        QFETCH(QString, afterOne);
        QFETCH(int, chosen);
        QFETCH(QString, afterTwo);
        fill(QStringLiteral("ABCDEF"));
        if (pictures)
            showGrid();
        select(selection);
        // Moves the keyboard to the last selected row without changing the selection, as a user's
        // last Ctrl+click would leave it.
        m_view->selectionModel()->setCurrentIndex(
            m_form->rows().index(selection.last(), 0), QItemSelectionModel::NoUpdate);
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());

        pressKeys({ QStringLiteral("Delete") });
        QTRY_COMPARE(order(), afterOne);
        QCOMPARE(selected(), Rows { chosen });
        QCOMPARE(m_view->currentIndex().row(), chosen);
        pressKeys({ QStringLiteral("Delete") });
        QTRY_COMPARE(order(), afterTwo);
        // The chosen row stays where it was unless the list has become too short: ABCD after the
        // chosen row 4 gives row 3, ABEF after row 2 gives row 2 again.
        QCOMPARE(selected(), Rows { std::min(chosen, int(afterTwo.size()) - 1) });

        // Each step comes back with the selection of its moment.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        // The first Undo brings back the result of the first Delete, the second one the full list
        // with the selection it had then, and Redo returns to the state between the two.
        QCOMPARE(order(), afterOne);
        QCOMPARE(selected(), Rows { chosen });
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(), QStringLiteral("ABCDEF"));
        QCOMPARE(selected(), selection);
        QTest::keyClick(m_view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(order(), afterOne);
        QCOMPARE(selected(), Rows { chosen });
    }

    void deleteOfTheWholeListLeavesNothingChosen()
    {
        fill(QStringLiteral("ABC"));
        select({ 0, 1, 2 });
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        pressKeys({ QStringLiteral("Delete") });
        QTRY_COMPARE(order(), QString());
        QVERIFY(selected().isEmpty());
        // With no rows left there must be no current row either, not just an empty selection.
        QVERIFY(!m_view->currentIndex().isValid());
    }

    // A sort or Reverse moves the selected image, which stays selected, the keyboard at it, and in sight.
    void aNewOrderKeepsTheSelectedImageChosenAndInSight_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QString>("letter"); // of the Edit menu's item
        QTest::addColumn<int>("to"); // where the image of row 5 goes
        // In the shuffle row 5 bears the name 185, so sorting by name takes it to row 185.
        QTest::newRow("Sort by Name, in the list") << false << "n" << 185;
        QTest::newRow("Sort by Name, in the grid") << true << "n" << 185;
        // Reversing 200 rows takes row 5 to 199 - 5, which is 194.
        QTest::newRow("Reverse Order, in the list") << false << "v" << 194;
        QTest::newRow("Reverse Order, in the grid") << true << "v" << 194;
    }

    void aNewOrderKeepsTheSelectedImageChosenAndInSight()
    {
        QFETCH(bool, pictures);
        QFETCH(QString, letter);
        QFETCH(int, to);
        fillShuffled(200);
        if (pictures)
            showGrid();
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        // A click and not select(), because the current row has to be row 5 as well.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rowCenter(5));
        const QString image = m_form->rows().rows()[5].path;
        // Makes sure that the new place is out of sight beforehand; without this the later check
        // would pass even if nothing scrolled.
        QVERIFY(!rowVisible(to));

        editMenuItem(letter);
        QTRY_COMPARE(m_form->rows().rows()[to].path, image);
        QCOMPARE(selected(), Rows { to });
        QCOMPARE(m_view->currentIndex().row(), to);
        QTRY_VERIFY(rowVisible(to));
        // The menu has had the focus in the meantime and has to give it back to the view, or the
        // Ctrl+Z below would not reach it.
        QTRY_COMPARE(QApplication::focusWidget(), m_view);

        // Undo puts it back, chosen and in sight there.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_form->rows().rows()[5].path, image);
        QCOMPARE(selected(), Rows { 5 });
        QTRY_VERIFY(rowVisible(5));
    }

    // Alt+D opens the Edit menu; each of its items has a letter of its own, so the letter chooses the item at once.
    void reverseOrderByItsLetter()
    {
        fill(QStringLiteral("ABCDEF"));
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        editMenuItem(QStringLiteral("v"));
        QTRY_COMPARE(order(), QStringLiteral("FEDCBA"));
        // The ampersand marks the letter of the Undo item itself; what follows names the step that
        // was just made.
        QCOMPARE(m_form->findChild<QAction*>(QStringLiteral("Undo1"))->text(), QStringLiteral("&Undo Reverse Order"));
    }

    // A command that leaves every row where it was is no step to take back.
    void aChangeThatKeepsTheOrderIsNoStep_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<QString>("change"); // a button, a menu item, or "drag" of the last selected row
        QTest::addColumn<int>("target"); // of the drag
        QTest::newRow("Sort by Name, in name order") << "ABCDEF" << Rows {} << "SortByName1" << 0;
        // Rows 1, 3 and 5 hold A, B and C, which are in order among themselves, although the list
        // as a whole is not.
        QTest::newRow("Sort by Name, selected rows in name order")
            << "DAFBEC" << Rows { 1, 3, 5 } << "SortByName1" << 0;
        // fill() gives A the smallest width and F the largest, all with a height of 1, so the
        // order by size is the order of the letters.
        QTest::newRow("Sort by Size, in size order") << "ABCDEF" << Rows {} << "SortBySize1" << 0;
        // On a worker, with the files: none can be read, so none moves.
        QTest::newRow("Sort by File Date, no file there") << "CAB" << Rows {} << "SortByFileDate1" << 0;
        QTest::newRow("Sort by Date Taken, no file there") << "CAB" << Rows {} << "SortByDateTaken1" << 0;
        QTest::newRow("Reverse Order of one row") << "A" << Rows {} << "ReverseOrder1" << 0;
        QTest::newRow("Reverse Order of one row, selected") << "A" << Rows { 0 } << "ReverseOrder1" << 0;
        QTest::newRow("Up on the first row") << "ABC" << Rows { 0 } << "Button1" << 0;
        QTest::newRow("Down on the last row") << "ABC" << Rows { 2 } << "Button2" << 0;
        QTest::newRow("Top on the first row") << "ABC" << Rows { 0 } << "Button3" << 0;
        QTest::newRow("Bottom on the last row") << "ABC" << Rows { 2 } << "Button4" << 0;
        QTest::newRow("a drag of a row onto itself") << "ABCDEF" << Rows { 2 } << "drag" << 2;
        // Rows 1 and 2 dropped before row 3 land exactly where they are.
        QTest::newRow("a drag of a block before the row after it") << "ABCDEF" << Rows { 1, 2 } << "drag" << 3;
        QTest::newRow("a drag of the last rows below the last") << "ABCDEF" << Rows { 4, 5 } << "drag" << -1;
    }

    void aChangeThatKeepsTheOrderIsNoStep()
    {
        QFETCH(QString, rows);
        QFETCH(Rows, selection);
        QFETCH(QString, change);
        QFETCH(int, target);
        fill(rows);
        select(selection);
        auto* sorting = m_form->findChild<app::RowSorting*>();
        // Created before the command, so that a sort on a worker cannot report its start
        // unnoticed.
        QSignalSpy busy(sorting, &app::RowSorting::busyChanged);
        if (change == "drag")
            mouseDrag(selection.last(), target);
        else if (change.startsWith("Button"))
            m_form->findChild<QToolButton*>(change)->click();
        else
            command(qPrintable(change));
        QTRY_VERIFY(!sorting->busy());
        // A change made at once sends no signal; one on a worker sends two, at its start and at
        // its end. A single signal would mean that the window stayed busy.
        QVERIFY(busy.count() == 0 || busy.count() == 2);
        QCOMPARE(order(), rows);
        QCOMPARE(selected(), selection);
        auto* undo = m_form->findChild<QAction*>(QStringLiteral("Undo1"));
        // fill() writes to the model directly and leaves nothing to take back, so an enabled Undo
        // here could come only from the command.
        QVERIFY(!undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("&Undo"));
    }

    void everyChangeIsTakenBackAndDoneAgain_data()
    {
        QTest::addColumn<QString>("change"); // a button, a menu item, "Delete key" or "drag"
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("step");
        // The rows start as DBFACE. Up takes F at row 2 before B, which gives DFBACE.
        QTest::newRow("Up") << "Button1" << Rows { 2 } << "DFBACE"
                            << "Move Up";
        QTest::newRow("Down") << "Button2" << Rows { 2, 4 } << "DBAFCE"
                              << "Move Down";
        QTest::newRow("Top") << "Button3" << Rows { 4 } << "CDBFAE"
                             << "Move to Top";
        QTest::newRow("Bottom") << "Button4" << Rows { 0 } << "BFACED"
                                << "Move to Bottom";
        // D and B are held at row 1 and dropped on row 4, which is C, so they land before it: F A
        // D B C E.
        QTest::newRow("a drag") << "drag" << Rows { 0, 1 } << "FADBCE"
                                << "Move 2 Images";
        // Rows 1, 3 and 4 hold B, A and C; what remains is D, F and E.
        QTest::newRow("the Delete key") << "Delete key" << Rows { 1, 3, 4 } << "DFE"
                                        << "Delete 3 Images";
        // The selected row makes no difference here: the whole list goes.
        QTest::newRow("Delete All") << "DeleteAll1" << Rows { 1 } << ""
                                    << "Delete All";
        QTest::newRow("File, Clear") << "Action3" << Rows {} << ""
                                     << "Clear";
        QTest::newRow("Sort by Name") << "SortByName1" << Rows { 5 } << "ABCDEF"
                                      << "Sort by Name";
        // D, B and E at rows 0, 1 and 5 are sorted among those three places, to B, D and E. F, A
        // and C do not move.
        QTest::newRow("Sort by Name, selected rows") << "SortByName1" << Rows { 0, 1, 5 } << "BDFACE"
                                                     << "Sort by Name";
        QTest::newRow("Reverse Order") << "ReverseOrder1" << Rows {} << "ECAFBD"
                                       << "Reverse Order";
        QTest::newRow("Sort by Size") << "SortBySize1" << Rows {} << "ABCDEF"
                                      << "Sort by Size";
    }

    void everyChangeIsTakenBackAndDoneAgain()
    {
        QFETCH(QString, change);
        QFETCH(Rows, selection);
        QFETCH(QString, after);
        QFETCH(QString, step);
        fill(QStringLiteral("DBFACE"));
        select(selection);
        m_view->setFocus();
        if (change == "drag")
            mouseDrag(selection.last(), 4);
        else if (change == "Delete key")
            QTest::keyClick(m_view, Qt::Key_Delete);
        else if (change.startsWith("Button"))
            m_form->findChild<QToolButton*>(change)->click();
        else
            command(qPrintable(change));
        QCOMPARE(order(), after);
        // Kept for comparison after Redo, which has to bring back the selection together with the
        // order.
        const Rows selectedAfter = selected();
        auto* undo = m_form->findChild<QAction*>(QStringLiteral("Undo1"));
        auto* redo = m_form->findChild<QAction*>(QStringLiteral("Redo1"));
        QCOMPARE(undo->text(), QStringLiteral("&Undo ") + step);
        QVERIFY(!redo->isEnabled());

        // The keys of the window, as a user presses them.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(), QStringLiteral("DBFACE"));
        QCOMPARE(selected(), selection);
        QCOMPARE(redo->text(), QStringLiteral("&Redo ") + step);
        // One Undo has used up what there was, so the change was recorded as a single step.
        QVERIFY(!undo->isEnabled());
        QTest::keyClick(m_view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z is a second key for Redo, beside the Ctrl+Y tried above.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(order(), after);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void sortByDateTakenOrdersTheSelectedRowsAmongTheirPlaces()
    {
        // Files of a camera and a phone, the phone's dated by its name only.
        QTemporaryDir dir;
        // Writes a JPEG whose EXIF block holds the given time as its original date, and returns
        // the path of the file.
        const auto taken = [&](const char* name, const char* date) {
            test::ExifDates dates;
            dates.original = date;
            return test::writeFileIn(dir, QString::fromLatin1(name), test::jpegWithExif(test::exifBlock(dates)));
        };
        const QString a = taken("DSC_0002.JPG", "2024:06:12 18:00:00");
        // Has no EXIF date, so the sort must read 10:15:02 on the same day from its name.
        const QString b = test::writeFileIn(dir, "IMG_20240612_101502.jpg", test::qtImage(QSize(4, 4), "jpg"));
        const QString c = taken("DSC_0001.JPG", "2024:06:12 09:00:00");
        const QString d = taken("P1000.JPG", "2024:06:12 12:00:00");
        // The first file is in the list twice; both rows must come through the sort.
        addRows({ a, b, c, d, a });
        // Row 3 is left out, so its file has to stay there although its date would place it
        // between two of the others.
        select({ 0, 1, 2, 4 });
        auto* sorting = m_form->findChild<app::RowSorting*>();
        QSignalSpy busy(sorting, &app::RowSorting::busyChanged);
        command("SortByDateTaken1");
        // Dates are read on a worker; meanwhile the list takes no changes and Undo waits.
        QCOMPARE(busy.count(), 1);
        QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("Undo1"))->isEnabled());
        QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("OpenPage1"))->isEnabled()); // Ctrl+O waits too
        QVERIFY(!m_view->isEnabled());
        // The second signal marks the end of the sort; only then are the rows in their new order.
        QTRY_COMPARE(busy.count(), 2);
        // By time the selected rows are c at 09:00, b at 10:15:02 and a at 18:00 twice. They fill
        // places 0, 1, 2 and 4 in that order, and d keeps place 3.
        const QStringList expected { c, b, a, d, a };
        QCOMPARE(m_form->rows().paths(), expected);
        QCOMPARE(selected(), (Rows { 0, 1, 2, 4 }));
        QVERIFY(idle());
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_form->rows().paths(), (QStringList { a, b, c, d, a }));
    }

    void clearTellsHowToBringTheRowsBack()
    {
        fill(QStringLiteral("ABC"));
        command("Action3");
        QCOMPARE(m_form->rows().rowCount(), 0);
        QCOMPARE(child<QLabel>("StatusBar1Panel1")->text(),
            QStringLiteral("3 images removed from the list; Ctrl+Z brings them back."));
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(), QStringLiteral("ABC"));
        // The hint goes away once the rows are back, since it no longer applies.
        QCOMPARE(child<QLabel>("StatusBar1Panel1")->text(), QString());
    }

    void undoWaitsWhileALoadAddsRows()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 50; ++i)
            test::writeFileIn(dir, QStringLiteral("%1.png").arg(i), test::qtImage(QSize(2, 2), "png"));
        fill(QStringLiteral("AB"));
        // Leaves a step that could be taken back, so that a disabled Undo during the load is due
        // to the load and not to an empty history.
        command("DeleteAll1");
        auto* undo = m_form->findChild<QAction*>(QStringLiteral("Undo1"));
        QVERIFY(undo->isEnabled());
        auto* loading = m_form->findChild<app::ImageLoading*>();
        // Gets one entry each time loading starts or stops. At the start the entry is true if Undo
        // or Sort by Name is still offered, at the end if Undo is offered again, so a correct load
        // gives false and then true.
        QList<bool> undoOffered;
        connect(loading, &app::ImageLoading::busyChanged, this, [&](bool busy) {
            undoOffered.append(busy ? undo->isEnabled() || m_form->findChild<QAction*>("SortByName1")->isEnabled()
                                    : undo->isEnabled());
        });
        m_form->KlasorYukle(dir.path());
        QTRY_COMPARE(undoOffered.size(), 2);
        QCOMPARE(undoOffered, (QList<bool> { false, true }));
        // The whole folder is one step.
        QCOMPARE(undo->text(), QStringLiteral("&Undo Add 50 Images"));
        // The first Undo removes the fifty loaded rows together, the second brings back the two
        // rows that Delete All had removed.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_form->rows().rowCount(), 0);
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(), QStringLiteral("AB"));
    }

    void spaceShowsTheImageLargeAndStepsThroughTheList()
    {
        QTemporaryDir dir;
        const QString a = test::writeFileIn(dir, "a.png", test::qtImage(QSize(300, 200), "png"));
        const QString b = test::writeFileIn(dir, "b.jpg", test::qtImage(QSize(40, 80), "jpg"));
        // Declared as 64 x 64 but filled with junk, so the size can be known while the picture
        // cannot be shown.
        const QString broken = test::writeFileIn(dir, "broken.png", test::pngWithJunkData(QSize(64, 64)));
        m_form->rows().appendRows({ { a, 300, 200 }, { b, 40, 80 }, { broken, 64, 64 } });
        m_view->setFocus();
        m_view->selectionModel()->setCurrentIndex(m_form->rows().index(1, 0), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(m_view, Qt::Key_Space);

        auto* preview = m_form->findChild<app::PreviewWindow*>();
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QCOMPARE(preview->windowTitle(), QStringLiteral("Preview - b.jpg"));
        QTRY_VERIFY(preview->pictureShown());
        // Reads the label at each call, because its text changes with every image stepped to.
        const auto details = [&] { return preview->findChild<QLabel*>("PreviewDetails")->text(); };
        QVERIFY2(details().startsWith("40 x 80 pixels, "), qPrintable(details()));
        QCOMPARE(preview->findChild<QLabel*>("PreviewPath")->text(), b);

        // The keys of the window step through the list, and the list follows.
        QTest::keyClick(preview, Qt::Key_Right);
        QCOMPARE(preview->windowTitle(), QStringLiteral("Preview - broken.png"));
        // Turns true for a damaged file as well: it says that the attempt is over, and the text
        // below then gives the reason for the empty picture.
        QTRY_VERIFY(preview->pictureShown());
        QVERIFY2(details().endsWith("No picture: the image data is damaged"), qPrintable(details()));
        QTest::keyClick(preview, Qt::Key_Space); // the last: it stays
        QCOMPARE(preview->index(), 2);
        // Left goes from the third image to the second and Backspace from there to the first, so
        // both keys step back.
        QTest::keyClick(preview, Qt::Key_Left);
        QTest::keyClick(preview, Qt::Key_Backspace);
        QCOMPARE(preview->windowTitle(), QStringLiteral("Preview - a.png"));
        QCOMPARE(m_view->currentIndex().row(), 0);
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY(!preview->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), m_view);
        // The list followed the preview, so the image last looked at is the one selected after
        // closing.
        QCOMPARE(selected(), Rows { 0 });

        // The context menu offers it, with its key.
        auto* item = m_form->findChild<QAction*>(QStringLiteral("Preview1"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_Space));
    }

    // The very first preview of the window (its size comes with its layout as it opens) shows the picture as
    // large as the window allows, not as large as the picture's smallest size.
    void theFirstPreviewFillsItsWindow_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("landscape JPEG") << "jpg" << QSize(2000, 1500);
        QTest::newRow("portrait PNG") << "png" << QSize(900, 1600);
        QTest::newRow("WebP") << "webp" << QSize(1200, 800);
        // A picture that may be smaller than the room for it: it has to show at its own size and
        // must not be enlarged.
        QTest::newRow("640 x 480") << "png" << QSize(640, 480);
    }

    void theFirstPreviewFillsItsWindow()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        // One plain color lets the test measure the shown picture by looking for red pixels.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(QStringLiteral("photo.") + format);
        QVERIFY(image.save(path));
        m_form->rows().appendRows({ { path, size.width(), size.height() } });
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rowCenter(0));
        pressKeys({ QStringLiteral("space") });

        app::PreviewWindow* preview = nullptr;
        // The assignment is inside the polled condition on purpose: the window is searched for
        // again on each try until it exists and is visible.
        QTRY_VERIFY((preview = m_form->findChild<app::PreviewWindow*>()) && preview->isVisible());
        auto* picture = preview->findChild<QWidget*>(QStringLiteral("PreviewPicture"));
        // The red the picture shows across its middle, both ways, in device pixels.
        const auto shown = [&] {
            const QImage shot = picture->grab().toImage();
            // The limits leave room for the small color shifts that JPEG and WebP compression
            // bring.
            const auto red = [&](int x, int y) {
                const QColor c = shot.pixelColor(x, y);
                return c.red() > 200 && c.green() < 60 && c.blue() < 60;
            };
            QSize extent;
            for (int x = 0; x < shot.width(); ++x)
                extent.rwidth() += red(x, shot.height() / 2);
            for (int y = 0; y < shot.height(); ++y)
                extent.rheight() += red(shot.width() / 2, y);
            return extent;
        };
        // Fitted into the picture's place, never enlarged.
        const auto fitted = [&] {
            // Scales the picture to the widget's size in device pixels with its proportions kept,
            // and falls back to its own size if that would enlarge it. In a place of 1000 x 900,
            // 640 x 480 would become 1000 x 750, which is wider than the original, so 640 x 480 is
            // expected.
            QSize fit = size.scaled(picture->size() * picture->devicePixelRatioF(), Qt::KeepAspectRatio);
            return fit.width() > size.width() ? size : fit;
        };
        const auto near = [](QSize a, QSize b) {
            // Two pixels either way allow for rounding when the picture is scaled and centered.
            return std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(near(shown(), fitted()),
            qPrintable(QStringLiteral("%1 x %2 shown, %3 x %4 fit")
                           .arg(shown().width())
                           .arg(shown().height())
                           .arg(fitted().width())
                           .arg(fitted().height())),
            10000);
        // The small picture of 480 lines passes only when it is shown at full size.
        QVERIFY(fitted().height() >= 480); // the window's room, not the picture's smallest size
        QVERIFY(preview->pictureShown());
    }

    void everyRowShowsItsPicture()
    {
        QTemporaryDir dir;
        const auto solid = [&](const char* name, QSize size, QColor color) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(color);
            const QString path = dir.filePath(QString::fromLatin1(name));
            image.save(path);
            return path;
        };
        const QString red = solid("red.png", { 300, 200 }, Qt::red);
        // Ten times as tall as it is wide, so fitted into a row it is a narrow strip. The sample
        // taken 20 pixels beside its middle must therefore miss the blue.
        const QString tall = solid("tall.png", { 20, 200 }, Qt::blue);
        const QString broken = test::writeFileIn(dir, "broken.png", test::pngWithJunkData(QSize(64, 64)));
        const QString pipe = dir.filePath("pipe.png");
        // Opening a named pipe to read it normally waits until someone writes to it, and nobody
        // does here. A loader that simply opened it would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Rows are there at once; their pictures follow.
        m_form->rows().appendRows({ { red, 300, 200 }, { pipe, -1, -1 }, { broken, 64, 64 }, { tall, 20, 200 } });
        QCOMPARE(m_form->rows().rowCount(), 4);

        const auto colorAt = [&](int row, int dx) {
            // Takes the color at the middle of the picture's place in the row, moved sideways by
            // `dx`. The position is multiplied by the device pixel ratio because the grabbed image
            // is in device pixels.
            const QRect cell = m_view->visualRect(m_form->rows().index(row, 0));
            const QPoint at(cell.left() + 4 + app::RowPictures::PictureBox.width() / 2 + dx, cell.center().y());
            const QImage shot = m_view->viewport()->grab().toImage();
            return shot.pixelColor(at * shot.devicePixelRatio());
        };
        // Polled, since the rows appear before their pictures are ready.
        QTRY_COMPARE(colorAt(0, 0), QColor(Qt::red));
        QTRY_COMPARE(colorAt(3, 0), QColor(Qt::blue));
        // A tall picture is fitted into the row's height, not stretched across its box.
        QVERIFY(colorAt(3, 20) != QColor(Qt::blue));
        // A pipe and damaged data give a mark, never a wait: the window goes on answering.
        QVERIFY(colorAt(1, 0) != QColor(Qt::red));
        QVERIFY(colorAt(2, 0) != QColor(Qt::red));
        QCOMPARE(m_dialogs.messages.size(), 0);
    }

    void theGridShowsTheSameRowsSelectionAndCurrentRow()
    {
        // Kept because showGrid() moves m_view to the grid, and the test comes back to the list
        // later.
        auto* list = m_view;
        fill(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")); // more than either view shows at once
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        select({ 1, 3, 24 });
        // The keyboard at the last of them, in a column the grid does not show.
        m_view->selectionModel()->setCurrentIndex(
            m_form->rows().index(24, imagelist::ImageRowsModel::WidthColumn), QItemSelectionModel::NoUpdate);
        // The menu marks the view that is shown. The command for larger pictures belongs to the
        // grid and is off while the list shows.
        QVERIFY(m_form->findChild<QAction*>(QStringLiteral("ShowDetails1"))->isChecked());
        QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("LargerPictures1"))->isEnabled());

        showGrid();
        QVERIFY(!list->isVisible());
        QVERIFY(m_form->findChild<QAction*>(QStringLiteral("ShowPictures1"))->isChecked());
        QTRY_COMPARE(QApplication::focusWidget(), grid());
        QCOMPARE(selected(), Rows({ 1, 3, 24 }));
        // The same row, but in the first column, since the grid has no place for the width that
        // was current in the list.
        QCOMPARE(grid()->currentIndex(), m_form->rows().index(24, 0));
        QVERIFY(rowVisible(24));
        // Row 0 out of sight proves that the grid has scrolled to the current row and did not
        // simply show everything.
        QVERIFY(!rowVisible(0));

        // Back in the list, a row chosen in the grid is the list's selection and in view.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowCenter(20));
        QCOMPARE(selected(), Rows { 20 });
        QTest::keyClick(m_form.get(), Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(list->isVisible());
        QVERIFY(!grid()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // Nothing moves m_view back on its own. It has to be set before rowVisible(), which would
        // otherwise measure the hidden grid.
        m_view = list;
        QCOMPARE(selected(), Rows { 20 });
        QVERIFY(rowVisible(20));

        // Shift goes on from where the keyboard is, whichever view put it there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter(10));
        // The key alone and not showGrid(), which would also shrink the pictures and move m_view.
        QTest::keyClick(m_form.get(), Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(grid()->hasFocus());
        // Extends from row 10, which was clicked in the list, so the start of a Shift selection is
        // shared by both views.
        QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(selected(), Rows({ 10, 11 }));
    }

    void dragInTheGrid_data()
    {
        QTest::addColumn<Rows>("selection");
        QTest::addColumn<int>("grab");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Rows>("selectedAfter");
        QTest::newRow("a picture before an earlier one") << Rows { 3 } << 3 << 1 << "ADBCEFGHIJ" << Rows { 1 };
        // B and C go before H. The five rows A, D, E, F and G are then ahead of them, which makes
        // them rows 5 and 6.
        QTest::newRow("a block onto a later picture") << Rows { 1, 2 } << 1 << 7 << "ADEFGBCHIJ" << Rows { 5, 6 };
        QTest::newRow("onto a picture of the next line") << Rows { 9 } << 9 << 5 << "ABCDEJFGHI" << Rows { 5 };
        // A and E lie apart and end up together after the last picture, in their old order, as
        // rows 8 and 9.
        QTest::newRow("below the last picture") << Rows { 0, 4 } << 4 << -1 << "BCDFGHIJAE" << Rows { 8, 9 };
    }

    void dragInTheGrid()
    {
        QFETCH(Rows, selection);
        QFETCH(int, grab);
        QFETCH(int, target);
        QFETCH(QString, after);
        QFETCH(Rows, selectedAfter);
        fill(QStringLiteral("ABCDEFGHIJ"));
        showGrid();
        // Guards the table: dropping on a picture of the next line means something only if row 5
        // is not in the first line.
        QVERIFY2(grid()->visualRect(m_form->rows().index(5, 0)).top() > 0, "two lines of pictures");
        select(selection);
        std::optional<int> shown;
        dragShowingTheMark(rowCenter(grab), dropPoint(target), shown);
        // Holds for the place below the last picture too, where both the table and the mark say
        // -1.
        QCOMPARE(shown, std::optional<int>(target));
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        QCOMPARE(dropRow(), std::nullopt);
        // One step back, as any drag.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(), QStringLiteral("ABCDEFGHIJ"));
    }

    void aDropBesideTheEndOfALineLandsBeforeTheNextLine()
    {
        fill(QStringLiteral("ABCDEFGHIJ"));
        showGrid();
        const int perLine = picturesPerLine();
        const QRect last = m_view->visualRect(m_form->rows().index(perLine - 1, 0));
        // In the free space to the right of the line's last picture, at the height of its middle.
        const QPoint beside(last.right() + 4, last.center().y());
        // If the pictures filled the whole width, the point would lie on something else and the
        // test would prove nothing.
        QVERIFY2(!m_view->indexAt(beside).isValid(), "room beside the first line");
        select({ 0 });
        std::optional<int> shown;
        dragShowingTheMark(rowCenter(0), beside, shown);
        // The mark names the first picture of the next line, since a drop lands before the row it
        // names.
        QCOMPARE(shown, std::optional<int>(perLine));
        QString after = QStringLiteral("BCDEFGHIJ");
        // A leaves its place first, so the next line's first picture moves up by one. With four in
        // a line that is E, now at index 3, and the result is BCDAEFGHIJ.
        after.insert(perLine - 1, u'A');
        QCOMPARE(order(), after);
    }

    void keysInTheGrid_data()
    {
        QTest::addColumn<int>("start"); // the picture clicked first
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("lines"); // where the keyboard ends: lines and steps from the start, or
        QTest::addColumn<int>("steps"); // with `lines` -1, at the row `steps`
        QTest::addColumn<QString>("selection"); // "current", "from start" to the current, or "all"
        QTest::newRow("Right") << 0 << int(Qt::Key_Right) << 0 << 0 << 1 << "current";
        QTest::newRow("Left") << 2 << int(Qt::Key_Left) << 0 << 0 << -1 << "current";
        // With four pictures in a line, Down from row 1 ends at row 5; the table counts lines
        // because their length depends on the window.
        QTest::newRow("Down a line") << 1 << int(Qt::Key_Down) << 0 << 1 << 0 << "current";
        QTest::newRow("Shift+Down") << 1 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 1 << 0 << "from start";
        QTest::newRow("Shift+Right") << 1 << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 0 << 1 << "from start";
        QTest::newRow("Home") << 7 << int(Qt::Key_Home) << 0 << -1 << 0 << "current";
        QTest::newRow("End") << 2 << int(Qt::Key_End) << 0 << -1 << 11 << "current";
        // From row 9 to the last of twelve, so rows 9, 10 and 11 are selected.
        QTest::newRow("Shift+End") << 9 << int(Qt::Key_End) << int(Qt::ShiftModifier) << -1 << 11 << "from start";
        QTest::newRow("Ctrl+A") << 2 << int(Qt::Key_A) << int(Qt::ControlModifier) << 0 << 0 << "all";
    }

    void keysInTheGrid()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, lines);
        QFETCH(int, steps);
        QFETCH(QString, selection);
        fill(QStringLiteral("ABCDEFGHIJKL"));
        showGrid();
        const int perLine = picturesPerLine();
        // There must be more than one picture in a line and more than one line, or moving by a
        // step and moving by a line could not be told apart.
        QVERIFY(perLine > 1 && perLine < 12);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rowCenter(start));
        QCOMPARE(selected(), Rows { start });
        QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A negative `lines` makes `steps` the row itself; otherwise both count from the start.
        // Shift+Down from 1 with four in a line gives 1 + 4 + 0 = 5.
        const int current = lines < 0 ? steps : start + lines * perLine + steps;
        QCOMPARE(m_view->currentIndex().row(), current);
        Rows expected;
        if (selection == "current")
            expected = { current };
        // Adds the rows between start and current, whichever comes first, or the whole list. For
        // "current" it adds nothing, as that row is already there.
        for (int row = 0; row < 12; ++row) {
            if (selection == "all"
                || (selection == "from start" && row >= std::min(start, current) && row <= std::max(start, current)))
                expected << row;
        }
        QCOMPARE(selected(), expected);
    }

    void everyListCommandWorksInTheGrid()
    {
        fill(QStringLiteral("ABCDEFGHIJ"));
        showGrid();
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rowCenter(1));
        // Ctrl adds the second picture to the selection and leaves out the one between them.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(3));
        QCOMPARE(selected(), Rows({ 1, 3 }));
        QTest::keyClick(m_view, Qt::Key_Delete);
        QCOMPARE(order(), QStringLiteral("ACEFGHIJ"));
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(), QStringLiteral("ABCDEFGHIJ"));
        // Undo in the grid restores the selection with the rows, as it does in the list.
        QCOMPARE(selected(), Rows({ 1, 3 }));

        // The reorder buttons: the first selected picture goes to the top and stays chosen and in view.
        select({ 8 });
        m_form->findChild<QToolButton*>(QStringLiteral("Button3"))->click();
        // I, the ninth picture, is now the first, and those before it have moved back by one.
        QCOMPARE(order(), QStringLiteral("IABCDEFGHJ"));
        QCOMPARE(selected(), Rows { 0 });
        QVERIFY(rowVisible(0));

        // The context menu from the keyboard, at the current picture.
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        QTest::keyClick(m_view, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = m_form->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QTRY_VERIFY(menu->isVisible());
        // Opened from the keyboard, the menu has to appear over the pictures and not wherever the
        // mouse happens to be.
        QVERIFY(m_view->viewport()->rect().contains(m_view->viewport()->mapFromGlobal(menu->pos())));
        menu->close();
        QTRY_VERIFY(!menu->isVisible());

        // Tab leaves the grid as it leaves the list, and comes back to it.
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
        QTest::keyClick(m_view, Qt::Key_Tab);
        QVERIFY(!m_view->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(m_view->hasFocus());
    }

    void theGridShowsPicturesFromTheSmallestToTheLargestSize()
    {
        QTemporaryDir dir;
        // Larger than each size the grid offers, so the shown width is set by the grid's picture
        // size and not by the file.
        QImage image(QSize(400, 300), QImage::Format_RGB32); // wider than the largest box
        image.fill(Qt::red);
        const QString red = dir.filePath(QStringLiteral("red.png"));
        QVERIFY(image.save(red));
        const QString broken = test::writeFileIn(dir, "broken.png", test::pngWithJunkData(QSize(64, 64)));
        m_form->rows().appendRows({ { red, 400, 300 }, { broken, 64, 64 } });
        showGrid();
        const auto colorAt = [&](int row, QPoint offset) {
            const QImage shot = m_view->viewport()->grab().toImage();
            return shot.pixelColor((rowCenter(row) + offset) * shot.devicePixelRatio());
        };
        // The red across the cell, a little above its middle.
        const auto pictureWidth = [&] {
            // Walks along one line of the cell and counts the points that are pure red. Steps are
            // in the view's own pixels, so the count can be compared with pictureSize() on any
            // screen scale.
            const QImage shot = m_view->viewport()->grab().toImage();
            const QRect cell = m_view->visualRect(m_form->rows().index(0, 0));
            int red = 0;
            for (int x = cell.left(); x <= cell.right(); ++x)
                red += shot.pixelColor(QPoint(x, cell.center().y() - 10) * shot.devicePixelRatio()) == QColor(Qt::red);
            return red;
        };
        QTRY_COMPARE(colorAt(0, { 0, -10 }), QColor(Qt::red));
        QVERIFY(colorAt(1, { 0, -10 }) != QColor(Qt::red));
        QCOMPARE(pictureWidth(), app::PictureGrid::SmallestPicture);

        // Ctrl+plus up to the largest, where the command stops; the picture is made again at each size.
        auto* larger = m_form->findChild<QAction*>(QStringLiteral("LargerPictures1"));
        auto* smaller = m_form->findChild<QAction*>(QStringLiteral("SmallerPictures1"));
        // showGrid() has gone down to the smallest size, so only the way up is open.
        QVERIFY(larger->isEnabled() && !smaller->isEnabled());
        for (int size = app::PictureGrid::SmallestPicture + app::PictureGrid::PictureStep;
             size <= app::PictureGrid::LargestPicture; size += app::PictureGrid::PictureStep) {
            QTest::keyClick(m_form.get(), Qt::Key_Plus, Qt::ControlModifier);
            QCOMPARE(grid()->pictureSize(), size);
            // The size changes at once, but the picture for it is made afterwards, so the width is
            // polled.
            QTRY_COMPARE(pictureWidth(), size);
        }
        // At the largest size the two commands have changed roles: only the way down is open.
        QVERIFY(!larger->isEnabled() && smaller->isEnabled());
        QTest::keyClick(m_form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(grid()->pictureSize(), app::PictureGrid::LargestPicture - app::PictureGrid::PictureStep);
        QVERIFY(larger->isEnabled());
    }

    void theGridIsReadAsPicturesByName()
    {
        fill(QStringLiteral("ABC"));
        // A size of -1 stands for one that is not known; such an item must have an empty
        // description and not "-1 × -1 pixels".
        m_form->rows().appendRows({ { QStringLiteral("/p/no size.png"), -1, -1 } });
        showGrid();
        select({ 1 });
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Images"));
        QCOMPARE(list->childCount(), 4);
        QAccessibleInterface* b = list->child(1);
        QCOMPARE(b->role(), QAccessible::ListItem);
        QCOMPARE(b->text(QAccessible::Name), QStringLiteral("B.png"));
        // The width is the code of the letter B, 66, and the height is 1, as fill() sets them.
        QCOMPARE(b->text(QAccessible::Description), QStringLiteral("66 × 1 pixels"));
        QVERIFY(b->state().selected && b->state().selectable);
        QVERIFY(!list->child(0)->state().selected);
        QCOMPARE(list->indexOfChild(b), 1);
        // Asking for the item at a point has to give the very same object as asking for it by
        // number.
        QCOMPARE(list->childAt(b->rect().center().x(), b->rect().center().y()), b);
        QCOMPARE(list->child(3)->text(QAccessible::Description), QString());
        // An item stands for its place: after a move it reads the row now there.
        select({ 0 });
        // Moves A down to place 1, where B was. The item at that place must now read "A.png".
        m_form->findChild<QToolButton*>(QStringLiteral("Button2"))->click();
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("A.png"));
        m_form->rows().clear();
        QCOMPARE(list->childCount(), 0);
        // The pointer was taken before the rows went away; it must still answer, and say that it
        // no longer stands for anything.
        QVERIFY(!b->isValid());
    }
};

MIREVO_APP_TEST_MAIN(TestImageListPane)
#include "tst_image_list_pane.moc"
