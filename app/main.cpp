// Program entry: start-up, the seven windows in their order, the event loop, and
// the module shutdown in reverse.
#include "AdcWindow.h"
#include "ArchiveWriter.h"
#include "Config.h"
#include "Hooks.h"
#include "InstrumentWindow.h"
#include "LanguageWindow.h"
#include "LibTiePie.h"
#include "LastResort.h"
#include "Log.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "ScopeState.h"
#include "ParamEditor.h"
#include "SettingsModel.h"
#include "SetupDialog.h"
#include "SignalBridge.h"
#include "Startup.h"
#include "StartupSequence.h"
#include "XytWindow.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <optional>

using namespace orvex;

namespace {

// Module shutdown (the acquisition thread has stopped with the main window): the log
// is written and closed, the scope closed and its library released,
// the configuration released (every change was written when it was made).
struct ModuleShutdown {
    ~ModuleShutdown()
    {
        LogShutdown();
        CloseScope(LibTiePie(), Scope());
        LibTiePie().Unload();
        IniRelease();
    }
};

// A signal while the windows do not exist yet: a start-up message box is closed (the
// start then ends); otherwise the start goes on and the end follows once the station's
// ports are known.
void onEndSignal()
{
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
    if (FoOrvex()) ShowProgramEnd();
}

}  // namespace

int main(int argc, char** argv)
{
    // First of all, so that no signal at any moment ends the program unordered.
    SignalBridge::Install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvex"));
    QApplication::setQuitOnLastWindowClosed(false);
    // A desktop's own file dialog is another process's window: the stop key would not
    // reach the program while it is open. Qt's dialogs are the program's windows.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    InstallMessageBoxes();
    SignalBridge signalBridge;
    QObject::connect(&signalBridge, &SignalBridge::endRequested, &onEndSignal);

    std::optional<ModuleShutdown> shutdown(std::in_place);
    InstanceLock instanceLock;
    QStringList parameters = QApplication::arguments();
    parameters.removeFirst();
    // The start reads hundreds of keys, each writing its default back: one write at the end.
    auto batch = std::make_unique<TIniBatch>();
    if (!VxInit(QApplication::applicationFilePath(), parameters, instanceLock)) {
        // Ended during the start: nothing half-read is written.
        IniAbandon();
        DestroyLanguageWindow();
        return 0;
    }

    StartLog();
    params::OpenCatalog(Startup().Defaultspath + QStringLiteral("/defaults.ini"));
    // Main window module start: the measurement options, then the scope library.
    Options() = LoadMeasurementSettings();
    LibTiePie().Load(TLibTiePie::DefaultFileName());

    auto* main = new TFoOrvex;
    auto* instrument = new TFoMessgeraet;
    auto* panel = new TFoBedienpanel;
    // A message shown during the start already made the message window: it is the one.
    auto* messages = FoMsg() ? FoMsg() : new TFoMsg;
    SetFoMsg(messages);
    messages->SetDisplayTime(Options().FehlerAnzeigezeitMs);
    Hooks().error = [](const QString& text) { ShowError(text, 0, false); };
    auto* setup = new TFoOrvexSetup;
    auto* xyt = new TFoXYT;
    auto* adc = new TFoADC;
    main->BindWindows(instrument, panel, adc, xyt);
    main->BindSetup(setup);
    batch.reset();

    QObject::connect(messages, &TFoMsg::programEndRequested, main, &TFoOrvex::ProgramEndSequence, Qt::QueuedConnection);
    // Maximised; without a window manager the screen's work area is taken directly.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    // An end asked for while the windows were still being made.
    if (SignalBridge::Received() || ProgramEndRequested) ShowProgramEnd();

    // From here an end outside the end sequence (Qt leaves through exit() when the
    // display goes away; a crash) still switches the high voltage off.
    lastresort::Install([] {
        WriteLog(QStringLiteral("Error"), QStringLiteral("Programm unerwartet beendet: Hochspannung abgeschaltet"));
        LogShutdown();
    });
    const int rc = QApplication::exec();
    for (QWidget* w : {static_cast<QWidget*>(adc), static_cast<QWidget*>(xyt), static_cast<QWidget*>(setup),
                       static_cast<QWidget*>(messages), static_cast<QWidget*>(panel),
                       static_cast<QWidget*>(instrument), static_cast<QWidget*>(main)})
        delete w;
    DestroyLanguageWindow();
    params::CloseCatalog();
    lastresort::OrderlyEnd();
    if (TArchiveWriter::Abandoned()) {
        // The archive's thread hangs in a delivery: the modules end as always, but the
        // process goes without tearing down the database drivers under that thread.
        shutdown.reset();
        std::_Exit(rc);
    }
    return rc;
}
