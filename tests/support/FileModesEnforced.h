#pragma once

#include <QString>

#include <memory>

// While alive, file access from the calling thread obeys the file modes even
// for root (Linux: the capabilities that override them are dropped from this
// thread's effective set and put back at the end). For anyone else, and on
// Windows, where access follows the folders' ACLs, it changes nothing.
class TFileModesEnforced {
public:
    TFileModesEnforced();
    ~TFileModesEnforced();
    TFileModesEnforced(const TFileModesEnforced&) = delete;
    TFileModesEnforced& operator=(const TFileModesEnforced&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> Saved;
};

// A folder in which this user may not create files (Refuse), or may again:
// read-only modes on Linux, a denying ACL entry on Windows (whose read-only
// attribute means nothing on a folder). False when it could not be set.
bool FolderRefuseNewFiles(const QString& Folder, bool Refuse);
