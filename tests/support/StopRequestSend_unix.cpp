#include "StopRequestSend.h"

#include <csignal>

bool StopRequestSend() {
    return std::raise(SIGTERM) == 0;
}
