/*
 * Turns on linger with a zero timeout through POSIX setsockopt.
 */
#include "SockLingerZero.h"

#include <sys/socket.h>

void SockLingerZero(qintptr Descriptor) {
    // l_onoff 1 enables linger; l_linger 0 makes close reset.
    const linger Now{1, 0};
    ::setsockopt(static_cast<int>(Descriptor), SOL_SOCKET, SO_LINGER, &Now, sizeof(Now));
}
