/*
 * Runs the start before any window exists and reports every problem through message boxes. VxInit
 * fills the shared start-up values step by step: program name, single-instance lock, root paths,
 * the main INI file, program settings sized to the screen, then the language. Any failing step
 * shows its reason and returns false, so the caller ends. InstallMessageBoxes routes the
 * FrameHooks callbacks to Qt message boxes.
 */
#include "StartupSequence.h"

#include "Config.h"
#include "ProgramSettings.h"
#include "Settings.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "Hooks.h"
#include "InputDialog.h"
#include "LanguageWindow.h"
#include "Translate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>

namespace orvex {
namespace {

void fatal(const QString& text)
{
    // The box only informs; the caller returns false after it. The confirmBox hook gets this same
    // box with only an Ok button.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvex"), text, QMessageBox::Ok);
    box.exec();
}

QString runtimeDirectory()
{
    // Falls back to the temp folder when the platform gives no runtime location, so the lock still
    // has a folder to use.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

}  // namespace

void InstallMessageBoxes()
{
    FrameHooks& h = Hooks();
    h.infoBox = [](const QString& t) { QMessageBox::information(nullptr, QStringLiteral("Orvex"), t); };
    h.confirmBox = [](const QString& t) { fatal(t); };
    h.notice = [](const QString& t) { HinweisWeiter(t); };
}

bool VxInit(const QString& programFile, const QStringList& parameters, InstanceLock& lock)
{
    StartupValues& s = Startup();
    ProgramEndRequested = false;
    s.Parameters = parameters;
    s.AppFileName = programFile;

    s.ProgramName = MakeProgramIdentifier(QFileInfo(programFile).completeBaseName());
    if (s.ProgramName.isEmpty()) {
        fatal(QStringLiteral("Fehler in Programmname"));
        return false;
    }
    RegisterSetting(QStringLiteral("PROGRAMM.AppName"), programFile);

    switch (lock.Acquire(runtimeDirectory(), s.ProgramName)) {
    case InstanceLock::Result::Failed:
        fatal(QStringLiteral("Fehler Apphandle"));
        return false;
    case InstanceLock::Result::AlreadyHeld:
        // A second start is refused only without parameters. With parameters it goes on even
        // though the lock is held.
        if (parameters.isEmpty()) {
            QMessageBox::information(nullptr, QStringLiteral("Orvex"),
                                     s.ProgramName + QStringLiteral(" läuft bereits auf diesem Rechner"));
            return false;
        }
        break;
    case InstanceLock::Result::Acquired:
        break;
    }

    Formats().decimalMark = QLatin1Char(',');

    QString fatalText;
    const auto roots = ResolveRootPaths(QDir::currentPath(), QFileInfo(programFile).absolutePath(), fatalText);
    if (!roots) {
        fatal(fatalText);
        return false;
    }
    s.AppPath = roots->AppPath;
    s.VIDUVOPath = roots->VIDUVOPath;
    s.Configpath = roots->Configpath;
    if (IsLocalPath(s.Configpath)) QDir().mkpath(s.Configpath);
    RegisterSetting(QStringLiteral("PATH.Configpath"), s.Configpath);
    RegisterSetting(QStringLiteral("PATH.AppPath"), s.AppPath);
    RegisterSetting(QStringLiteral("PATH.VIDUVOPath"), s.VIDUVOPath);

    s.IniFileName = s.Configpath + QStringLiteral("/VENDRICK.INI");
    SetConfigLocation(s.Configpath, s.IniFileName);
    if (!QFileInfo::exists(s.IniFileName)) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orvex"),
                        QStringLiteral("INI-File nicht gefunden. Programm wird beendet."),
                        QMessageBox::Abort | QMessageBox::Ignore);
        // Ignore goes on without the file; IniLoadAtStart then decides whether the start can
        // continue.
        if (box.exec() != QMessageBox::Ignore) return false;
    }
    if (!IniLoadAtStart()) {
        fatal(QStringLiteral("Fehler in IniFile"));
        return false;
    }
    IniOpen();

    QSize workArea(1920, 1080);
    // Without a primary screen the settings are sized for 1920 by 1080.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) workArea = screen->availableGeometry().size();
    LoadProgramSettings(workArea);

    // The language files, then the stored language (a file of it there, or German).
    SetLanguageDirectory(s.Resourcepath);
    CreateLanguageWindow();
    ApplyLanguage(IniReadInteger(QStringLiteral("PROGRAMM"), QStringLiteral("Language"), 1031));
    // IniOpen and IniClose bracket the reads of the settings and the language.
    IniClose();
    return true;
}

}  // namespace orvex
