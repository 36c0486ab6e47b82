#pragma once

// Whether the TLS library (OpenSSL, under libmosquitto) finds the system's
// trusted certificates by itself: on Linux it reads the system's store; on
// Windows it reads a folder only administrators may write, never Windows'
// certificate store, so a broker's CA must be named there.
bool TlsSystemRootsFound();
