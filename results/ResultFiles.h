#pragma once
// Writing the result files of one save: the five exports in their order, each from the
// same snapshot, each through the safe write. The questions, the busy window and the
// pictures belong to the main window and come in as hooks, so this part runs (and is
// tested) without one.
#include "Export.h"

#include <QDate>
#include <QImage>
#include <QStringList>

#include <functional>

namespace orvex {

struct TSaveJob {
    TSeriesSnapshot points;
    QString folder;        // the data folder; made with its parents before every file
    QString stem;          // test name + "_" + four-digit number
    QString title;         // TOPIC of the characteristic file
    QDate date = QDate::currentDate();
    QChar decimalMark = u',';
    QChar separator = u';';
    QString csvExtension = QStringLiteral(".csv");
    int decimals = 4;      // of the spreadsheet's values
    bool xls = true, crv = true, csv = true;
    bool kennlinieJpg = true;  // the characteristic picture (only while the characteristic is recorded)
    bool lastPicture = true;   // the picture of the screen, "xy.jpg"
    bool askOverwrite = true;
};

enum class TPicture { Kennlinie, LastPicture };

struct TSaveHooks {
    // An existing file: true when it may be replaced.
    std::function<bool(const QString& path)> confirmOverwrite;
    std::function<void(const QString& text)> showBusy;  // the text is translated already
    std::function<void()> hideBusy;
    std::function<void(int done, int all)> xlsProgress;
    // Around a picture: the display pauses before the file's name is even checked, and
    // is restored afterwards whatever happened (also after a declined overwrite).
    std::function<void(TPicture)> pauseDisplay;
    std::function<QImage(TPicture)> renderPicture;
    std::function<void(TPicture)> restoreDisplay;
};

struct TSaveOutcome {
    bool complete = false;  // every file due was written or declined
    QString error;          // what ended the save, for the operator
    QStringList written;    // full names, in order
    QStringList skipped;    // declined overwrites
};

// The full name of one result file.
QString ResultFileName(const TSaveJob& job, const QString& ending);
TSaveOutcome WriteResultFiles(const TSaveJob& job, const TSaveHooks& hooks);

}  // namespace orvex
