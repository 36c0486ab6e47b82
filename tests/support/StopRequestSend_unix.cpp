#include "StopRequestSend.h"

#include <csignal>

void StopRequestSend() {
    std::raise(SIGTERM);
}
