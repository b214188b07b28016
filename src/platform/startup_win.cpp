/*
 * Creates a named mutex for the process and opens a window to files dropped on it.
 */
#include "startup.h"

#include <QWidget>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace mirevo::platform {

void createProcessMutex(const QString& name)
{
    // FALSE leaves the mutex unowned, so creating it never waits for another copy.
    CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
}

void allowDropMessages(QWidget* window)
{
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    DragAcceptFiles(hwnd, TRUE);
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return;
    using Filter = BOOL(WINAPI*)(UINT, DWORD);
    // Resolved at run time; if the export is missing, the registration for drops above still
    // stands.
    const auto filter = reinterpret_cast<Filter>(GetProcAddress(user32, "ChangeWindowMessageFilter"));
    if (!filter)
        return;
    DragAcceptFiles(hwnd, TRUE);
    filter(0x0233, 1); // WM_DROPFILES, MSGFLT_ADD
    filter(0x0049, 1); // WM_COPYGLOBALDATA, MSGFLT_ADD
}

} // namespace mirevo::platform
