/*
 * On Windows, creates a named mutex and opens a window to dropped files; elsewhere both functions
 * do nothing.
 */
#include "startup.h"

#ifdef Q_OS_WIN
#include <QWidget>
#include <shellapi.h>
#include <windows.h>
#endif

namespace mirevo::platform {

#ifdef Q_OS_WIN

void createProcessMutex(const QString& name)
{
    CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
}

void allowDropMessages(QWidget* window)
{
    // winId() creates the native window if the widget has none yet.
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    DragAcceptFiles(hwnd, TRUE);
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return;
    using Filter = BOOL(WINAPI*)(UINT, DWORD);
    // Looked up at run time: where user32 lacks the function, the window has still been registered
    // for drops, just without the filter.
    const auto filter = reinterpret_cast<Filter>(GetProcAddress(user32, "ChangeWindowMessageFilter"));
    if (!filter)
        return;
    DragAcceptFiles(hwnd, TRUE);
    filter(0x0233, 1); // WM_DROPFILES, MSGFLT_ADD
    filter(0x0049, 1); // WM_COPYGLOBALDATA, MSGFLT_ADD
}

#else

void createProcessMutex(const QString&) { }
void allowDropMessages(QWidget*) { }

#endif

} // namespace mirevo::platform
