/*
 * A tool window that collects scope log lines from any thread, keeps them retranslatable and shows
 * them in a TLineLog; the window constructed last is reachable through FoADC.
 */
#include "AdcWindow.h"

#include "InfoPlacement.h"
#include "LineLog.h"
#include "Startup.h"
#include "Translate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace orvex {
namespace {
// QPointer turns null when the window is destroyed, so FoADC then returns null.
QPointer<TFoADC> instance;
}

TFoADC* FoADC() { return instance; }

TFoADC::TFoADC(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FoADC"));
    Memo1 = new TLineLog(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    Memo1->setFocusPolicy(Qt::NoFocus);
    instance = this;
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TFoADC::retranslate);
}

void TFoADC::LogLine(const QString& german, const QString& detail)
{
    if (QThread::currentThread() != thread()) {
        QPointer<TFoADC> self(this);
        // Queued to the window's thread; the QPointer drops the line if the window is gone before
        // it runs.
        QMetaObject::invokeMethod(this, [self, german, detail] {
            if (self) self->LogLine(german, detail);
        }, Qt::QueuedConnection);
        return;
    }
    if (ProgramEndRequested) return;
    // Only texts the language file knows are looked up: the scope's own lines (names,
    // figures, the library's words) are not collected as texts to translate.
    TShownText line(german, detail, TranslateText(german, false) == german);
    lines_ << line;
    while (lines_.size() > TLineLog::kMaxLines) lines_.removeFirst();
    Memo1->LogLine(line.Shown());
}

void TFoADC::retranslate()
{
    setWindowTitle(TranslateDesign(objectName(), QStringLiteral("Info")));
    QStringList shown;
    for (TShownText& l : lines_) {
        l.own = TranslateText(l.german, false) == l.german;
        shown << l.Shown();
    }
    // With no lines the memo is left as it is.
    if (shown.isEmpty()) return;
    Memo1->setPlainText(shown.join(u'\n'));
    Memo1->moveCursor(QTextCursor::End);
}
QStringList TFoADC::Lines() const { return Memo1->Lines(); }

void TFoADC::ShowPlaced()
{
    setGeometry(InfoWindowGeometry(50, QSize(400, 400)));
    show();
}

void TFoADC::keyPressEvent(QKeyEvent* e)
{
    // Either "i" or "I" hides the window; every key is accepted, so none reaches the parent.
    if (e->text().compare(QLatin1String("i"), Qt::CaseInsensitive) == 0) hide();
    e->accept();
}

}  // namespace orvex
