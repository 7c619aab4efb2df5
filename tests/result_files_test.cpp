// One save's result files on disk: order and switches, one overwrite question for the
// set, and a failure anywhere that leaves the old set whole.
#include "ResultFiles.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStorageInfo>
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
    QList<QStringList> asked;  // the files listed by each question
    QStringList events;
    bool answer = true;
    bool nullPicture = false;

    TSaveHooks hooks()
    {
        TSaveHooks h;
        h.confirmOverwrite = [this](const QStringList& existing) {
            QStringList n;
            for (const QString& p : existing) n << QFileInfo(p).fileName();
            asked << n;
            return answer;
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

// Every file of a folder with its bytes, hidden ones (left-over temporaries) included.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden)) out[n] = readAll(folder + "/" + n);
    return out;
}

// A further member of the set, as a side file would be.
TFileSetMember sideFile(const QString& folder, const QByteArray& bytes)
{
    return {folder + "/Probe_0007_ref.txt", [bytes](QByteArray& out, QString&) {
                out = bytes;
                return true;
            }};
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

TEST(ResultFiles, OneQuestionForTheWholeSet)
{
    QTemporaryDir dir;
    Recorder first;
    TSaveJob j = job(dir.path());
    j.further = {sideFile(dir.path(), "alt\r\n")};
    ASSERT_TRUE(WriteResultFiles(j, first.hooks()).complete);
    EXPECT_TRUE(first.asked.isEmpty());
    const auto before = contents(dir.path());
    ASSERT_EQ(before.size(), 6);

    // The same number again: one question listing every existing file; "Nein" writes
    // nothing at all, the side file included.
    j.points.U = {300, 400, 500};
    j.points.I = {3, 4, 5};
    j.further = {sideFile(dir.path(), "neu\r\n")};
    Recorder second;
    second.answer = false;
    const TSaveOutcome no = WriteResultFiles(j, second.hooks());
    EXPECT_FALSE(no.complete);
    EXPECT_TRUE(no.declined);
    EXPECT_TRUE(no.error.isEmpty());
    EXPECT_TRUE(no.written.isEmpty());
    const QStringList all{"Probe_0007.xls", "Probe_0007.crv", "Probe_0007.csv", "Probe_0007.jpg", "Probe_0007xy.jpg",
                          "Probe_0007_ref.txt"};
    EXPECT_EQ(second.asked, QList<QStringList>{all});
    EXPECT_EQ(contents(dir.path()), before);
    // Nothing was even made: the display was never paused.
    EXPECT_TRUE(second.events.isEmpty());

    // "Ja" replaces the whole set.
    Recorder third;
    const TSaveOutcome yes = WriteResultFiles(j, third.hooks());
    EXPECT_TRUE(yes.complete);
    EXPECT_EQ(names(yes.written), all);
    EXPECT_EQ(third.asked.size(), 1);
    EXPECT_TRUE(readAll(dir.filePath("Probe_0007.csv")).contains("500,00000000"));
    EXPECT_EQ(readAll(dir.filePath("Probe_0007_ref.txt")), "neu\r\n");

    // A member of an earlier set that this one does not write goes with it; without
    // the question every file is replaced silently.
    j.askOverwrite = false;
    j.further = {{dir.filePath("Probe_0007_ref.txt"), {}}};
    Recorder fourth;
    fourth.answer = false;
    EXPECT_EQ(WriteResultFiles(j, fourth.hooks()).written.size(), 5);
    EXPECT_TRUE(fourth.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Probe_0007_ref.txt")));
    EXPECT_EQ(contents(dir.path()).size(), 5);
}

TEST(ResultFiles, FailureLeavesTheOldSetWhole)
{
    struct Case {
        const char* what;
        std::function<void(TSaveJob&, Recorder&, const QString& dir)> arrange;
        const char* error;
    };
    const Case cases[] = {
        {"folder cannot be made",
         [](TSaveJob& j, Recorder&, const QString& dir) {
             QFile f(dir + "/plain");
             f.open(QIODevice::WriteOnly);
             j.folder = dir + "/plain/sub";
         },
         "Verzeichnis kann nicht erstellt werden"},
        // Everything is put down, then the rename over the CSV fails: the XLS and CRV
        // already renamed get their old files back.
        {"CSV cannot be replaced",
         [](TSaveJob&, Recorder&, const QString& dir) {
             QFile::remove(dir + "/Probe_0007.csv");
             QDir(dir).mkpath("Probe_0007.csv");
         },
         "Datei kann nicht geschrieben werden: "},
        {"picture cannot be made", [](TSaveJob&, Recorder& r, const QString&) { r.nullPicture = true; },
         "Bild konnte nicht erstellt werden"},
        {"the disk is full at the CSV",
         [](TSaveJob& j, Recorder&, const QString& dir) {
             // Room for the new spreadsheet and CRV, not for the CSV as well.
             for (int k = 0; k < 20000; ++k) {
                 j.points.U.push_back(k * 0.001);
                 j.points.I.push_back(k * 0.01);
             }
             const qint64 room = XlsBytes(j.points, j.decimals, j.decimalMark).size() +
                                 CrvBytes(j.points, j.title, j.date, j.decimalMark).size() + 64 * 1024;
             QFile filler(dir + "/.filler");
             filler.open(QIODevice::WriteOnly);
             const QByteArray block(4096, 'x');
             while (QStorageInfo(dir).bytesAvailable() > room && filler.write(block) == block.size()) filler.flush();
         },
         "Datei kann nicht geschrieben werden: "},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const SmallDisk disk(dir.path(), "2m");
        if (QByteArray(c.what).contains("disk") && !disk.mounted) continue;  // needs root for the small disk
        TSaveJob j = job(dir.path());
        j.further = {sideFile(dir.path(), "alt\r\n")};
        Recorder r0;
        ASSERT_TRUE(WriteResultFiles(j, r0.hooks()).complete) << c.what;
        j.further = {sideFile(dir.path(), "neu\r\n")};
        j.askOverwrite = false;
        j.points.U = {300, 400, 500};
        j.points.I = {3, 4, 5};
        Recorder r;
        c.arrange(j, r, dir.path());
        auto before = contents(dir.path());
        before.remove(".filler");
        const TSaveOutcome out = WriteResultFiles(j, r.hooks());
        EXPECT_FALSE(out.complete) << c.what;
        EXPECT_TRUE(out.error.startsWith(c.error)) << c.what << ": " << out.error.toStdString();
        EXPECT_TRUE(out.written.isEmpty()) << c.what;
        auto after = contents(dir.path());
        after.remove(".filler");
        EXPECT_EQ(after.keys(), before.keys()) << c.what;
        EXPECT_TRUE(after == before) << c.what;
        // The busy window and the display are given back whatever happened.
        EXPECT_EQ(r.events.filter("busy").size(), r.events.filter("idle").size()) << c.what;
        EXPECT_EQ(r.events.filter("pause").size(), r.events.filter("restore").size()) << c.what;
    }
}
