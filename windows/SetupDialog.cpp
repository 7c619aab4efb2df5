/*
 * Settings dialog in three groups: display colours and brightness, which files a save writes, and
 * the sample rates and record times. FormShow loads the widgets from the options and scope state
 * while Loading is set, so their change signals write nothing back. Farbenaendern applies display
 * changes at once and calls the chart hook. SaveSettings checks both frequencies first, then
 * writes the options, the scope state and the ini file in one batch, and CloseBtnClick saves,
 * hides and calls applySetup. Texts are German keys kept in the "german" property and translated
 * on each language change, and an event filter on every child sends Esc and End to handleKey.
 */
#include "SetupDialog.h"

#include "Config.h"
#include "MeasurementState.h"
#include "ScopeState.h"
#include "SettingsModel.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {
namespace {

// Both the translation context and the dialog's object name.
const QString S = QStringLiteral("FoOrvexSetup");
QString design(const char* german) { return TranslateDesign(S, QString::fromUtf8(german)); }

// The colours a colour box offers, as the platform's standard list names them.
const std::pair<const char*, QRgb> kColours[] = {
    {"Schwarz", 0x000000}, {"Kastanienbraun", 0x800000}, {"Grün", 0x008000}, {"Olivgrün", 0x808000},
    {"Marineblau", 0x000080}, {"Violett", 0x800080}, {"Blaugrün", 0x008080}, {"Grau", 0x808080},
    {"Silber", 0xC0C0C0}, {"Rot", 0xFF0000}, {"Hellgrün", 0x00FF00}, {"Gelb", 0xFFFF00},
    {"Blau", 0x0000FF}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"Weiß", 0xFFFFFF},
    {"Dollargrün", 0xC0DCC0}, {"Himmelblau", 0xA6CAF0}, {"Creme", 0xFFFBF0}, {"Mittelgrau", 0xA4A0A0},
};

QIcon swatch(const QColor& c)
{
    // A 16 × 12 swatch filled with the colour and outlined with the painter's default pen; the
    // temporary painter ends with the statement, before the pixmap becomes the icon.
    QPixmap p(16, 12);
    p.fill(c);
    QPainter(&p).drawRect(0, 0, 15, 11);
    return QIcon(p);
}

// The rates offered; the boxes are editable, so any other whole number can be typed and
// SaveSettings checks it.
const char* const kFrequencies[] = {"5000000", "2500000", "2000000", "1250000", "1000000", "625000", "500000", "312500",
                                    "250000",  "156250",  "100000",  "78125",   "50000",   "25000",  "10000"};

void setPanelColour(QFrame* panel, const QColor& c)
{
    panel->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(c.name()));
    // The colour itself is kept as a property next to the style sheet.
    panel->setProperty("colour", c);
}

}  // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    // Texts stay empty here and Retranslate fills them; the item data is the colour, which is what
    // findData and Color compare and return.
    for (const auto& [name, rgb] : kColours) addItem(swatch(QColor(rgb)), QString(), QColor(rgb));
    Retranslate();
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TColorBox::Retranslate()
{
    int k = 0;
    // Relies on the first items being kColours in order; an entry appended by SetColor lies past
    // them and keeps its hex name.
    for (const auto& [name, rgb] : kColours) setItemText(k++, TranslateDesign(S, QString::fromUtf8(name)));
}

