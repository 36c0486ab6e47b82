#include "RunsUnderWine.h"

#include <windows.h>

bool RunsUnderWine() {
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}
