#pragma once

#include <QString>

class QFileDevice;

// Which file a name leads to: the system's own identity of a file (device and
// inode on Linux, volume and file index on Windows), so that links, a second
// name or another letter case are seen through.

// True when A and B name one file: the same name once cleaned (in any letter
// case on Windows), or, when both exist, the same file.
bool FileSameFile(const QString& A, const QString& B);

// True while Path still names the open file File; false once the file was
// deleted or renamed away (log rotation), or something else stands at Path.
bool FileIsAtPath(QFileDevice& File, const QString& Path);
