#pragma once
// File functions of the configuration layer; both expand "$" macros in their paths.
#include <QString>

namespace orvex {

// Deletes a file, clearing its protection on the way; tells the operator what held it.
bool DeleteFileForced(const QString& path);
// Copies a file; a source compressed in the Windows LZ format (SZDD) is stored expanded.
bool CopyFileExpanded(const QString& source, const QString& target);
// Attribute word in the Windows layout: read-only, hidden, system, ..., directory, archive.
unsigned FileAttributes(const QString& path);

}  // namespace orvex
