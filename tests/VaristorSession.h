#pragma once
// The program at a varistor ramp on the virtual station, ready to measure and save.
#include "StationSession.h"

struct VaristorSession : StationSession {
    QString data = stationDir + "/Data";
    QByteArray file(const QString& name) const
    {
        QFile f(data + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The varistor ramp ready to start: 1 mA range with its limit at 80 %, 1 kV range,
    // element "1 +", from 300 V in steps of 5 V, one per pulse; saves by the panel's key.
    // `moreIni` follows the [PROGRAMM] keys.
    void startVaristorRamp(const QByteArray& moreIni = {})
    {
        startProgram("AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=1\r\nStromLimit=80\r\nSpannungsLimit=100\r\n"
                     "SpannungsStartwert=300\r\nSpannungsSchrittweite=5\r\nFTastenbelegung=3\r\nTiteleingeben=false\r\n"
                     "LetzterVersuchsPfad=" + stationDir.toUtf8() + "/Data/Probe\r\nLetzteVersuchsNr=1\r\n" + moreIni,
                     ORVEX_VIRTUAL_SCOPE);
        waitFor("A;", 5000);
        QThread::msleep(300);
        // A list knob moves one entry per turn message.
        for (const char* turn : {"A+1", "A+1", "A+1", "A+1", "A+1", "A+1", "B+1", "B+1", "C+1"}) {
            station.say(QString("panel ") + turn);
            QThread::msleep(150);
        }
    }
    QString ini() const
    {
        QFile f(stationDir + "/Config/VENDRICK.INI");
        f.open(QIODevice::ReadOnly);
        return orvex::FromAnsi(f.readAll());
    }
    // One series up to the trip (the "X;" that ends it sent).
    bool seriesUpToTheTrip()
    {
        const qsizetype offs = sentCommands().count("X;");
        station.say("panel S");
        const bool tripped = waitUntil([offs](const QStringList& c) { return c.count("X;") > offs; }, 20000).count("X;") > offs;
        QThread::msleep(500);
        return tripped;
    }
    // One series up to the trip, saved by the panel's key; true when its CRV is there.
    bool seriesAndSave(int number)
    {
        seriesUpToTheTrip();
        return save(number);
    }
    // A save by the panel's key; true when the CRV of the given running number is there.
    bool save(int number)
    {
        station.say("panel F");
        const QString crv = data + QString("/Probe_%1.crv").arg(number, 4, 10, QChar('0'));
        for (int waited = 0; waited < 10000 && !QFile::exists(crv); waited += 50) QThread::msleep(50);
        QThread::msleep(300);
        return QFile::exists(crv);
    }
};
