#pragma once

#include <QtGlobal>

// A zero linger time on a connected socket: its close then sends a reset,
// as a module that loses power or crashes would.
void SockLingerZero(qintptr Descriptor);
