#pragma once

#include <QString>

class QFileDevice;

// Hands what the system holds of an open file to the disk itself, so that a
// power cut loses nothing written before: fdatasync on Linux,
// FlushFileBuffers on Windows. False when the system refused.
bool FileSync(QFileDevice& File);

// The entry of a file just made in Folder, to the disk as well: without it a
// power cut can lose a new file with all its synced rows. Linux syncs the
// folder; Windows (NTFS) journals the entry with the file and needs nothing.
bool FileFolderSync(const QString& Folder);
