#pragma once

#include <linux/capability.h>

// While alive, file access from the calling thread obeys the file modes even
// for root: the capabilities that override them are dropped from this
// thread's effective set (capabilities are per thread on Linux) and put back
// at the end. For anyone else it changes nothing, as modes already apply.
class TFileModesEnforced {
public:
    TFileModesEnforced();
    ~TFileModesEnforced();
    TFileModesEnforced(const TFileModesEnforced&) = delete;
    TFileModesEnforced& operator=(const TFileModesEnforced&) = delete;

private:
    __user_cap_data_struct Saved[_LINUX_CAPABILITY_U32S_3] = {};
    bool Dropped = false;
};
