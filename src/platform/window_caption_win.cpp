/*
 * Sets the native window's text directly to an empty string.
 */
#include "window_caption.h"

#include <QWidget>
#include <windows.h>

namespace mirevo::platform {

void showNoCaption(QWidget* window)
{
    SetWindowTextW(reinterpret_cast<HWND>(window->winId()), L"");
}

} // namespace mirevo::platform
