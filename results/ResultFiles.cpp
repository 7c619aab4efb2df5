/*
 * Turns one save job into a file set and writes it. WriteResultFiles lets TExportMembers add the
 * xls, crv, csv and picture members in that order, appends the job's further members, then makes
 * the folder, asks once about existing members and writes the set. Each export member's lambda
 * captures the TExportMembers object, which holds the job and hooks by reference, so all three
 * must outlive the set's Write; inside WriteResultFiles they do. A program end requested before or
 * during the run leaves complete false.
 */
#include "ResultFiles.h"

#include "ProgramEnd.h"
#include "Translate.h"

#include <QDir>
#include <QScopeGuard>

namespace orvex {

QString ResultFileName(const TSaveJob& job, const QString& ending)
{
    // The folder joined with stem plus ending, e.g. stem "Test_0007" and ".crv" give the file
    // "Test_0007.crv" inside the folder.
    return QDir(job.folder).filePath(job.stem + ending);
}

namespace {

// The members of the five exports, in their order; each makes its bytes only when the
// set is written, after the question.
class TExportMembers {
public:
    TExportMembers(const TSaveJob& job, const TSaveHooks& hooks) : job_(job), hooks_(hooks) {}

    void AddTo(TFileSet& set) const
    {
        if (job_.xls)
            set.Add(ResultFileName(job_, QStringLiteral(".xls")), [this](QByteArray& bytes, QString&) {
                bytes = XlsBytes(job_.points, job_.decimals, job_.decimalMark, hooks_.xlsProgress);
                // Ends the progress at all points done, whatever XlsBytes reported last.
                if (hooks_.xlsProgress) hooks_.xlsProgress(job_.points.Count(), job_.points.Count());
                return true;
            });
        if (job_.crv)
            set.Add(ResultFileName(job_, QStringLiteral(".crv")), [this](QByteArray& bytes, QString&) {
                busy(TranslateText(QStringLiteral("Speichere Kennlinie als CRV")),
                     [&] { bytes = CrvBytes(job_.points, job_.title, job_.date, job_.decimalMark); });
                return true;
            });
        if (job_.csv)
            set.Add(ResultFileName(job_, job_.csvExtension), [this](QByteArray& bytes, QString&) {
                busy(TranslateText(QStringLiteral("Speichere Kennlinie als CSV")),
                     [&] { bytes = CsvBytes(job_.points, job_.separator, job_.decimalMark); });
                return true;
            });
        // The xy ending has no dot, so that name reads stem plus "xy.jpg".
        if (job_.kennlinieJpg) addPicture(set, TPicture::Kennlinie, QStringLiteral(".jpg"));
        if (job_.lastPicture) addPicture(set, TPicture::LastPicture, QStringLiteral("xy.jpg"));
    }

private:
    template <typename Build>
    void busy(const QString& text, Build build) const
    {
        if (hooks_.showBusy) hooks_.showBusy(text);
        // The guard hides the busy window also when build throws.
        const auto done = qScopeGuard([&] {
            if (hooks_.hideBusy) hooks_.hideBusy();
        });
        build();
    }

    void addPicture(TFileSet& set, TPicture which, const QString& ending) const
    {
        const QString path = ResultFileName(job_, ending);
        set.Add(path, [this, which, path](QByteArray& bytes, QString& error) {
            if (hooks_.pauseDisplay) hooks_.pauseDisplay(which);
            // The screen gets its styling and its live curve back whatever happens below.
            const auto restore = qScopeGuard([&] {
                if (hooks_.restoreDisplay) hooks_.restoreDisplay(which);
            });
            // Without a render hook, or with a null image, bytes stay empty and the member fails
            // with its path in the error.
            const QImage image = hooks_.renderPicture ? hooks_.renderPicture(which) : QImage();
            bytes = image.isNull() ? QByteArray() : JpegBytes(image, 90);
            if (!bytes.isEmpty()) return true;
            error = TranslateText(QStringLiteral("Bild konnte nicht erstellt werden")) + QStringLiteral(": ") + path;
            return false;
        });
    }

    const TSaveJob& job_;
    const TSaveHooks& hooks_;
};

}  // namespace

TSaveOutcome WriteResultFiles(const TSaveJob& job, const TSaveHooks& hooks)
{
    TSaveOutcome out;
    // A program end already requested returns an outcome with nothing written and complete false.
    if (ProgramEndRequested) return out;
    TFileSet set;
    const TExportMembers exports(job, hooks);
    exports.AddTo(set);
    for (const TFileSetMember& m : job.further) set.Add(m);
    // A job with no members counts as complete without making the folder.
    if (set.Members().empty()) {
        out.complete = true;
        return out;
    }
    // mkpath creates missing parents as well and succeeds when the folder exists already.
    if (!QDir().mkpath(job.folder)) {
        out.error =
            TranslateText(QStringLiteral("Verzeichnis kann nicht erstellt werden")) + QStringLiteral(": ") + job.folder;
        return out;
    }
    const QStringList existing = set.Existing();
    // Declined only when asking is on, some members exist, a hook is set and it answers no;
    // without a hook the set replaces the existing files unasked. The kept files are reported as
    // skipped.
    if (job.askOverwrite && !existing.isEmpty() && hooks.confirmOverwrite && !hooks.confirmOverwrite(existing)) {
        out.declined = true;
        out.skipped = existing;
        return out;
    }
    // A program end in the middle leaves the save incomplete: the number stays.
    if (ProgramEndRequested) return out;
    // On failure the set's error reaches the outcome and written stays empty.
    if (!set.Write(&out.error)) return out;
    out.written = set.Written();
    // A program end requested during Write leaves complete false even though the files were
    // written.
    out.complete = !ProgramEndRequested;
    return out;
}

}  // namespace orvex
