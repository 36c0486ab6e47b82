#include "uMessageBox.h"

#include <QString>
#include <QWidget>

#include <windows.h>

void MessageBoxShow(QWidget* Parent, const QString& Text) {
    const HWND Owner = Parent ? reinterpret_cast<HWND>(Parent->winId()) : nullptr;
    MessageBoxW(Owner, reinterpret_cast<const wchar_t*>(Text.utf16()), L"",
                MB_ICONWARNING | MB_OK | MB_SYSTEMMODAL);
}
