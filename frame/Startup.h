#pragma once
// Values fixed at start and read by everybody.
#include "ProgramEnd.h"

#include <QString>
#include <QStringList>

namespace orvex {

struct StartupValues {
    QString ProgramName;   // identifier form of the program file's name
    QString AppFileName;   // full path of the program file
    QString AppPath;       // never ends in a separator
    QString VIDUVOPath;    // parent of AppPath
    QString Configpath;    // AppPath + "/Config"
    QString IniFileName;   // Configpath + "/VENDRICK.INI"
    QStringList Parameters;  // command-line parameters after the program name
    // Program keys of section PROGRAMM.
    bool DebugModus = false;
    bool Logging = false;
    int DefaultNKStellen = 4;
    QString CsvExtension = QStringLiteral(".csv");
    QChar CsvSeparator = QLatin1Char(';');
    QString KundenInfo, Projekt, Version, OemLogo;
    int Hintdauer = 5000;
    QString BuildInfo, ProductInfo, ProductName;
    QStringList ExternePrograms;
    // Path table values needed after start.
    QString Datapath, CommonAppPath, Defaultspath, Resourcepath, Temppath;
};
StartupValues& Startup();

}  // namespace orvex
