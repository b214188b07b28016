/*
 * Wires the Edit and View menu actions to the list, its history and the sorting, and keeps those
 * actions' enabled state, texts and check marks in step. Commands that change the list's order or
 * history go through connectGuarded(), so a failure ends in an error box. The state flows back by
 * signals: a change of the history runs update() again with the last known flags, and a change of
 * the view runs updateView().
 */
#include "edit_commands.h"

#include "error_report.h"
#include "image_list_pane.h"
#include "imagelist/rows_history.h"
#include "main_commands.h"
#include "picture_grid.h"
#include "row_sorting.h"
#include "status_progress.h"

#include <QAction>

namespace mirevo::app {

EditCommands::EditCommands(MainCommands& commands, ImageListPane& list, imagelist::RowsHistory& history,
    RowSorting& sorting, StatusProgress& status, platform::Dialogs& dialogs, QWidget* window)
    : QObject(window)
    , m_commands(commands)
    , m_list(list)
    , m_history(history)
    , m_dialogs(dialogs)
    , m_window(window)
{
    MainCommands& c = commands;
    // What the status bar said of the last change is out of date once it is taken back or done again.
    connectGuarded(c.Undo1, [this, &status] {
        status.clearText();
        m_list.undo();
    });
    connectGuarded(c.Redo1, [this, &status] {
        status.clearText();
        m_list.redo();
    });
    const std::pair<QAction*, imagelist::SortKey> sorts[] = {
        { c.SortByName1, imagelist::SortKey::Name },
        { c.SortByDateTaken1, imagelist::SortKey::DateTaken },
        { c.SortByFileDate1, imagelist::SortKey::FileDate },
        { c.SortBySize1, imagelist::SortKey::Size },
    };
    for (const auto& [action, key] : sorts) {
        // The structured bindings are copied into the capture by name, since C++17 lambdas cannot
        // capture them directly. `sorting` is held by reference and must outlive this object.
        connectGuarded(action, [this, &sorting, action = action, key = key] {
            sorting.sort(key, m_list.selectedRows(), m_list.selection(), action->iconText());
        });
    }
    connectGuarded(c.ReverseOrder1, [this, &sorting] {
        sorting.reverse(m_list.selectedRows(), m_list.selection(), m_commands.ReverseOrder1->iconText());
    });
    // The history knows nothing of held commands, so the flags of the last update() are used
    // again; before the first one they say not held and list still.
    connect(&m_history, &imagelist::RowsHistory::changed, this, [this] { update(m_held, m_listStill); });
    connect(c.ShowDetails1, &QAction::triggered, this, [this] { m_list.showPictures(false); });
    connect(c.ShowPictures1, &QAction::triggered, this, [this] { m_list.showPictures(true); });
    connect(c.LargerPictures1, &QAction::triggered, this, [this] { m_list.changePictureSize(1); });
    connect(c.SmallerPictures1, &QAction::triggered, this, [this] { m_list.changePictureSize(-1); });
    connect(&m_list, &ImageListPane::viewChanged, this, &EditCommands::updateView);
    updateView();
    // A single removed row is not mentioned; three give "3 images removed from the list; ...".
    connect(&m_list, &ImageListPane::removedAll, this, [&status](int count) {
        if (count > 1)
            status.setText(tr("%1 images removed from the list; Ctrl+Z brings them back.").arg(count));
    });
}

void EditCommands::connectGuarded(QAction* action, std::function<void()> handler)
{
    connect(action, &QAction::triggered, this,
        [this, handler = std::move(handler)] { reportFailures(m_dialogs, m_window, handler); });
}

void EditCommands::update(bool held, bool listStill)
{
    m_held = held;
    m_listStill = listStill;
    MainCommands& c = m_commands;
    c.OpenPage1->setEnabled(!held);
    c.Undo1->setEnabled(listStill && m_history.canUndo());
    c.Redo1->setEnabled(listStill && m_history.canRedo());
    // The name of the step is part of the item's text; an "&" in it is no accelerator.
    const auto named = [](const QString& command, const QString& step) {
        return step.isEmpty() ? command : command + u' ' + QString(step).replace(u'&', QStringLiteral("&&"));
    };
    // With a step named "Cut & Sort" the item reads "&Undo Cut && Sort"; with no step it is
    // "&Undo" alone.
    c.Undo1->setText(named(tr("&Undo"), m_history.undoName()));
    c.Redo1->setText(named(tr("&Redo"), m_history.redoName()));
    for (QAction* sort : { c.SortByName1, c.SortByDateTaken1, c.SortByFileDate1, c.SortBySize1, c.ReverseOrder1 })
        sort->setEnabled(listStill);
}

void EditCommands::updateView()
{
    MainCommands& c = m_commands;
    // setChecked() raises toggled and not triggered, so marking the item below does not call
    // showPictures() again.
    const bool pictures = m_list.picturesShown();
    (pictures ? c.ShowPictures1 : c.ShowDetails1)->setChecked(true);
    const int size = m_list.PictureGrid1->pictureSize();
    // At either end of the range the matching step is greyed, and both are while the details are
    // shown.
    c.LargerPictures1->setEnabled(pictures && size < PictureGrid::LargestPicture);
    c.SmallerPictures1->setEnabled(pictures && size > PictureGrid::SmallestPicture);
}

} // namespace mirevo::app
