// One save's result files on disk: order and switches, the overwrite question per file,
// and a failure that ends the save while the earlier files stay.
#include "ResultFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Recorder {
    QStringList asked, events;
    QStringList declined;  // endings answered "Nein"
    bool nullPicture = false;

    TSaveHooks hooks()
    {
        TSaveHooks h;
        h.confirmOverwrite = [this](const QString& path) {
            asked << QFileInfo(path).fileName();
            for (const QString& e : declined)
                if (path.endsWith(e)) return false;
            return true;
        };
        h.showBusy = [this](const QString& t) { events << "busy " + t; };
        h.hideBusy = [this] { events << "idle"; };
        h.pauseDisplay = [this](TPicture p) { events << QString("pause %1").arg(int(p)); };
        h.restoreDisplay = [this](TPicture p) { events << QString("restore %1").arg(int(p)); };
        h.renderPicture = [this](TPicture) {
            if (nullPicture) return QImage();
            QImage image(1024, 768, QImage::Format_RGB32);
            image.fill(Qt::white);
            return image;
        };
        return h;
    }
};

TSaveJob job(const QString& folder)
{
    TSaveJob j;
    j.points = {{100, 200}, {1, 2}, "V", QString::fromUtf8("µA")};
    j.folder = folder;
    j.stem = "Probe_0007";
    j.title = "Titel";
    return j;
}

QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    return out;
}

}  // namespace

TEST(ResultFiles, SwitchesChooseTheFilesInTheirOrder)
{
    struct Case {
        const char* what;
        bool xls, crv, csv, jpg, last;
        const char* extension;
        QStringList expected;
    };
    const Case cases[] = {
        {"all", true, true, true, true, true, ".csv",
         {"Probe_0007.xls", "Probe_0007.crv", "Probe_0007.csv", "Probe_0007.jpg", "Probe_0007xy.jpg"}},
        {"text only, own extension", false, true, true, false, false, ".txt", {"Probe_0007.crv", "Probe_0007.txt"}},
        {"pictures only", false, false, false, true, true, ".csv", {"Probe_0007.jpg", "Probe_0007xy.jpg"}},
        {"nothing", false, false, false, false, false, ".csv", {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Recorder r;
        TSaveJob j = job(dir.filePath("a/b"));  // missing parents are made
        j.xls = c.xls, j.crv = c.crv, j.csv = c.csv, j.kennlinieJpg = c.jpg, j.lastPicture = c.last;
        j.csvExtension = c.extension;
        const TSaveOutcome out = WriteResultFiles(j, r.hooks());
        EXPECT_TRUE(out.complete) << c.what << out.error.toStdString();
        EXPECT_EQ(names(out.written), c.expected) << c.what;
        for (const QString& p : out.written) EXPECT_GT(QFileInfo(p).size(), 0) << p.toStdString();
        EXPECT_TRUE(r.asked.isEmpty()) << c.what;
    }
}

TEST(ResultFiles, OverwriteIsAskedPerFile)
{
    QTemporaryDir dir;
    Recorder first;
    TSaveJob j = job(dir.path());
    ASSERT_TRUE(WriteResultFiles(j, first.hooks()).complete);
    const QByteArray oldCrv = readAll(dir.filePath("Probe_0007.crv"));

    // The second save of the same number: one question per existing file; "Nein" for
    // the CRV and the characteristic picture skips only those.
    j.points.U = {300, 400, 500};
    j.points.I = {3, 4, 5};
    Recorder second;
    second.declined = {".crv", "_0007.jpg"};
    const TSaveOutcome out = WriteResultFiles(j, second.hooks());
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(second.asked, QStringList({"Probe_0007.xls", "Probe_0007.crv", "Probe_0007.csv", "Probe_0007.jpg",
                                         "Probe_0007xy.jpg"}));
    EXPECT_EQ(names(out.skipped), QStringList({"Probe_0007.crv", "Probe_0007.jpg"}));
    EXPECT_EQ(readAll(dir.filePath("Probe_0007.crv")), oldCrv);
    EXPECT_TRUE(readAll(dir.filePath("Probe_0007.csv")).contains("500,00000000"));
    // A declined picture still gives the display back.
    EXPECT_EQ(second.events.filter("e 0"), QStringList({"pause 0", "restore 0"}));

    // Without the question every file is replaced silently.
    j.askOverwrite = false;
    Recorder third;
    third.declined = {".crv"};
    EXPECT_EQ(WriteResultFiles(j, third.hooks()).written.size(), 5);
    EXPECT_TRUE(third.asked.isEmpty());
}

TEST(ResultFiles, FailureEndsTheSaveAndKeepsEarlierFiles)
{
    struct Case {
        const char* what;
        std::function<void(TSaveJob&, Recorder&, const QString& dir)> arrange;
        QStringList written;
        const char* error;
    };
    const Case cases[] = {
        {"folder cannot be made",
         [](TSaveJob& j, Recorder&, const QString& dir) {
             QFile f(dir + "/plain");
             f.open(QIODevice::WriteOnly);
             j.folder = dir + "/plain/sub";
         },
         {}, "Verzeichnis kann nicht erstellt werden"},
        {"CSV cannot be written",
         [](TSaveJob&, Recorder&, const QString& dir) { QDir(dir).mkpath("Probe_0007.csv"); },
         {"Probe_0007.xls", "Probe_0007.crv"}, "Datei kann nicht geschrieben werden"},
        {"picture cannot be made",
         [](TSaveJob&, Recorder& r, const QString&) { r.nullPicture = true; },
         {"Probe_0007.xls", "Probe_0007.crv", "Probe_0007.csv"}, "Bild konnte nicht erstellt werden"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Recorder r;
        TSaveJob j = job(dir.path());
        j.askOverwrite = false;
        c.arrange(j, r, dir.path());
        const TSaveOutcome out = WriteResultFiles(j, r.hooks());
        EXPECT_FALSE(out.complete) << c.what;
        EXPECT_TRUE(out.error.startsWith(c.error)) << c.what << ": " << out.error.toStdString();
        EXPECT_EQ(names(out.written), c.written) << c.what;
        for (const QString& p : out.written) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Probe_0007xy.jpg"))) << c.what;
        // The busy window and the display are given back whatever happened.
        EXPECT_EQ(r.events.filter("busy").size(), r.events.filter("idle").size()) << c.what;
        EXPECT_EQ(r.events.filter("pause").size(), r.events.filter("restore").size()) << c.what;
    }
}
