#pragma once
// The one way the program writes a file: the bytes go to a temporary file beside the
// target, are flushed to the disk and checked, and only then renamed over the target.
// A failed, interrupted or disk-full write never leaves a truncated or empty file
// under the final name and never replaces an earlier good file.
#include <QByteArray>
#include <QString>

namespace orvex {

// False with the reason in `error` (the system's text, e.g. "No space left on device").
bool SafeWriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files a killed program left beside `path`; those of a process
// that still runs here and those written in the last minute (maybe from another machine
// sharing the folder) stay. Returns how many went.
int RemoveLeftoverTempFiles(const QString& path);

}  // namespace orvex
