#include "FileModesEnforced.h"

#include <QDir>

#include <windows.h>

#include <aclapi.h>

struct TFileModesEnforced::TSaved {};

TFileModesEnforced::TFileModesEnforced() = default;
TFileModesEnforced::~TFileModesEnforced() = default;

// Refusing: the folder's ACL gets one entry that denies everyone adding files
// or folders, ahead of what it inherits; allowing again: the entry goes.
bool FolderRefuseNewFiles(const QString& Folder, bool Refuse) {
    const std::wstring Path = QDir::toNativeSeparators(Folder).toStdWString();
    PACL Old = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    if (GetNamedSecurityInfoW(Path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &Old, nullptr, &Descriptor) != ERROR_SUCCESS)
        return false;
    SID_IDENTIFIER_AUTHORITY World = SECURITY_WORLD_SID_AUTHORITY;
    PSID Everyone = nullptr;
    AllocateAndInitializeSid(&World, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &Everyone);
    EXPLICIT_ACCESSW Entry = {};
    Entry.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    Entry.grfAccessMode = Refuse ? DENY_ACCESS : REVOKE_ACCESS;
    Entry.grfInheritance = NO_INHERITANCE;
    Entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    Entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    Entry.Trustee.ptstrName = static_cast<LPWSTR>(Everyone);
    PACL New = nullptr;
    bool Done = SetEntriesInAclW(1, &Entry, Old, &New) == ERROR_SUCCESS &&
                SetNamedSecurityInfoW(const_cast<LPWSTR>(Path.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr, nullptr, New,
                                      nullptr) == ERROR_SUCCESS;
    LocalFree(New);
    FreeSid(Everyone);
    LocalFree(Descriptor);
    return Done;
}
