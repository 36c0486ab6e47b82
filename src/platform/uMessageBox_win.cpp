#include "platform/uMessageBox.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <windows.h>

void MessageBoxShow(QWidget* Parent, const QString& Text) {
    // Only the Windows platform's window ids are window handles.
    const bool Native = QGuiApplication::platformName() == QLatin1String("windows");
    const HWND Owner =
        Parent && Native ? reinterpret_cast<HWND>(Parent->window()->winId()) : nullptr;
    MessageBoxW(Owner, reinterpret_cast<const wchar_t*>(Text.utf16()), L"",
                MB_ICONWARNING | MB_OK | MB_SYSTEMMODAL);
}
