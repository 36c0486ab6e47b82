#include "EnvText.h"

#include <cstdlib>

void EnvTextSet(const char* Name, const QString& Value) {
    const std::wstring WName = QString::fromLatin1(Name).toStdWString();
    // An empty value removes the variable here: unsetting is that.
    const std::wstring WValue = Value.isNull() ? std::wstring() : Value.toStdWString();
    _wputenv_s(WName.c_str(), WValue.c_str());
}
