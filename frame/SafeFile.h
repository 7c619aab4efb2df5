#pragma once
// The one way the program writes a file: the bytes go to a temporary file beside the
// target, are flushed to the disk and checked, and only then renamed over the target.
// A failed, interrupted or disk-full write never leaves a truncated or empty file
// under the final name and never replaces an earlier good file.
#include <QByteArray>
#include <QString>

#include <vector>

namespace orvex {

// False with the reason in `error` (the system's text, e.g. "No space left on device").
bool SafeWriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files a killed program left beside `path`; those of a process
// that still runs here and those written in the last minute (maybe from another machine
// sharing the folder) stay. Returns how many went.
int RemoveLeftoverTempFiles(const QString& path);

// Several files that belong together, replaced together: each is put down under a
// temporary name beside its target (flushed and checked as above), and only Commit
// renames them over their targets. Should one rename fail, the targets already
// replaced get their old files back, so the group is either wholly new or wholly as
// before. A target to be removed goes with the commit in the same way. What was
// staged and not committed is removed when the group ends.
class TSafeFileGroup {
public:
    TSafeFileGroup() = default;
    TSafeFileGroup(const TSafeFileGroup&) = delete;
    TSafeFileGroup& operator=(const TSafeFileGroup&) = delete;
    ~TSafeFileGroup();

    // False with the reason in `error`; the target is untouched.
    bool Stage(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    void StageRemoval(const QString& path);
    // False with the reason in `error` and the target it concerns in `failedPath`.
    bool Commit(QString* error = nullptr, QString* failedPath = nullptr);

private:
    struct Entry {
        QByteArray target, temp, backup;  // encoded names; temp empty for a removal
        QString path;
        bool hadTarget = false, aside = false, movedAside = false, done = false;
    };
    void rollBack();
    std::vector<Entry> entries_;
    bool committed_ = false;
};

}  // namespace orvex
