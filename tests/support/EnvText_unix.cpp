#include "EnvText.h"

void EnvTextSet(const char* Name, const QString& Value) {
    if (Value.isNull())
        qunsetenv(Name);
    else
        qputenv(Name, Value.toLocal8Bit());
}
