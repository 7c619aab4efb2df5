#pragma once
// The real main window over a throw-away station folder, and a helper that answers the
// program's dialogs as they open: for Qt tests of the main window's services.
#include "Ansi.h"
#include "DisplayLoop.h"
#include "InputDialog.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "Records.h"
#include "SettingsModel.h"
#include "Startup.h"
#include "TempStation.h"
#include "TopBar.h"
#include "XyChart.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace orvex::testing {

// Answers the dialogs as they open, one scripted step each, and keeps their prompts.
struct Answers {
    std::deque<std::function<void(TFoEingabe*)>> steps;
    QStringList prompts;
    QTimer timer;
    QPointer<TFoEingabe> last;

    Answers()
    {
        timer.setInterval(30);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<TFoEingabe*>(QApplication::activeModalWidget());
            if (!d || d == last || steps.empty()) return;
            last = d;
            prompts << d->findChild<QLabel*>("Label1")->text();
            auto step = steps.front();
            steps.pop_front();
            step(d);
        });
        timer.start();
    }
    static std::function<void(TFoEingabe*)> type(const QString& text)
    {
        return [text](TFoEingabe* d) {
            QLineEdit* e = d->findChild<QLineEdit*>("StrEdit");
            e->selectAll();
            QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Return);
        };
    }
    // Into the dialog, also before the window system has given it the focus.
    static void enter(TFoEingabe* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); }
    static void escape(TFoEingabe* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); }
    static void yes(TFoEingabe* d) { d->findChild<QPushButton*>("OKBtn")->click(); }
};

inline QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

// A main window over a station folder, with three stored points.
struct Window {
    TempStation station;
    QString data = station.dir.path() + "/Data";
    TFoMsg messages;
    std::unique_ptr<TFoOrvex> main;

    explicit Window(const QByteArray& content) : station("[PROGRAMM]\r\n" + content)
    {
        Startup().Datapath = data;
        Options() = LoadMeasurementSettings();
        SetFoMsg(&messages);
        messages.SetDisplayTime(300);
        main = std::make_unique<TFoOrvex>();
        main->resize(1024, 740);
        main->show();
        main->activateWindow();
        TKennpunkte& k = Acquisition().Kennpunkte;
        int j = -1;
        for (int n = 1; n <= 3; ++n) j = k.Add(j, n * 0.5, n * 100.0, 0, "kV", "\xC2\xB5" "A");
        Acquisition().KennpunktIndex = j;
        Acquisition().ResetRequested = false;
    }
    ~Window() { SetFoMsg(nullptr); }
    QString ini() const { return station.text(); }
    QByteArray file(const QString& name) const { return TempStation::read(data + "/" + name); }
    void save()
    {
        main->SpeichernbtnClick();
        QTest::qWait(50);
    }
    // The screen's own look, the live curve and the limit lines are back.
    void expectScreenRestored() const
    {
        TXyChart* c = main->Chart();
        QCOMPARE(c->BackWall, Options().Farbescope);
        QCOMPARE(c->Series(TXyChart::Kennlinie).color, Options().FarbeKennlinie);
        QVERIFY(c->Series(TXyChart::XY).active && c->Series(TXyChart::Grenzen).active);
        QVERIFY(!c->ShowTitle);
        QVERIFY(main->DisplayLoop()->AnzeigeLaeuft());
        QVERIFY(!main->Saving());
    }
};

}  // namespace orvex::testing
