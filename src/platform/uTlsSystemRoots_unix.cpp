#include "platform/uTlsSystemRoots.h"

bool TlsSystemRootsFound() {
    return true;
}
