#include "FileModesEnforced.h"

#include <QFile>

#include <cstdint>

#include <linux/capability.h>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// pid 0: the calling thread.
__user_cap_header_struct Header() {
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

} // namespace

struct TFileModesEnforced::TSaved {
    __user_cap_data_struct Caps[_LINUX_CAPABILITY_U32S_3] = {};
    bool Dropped = false;
};

TFileModesEnforced::TFileModesEnforced() : Saved(std::make_unique<TSaved>()) {
    auto H = Header();
    if (syscall(SYS_capget, &H, Saved->Caps) != 0)
        return;
    __user_cap_data_struct Lowered[_LINUX_CAPABILITY_U32S_3];
    for (int I = 0; I < _LINUX_CAPABILITY_U32S_3; ++I)
        Lowered[I] = Saved->Caps[I];
    const auto Bit = [](int Cap) { return std::uint32_t(1) << (Cap % 32); };
    Lowered[CAP_DAC_OVERRIDE / 32].effective &= ~Bit(CAP_DAC_OVERRIDE);
    Lowered[CAP_DAC_READ_SEARCH / 32].effective &= ~Bit(CAP_DAC_READ_SEARCH);
    H = Header();
    Saved->Dropped = syscall(SYS_capset, &H, Lowered) == 0;
}

TFileModesEnforced::~TFileModesEnforced() {
    if (!Saved->Dropped)
        return;
    auto H = Header();
    syscall(SYS_capset, &H, Saved->Caps);
}

bool FolderRefuseNewFiles(const QString& Folder, bool Refuse) {
    using P = QFileDevice;
    const P::Permissions ReadOnly =
        P::ReadOwner | P::ReadGroup | P::ReadOther | P::ExeOwner | P::ExeGroup | P::ExeOther;
    return QFile::setPermissions(Folder, Refuse ? ReadOnly : ReadOnly | P::WriteOwner);
}
