#pragma once
// The files of one save as one set: they are replaced together or not at all. Every
// member is made first and put down under a temporary name beside its target; only
// when all of them are on the disk are they renamed over their targets, together
// (frame/SafeFile's group). A member that cannot be made or written leaves every
// target as it was. Whoever owns the set asks one question for it, listing the members
// that exist already (Existing), before Write.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvex {

// Makes a member's bytes; false with the operator's text in `error` when it cannot.
using TProduceFile = std::function<bool(QByteArray& bytes, QString& error)>;

struct TFileSetMember {
    QString path;         // full name
    TProduceFile produce;  // none: a file of an earlier set that this one removes
};

class TFileSet {
public:
    void Add(const QString& path, TProduceFile produce);
    void Add(const QString& path, const QByteArray& bytes);
    // A target of an earlier save that this save does not write and that would
    // contradict it: removed with the set (only when the set is written).
    void Remove(const QString& path);
    void Add(TFileSetMember member);

    const std::vector<TFileSetMember>& Members() const { return members_; }
    // The members' targets that are on the disk now, in the set's order.
    QStringList Existing() const;
    // Makes, stages and commits every member. False with the operator's text in
    // `error` (translated, names the file); then no target has changed.
    bool Write(QString* error = nullptr);
    // After a successful Write: the files written, in order (removals not listed).
    const QStringList& Written() const { return written_; }

private:
    std::vector<TFileSetMember> members_;
    QStringList written_;
};

// The text of a file that cannot be written: "Datei kann nicht geschrieben werden: <path><BR><why>".
QString FileWriteErrorText(const QString& path, const QString& why);

}  // namespace orvex
