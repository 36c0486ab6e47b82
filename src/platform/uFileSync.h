#pragma once

class QFileDevice;

// Hands what the system holds of an open file to the disk itself, so that a
// power cut loses nothing written before: fdatasync on Linux,
// FlushFileBuffers on Windows. Call it after QFileDevice::flush. False when
// the system refused.
bool FileSync(QFileDevice& File);
