/*
 * Sets the same zero-timeout linger through Winsock, whose setsockopt takes a char pointer.
 */
#include "SockLingerZero.h"

#include <winsock2.h>

void SockLingerZero(qintptr Descriptor) {
    const linger Now{1, 0};
    ::setsockopt(static_cast<SOCKET>(Descriptor), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&Now), sizeof(Now));
}
