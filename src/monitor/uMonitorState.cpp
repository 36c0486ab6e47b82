#include "monitor/uMonitorState.h"

TMonitorState MonitorState;
