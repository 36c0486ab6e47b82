#include "platform/uConsole.h"

#include <windows.h>

#include <shellapi.h>

QStringList ConsoleArgs(int, char*[]) {
    QStringList Args;
    int Count = 0;
    LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
    for (int I = 0; Wide && I < Count; ++I)
        Args.append(QString::fromWCharArray(Wide[I]));
    LocalFree(Wide);
    return Args;
}

namespace {

// A console takes UTF-16 as it is; a file or a pipe gets UTF-8.
bool Write(HANDLE Handle, const QString& Text) {
    if (Text.isEmpty())
        return true;
    if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD Mode = 0;
    DWORD Done = 0;
    if (GetConsoleMode(Handle, &Mode))
        return WriteConsoleW(Handle, Text.utf16(), DWORD(Text.size()), &Done, nullptr);
    const QByteArray Bytes = Text.toUtf8();
    return WriteFile(Handle, Bytes.constData(), DWORD(Bytes.size()), &Done, nullptr);
}

} // namespace

void ConsoleWrite(const QString& Out, const QString& Err) {
    // Handles given by whoever started the program (a pipe, a file, Wine's
    // terminal) come first; else the console of the command prompt, if any
    // (or one the program already has).
    HANDLE StdOut = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE StdErr = GetStdHandle(STD_ERROR_HANDLE);
    const bool Given = (Out.isEmpty() || (StdOut && StdOut != INVALID_HANDLE_VALUE)) &&
                       (Err.isEmpty() || (StdErr && StdErr != INVALID_HANDLE_VALUE));
    HANDLE Console = INVALID_HANDLE_VALUE;
    if (!Given && (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED)) {
        // Read access too: GetConsoleMode needs it, and without it the text
        // would reach the console as UTF-8 bytes in its own code page.
        Console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        StdOut = Console;
        StdErr = Console;
    }
    const bool Written = Write(StdOut, Out) && Write(StdErr, Err);
    if (Console != INVALID_HANDLE_VALUE)
        CloseHandle(Console);
    if (Written)
        return;
    const QString Text = Err.isEmpty() ? Out : Err;
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(Text.utf16()), L"Dorsena",
                MB_OK | (Err.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void ConsoleErrLine(const QString& Line) {
    static const HANDLE Err = [] {
        const HANDLE Given = GetStdHandle(STD_ERROR_HANDLE);
        if (Given && Given != INVALID_HANDLE_VALUE)
            return Given;
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }();
    Write(Err, Line + u'\n');
}
