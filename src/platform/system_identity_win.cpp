/*
 * Reads the Windows version from ntdll and the machine identifier from the registry. A missing key
 * or value yields an empty identifier, while a value that exists but cannot be read throws.
 */
#include "system_identity.h"

#include "errors.h"

#include <QFile>
#include <QSysInfo>

#include <windows.h>

namespace mirevo::platform {

OsInfo osInfo()
{
    OsInfo info;
    info.name = QSysInfo::prettyProductName();
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW version {};
    version.dwOSVersionInfoSize = sizeof version;
    // RtlGetVersion reports the real version, whereas GetVersionEx answers according to the
    // program's manifest. If the lookup or the call fails, the numbers stay 0.
    const auto get = reinterpret_cast<RtlGetVersion>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    if (get && get(&version) == 0) {
        info.major = int(version.dwMajorVersion);
        info.minor = int(version.dwMinorVersion);
        info.build = int(version.dwBuildNumber);
        info.servicePack = version.wServicePackMajor;
    }
    SYSTEM_INFO system {};
    GetNativeSystemInfo(&system);
    info.is64Bit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    return info;
}

MachineIdentifier machineIdentifier()
{
    HKEY key = nullptr;
    // KEY_WOW64_64KEY makes a 32-bit process read the 64-bit view of the registry instead of its
    // redirected one.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY, &key)
        != ERROR_SUCCESS)
        return {};
    wchar_t value[256] = {};
    // One character is held back, so the zeroed buffer still ends in a terminator if the stored
    // text has none.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND)
        return {};
    if (result != ERROR_SUCCESS || type != REG_SZ)
        throw OSError(int(result), QStringLiteral("MachineGuid cannot be read as text"));
    return { QString::fromWCharArray(value).toUtf8(), false };
}

} // namespace mirevo::platform
