#pragma once
// The instructions of a dropped-in UPDATE.INI applied to the in-memory configuration.
#include "IniFile.h"

namespace orvex {

// Returns the lines refused because their key could not be read back as written.
QStringList ApplyUpdateLines(IniFile& ini, const QStringList& lines);

}  // namespace orvex
