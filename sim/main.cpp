// orvex-station: the virtual HV station, with a window or driven by text lines.
#include "Station.h"
#include "StationWindow.h"
#include "TestObjects.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Self-pipe for SIGTERM and SIGINT: the handler writes one byte to quitPipe[1], and a notifier on
// quitPipe[0] quits the event loop from the main thread; both ends stay -1 unless pipe2 succeeds.
int quitPipe[2] = {-1, -1};

// Calls only write(), which may be used in a signal handler; the result is ignored because a full
// non-blocking pipe already holds a byte that will end the loop.
void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] auto n = ::write(quitPipe[1], &b, 1);
}

// Appended to the --help description, so the headless commands show up in the usage text.
const char* kHeadlessHelp =
    "Headless commands, one per line on standard input:\n"
    "  panel LINE        send a panel line (A, B, C, D, F, S, A+1, C-2, ...)\n"
    "  fault CODE        the instrument reports an error and switches off (ZE0..ZE9, ZF)\n"
    "  object NAME       select the test object (varistor-470, varistor-1k, diode, gdt, rc, open)\n"
    "  silent on|off     the instrument stops answering\n"
    "  notrigger on|off  pulses no longer trigger the scope\n"
    "  unplug [panel]    pull the instrument's (or the panel's) serial line\n"
    "  replug [panel]    plug it in again\n"
    "  pulse-hz N        pulse N times a second while the output is on (0: the instrument's rate)\n"
    "  scope nan         the next block holds a sample that is not a number (a scope fault)\n"
    "  scope busy [off]  another program holds the scope: opening it fails\n"
    "  scope noext1 [off] the scope has no EXT 1 trigger input\n"
    "  scope running until-read|until-complete\n"
    "                    ScpIsRunning stays true until the block is read, or turns false\n"
    "                    once it is complete (the scope library's header leaves it open)\n"
    "  state             print the instrument's state\n"
    "  quit              end the station\n";

}  // namespace

int main(int argc, char** argv)
{
    // Scanned by hand because QCommandLineParser needs the application object, while the platform
    // has to be chosen before QApplication is constructed.
    const bool headless = [&] {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == "--headless") return true;
        return false;
    }();
    // Headless runs need no display; a QT_QPA_PLATFORM the user set is kept.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvex-station");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString("Virtual Orvex HV station.\n\n") + kHeadlessHelp);
    parser.addHelpOption();
    const QCommandLineOption headlessOpt("headless", "No window (the actions come as text lines on standard input, "
                                                     "as they may with the window too).");
    const QCommandLineOption instrumentOpt("instrument", "Publish the instrument's serial line at PATH.", "PATH");
    const QCommandLineOption panelOpt("panel", "Publish the operator panel's serial line at PATH.", "PATH");
    const QCommandLineOption scopeOpt("scope", "Scope rendezvous file (default: ORVEX_STATION_SCOPE or the runtime directory).", "PATH");
    const QCommandLineOption transcriptOpt("transcript", "Write every command and reply to FILE.", "FILE");
    const QCommandLineOption pulseOpt("pulse-hz", "Pulse N times a second while the output is on.", "N", "0");
    const QCommandLineOption objectOpt("object", "Test object at start.", "NAME", "varistor-470");
    const QCommandLineOption runningOpt("scope-running", "until-read: ScpIsRunning stays true until the block is read "
                                        "(default); until-complete: it turns false once the block is complete.",
                                        "WHEN", "until-read");
    parser.addOptions({headlessOpt, instrumentOpt, panelOpt, scopeOpt, transcriptOpt, pulseOpt, objectOpt, runningOpt});
    parser.process(app);

    sim::StationOptions options;
    const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") ? "/tmp" : qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Default paths sit in the runtime directory, e.g. XDG_RUNTIME_DIR=/run/user/1000 gives
    // /run/user/1000/orvex-instrument; without the variable, /tmp/orvex-instrument.
    options.instrumentPath = parser.isSet(instrumentOpt) ? parser.value(instrumentOpt) : runtime + "/orvex-instrument";
    options.panelPath = parser.isSet(panelOpt) ? parser.value(panelOpt) : runtime + "/orvex-panel";
    options.scopePath = parser.value(scopeOpt);
    // Exported so that code reading ORVEX_STATION_SCOPE in this process sees the path from the
    // command line; without the option the variable is left untouched.
    if (!options.scopePath.isEmpty()) qputenv("ORVEX_STATION_SCOPE", options.scopePath.toLocal8Bit());
    options.transcriptPath = parser.value(transcriptOpt);
    // Text that is not a number converts to 0, which the help defines as the instrument's own
    // rate.
    options.pulseHz = parser.value(pulseOpt).toDouble();
    options.object = parser.value(objectOpt).toStdString();
    const QString running = parser.value(runningOpt);
    // Bad arguments exit with 2, a failed station start with 1.
    if (running != "until-read" && running != "until-complete") {
        std::fprintf(stderr, "--scope-running takes until-read or until-complete\n");
        return 2;
    }
    options.runningUntilRead = running == "until-read";
    // The probe only checks the name before anything is started and is then dropped.
    sim::TestObject probe;
    if (!sim::MakeTestObject(options.object, probe)) {
        std::fprintf(stderr, "unknown test object: %s\n", options.object.c_str());
        return 2;
    }

    sim::Station station(options);
    QString error;
    if (!station.start(error)) {
        std::fprintf(stderr, "orvex-station: %s\n", qPrintable(error));
        return 1;
    }
    // Flushed at once because stdout is fully buffered when piped, and a driving program waits for
    // these paths.
    std::printf("instrument %s (%s)\npanel %s\n", qPrintable(options.instrumentPath),
                qPrintable(station.status().instrumentPlugged ? "plugged" : "unplugged"), qPrintable(options.panelPath));
    std::fflush(stdout);

    // Non-blocking, so the handler never stalls. If pipe2 fails, no handlers are installed, and
    // the signals keep their default action, which skips station.stop().
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* n = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, &QApplication::quit);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    std::unique_ptr<sim::StationWindow> window;
    // Captured by reference; it lives in main until exec returns, so it outlives every activation.
    QByteArray buffer;  // standard input not yet a whole line
    {
        // The actions as text lines, with or without the window, so that a demo or a
        // test can drive either.
        auto* in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(in, &QSocketNotifier::activated, &app, [&station, in, &buffer] {
            char chunk[1024];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            // Covers both end of input and read errors. Disabling the notifier stops it firing
            // again and again on a descriptor that stays readable at EOF.
            if (n <= 0) {  // end of input: the station runs on until it is ended
                in->setEnabled(false);
                return;
            }
            buffer.append(chunk, int(n));
            qsizetype nl;
            // Only complete lines are handled. For "state\nqu", "state" runs and "qu" waits for
            // the rest.
            while ((nl = buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(buffer.left(nl)).trimmed();
                buffer.remove(0, nl + 1);
                QString answer;
                // A false return from command ends the application, and any lines still in the
                // buffer are not handled.
                if (!station.command(line, answer)) {
                    QApplication::quit();
                    return;
                }
                if (!answer.isEmpty()) {
                    std::printf("%s\n", qPrintable(answer));
                    std::fflush(stdout);
                }
            }
        });
    }
    // The window is created after the stdin handler, so text lines drive the station in both
    // modes.
    if (!headless) {
        window = std::make_unique<sim::StationWindow>(station);
        window->ShowBeside();
    }
    const int rc = QApplication::exec();
    // Runs however the loop ended: a signal, a command or the window.
    station.stop();
    return rc;
}
