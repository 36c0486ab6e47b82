#include "LocalZone.h"

bool LocalZoneSet(const char*) {
    return false;
}
