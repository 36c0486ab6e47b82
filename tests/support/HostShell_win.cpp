#include "HostShell.h"

#include "RunsUnderWine.h"

#include <QDir>

#include <windows.h>

namespace {

// Wine's own exports of kernel32 for its path mapping; null on Windows.
template <typename TFunc> TFunc WineExport(const char* Name) {
    const FARPROC Proc = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), Name);
    return reinterpret_cast<TFunc>(reinterpret_cast<void*>(Proc));
}

} // namespace

QString HostShellMissing() {
    if (RunsUnderWine())
        return {};
    return QStringLiteral("the host's programs are reached from Windows only under Wine");
}

bool HostShellStart(const QString& HostScript) {
    const std::wstring Shell =
        QDir::toNativeSeparators(LocalPath(QStringLiteral("/bin/sh"))).toStdWString();
    std::wstring CommandLine = QStringLiteral("sh \"%1\"").arg(HostScript).toStdWString();
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Info = {};
    if (!CreateProcessW(Shell.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &Startup, &Info))
        return false;
    // Wine hands back no handles for a Unix program; Windows would.
    if (Info.hThread)
        CloseHandle(Info.hThread);
    if (Info.hProcess)
        CloseHandle(Info.hProcess);
    return true;
}

QString HostPath(const QString& Local) {
    using TToUnix = char* (*)(LPCWSTR);
    const auto ToUnix = WineExport<TToUnix>("wine_get_unix_file_name");
    const std::wstring Dos = QDir::toNativeSeparators(Local).toStdWString();
    char* Unix = ToUnix ? ToUnix(Dos.c_str()) : nullptr;
    if (!Unix)
        return {};
    const QString Path = QString::fromUtf8(Unix);
    HeapFree(GetProcessHeap(), 0, Unix);
    return Path;
}

QString LocalPath(const QString& Host) {
    using TToDos = WCHAR* (*)(LPCSTR);
    const auto ToDos = WineExport<TToDos>("wine_get_dos_file_name");
    WCHAR* Dos = ToDos ? ToDos(Host.toUtf8().constData()) : nullptr;
    if (!Dos)
        return {};
    const QString Path = QDir::fromNativeSeparators(QString::fromWCharArray(Dos));
    HeapFree(GetProcessHeap(), 0, Dos);
    return Path;
}
