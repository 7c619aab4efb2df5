/*
 * Builds the two-row top bar and keeps the state field, the figures and the verdict up to date
 * from the values the main window sets. The state field shows the first of three things: the
 * standing states (link, panel, trip) joined together on red, else the saved name on green until
 * the single-shot timer clears it, else the waiting prompt on blue. When none applies, the field
 * is hidden. Each setter stores its value and redraws. SetWaitingFor, SetVerdict, SetFigures and
 * SetArchivePending skip the redraw when nothing changed. Retranslate redraws the state and the
 * figures too, because their words are translated at drawing time.
 */
#include "TopBar.h"

#include "Translate.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvex {

TTopBar::TTopBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TopPanel"));
    // The bar holds the keyboard focus at start, so the main window's keys work at once.
    setFocusPolicy(Qt::StrongFocus);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* storage = new QHBoxLayout;
    auto* display = new QHBoxLayout;
    rows->addLayout(storage);
    rows->addLayout(display);

    pathLabel_ = new QLabel(this);
    pathLabel_->setObjectName(QStringLiteral("PfadLabel"));
    auto* pathLabel = pathLabel_;
    storage->addWidget(pathLabel);
    Testpfad = new QLineEdit(this);
    Testpfad->setObjectName(QStringLiteral("Testpfad"));
    TestpfadButton = new QToolButton(this);
    TestpfadButton->setText(QStringLiteral("…"));
    TestpfadButton->setFocusPolicy(Qt::NoFocus);
    Testheader = new QLineEdit(this);
    Testheader->setObjectName(QStringLiteral("Testheader"));
    Testheader->setMaxLength(30);
    // At least 20 characters stay visible in both storage fields.
    const int twenty = QFontMetrics(Testpfad->font()).horizontalAdvance(QString(20, u'M')) * 3 / 4 + 12;
    Testpfad->setMinimumWidth(twenty);
    Testheader->setMinimumWidth(twenty);
    storage->addWidget(Testpfad, 2);
    storage->addWidget(TestpfadButton);
    storage->addWidget(Testheader, 1);
    indexLabel_ = new QLabel(this);
    indexLabel_->setObjectName(QStringLiteral("IndexLabel"));
    auto* indexLabel = indexLabel_;
    storage->addWidget(indexLabel);
    LfdNr = new QSpinBox(this);
    LfdNr->setObjectName(QStringLiteral("LfdNr"));
    LfdNr->setRange(1, 9999);
    storage->addWidget(LfdNr);
    storage->addSpacing(12);

    Speichernbtn = new QPushButton(this);
    Speichernbtn->setObjectName(QStringLiteral("Speichernbtn"));
    XYTbtn = new QPushButton(this);
    XYTbtn->setObjectName(QStringLiteral("xytBtn"));
    Printbtn = new QPushButton(this);
    Printbtn->setObjectName(QStringLiteral("PrintBtn"));
    Endebtn = new QPushButton(this);
    Endebtn->setObjectName(QStringLiteral("Endebtn"));
    // These buttons take no focus, so a click leaves the keyboard focus with the bar.
    for (QPushButton* b : {Speichernbtn, XYTbtn, Printbtn, Endebtn}) {
        b->setFocusPolicy(Qt::NoFocus);
        storage->addWidget(b);
    }

    CursorCheck = new QCheckBox(this);
    CursorCheck->setObjectName(QStringLiteral("useCursor"));
    CheckKennlinieanzeigen = new QCheckBox(this);
    CheckKennlinieanzeigen->setObjectName(QStringLiteral("CheckKennlinieanzeigen"));
    for (QCheckBox* c : {CursorCheck, CheckKennlinieanzeigen}) {
        c->setFocusPolicy(Qt::NoFocus);  // the keys stay with the bar
        display->addWidget(c);
    }
    StromMax = new QLabel(this);
    StromMax->setObjectName(QStringLiteral("StromMax"));
    SpannungMax = new QLabel(this);
    SpannungMax->setObjectName(QStringLiteral("SpannungMax"));
    for (QLabel* l : {StromMax, SpannungMax}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        display->addWidget(l, 1);
    }
    aktivlabel = new QLabel(this);
    aktivlabel->setObjectName(QStringLiteral("aktivlabel"));
    aktivlabel->setFixedSize(20, 20);
    display->addWidget(aktivlabel);
    Zustand = new QLabel(this);
    Zustand->setObjectName(QStringLiteral("Zustand"));
    Zustand->setTextFormat(Qt::PlainText);  // a saved name is shown as written
    Zustand->hide();
    // On timeout the saved name is cleared and the field falls back to the waiting prompt, or
    // hides. ShowSaved restarts the timer, so a second save within kSavedMs shows its name for the
    // full time again.
    savedTimer_.setSingleShot(true);
    savedTimer_.setInterval(kSavedMs);
    connect(&savedTimer_, &QTimer::timeout, this, [this] {
        saved_.clear();
        showState();
    });
    display->addWidget(Zustand, 2);
    Verdict = new QLabel(this);
    Verdict->setObjectName(QStringLiteral("Verdict"));
    Verdict->setAlignment(Qt::AlignCenter);
    Verdict->hide();
    display->addWidget(Verdict);
    Figures = new QLabel(this);
    Figures->setObjectName(QStringLiteral("Figures"));
    Figures->setAlignment(Qt::AlignCenter);
    Figures->setStyleSheet(QStringLiteral("padding: 2px 8px;"));
    Figures->hide();
    display->addWidget(Figures);
    // Gives the readouts a font before the main window reports its width: 1024/70 = 14 px, with a
    // minimum width of 98 px.
    Scale(1024);
    Retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TTopBar::Retranslate);
}

