#pragma once
// The start-up before any window exists: program name, single instance, root paths,
// the main INI file with a pending update, program settings, language.
#include "InstanceLock.h"

#include <QStringList>

namespace orvex {

// False when the program must end now (the reason has been shown).
bool VxInit(const QString& programFile, const QStringList& parameters, InstanceLock& lock);
// Message boxes of the start and of the frame layer.
void InstallMessageBoxes();

}  // namespace orvex
