/*
 * Works out the program's root paths, then reads the PATH, PROGRAMM and String_Constants sections
 * into the startup values and text formats. Path entries that look local are created as
 * directories when read. Values with limits pass through ClampSetting, CheckSetting or
 * NoteSettingProblem together with the fallback used when the stored value is refused. Fixed
 * program data and the system folders are registered as settings under dotted names.
 * LoadProgramSettings expects AppPath, VIDUVOPath and ProgramName in the startup values already.
 */
#include "ProgramSettings.h"

#include "Config.h"
#include "Hooks.h"
#include "Settings.h"
#include "SettingsCheck.h"
#include "Startup.h"
#include "TextFunctions.h"

#include <QDir>
#include <QStandardPaths>

namespace orvex {

// Returns nullopt and fills fatal when no path is left or the path lies under a Desktop folder.
std::optional<RootPaths> ResolveRootPaths(const QString& workingDir, const QString& programDir, QString& fatal)
{
    RootPaths r;
    r.AppPath = workingDir;
    // An empty working directory, or the root, falls back to the program directory.
    if (r.AppPath.isEmpty() || r.AppPath == QLatin1String("/")) r.AppPath = programDir;
    while (r.AppPath.size() > 1 && r.AppPath.endsWith(u'/')) r.AppPath.chop(1);
    // Only reached when both directories were empty, so the message ends right after "=".
    if (r.AppPath.isEmpty()) {
        fatal = QStringLiteral("Fehler : AppPath=") + r.AppPath;
        return std::nullopt;
    }
    const qsizetype slash = r.AppPath.lastIndexOf(u'/');
    // The parent directory, or AppPath itself when there is none. "/opt/orvex/app" gives
    // "/opt/orvex", while "/opt" leaves an empty parent and so falls back to "/opt".
    r.VIDUVOPath = slash < 0 ? QString() : r.AppPath.left(slash);
    if (slash < 0 || r.VIDUVOPath.size() < 2) r.VIDUVOPath = r.AppPath;
    // The test is case-sensitive and matches anywhere, so "/home/u/Desktop/x" is refused but
    // "/home/u/desktop" is not.
    if (r.AppPath.contains(QLatin1String("Desktop"))) {
        fatal = QStringLiteral("Startpfad (Desktop) nicht erlaubt");
        return std::nullopt;
    }
    r.Configpath = r.AppPath + QStringLiteral("/Config");
    return r;
}

// Local means the path holds a forward slash and does not start with "//": "/data" is local, while
// "//server/share" and "C:\\Data" are not.
bool IsLocalPath(const QString& path) { return path.contains(u'/') && !path.startsWith(QLatin1String("//")); }

namespace {

QString readPathEntry(const char* key, const QString& def)
{
    const QString value = IniReadExpanded(QStringLiteral("PATH"), QLatin1String(key), def);
    if (IsLocalPath(value)) QDir().mkpath(value);
    return value;
}

QString location(QStandardPaths::StandardLocation l)
{
    const QStringList all = QStandardPaths::standardLocations(l);
    // Qt lists the writable user location first.
    return all.isEmpty() ? QString() : all.first();
}

QString lastLocation(QStandardPaths::StandardLocation l)
{
    const QStringList all = QStandardPaths::standardLocations(l);
    // The last listed location stands for the system-wide folder behind the Common names.
    return all.isEmpty() ? QString() : all.last();
}

// The system folders under their Windows names; an empty value where Linux has none.
void registerSystemPaths()
{
    using SP = QStandardPaths;
    const QString config = location(SP::GenericConfigLocation);
    const QString systemConfig = lastLocation(SP::GenericConfigLocation);
    const QString systemApps = lastLocation(SP::ApplicationsLocation);
    const std::pair<const char*, QString> folders[] = {
        {"CommonFiles", QString()},
        {"Current", QDir::currentPath()},
        {"ProgramFiles", QString()},
        {"Windows", QString()},
        {"WindowsSystem", QString()},
        {"WindowsTemp", QDir::tempPath()},
        {"DesktopFolder", location(SP::DesktopLocation)},
        {"ProgramsFolder", location(SP::ApplicationsLocation)},
        {"PersonalFolder", location(SP::DocumentsLocation)},
        {"FavoritesFolder", QString()},
        {"StartupFolder", config.isEmpty() ? QString() : config + QStringLiteral("/autostart")},
        {"RecentFolder", QString()},
        {"SendToFolder", QString()},
        {"StartmenuFolder", location(SP::ApplicationsLocation)},
        {"DesktopDirectoryFolder", location(SP::DesktopLocation)},
        {"NethoodFolder", QString()},
        {"FontsFolder", location(SP::FontsLocation)},
        {"CommonStartmenuFolder", systemApps},
        {"CommonProgramsFolder", systemApps},
        {"CommonStartupFolder", systemConfig.isEmpty() ? QString() : systemConfig + QStringLiteral("/autostart")},
        {"CommonDesktopdirectoryFolder", QString()},
        {"CommonAppdataFolder", lastLocation(SP::GenericDataLocation)},
        {"AppdataFolder", location(SP::GenericDataLocation)},
        {"PrinthoodFolder", QString()},
        {"CommonFavoritesFolder", QString()},
        {"TemplatesFolder", QString()},
        {"InternetCacheFolder", location(SP::GenericCacheLocation)},
        {"CookiesFolder", QString()},
        {"HistoryFolder", QString()},
        {"ProfileFolder", location(SP::HomeLocation)},
    };
    // Empty values are registered as well, so every name exists under "SystemPath.".
    for (const auto& [name, value] : folders) RegisterSetting(QStringLiteral("SystemPath.") + QLatin1String(name), value);
}

void readProgramKeys(const QSize& workArea)
{
    StartupValues& s = Startup();
    const QString P = QStringLiteral("PROGRAMM");
    s.DebugModus = IniReadBool(P, QStringLiteral("DebugModus"), false);
    s.Logging = IniReadBool(P, QStringLiteral("Logging"), true);
    // Read with default 4, then held to the range 0 to 15.
    s.DefaultNKStellen = ClampSetting(P, QStringLiteral("Default_NKStellen"), IniReadInteger(P, QStringLiteral("Default_NKStellen"), 4), 0, 15);
    IniReadBool(P, QStringLiteral("Fullscreen"), true);
    IniReadInteger(P, QStringLiteral("Screen_Height_Max"), workArea.height());
    IniReadInteger(P, QStringLiteral("Screen_Width_Max"), workArea.width());
    // A decimal mark must be a visible character that no number holds otherwise; the
    // list separator a visible character or TAB that differs from it.
    const int mark = IniReadInteger(P, QStringLiteral("CSV_Kommazeichen_Wert"), Formats().decimalMark.unicode());
    // The default is the current decimal mark. "," (44) passes; "5", space (32), DEL (127), "-",
    // "+" and anything from 256 up are refused and replaced by ",".
    const bool markOk = mark > 32 && mark < 256 && mark != 127 && !QChar(mark).isDigit() && mark != '-' && mark != '+';
    Formats().decimalMark = QChar(CheckSetting(P, QStringLiteral("CSV_Kommazeichen_Wert"), mark, markOk, ','));
    const int separator = IniReadInteger(P, QStringLiteral("CSV_Trennzeichen_Wert"), ';');
    // TAB (9) is allowed, and the separator must differ from the decimal mark. With mark ";" and
    // separator ";", the separator is refused and "," used instead.
    const bool separatorOk = (separator == 9 || (separator > 32 && separator < 256 && separator != 127)) &&
                             !QChar(separator).isDigit() && separator != Formats().decimalMark.unicode();
    s.CsvSeparator = QChar(CheckSetting(P, QStringLiteral("CSV_Trennzeichen_Wert"), separator, separatorOk,
                                        Formats().decimalMark == u';' ? ',' : ';'));
    // The extension becomes part of a file name: letters and digits only.
    const QString extension = IniReadString(P, QStringLiteral("CSV_Dateierweiterung"), QStringLiteral("csv"));
    // One to ten ASCII letters or digits: "csv" passes, while "csv.bak" or "" fall back to "csv"
    // and are reported.
    const bool extensionOk = !extension.isEmpty() && extension.size() <= 10 &&
                             std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
    if (!extensionOk) NoteSettingProblem(P, QStringLiteral("CSV_Dateierweiterung"), extension, QStringLiteral("csv"));
    // The dot is added here, so "txt" becomes ".txt".
    s.CsvExtension = u'.' + (extensionOk ? extension : QStringLiteral("csv"));
    IniReadString(P, QStringLiteral("MyDatetimeFormat"), QStringLiteral("DD.MM.YYYY hh:mm:ss"));
    IniReadBool(P, QStringLiteral("Testmodus"), false);
    if (IniReadBool(P, QStringLiteral("UseExterneProgramme"), false)) {
        const QString E = QStringLiteral("ExterneProgramme");
        // When the section is missing, its four keys are read with Windows defaults before its
        // lines are collected.
        if (!IniSectionExists(E)) {
            IniReadExpanded(E, QStringLiteral("MS-Word"), QStringLiteral("C:\\Programme\\Microsoft Office\\Office\\WINWORD.exe"));
            IniReadExpanded(E, QStringLiteral("MS-Word_PATH"), QStringLiteral("C:\\Programme\\Microsoft Office\\Office"));
            IniReadExpanded(E, QStringLiteral("MS-EXCEL"), QStringLiteral("C:\\Programme\\Microsoft Office\\Office\\EXCEL.exe"));
            IniReadExpanded(E, QStringLiteral("MS-EXCEL_PATH"), QStringLiteral("C:\\Programme\\Microsoft Office\\Office"));
        }
        // Stored as "key=value" lines.
        s.ExternePrograms = IniSectionValues(E);
    }
}

}  // namespace

bool LoadProgramSettings(const QSize& workArea)
{
    StartupValues& s = Startup();
    const QString& app = s.AppPath;
    s.Datapath = readPathEntry("Datapath", app + QStringLiteral("/Data"));
    readPathEntry("Exportpath", app + QStringLiteral("/Export"));
    // Common files default under VIDUVOPath, the program's own folders under AppPath. With AppPath
    // "/opt/orvex/app", this gives "/opt/orvex/Gemeinsame Dateien", and CommonAppPath becomes that
    // plus "/" and ProgramName.
    const QString commonFiles = readPathEntry("CommonfilePath", s.VIDUVOPath + QStringLiteral("/Gemeinsame Dateien"));
    s.CommonAppPath = readPathEntry("CommonAppPath", commonFiles + u'/' + s.ProgramName);
    readPathEntry("Helppath", app + QStringLiteral("/Help"));
    readPathEntry("Reportspath", app + QStringLiteral("/Reports"));
    readPathEntry("Scriptspath", app + QStringLiteral("/Scripts"));
    s.Temppath = readPathEntry("Temppath", app + QStringLiteral("/Temp"));
    s.Defaultspath = readPathEntry("Defaultspath", app + QStringLiteral("/Defaults"));
    s.Resourcepath = readPathEntry("Resourcepath", app + QStringLiteral("/Resource"));
    readPathEntry("Ramdiskpath", app + QStringLiteral("/Data"));
    readPathEntry("Archivpath", app + QStringLiteral("/Archiv"));

    readProgramKeys(workArea);

    const QString P = QStringLiteral("PROGRAMM");
    s.Version = IniReadString(P, QStringLiteral("Version"), QString());
    s.KundenInfo = IniReadString(P, QStringLiteral("KundenProgrammHeader"), QStringLiteral("_"));
    // "_" is the default and stands for none, so a missing key and a key set to "_" both leave the
    // value empty.
    if (s.KundenInfo == QLatin1String("_")) s.KundenInfo.clear();
    // ORVEX_VERSION must expand to a string literal for QStringLiteral to compile.
    const QString build = QStringLiteral(ORVEX_VERSION);
    s.ProductName = QStringLiteral("Orvex");
    s.BuildInfo = QStringLiteral("build ") + build;
    s.ProductInfo = s.ProductName + QStringLiteral(" (build ") + build + QStringLiteral(" Orvex Prüftechnik)");
    s.Projekt = IniReadString(P, QStringLiteral("Projekt"), QStringLiteral("_"));
    if (s.Projekt == QLatin1String("_")) s.Projekt.clear();
    s.OemLogo = IniReadExpanded(P, QStringLiteral("OemLogo"), QString());
    const int hint = IniReadInteger(P, QStringLiteral("Hintdauer"), 5000);
    // A zero or negative value is refused and 5000 is used.
    s.Hintdauer = CheckSetting(P, QStringLiteral("Hintdauer"), hint, hint > 0, 5000);

    RegisterSetting(QStringLiteral("PROGRAMM.Buildinfo"), s.BuildInfo);
    RegisterSetting(QStringLiteral("PROGRAMM.Produkinfo"), s.ProductInfo);
    RegisterSetting(QStringLiteral("PROGRAMM.produkname"), s.ProductName);
    RegisterSetting(QStringLiteral("PROGRAMM.KundenInfo"), s.KundenInfo);
    registerSystemPaths();

    TextFormats& f = Formats();
    const QString C = QStringLiteral("String_Constants");
    IniReadString(C, QStringLiteral("fail_String"), QStringLiteral("fail"));
    IniReadString(C, QStringLiteral("Pass_String"), QStringLiteral("pass"));
    IniReadString(C, QStringLiteral("Inaktiv_String"), QStringLiteral("inaktiv"));
    IniReadString(C, QStringLiteral("Aktiv_String"), QStringLiteral("aktiv"));
    // The defaults are the current words, so a missing key leaves them unchanged.
    f.falseWord = IniReadString(C, QStringLiteral("False_String"), f.falseWord);
    f.trueWord = IniReadString(C, QStringLiteral("True_String"), f.trueWord);
    f.falschWord = IniReadString(C, QStringLiteral("Falsch_String"), f.falschWord);
    f.wahrWord = IniReadString(C, QStringLiteral("Wahr_String"), f.wahrWord);
    IniReadString(C, QStringLiteral("aus_String"), QStringLiteral("aus"));
    IniReadString(C, QStringLiteral("ein_String"), QStringLiteral("ein"));

    f.localizedBoolean = IniReadBool(P, QStringLiteral("Localized_Boolean"), true);
    // Returns true on every path; fatal path problems come from ResolveRootPaths instead.
    return true;
}

}  // namespace orvex
