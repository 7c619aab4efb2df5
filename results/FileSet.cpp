/*
 * Collects the members of one save and writes them through a TSafeFileGroup. Producers run and
 * their bytes are staged in set order, and removals are staged only for targets present at that
 * moment. A producer or staging failure returns before Commit, and Written() is filled only after
 * Commit succeeds.
 */
#include "FileSet.h"

#include "SafeFile.h"
#include "Translate.h"

#include <QFileInfo>

namespace orvex {

void TFileSet::Add(const QString& path, TProduceFile produce) { members_.push_back({path, std::move(produce)}); }

void TFileSet::Add(const QString& path, const QByteArray& bytes)
{
    // The bytes are captured by value, so this producer never fails and gives the same bytes on
    // every Write.
    Add(path, [bytes](QByteArray& out, QString&) {
        out = bytes;
        return true;
    });
}

void TFileSet::Remove(const QString& path) { members_.push_back({path, {}}); }

void TFileSet::Add(TFileSetMember member) { members_.push_back(std::move(member)); }

QStringList TFileSet::Existing() const
{
    QStringList out;
    for (const TFileSetMember& m : members_)
        if (QFileInfo::exists(m.path) && !out.contains(m.path)) out << m.path;
    return out;
}

bool TFileSet::Write(QString* error)
{
    // Cleared first, so after a failed Write, Written() is empty.
    written_.clear();
    TSafeFileGroup group;
    QStringList staged;
    for (const TFileSetMember& m : members_) {
        if (!m.produce) {
            if (QFileInfo::exists(m.path)) group.StageRemoval(m.path);
            continue;
        }
        QByteArray bytes;
        QString why;
        if (!m.produce(bytes, why)) {
            if (error) *error = why;
            return false;
        }
        if (!group.Stage(m.path, bytes, &why)) {
            if (error) *error = FileWriteErrorText(m.path, why);
            return false;
        }
        staged << m.path;
    }
    QString why, failed;
    if (!group.Commit(&why, &failed)) {
        if (error) *error = FileWriteErrorText(failed, why);
        return false;
    }
    written_ = staged;
    return true;
}

QString FileWriteErrorText(const QString& path, const QString& why)
{
    return TranslateText(QStringLiteral("Datei kann nicht geschrieben werden")) + QStringLiteral(": ") + path +
           QStringLiteral("<BR>") + why;
}

}  // namespace orvex
