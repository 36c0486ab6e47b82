#pragma once

// Asks this process to end as the system would: SIGTERM on Linux; on Windows
// a WM_CLOSE to its windows, as taskkill without /F sends.
void StopRequestSend();
