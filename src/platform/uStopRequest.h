#pragma once

#include <functional>

// Calls OnStop on the user-interface thread, once, when the system asks the
// program to end. Linux: SIGTERM or SIGINT. Windows: Ctrl+C or Ctrl+Break in
// the console it was started from, that console closing, the user logging
// off, the system shutting down, or a WM_CLOSE (taskkill without /F). Windows
// may end the process as soon as such a notification has been answered, so
// it is answered only once OnStop has returned: OnStop finishes the program's
// business itself, and quickly.
void StopRequestWatch(std::function<void()> OnStop);
