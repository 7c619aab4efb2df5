#pragma once
// The one shared configuration, VENDRICK.INI, held in memory and opened on demand.
// Every typed read writes a missing key back with its default; every write reaches
// the disk at once. A dropped-in UPDATE.INI is applied at the next access.
#include "IniFile.h"

#include <QString>

namespace orvex {

struct IniRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IniRect&) const = default;
};

void SetConfigLocation(const QString& configpath, const QString& iniFileName);
const QString& Configpath();
const QString& IniFileName();

// Defers every write while one exists; the file is written once when the last ends
// (the start reads hundreds of keys, each writing its default back).
class TIniBatch {
public:
    TIniBatch();
    ~TIniBatch();
    TIniBatch(const TIniBatch&) = delete;
    TIniBatch& operator=(const TIniBatch&) = delete;
};
// The configuration in memory holds changes the file does not have yet.
bool IniPendingWrite();
// The refused lines of an update applied before the log ran; taking them empties the list.
QStringList TakeUpdateRefusalsForLog();

void IniOpen();
void IniClose();    // writes and releases; the next access loads the file again
void IniRelease();  // module shutdown: a write held back by a full disk is tried once more
void IniAbandon();  // drops the configuration in memory unwritten (a start that is cut short)
// Loads the file as the start does: false when it exists but cannot be read.
bool IniLoadAtStart();

QString IniReadString(const QString& section, const QString& key, const QString& def);
QString IniReadExpanded(const QString& section, const QString& key, const QString& def);
int IniReadInteger(const QString& section, const QString& key, int def);
bool IniReadBool(const QString& section, const QString& key, bool def);
double IniReadFloat(const QString& section, const QString& key, double def);
IniRect IniReadRect(const QString& section, const QString& key, const IniRect& def);

void IniWriteString(const QString& section, const QString& key, const QString& value);
void IniWriteInteger(const QString& section, const QString& key, int value);
void IniWriteBool(const QString& section, const QString& key, bool value);
void IniWriteFloat(const QString& section, const QString& key, int decimals, double value);
void IniWriteRect(const QString& section, const QString& key, const IniRect& value);

bool IniSectionExists(const QString& section);
QStringList IniSectionValues(const QString& section);
QStringList IniLines();
// The whole configuration replaced by these lines and written at once (the parameter
// editor); false when the file could not be written (kept in memory and retried).
bool IniReplaceLines(const QStringList& lines);

}  // namespace orvex
