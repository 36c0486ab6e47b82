#pragma once

// Asks this process to end as the system would: SIGTERM on Linux; on Windows
// a WM_CLOSE to its windows, as taskkill without /F sends. False when there
// was no window to ask (Wine without a display makes none).
bool StopRequestSend();