void TTopBar::Retranslate()
{
    auto tr = [](const char* german) { return TranslateDesign("FoOrvex", QString::fromUtf8(german)); };
    pathLabel_->setText(tr("Pfad Datenablage"));
    indexLabel_->setText(tr("Index"));
    Speichernbtn->setText(tr("Speichern"));
    Speichernbtn->setToolTip(tr("[ F3 ]  Messreihe speichern"));
    XYTbtn->setText(tr("XYT"));
    XYTbtn->setToolTip(tr("[ F2 ]  xy-t-Darstellung"));
    Printbtn->setText(tr("Print"));
    Printbtn->setToolTip(tr("[ F4 ]  Drucken Scopebild/Kennlinie"));
    Endebtn->setText(tr("Ende"));
    Endebtn->setToolTip(tr("[ ENDE ]  Programm beenden "));
    CursorCheck->setText(tr("&Cursor"));
    CheckKennlinieanzeigen->setText(tr("&Kennlinie"));
    // The state and figure texts contain translated words, so they are rebuilt here as well.
    showState();
    showFigures();
}

void TTopBar::SetFigures(const QString& text)
{
    if (text == figures_) return;
    figures_ = text;
    showFigures();
}

void TTopBar::SetArchivePending(int count)
{
    if (count == archivePending_) return;
    archivePending_ = count;
    showFigures();
}

void TTopBar::showFigures()
{
    QString text = figures_;
    // Appends the pending count after three spaces, or with no spaces when there are no figures.
    // For example, "U=470" with 2 pending gives "U=470   Archiv: 2 ausstehend" in German. A count
    // of 0 or below adds nothing.
    if (archivePending_ > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral("   ")) + TranslateText(QStringLiteral("Archiv:")) + u' ' +
                QString::number(archivePending_) + u' ' + TranslateText(QStringLiteral("ausstehend"));
    // The label hides when neither figures nor a pending count remain.
    Figures->setVisible(!text.isEmpty());
    Figures->setText(text);
}

void TTopBar::SetLinkState(const TShownText& text)
{
    link_ = text;
    showState();
}

void TTopBar::SetPanelState(const TShownText& text)
{
    panel_ = text;
    showState();
}

void TTopBar::SetTripState(const TShownText& text)
{
    trip_ = text;
    showState();
}

void TTopBar::ShowSaved(const QString& name)
{
    saved_ = name;
    savedTimer_.start();
    showState();
}

void TTopBar::SetWaitingFor(TWaitFor what)
{
    // Asked for on every lamp beat: only a change redraws.
    if (what == waitFor_) return;
    waitFor_ = what;
    showState();
}

void TTopBar::SetVerdict(const QString& text, const char* colour)
{
    // Called for every drawn record: only a change restyles the label.
    const QString key = text + u'|' + QLatin1String(colour);
    if (key == verdictKey_) return;
    verdictKey_ = key;
    // An empty text hides the verdict, whatever the colour.
    Verdict->setVisible(!text.isEmpty());
    Verdict->setText(text);
    Verdict->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; padding: 2px 10px;")
                               .arg(QLatin1String(colour)));
}

QString TTopBar::StateText() const
{
    QStringList parts;
    // The order is link, panel, trip; empty states are skipped.
    for (const TShownText* t : {&link_, &panel_, &trip_})
        if (!t->isEmpty()) parts << t->Shown();
    return parts.join(QStringLiteral("  ·  "));
}

// Visibility is judged relative to the bar, so a hidden bar still reports what the field holds. A
// hidden field reports an empty text.
QString TTopBar::StateField() const { return Zustand->isVisibleTo(this) ? Zustand->text() : QString(); }

void TTopBar::showState()
{
    QString text = StateText();
    const char* background = "#c00000";
    // The saved name shows only when there is no standing state. A standing state hides it while
    // its timer keeps running.
    if (text.isEmpty() && !saved_.isEmpty()) {
        text = TranslateText(QStringLiteral("Gespeichert")) + QStringLiteral(": ") + saved_;
        background = "#006400";
    } else if (text.isEmpty()) {
        background = "#24496e";
        if (waitFor_ == TWaitFor::Element) text = TranslateText(QStringLiteral("Messelement wählen"));
        else if (waitFor_ == TWaitFor::Start) text = TranslateText(QStringLiteral("S startet die Messung"));
    }
    Zustand->setText(text);
    Zustand->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; padding: 2px 8px;")
                               .arg(QLatin1String(background)));
    Zustand->setVisible(!text.isEmpty());
}

void TTopBar::SetLamp(const char* colour)
{
    // A radius of half the 20x20 size makes the lamp round.
    aktivlabel->setStyleSheet(QStringLiteral("border-radius: 10px; background: %1;").arg(QLatin1String(colour)));
}

void TTopBar::Scale(int windowWidth)
{
    // For a 1920-pixel window this gives 1920/70 = 27 px, inside 14..30, and a minimum width of
    // 189 px.
    const int px = std::clamp(windowWidth / 70, 14, 30);
    for (QLabel* l : {StromMax, SpannungMax}) {
        QFont f = l->font();
        f.setPixelSize(px);
        f.setBold(true);
        l->setFont(f);
        l->setMinimumWidth(px * 7);
    }
}

}  // namespace orvex
