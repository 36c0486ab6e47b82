#pragma once

// Makes the zone named (IANA, "Europe/Prague") this process's local time, as
// the program reads it; false where a program cannot choose its zone
// (Windows takes it from the system's settings, and its C runtime reads TZ
// with the United States' rules only).
bool LocalZoneSet(const char* Iana);
