#include "LocalZone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

bool LocalZoneSet(const char* Iana) {
    qputenv("TZ", QByteArray(Iana));
    tzset();
    return true;
}
