#include "platform/uExeVersion.h"

bool ExeVersionRead(quint16& Major, quint16& Minor, quint16& Release, quint16& Build) {
    Major = DORSENA_VERSION_MAJOR;
    Minor = DORSENA_VERSION_MINOR;
    Release = DORSENA_VERSION_RELEASE;
    Build = DORSENA_VERSION_BUILD;
    return true;
}
