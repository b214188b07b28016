/*
 * Lets the Windows shell open the path with its default handler; the converted path is a temporary
 * that lives until the call returns.
 */
#include "open_detached.h"

#include "errors.h"

#include <QDir>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace mirevo::platform {

void openDetached(const QString& path)
{
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open",
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32.
    if (result <= 32)
        throw Error(QStringLiteral("The desktop cannot open \"%1\"").arg(path));
}

} // namespace mirevo::platform
