#pragma once
// The parameter editor's entry points: the program's own INI (F1), any INI file (the
// open button), one catalog of the catalog file (the catalog command).
#include "Catalog.h"

#include <QStringList>

class QWidget;

namespace orvex::params {

// The catalog file "defaults.ini" in the defaults folder, opened once for the run.
void OpenCatalog(const QString& fileName);
void CloseCatalog();
TCatalog& Catalog();

bool EditProgramIni(QWidget* parent = nullptr);
bool EditIniFile(const QString& fileName, QWidget* parent = nullptr);
bool EditCatalogText(QStringList& lines, const QString& caption, QWidget* parent = nullptr);

}  // namespace orvex::params
