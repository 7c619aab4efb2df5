#include "ResultFiles.h"

#include "ProgramEnd.h"
#include "SafeFile.h"
#include "Translate.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace orvex {

QString ResultFileName(const TSaveJob& job, const QString& ending)
{
    return QDir(job.folder).filePath(job.stem + ending);
}

namespace {

class TExportRun {
public:
    TExportRun(const TSaveJob& job, const TSaveHooks& hooks, TSaveOutcome& out) : job_(job), hooks_(hooks), out_(out) {}

    // Each export: false ends the save (the reason is in the outcome).
    bool Xls()
    {
        if (!job_.xls || ProgramEndRequested) return true;
        return text(QStringLiteral(".xls"), QString(), [this] {
            QByteArray bytes = XlsBytes(job_.points, job_.decimals, job_.decimalMark, hooks_.xlsProgress);
            if (hooks_.xlsProgress) hooks_.xlsProgress(job_.points.Count(), job_.points.Count());
            return bytes;
        });
    }
    bool Crv()
    {
        if (!job_.crv || ProgramEndRequested) return true;
        return text(QStringLiteral(".crv"), TranslateText(QStringLiteral("Speichere Kennlinie als CRV")),
                    [this] { return CrvBytes(job_.points, job_.title, job_.date, job_.decimalMark); });
    }
    bool Csv()
    {
        if (!job_.csv || ProgramEndRequested) return true;
        return text(job_.csvExtension, TranslateText(QStringLiteral("Speichere Kennlinie als CSV")),
                    [this] { return CsvBytes(job_.points, job_.separator, job_.decimalMark); });
    }
    bool Picture(TPicture which)
    {
        const bool due = which == TPicture::Kennlinie ? job_.kennlinieJpg : job_.lastPicture;
        if (!due || ProgramEndRequested) return true;
        if (hooks_.pauseDisplay) hooks_.pauseDisplay(which);
        // The screen gets its styling and its live curve back whatever happens below.
        const auto restore = qScopeGuard([&] {
            if (hooks_.restoreDisplay) hooks_.restoreDisplay(which);
        });
        const QString path =
            ResultFileName(job_, which == TPicture::Kennlinie ? QStringLiteral(".jpg") : QStringLiteral("xy.jpg"));
        switch (commonStart(path)) {
        case Start::Skip: return true;
        case Start::Fail: return false;
        case Start::Write: break;
        }
        const QImage image = hooks_.renderPicture ? hooks_.renderPicture(which) : QImage();
        const QByteArray jpeg = image.isNull() ? QByteArray() : JpegBytes(image, 90);
        if (jpeg.isEmpty()) {
            out_.error = TranslateText(QStringLiteral("Bild konnte nicht erstellt werden")) + QStringLiteral(": ") + path;
            return false;
        }
        return write(path, jpeg);
    }

private:
    enum class Start { Write, Skip, Fail };

    // The folder first (with its parents), then the overwrite question for this one file.
    Start commonStart(const QString& path)
    {
        if (!QDir().mkpath(job_.folder)) {
            out_.error = TranslateText(QStringLiteral("Verzeichnis kann nicht erstellt werden")) + QStringLiteral(": ") +
                         job_.folder;
            return Start::Fail;
        }
        if (job_.askOverwrite && QFileInfo::exists(path) && hooks_.confirmOverwrite && !hooks_.confirmOverwrite(path)) {
            out_.skipped << path;
            return Start::Skip;
        }
        return Start::Write;
    }

    template <typename Build>
    bool text(const QString& ending, const QString& busyText, Build build)
    {
        const QString path = ResultFileName(job_, ending);
        switch (commonStart(path)) {
        case Start::Skip: return true;
        case Start::Fail: return false;
        case Start::Write: break;
        }
        if (!busyText.isEmpty() && hooks_.showBusy) hooks_.showBusy(busyText);
        const auto done = qScopeGuard([&] {
            if (!busyText.isEmpty() && hooks_.hideBusy) hooks_.hideBusy();
        });
        return write(path, build());
    }

    bool write(const QString& path, const QByteArray& bytes)
    {
        QString why;
        if (!SafeWriteFile(path, bytes, &why)) {
            out_.error = TranslateText(QStringLiteral("Datei kann nicht geschrieben werden")) + QStringLiteral(": ") +
                         path + QStringLiteral("<BR>") + why;
            return false;
        }
        out_.written << path;
        return true;
    }

    const TSaveJob& job_;
    const TSaveHooks& hooks_;
    TSaveOutcome& out_;
};

}  // namespace

TSaveOutcome WriteResultFiles(const TSaveJob& job, const TSaveHooks& hooks)
{
    TSaveOutcome out;
    TExportRun run(job, hooks, out);
    const bool ok = run.Xls() && run.Crv() && run.Csv() && run.Picture(TPicture::Kennlinie) &&
                    run.Picture(TPicture::LastPicture);
    // A program end in the middle leaves the save incomplete: the number stays.
    out.complete = ok && !ProgramEndRequested;
    return out;
}

}  // namespace orvex
