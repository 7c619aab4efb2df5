/*
 * Keeps a read-only, unwrapped plain-text log of at most kMaxLines lines. LogLine appends at once
 * on the widget's own thread and otherwise queues the append, guarded by a QPointer and the
 * program-end flag. Each append rebuilds the whole text from Lines(), drops the oldest lines and
 * scrolls to the end.
 */
#include "LineLog.h"

#include "Startup.h"

#include <QCoreApplication>
#include <QFont>
#include <QPointer>
#include <QThread>

namespace orvex {

TLineLog::TLineLog(QWidget* parent) : QPlainTextEdit(parent)
{
    QFont f(QStringLiteral("Lucida Console"));
    f.setStyleHint(QFont::Monospace);
    setFont(f);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setReadOnly(true);
}

void TLineLog::LogLine(const QString& line)
{
    if (ProgramEndRequested) return;
    if (QThread::currentThread() == thread()) {
        append(line);
        return;
    }
    QPointer<TLineLog> self(this);
    QMetaObject::invokeMethod(this, [self, line] {
        if (self && !ProgramEndRequested) self->append(line);
    }, Qt::QueuedConnection);
}

void TLineLog::append(const QString& line)
{
    QStringList lines = Lines();
    while (lines.size() > kMaxLines - 1) lines.removeFirst();
    lines << line;
    // One display update for the removals and the append.
    setPlainText(lines.join(u'\n'));
    moveCursor(QTextCursor::End);
}

QStringList TLineLog::Lines() const
{
    const QString t = toPlainText();
    // An empty document gives no lines rather than one empty line.
    if (t.isEmpty() && document()->blockCount() <= 1) return {};
    return t.split(u'\n');
}

}  // namespace orvex
