#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QToolBar;
class QToolButton;

namespace mirevo::app {

// The menu bar and the tool bar of the main window with their actions and buttons, as its design has them.
// The window connects them to its handlers.
class MainCommands : public QObject {
    Q_OBJECT

public:
    explicit MainCommands(QMainWindow* window);

    QAction* Action1 = nullptr; // Add File
    QAction* Action2 = nullptr; // Add Folder
    QAction* Action3 = nullptr; // Clear
    QAction* OpenPage1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* SortByName1 = nullptr;
    QAction* SortByDateTaken1 = nullptr;
    QAction* SortByFileDate1 = nullptr;
    QAction* SortBySize1 = nullptr;
    QAction* ReverseOrder1 = nullptr;
    QAction* ShowDetails1 = nullptr;
    QAction* ShowPictures1 = nullptr;
    QAction* LargerPictures1 = nullptr;
    QAction* SmallerPictures1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* UpdateNotifications1 = nullptr;
    QAction* SendFeedback1 = nullptr;
    QAction* About1 = nullptr;

    QToolButton* ToolButton1 = nullptr; // Add File
    QToolButton* ToolButton2 = nullptr; // Add Folder
    QToolButton* ToolButton3 = nullptr; // Settings
    QToolButton* ToolButton4 = nullptr; // Create
    QToolButton* ToolButton5 = nullptr; // Feedback
    QToolButton* ToolButton6 = nullptr; // About
    QToolButton* ToolButton7 = nullptr; // Help

private:
    void createActions(QMainWindow* window);
    void createMenus(QMainWindow* window);
    void createToolBar(QMainWindow* window);
    QToolButton* addToolButton(
        const QString& name, const QString& caption, const QString& hint, bool tooltip, const QString& picture);

    QToolBar* m_bar = nullptr;
};

} // namespace mirevo::app
