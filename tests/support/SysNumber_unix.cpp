#include "SysNumber.h"

int SysNumber(int Linux, int) {
    return Linux;
}
