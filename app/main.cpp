// Program entry: start-up, the seven windows in their order, the event loop, and
// the module shutdown in reverse.
#include "AdcWindow.h"
#include "Config.h"
#include "InstrumentWindow.h"
#include "LibTiePie.h"
#include "Log.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "SettingsModel.h"
#include "SetupDialog.h"
#include "SignalBridge.h"
#include "Startup.h"
#include "StartupSequence.h"
#include "XytWindow.h"

#include <QApplication>
#include <QScreen>

using namespace orvex;

namespace {

// Module shutdown: the log is written and closed, the scope library released,
// the configuration released without writing (every change was written at once).
struct ModuleShutdown {
    ~ModuleShutdown()
    {
        LogShutdown();
        LibTiePie().Unload();
        IniRelease();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvex"));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallMessageBoxes();
    // From here on SIGTERM and SIGINT end the program in order, even during the start.
    SignalBridge signalBridge;
    QObject::connect(&signalBridge, &SignalBridge::endRequested, [] { ShowProgramEnd(); });

    ModuleShutdown shutdown;
    InstanceLock instanceLock;
    QStringList parameters = QApplication::arguments();
    parameters.removeFirst();
    if (!VxInit(QApplication::applicationFilePath(), parameters, instanceLock)) return 0;

    StartLog();
    // Main window module start: the measurement options, then the scope library.
    Options() = LoadMeasurementSettings();
    LibTiePie().Load(TLibTiePie::DefaultFileName());

    auto* main = new TFoOrvex;
    auto* instrument = new TFoMessgeraet;
    auto* panel = new TFoBedienpanel;
    auto* messages = new TFoMsg;
    SetFoMsg(messages);
    messages->SetDisplayTime(Options().FehlerAnzeigezeitMs);
    auto* setup = new TFoOrvexSetup;
    auto* xyt = new TFoXYT;
    auto* adc = new TFoADC;
    main->BindWindows(instrument, panel, adc, xyt);

    QObject::connect(messages, &TFoMsg::programEndRequested, main, &TFoOrvex::ProgramEndSequence, Qt::QueuedConnection);
    // Maximised; without a window manager the screen's work area is taken directly.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    // An end asked for while the windows were still being made.
    if (ProgramEndRequested) QMetaObject::invokeMethod(main, &TFoOrvex::ProgramEndSequence, Qt::QueuedConnection);

    const int rc = QApplication::exec();
    for (QWidget* w : {static_cast<QWidget*>(adc), static_cast<QWidget*>(xyt), static_cast<QWidget*>(setup),
                       static_cast<QWidget*>(messages), static_cast<QWidget*>(panel),
                       static_cast<QWidget*>(instrument), static_cast<QWidget*>(main)})
        delete w;
    return rc;
}
