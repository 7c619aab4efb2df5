#pragma once
// Writing the result files of one save: the five exports in their order, each from the
// same snapshot, and any further members, as one file set (FileSet.h): one overwrite
// question for the set, and the set is replaced whole or not at all. The questions, the
// busy window and the pictures belong to the main window and come in as hooks, so this
// part runs (and is tested) without one.
#include "Export.h"
#include "FileSet.h"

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
    // Further members of the set (a side file, a report), after the five: asked for,
    // written and replaced together with them.
    std::vector<TFileSetMember> further;
};

enum class TPicture { Kennlinie, LastPicture };

struct TSaveHooks {
    // One question for the whole set: the members that exist already (full names, in
    // the set's order); true when the set may replace them.
    std::function<bool(const QStringList& existing)> confirmOverwrite;
    std::function<void(const QString& text)> showBusy;  // the text is translated already
    std::function<void()> hideBusy;
    std::function<void(int done, int all)> xlsProgress;
    // Around the making of a picture: the display pauses, and is restored afterwards
    // whatever happened.
    std::function<void(TPicture)> pauseDisplay;
    std::function<QImage(TPicture)> renderPicture;
    std::function<void(TPicture)> restoreDisplay;
};

struct TSaveOutcome {
    bool complete = false;  // the whole set was written
    bool declined = false;  // the overwrite was declined: nothing was written
    QString error;          // what ended the save, for the operator; nothing was written then
    QStringList written;    // full names, in order
    QStringList skipped;    // the existing files kept by a declined overwrite
};

// The full name of one result file.
QString ResultFileName(const TSaveJob& job, const QString& ending);
TSaveOutcome WriteResultFiles(const TSaveJob& job, const TSaveHooks& hooks);

}  // namespace orvex
