// Start-up refusals shown in message boxes.
#include "InstanceLock.h"
#include "StartupSequence.h"
#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orvex;

// Each slot calls VxInit and answers the message box it raises through a timer.
class StartupGuiTest : public QObject {
    Q_OBJECT

private slots:
    // The test holds the ORVEX lock itself in the runtime location, so VxInit finds it taken,
    // shows the refusal and returns false.
    void secondInstanceIsRefused()
    {
        QTemporaryDir runtime, station;
        // Points the runtime location at a temporary directory, so the lock never meets a real
        // instance's.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        InstanceLock held;
        QCOMPARE(held.Acquire(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), "ORVEX"),
                 InstanceLock::Result::Acquired);
        QString seen;
        // The box is modal and blocks VxInit, so a timer set before the call reads and accepts it
        // from inside the box's event loop.
        QTimer::singleShot(200, [&seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->text();
                box->accept();
            }
        });
        InstanceLock mine;
        QVERIFY(!VxInit(station.path() + "/orvex", {}, mine));
        QCOMPARE(seen, QString::fromUtf8("ORVEX läuft bereits auf diesem Rechner"));
    }

    void missingIniOffersAbortAndIgnore()
    {
        QTemporaryDir runtime, station;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        const QString cwd = QDir::currentPath();
        // An empty working directory with no Config; the old one is restored right after VxInit.
        QDir::setCurrent(station.path());
        QString seen;
        QTimer::singleShot(200, [&seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->text();
                // Choosing Ignore lets start-up go on instead of ending.
                box->button(QMessageBox::Ignore)->click();
            }
        });
        InstanceLock mine;
        const bool started = VxInit(station.path() + "/orvex", {"x"}, mine);
        QDir::setCurrent(cwd);
        QCOMPARE(seen, QString("INI-File nicht gefunden. Programm wird beendet."));
        QVERIFY(started);  // Ignore goes on with defaults; the first write-back creates the file
        QVERIFY(QFile::exists(station.path() + "/Config/VENDRICK.INI"));
        QCOMPARE(Startup().ProgramName, QString("ORVEX"));
    }
};

QTEST_MAIN(StartupGuiTest)
#include "startup_gui_test.moc"
