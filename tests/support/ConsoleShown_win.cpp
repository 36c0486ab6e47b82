#include "ConsoleShown.h"

#include <windows.h>

#include <vector>

QString ConsoleShown(const std::function<void()>& Write, QString& Why) {
    const HANDLE KeptOut = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE KeptErr = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole()) {
        Why = QStringLiteral("the system gives this test no console (AllocConsole failed)");
        return {};
    }
    const HANDLE Screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO Before{};
    QString Shown;
    if (Screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(Screen, &Before)) {
        // Wine without a display gives a new console no screen buffer.
        Why = QStringLiteral("the test's own console has no screen to read back (%1 failed, "
                             "error %2): Wine without a display")
                  .arg(Screen == INVALID_HANDLE_VALUE ? "CONOUT$" : "GetConsoleScreenBufferInfo")
                  .arg(GetLastError());
    } else {
        // A command prompt's code page, not UTF-8: bytes would show garbled.
        SetConsoleOutputCP(437);
        // As a program started from the desktop, with no handles of its own.
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, nullptr);
        Write();
        CONSOLE_SCREEN_BUFFER_INFO After{};
        GetConsoleScreenBufferInfo(Screen, &After);
        const int Width = Before.dwSize.X;
        const int Count = (After.dwCursorPosition.Y - Before.dwCursorPosition.Y) * Width +
                          After.dwCursorPosition.X - Before.dwCursorPosition.X;
        std::vector<wchar_t> Chars(size_t(qMax(Count, 0)) + 1);
        DWORD Read = 0;
        ReadConsoleOutputCharacterW(Screen, Chars.data(), DWORD(qMax(Count, 0)),
                                    Before.dwCursorPosition, &Read);
        // Row by row; a row the cursor left is a line that ended.
        const QString All = QString::fromWCharArray(Chars.data(), int(Read));
        qsizetype From = 0;
        for (int Row = Before.dwCursorPosition.Y; Row <= After.dwCursorPosition.Y; ++Row) {
            const qsizetype Length =
                Row == After.dwCursorPosition.Y
                    ? All.size() - From
                    : Width - (Row == Before.dwCursorPosition.Y ? Before.dwCursorPosition.X : 0);
            QString Line = All.mid(From, Length);
            while (Line.endsWith(u' '))
                Line.chop(1);
            Shown += Line;
            if (Row < After.dwCursorPosition.Y)
                Shown += u'\n';
            From += Length;
        }
    }
    if (Screen != INVALID_HANDLE_VALUE)
        CloseHandle(Screen);
    FreeConsole();
    SetStdHandle(STD_OUTPUT_HANDLE, KeptOut);
    SetStdHandle(STD_ERROR_HANDLE, KeptErr);
    return Why.isEmpty() ? Shown : QString();
}
