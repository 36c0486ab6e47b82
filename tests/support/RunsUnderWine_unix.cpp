#include "RunsUnderWine.h"

bool RunsUnderWine() {
    return false;
}