void TColorBox::SetColor(const QColor& c)
{
    // A stored colour missing from the list is appended once; setting it again finds that entry,
    // so no duplicate is added.
    int i = findData(c);
    if (i < 0) {
        // Kept as it was stored: an entry of its own at the end.
        addItem(swatch(c), c.name().toUpper(), c);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

QColor TColorBox::Color() const { return currentData().value<QColor>(); }

// A tool window with a title bar but no close button, so it is left only by the button, Esc or
// End.
TFoOrvexSetup::TFoOrvexSetup(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(S);
    auto* row = new QHBoxLayout(this);
    // Labels carry no object name, so they are kept in labels_ for retranslate; check boxes are
    // found with findChildren instead.
    auto label = [this](const char* german) {
        auto* l = new QLabel(this);
        l->setProperty("german", QString::fromUtf8(german));
        labels_ << l;
        return l;
    };
    auto check = [this](const char* name, const char* german) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        c->setProperty("german", QString::fromUtf8(german));
        return c;
    };

    darstellung_ = new QGroupBox(this);
    darstellung_->setProperty("german", QStringLiteral("Darstellung"));
    auto* d = new QGridLayout(darstellung_);
    checkhelligkeit = check("checkhelligkeit", "Intensität");
    Edithelligkeit = new QSlider(Qt::Horizontal, this);
    Edithelligkeit->setObjectName(QStringLiteral("Edithelligkeit"));
    // The slider position is the inverse of the stored brightness; see brightness().
    Edithelligkeit->setRange(0, 255);
    Panel1 = new QFrame(this);
    Panel2 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2->setObjectName(QStringLiteral("Panel2"));
    for (QFrame* p : {Panel1, Panel2}) p->setFixedSize(24, 16);
    CheckAllepunkte = check("CheckAllepunkte", "Alle Punkte");
    d->addWidget(checkhelligkeit, 0, 0);
    auto* preview = new QHBoxLayout;
    preview->addWidget(Edithelligkeit, 1);
    preview->addWidget(Panel1);
    preview->addWidget(Panel2);
    d->addLayout(preview, 0, 1);
    d->addWidget(CheckAllepunkte, 1, 0, 1, 2);
    // boxes and boxNames pair by position: rows start at 2, below the brightness and all-points
    // rows, so boxNames[r - 2] names the current box, and both lists must keep the same order and
    // count.
    const std::pair<TColorBox**, const char*> boxes[] = {
        {&EDITFarbeDCansteigend, "DC ansteigend"}, {&EditFarbeDCabfallend, "DC abfallend"}, {&EditFarbeAC, "AC"},
        {&EditFarbeKennlinie, "Kennlinie"},        {&EditFarbeSkalax, "Skala Spannung"},   {&EditfarbeSkalay, "Skala Strom"},
        {&EditFarbePanel, "Scoperahmen"},          {&EditFarbeScope, "Scope"},             {&editFarbeGrenzwerte, "Grenzwerte"},
        {&EditFarbeGrid, "Grid"},
    };
    const char* const boxNames[] = {"EDITFarbeDCansteigend", "EditFarbeDCabfallend", "EditFarbeAC", "EditFarbeKennlinie",
                                    "EditFarbeSkalax", "EditfarbeSkalay", "EditFarbePanel", "EditFarbeScope",
                                    "editFarbeGrenzwerte", "EditFarbeGrid"};
    int r = 2;
    for (const auto& [box, german] : boxes) {
        *box = new TColorBox(this);
        (*box)->setObjectName(QLatin1String(boxNames[r - 2]));
        d->addWidget(label(german), r, 0);
        d->addWidget(*box, r, 1);
        ++r;
        // The characteristic's colour changes the chart only when saved.
        if (*box != EditFarbeKennlinie)
            connect(*box, &QComboBox::currentIndexChanged, this, &TFoOrvexSetup::Farbenaendern);
    }
    // Brightness and all-points also apply while the dialog is open.
    connect(checkhelligkeit, &QCheckBox::toggled, this, &TFoOrvexSetup::Farbenaendern);
    connect(CheckAllepunkte, &QCheckBox::toggled, this, &TFoOrvexSetup::Farbenaendern);
    connect(Edithelligkeit, &QSlider::valueChanged, this, &TFoOrvexSetup::Farbenaendern);
    row->addWidget(darstellung_);

    datenablage_ = new QGroupBox(this);
    datenablage_->setProperty("german", QStringLiteral("Datenablage"));
    auto* a = new QVBoxLayout(datenablage_);
    CheckTiteleingeben = check("CheckTiteleingeben", "Titeleingabe beim Speichern");
    checkdateiautomatik = check("checkdateiautomatik", "Dateinamem automatisch");
    CheckSpeichernalsjpg = check("CheckSpeichernalsjpg", "Speichern Bild ohne Kurve");
    checkSpeichernletztesBild = check("checkSpeichernletztesBild", "Speichern Bild mit Kurve");
    checkspeichernalsxls = check("checkspeichernalsxls", "Speichern als XLS");
    SpeichernalsCRV = check("SpeichernalsCRV", "Speichern als CRV");
    // CRV is always saved: the box stays ticked and cannot be changed, and SaveSettings reads
    // nothing from it.
    SpeichernalsCRV->setChecked(true);
    SpeichernalsCRV->setEnabled(false);
    checkPDFBericht = check("checkPDFBericht", "PDF-Bericht");
    for (QCheckBox* c : {CheckTiteleingeben, checkdateiautomatik, CheckSpeichernalsjpg, checkSpeichernletztesBild,
                         checkspeichernalsxls, SpeichernalsCRV, checkPDFBericht})
        a->addWidget(c);
    a->addStretch();
    row->addWidget(datenablage_);

    samplerate_ = new QGroupBox(this);
    samplerate_->setProperty("german", QStringLiteral("Samplerate"));
    auto* s = new QGridLayout(samplerate_);
    auto frequencies = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        for (const char* f : kFrequencies) c->addItem(QLatin1String(f));
        return c;
    };
    EditSamplefreqDC = frequencies("EditSamplefreqDC");
    EditSamplefreqAC = frequencies("EditSamplefreqAC");
    EdittimeDC = new QSpinBox(this);
    EdittimeDC->setObjectName(QStringLiteral("EdittimeDC"));
    // QSpinBox clamps a stored value outside these ranges (5 to 15 ms for DC, 5 to 25 ms for AC)
    // when FormShow sets it.
    EdittimeDC->setRange(5, 15);
    EditTimeAC = new QSpinBox(this);
    EditTimeAC->setObjectName(QStringLiteral("EditTimeAC"));
    EditTimeAC->setRange(5, 25);
    EditMaxwerterkennung = new QComboBox(this);
    EditMaxwerterkennung->setObjectName(QStringLiteral("EditMaxwerterkennung"));
    // Four empty items named in retranslate; the index is stored as MAxMethode.
    for (int k = 0; k < 4; ++k) EditMaxwerterkennung->addItem(QString());
    s->addWidget(label("DC "), 0, 0);
    s->addWidget(EditSamplefreqDC, 0, 1);
    s->addWidget(label("AC "), 1, 0);
    s->addWidget(EditSamplefreqAC, 1, 1);
    s->addWidget(label("DC "), 2, 0);
    s->addWidget(EdittimeDC, 2, 1);
    s->addWidget(label("ms"), 2, 2);
    s->addWidget(label("AC "), 3, 0);
    s->addWidget(EditTimeAC, 3, 1);
    s->addWidget(label("ms"), 3, 2);
    s->addWidget(label("Maximalwerterkennung "), 4, 0, 1, 3);
    s->addWidget(EditMaxwerterkennung, 5, 0, 1, 3);
    CloseBtn = new QPushButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // With auto-default off, Enter in a field does not press the button and save.
    CloseBtn->setAutoDefault(false);
    connect(CloseBtn, &QPushButton::clicked, this, &TFoOrvexSetup::CloseBtnClick);
    s->setRowStretch(6, 1);
    s->addWidget(CloseBtn, 7, 0, 1, 3);
    row->addWidget(samplerate_);

    // The dialog sees its keys before its controls (an edit field would take End).
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TFoOrvexSetup::retranslate);
}

