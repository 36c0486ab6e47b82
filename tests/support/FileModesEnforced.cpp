#include "FileModesEnforced.h"

#include <cstdint>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// pid 0: the calling thread.
__user_cap_header_struct Header() {
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

} // namespace

TFileModesEnforced::TFileModesEnforced() {
    auto H = Header();
    if (syscall(SYS_capget, &H, Saved) != 0)
        return;
    __user_cap_data_struct Lowered[_LINUX_CAPABILITY_U32S_3];
    for (int I = 0; I < _LINUX_CAPABILITY_U32S_3; ++I)
        Lowered[I] = Saved[I];
    const auto Bit = [](int Cap) { return std::uint32_t(1) << (Cap % 32); };
    Lowered[CAP_DAC_OVERRIDE / 32].effective &= ~Bit(CAP_DAC_OVERRIDE);
    Lowered[CAP_DAC_READ_SEARCH / 32].effective &= ~Bit(CAP_DAC_READ_SEARCH);
    H = Header();
    Dropped = syscall(SYS_capset, &H, Lowered) == 0;
}

TFileModesEnforced::~TFileModesEnforced() {
    if (!Dropped)
        return;
    auto H = Header();
    syscall(SYS_capset, &H, Saved);
}
