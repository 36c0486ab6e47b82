/*
 * Put keeps one waiting command per output; a repeat updates its On in place.
 */
#include "bridge/uBridgeCmdQueue.h"

void TBridgeCmdQueue::Put(const TBridgeCmd& C) {
    for (TBridgeCmd& Waiting : Cmds) {
        if (Waiting.No == C.No) {
            Waiting.On = C.On;
            return;
        }
    }
    Cmds.append(C);
}