void TFoOrvexSetup::retranslate()
{
    setWindowTitle(design("Einstellungen Orvex"));
    for (QGroupBox* g : {darstellung_, datenablage_, samplerate_})
        g->setTitle(TranslateDesign(S, g->property("german").toString()));
    for (QCheckBox* c : findChildren<QCheckBox*>()) c->setText(TranslateDesign(S, c->property("german").toString()));
    for (QLabel* l : labels_) l->setText(TranslateDesign(S, l->property("german").toString()));
    for (TColorBox* box : findChildren<TColorBox*>()) box->Retranslate();
    const char* const methods[4] = {"automatisch", "geometrisch", "Spannung", "Strom"};
    // Text k belongs to MAxMethode value k.
    for (int k = 0; k < 4; ++k) EditMaxwerterkennung->setItemText(k, design(methods[k]));
    CloseBtn->setText(design("übernehmen + zuück"));
}

void TFoOrvexSetup::ShowSetup()
{
    // Loaded first, so adjustSize fits any appended colour entries; then centred on the primary
    // screen's free area when there is one.
    FormShow();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void TFoOrvexSetup::FormShow()
{
    // Guards Farbenaendern: each SetColor below emits a change, which would otherwise write
    // half-loaded widget values into the options.
    Loading = true;
    const TMeasurementOptions& o = Options();
    const TScopeState& sc = Scope();
    // Whole hertz: the frequency in force may be a fraction (the scope's nearest).
    EditSamplefreqDC->setCurrentText(QString::number(std::llround(sc.SamplefreqDC.load())));
    EditSamplefreqAC->setCurrentText(QString::number(std::llround(sc.SamplefreqAC.load())));
    EdittimeDC->setValue(o.ZeitDCms);
    EditTimeAC->setValue(o.ZeitACms);
    // A stored value outside 0 to 3 shows as the nearest method.
    EditMaxwerterkennung->setCurrentIndex(std::clamp(o.MAxMethode, 0, 3));
    CheckTiteleingeben->setChecked(o.Titeleingeben);
    checkdateiautomatik->setChecked(o.DateiAutomatik);
    CheckSpeichernalsjpg->setChecked(o.SpeichernalsJpg);
    checkSpeichernletztesBild->setChecked(o.SpeichernletztesBild);
    checkspeichernalsxls->setChecked(o.SpeichernalsXLS);
    checkPDFBericht->setChecked(o.PDFBericht);
    checkhelligkeit->setChecked(o.Helligkeitverwenden);
    // Ticked when no hook is set.
    CheckAllepunkte->setChecked(hooks_.allePunkte ? hooks_.allePunkte() : true);
    // Inverse of brightness(): stored 255 gives slider 1, and anything above 255 gives 0.
    Edithelligkeit->setValue(std::clamp(256 - o.HelligkeitMaximal, 0, 255));
    EDITFarbeDCansteigend->SetColor(o.FarbeDCansteigend);
    EditFarbeDCabfallend->SetColor(o.FarbeDCabfallend);
    EditFarbeAC->SetColor(o.FarbeAC);
    EditFarbeKennlinie->SetColor(o.FarbeKennlinie);
    EditFarbeSkalax->SetColor(o.FarbeSkalaX);
    EditfarbeSkalay->SetColor(o.FarbeSkalay);
    EditFarbePanel->SetColor(o.FarbeScopepanel);
    EditFarbeScope->SetColor(o.Farbescope);
    editFarbeGrenzwerte->SetColor(o.FarbeGrenzwerte);
    EditFarbeGrid->SetColor(o.FarbeGrid);
    UpdatePreview();
    Loading = false;
}

// 256 minus the slider, kept within a byte: the slider at 0 means full brightness, not
// a wrap to none.
int TFoOrvexSetup::brightness() const { return std::clamp(256 - Edithelligkeit->value(), 0, 255); }

void TFoOrvexSetup::UpdatePreview()
{
    // 65793 is 0x010101, so the slider value is copied into each colour byte: slider 128 gives
    // mask 0x808080, and red 0xFF0000 is previewed as 0x800000.
    const QRgb mask = QRgb(Edithelligkeit->value()) * 65793u;
    setPanelColour(Panel1, QColor(EDITFarbeDCansteigend->Color().rgb() & mask & 0xFFFFFFu));
    setPanelColour(Panel2, QColor(EditFarbeDCabfallend->Color().rgb() & mask & 0xFFFFFFu));
}

void TFoOrvexSetup::Farbenaendern()
{
    // Also skips the characteristic's colour and the rates, which only SaveSettings takes.
    if (Loading) return;
    UpdatePreview();
    TMeasurementOptions& o = Options();
    o.Helligkeitverwenden = checkhelligkeit->isChecked();
    if (hooks_.setAllePunkte) hooks_.setAllePunkte(CheckAllepunkte->isChecked());
    o.FarbeGrenzwerte = editFarbeGrenzwerte->Color();
    o.FarbeSkalaX = EditFarbeSkalax->Color();
    o.FarbeSkalay = EditfarbeSkalay->Color();
    o.FarbeScopepanel = EditFarbePanel->Color();
    o.Farbescope = EditFarbeScope->Color();
    o.FarbeGrid = EditFarbeGrid->Color();
    o.FarbeDCansteigend = EDITFarbeDCansteigend->Color();
    o.FarbeDCabfallend = EditFarbeDCabfallend->Color();
    o.FarbeAC = EditFarbeAC->Color();
    o.HelligkeitMaximal = brightness();
    if (hooks_.styleChart) hooks_.styleChart();
}

bool TFoOrvexSetup::SaveSettings(QString* error)
{
    // Both frequencies are checked before anything changes.
    const double maxFrequency = Scope().SampleFreqMax;
    qint64 frequency[2] = {};
    QComboBox* texts[2] = {EditSamplefreqDC, EditSamplefreqAC};
    for (int k = 0; k < 2; ++k) {
        bool ok = false;
        frequency[k] = texts[k]->currentText().trimmed().toLongLong(&ok);
        // Only whole numbers pass: "2500000.5" and "5e6" fail to parse. With a maximum of 5e6,
        // typing 6000000 reports the range 1 to 5000000 Hz, focuses that box and changes nothing.
        if (!ok || frequency[k] < 1 || (maxFrequency > 0 && frequency[k] > maxFrequency) || frequency[k] > 1000000000) {
            if (error)
                *error = TranslateText(QStringLiteral("Ungültige Samplerate: ")) + texts[k]->currentText() +
                         TranslateText(QStringLiteral(" (ganze Zahl von 1 bis ")) +
                         QString::number(std::llround(maxFrequency > 0 ? maxFrequency : 1e9)) + QStringLiteral(" Hz)");
            texts[k]->setFocus();
            return false;
        }
    }
    TMeasurementOptions& o = Options();
    TScopeState& sc = Scope();
    // The times go to both the options and the scope state.
    sc.SamplefreqDC = double(frequency[0]);
    sc.SamplefreqAC = double(frequency[1]);
    o.ZeitDCms = EdittimeDC->value();
    o.ZeitACms = EditTimeAC->value();
    sc.ZeitDCms = o.ZeitDCms;
    sc.ZeitACms = o.ZeitACms;
    o.Titeleingeben = CheckTiteleingeben->isChecked();
    o.DateiAutomatik = checkdateiautomatik->isChecked();
    o.SpeichernalsJpg = CheckSpeichernalsjpg->isChecked();
    o.SpeichernletztesBild = checkSpeichernletztesBild->isChecked();
    o.SpeichernalsXLS = checkspeichernalsxls->isChecked();
    o.PDFBericht = checkPDFBericht->isChecked();
    o.Helligkeitverwenden = checkhelligkeit->isChecked();
    const bool allePunkte = CheckAllepunkte->isChecked();
    if (hooks_.setAllePunkte) hooks_.setAllePunkte(allePunkte);
    o.HelligkeitMaximal = brightness();
    o.FarbeDCansteigend = EDITFarbeDCansteigend->Color();
    o.FarbeDCabfallend = EditFarbeDCabfallend->Color();
    o.FarbeAC = EditFarbeAC->Color();
    o.FarbeGrenzwerte = editFarbeGrenzwerte->Color();
    o.FarbeSkalaX = EditFarbeSkalax->Color();
    o.FarbeSkalay = EditfarbeSkalay->Color();
    o.FarbeScopepanel = EditFarbePanel->Color();
    o.FarbeKennlinie = EditFarbeKennlinie->Color();
    o.Farbescope = EditFarbeScope->Color();
    o.FarbeGrid = EditFarbeGrid->Color();
    o.MAxMethode = EditMaxwerterkennung->currentIndex();
    // The measurement state gets the method too.
    Measurement().MAxMethode = o.MAxMethode;

    {
        // One write of the file for all keys.
        TIniBatch batch;
        const QString A = QStringLiteral("ADCSetup"), P = QStringLiteral("Programm");
        // Checked above to be at most 1e9, so the value fits an int.
        IniWriteInteger(A, QStringLiteral("SamplefreqAC"), int(frequency[1]));
        IniWriteInteger(A, QStringLiteral("SamplefreqDC"), int(frequency[0]));
        IniWriteInteger(A, QStringLiteral("ZeitDCms"), o.ZeitDCms);
        IniWriteInteger(A, QStringLiteral("ZeitACms"), o.ZeitACms);
        if (hooks_.dataPath) IniWriteString(QStringLiteral("Path"), QStringLiteral("Datapath"), hooks_.dataPath());
        IniWriteBool(P, QStringLiteral("DateiAutomatik"), o.DateiAutomatik);
        IniWriteBool(P, QStringLiteral("TitelEingeben"), o.Titeleingeben);
        IniWriteBool(P, QStringLiteral("SpeichernAlsJPG"), o.SpeichernalsJpg);
        IniWriteBool(P, QStringLiteral("SpeichernAlsXLS"), o.SpeichernalsXLS);
        IniWriteBool(P, QStringLiteral("SpeichernletztesBild"), o.SpeichernletztesBild);
        IniWriteBool(P, QStringLiteral("PDFBericht"), o.PDFBericht);
        // Not edited here; the current option is written back as it stands.
        IniWriteBool(P, QStringLiteral("Kennlinieanzeigen"), o.KennlinieAnzeigen);
        IniWriteInteger(P, QStringLiteral("HelligkeitMaximal"), o.HelligkeitMaximal);
        IniWriteBool(P, QStringLiteral("Helligkeitverwenden"), o.Helligkeitverwenden);
        IniWriteBool(P, QStringLiteral("AllePunkteMalen"), allePunkte);
        const std::pair<const char*, QColor> colours[] = {
            {"FarbeDCansteigend", o.FarbeDCansteigend}, {"FarbeDCabfallend", o.FarbeDCabfallend}, {"FarbeAC", o.FarbeAC},
            {"FarbeGrenzwerte", o.FarbeGrenzwerte},     {"FarbeSkalaX", o.FarbeSkalaX},         {"FarbeSkalaY", o.FarbeSkalay},
            {"FarbeScopepanel", o.FarbeScopepanel},     {"FarbeKennlinie", o.FarbeKennlinie},   {"Farbescope", o.Farbescope},
            {"FarbeGrid", o.FarbeGrid},
        };
        for (const auto& [key, colour] : colours) IniWriteInteger(P, QLatin1String(key), ColorToInt(colour));
        IniWriteInteger(P, QStringLiteral("MAxMethode"), o.MAxMethode);
    }
    // Runs after the block above has ended the batch.
    if (hooks_.saveChartLayout) hooks_.saveChartLayout();
    return true;
}

void TFoOrvexSetup::CloseBtnClick()
{
    QString error;
    if (!SaveSettings(&error)) {
        // The dialog stays open with focus on the rejected box.
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    hide();
    // Hidden before the hook applies the new setup.
    if (hooks_.applySetup) hooks_.applySetup();
}

bool TFoOrvexSetup::handleKey(int key)
{
    if (key == Qt::Key_Escape) {
        hide();  // nothing written; colours already applied stay for this run
        return true;
    }
    // End acts like the button, including the warning when a rate is rejected.
    if (key == Qt::Key_End) {
        CloseBtnClick();
        return true;
    }
    return false;
}

bool TFoOrvexSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Only while shown and only without modifiers, so Ctrl+End and the like still reach the
    // control.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* k = static_cast<QKeyEvent*>(event);
        // An open colour or frequency list keeps its own Esc.
        auto* w = qobject_cast<QWidget*>(watched);
        // A popup list is a window of its own and fails the window check, so it keeps its own
        // keys.
        if (w && w->window() == this && k->modifiers() == Qt::NoModifier && handleKey(k->key())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFoOrvexSetup::keyPressEvent(QKeyEvent* e)
{
    // Keys that reach the dialog itself, when no child took them.
    if (e->modifiers() == Qt::NoModifier && handleKey(e->key())) return;
    QDialog::keyPressEvent(e);
}

}  // namespace orvex
