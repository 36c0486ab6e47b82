#include "SysNumber.h"

int SysNumber(int, int Windows) {
    return Windows;
}
