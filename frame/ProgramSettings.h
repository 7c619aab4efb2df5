#pragma once
// Root paths and the program settings read at start.
#include <QSize>
#include <QString>
#include <optional>

namespace orvex {

struct RootPaths {
    QString AppPath, VIDUVOPath, Configpath;
};

// AppPath is the working directory unless that is the root directory, then the
// program's directory. Returns the fatal start-up text on failure.
std::optional<RootPaths> ResolveRootPaths(const QString& workingDir, const QString& programDir, QString& fatal);
// A path the program may create: a local one (not a network path beginning with "//").
bool IsLocalPath(const QString& path);
// Reads the path table, the PROGRAMM keys, the version texts, the system folders and
// the boolean words; fills Startup(). Reports non-fatal failures through the hooks.
// Returns false when a path-table entry cannot be read (fatal).
bool LoadProgramSettings(const QSize& workArea);

}  // namespace orvex
