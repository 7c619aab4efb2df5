#pragma once
// The instructions of a dropped-in UPDATE.INI applied to the in-memory configuration.
#include "IniFile.h"

namespace orvex {

void ApplyUpdateLines(IniFile& ini, const QStringList& lines);

}  // namespace orvex
