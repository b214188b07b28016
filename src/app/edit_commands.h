#pragma once

#include <QObject>
#include <functional>

class QAction;
class QWidget;

namespace mirevo::imagelist {
class RowsHistory;
}

namespace mirevo::platform {
class Dialogs;
}

namespace mirevo::app {

class ImageListPane;
class MainCommands;
class RowSorting;
class StatusProgress;

// The Edit and View menus at work on the list: Undo and Redo with the names of their steps, the sorts and
// Reverse Order, the view shown and the grid's picture size. Failures go to the general error report of `window`.
class EditCommands : public QObject {
    Q_OBJECT

public:
    EditCommands(MainCommands& commands, ImageListPane& list, imagelist::RowsHistory& history, RowSorting& sorting,
        StatusProgress& status, platform::Dialogs& dialogs, QWidget* window);

    // While Create or a sort holds the window, Open Page waits; while anything works on the list (`listStill`
    // false), Undo, Redo and the sorts are not offered either. Their shortcuts belong to the window, so a held
    // menu bar does not hold them.
    void update(bool held, bool listStill);

private:
    void updateView();
    void connectGuarded(QAction* action, std::function<void()> handler);

    MainCommands& m_commands;
    ImageListPane& m_list;
    imagelist::RowsHistory& m_history;
    platform::Dialogs& m_dialogs;
    QWidget* m_window;
    bool m_held = false;
    bool m_listStill = true;
};

} // namespace mirevo::app
