/*
 * Builds the panel as four titled groups of caption and value rows, and keeps every group box and
 * caption with its German text so that Retranslate can set their titles and captions again
 * whenever the language changes. The value fields are found later by the object names that field()
 * gives them, so Show works only while those names match the names in the constructor's rows.
 * Scale resizes only the labels that carry the "field" property, and paint colours each field by
 * whether its setting is selected.
 */
#include "SettingsPanel.h"

#include "Translate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

TSettingsPanel::TSettingsPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SettingsPanel"));
    setFixedWidth(230);
    auto* col = new QVBoxLayout(this);
    // Adds one group box with a caption in column 0 and a value field in column 1 for each row. It
    // records the box and the captions in texts_ and returns the captions in row order, so the
    // caller can grey them one by one.
    auto group = [&](const char* title, std::initializer_list<std::pair<const char*, const char*>> rows) {
        auto* box = new QGroupBox(this);
        texts_.push_back({box, title});
        auto* g = new QGridLayout(box);
        int r = 0;
        QList<QLabel*> captions;
        for (auto [caption, name] : rows) {
            auto* c = new QLabel(box);
            texts_.push_back({c, caption});
            g->addWidget(c, r, 0);
            g->addWidget(field(name), r, 1);
            captions << c;
            ++r;
        }
        col->addWidget(box);
        return captions;
    };
    group("A  Strom", {{"Bereich", "Strombereich"}, {"Limit", "StromLimit"}});
    group("B  Spannung", {{"Bereich", "SpannungsBereich"}, {"Limit", "SpannungsLimit"}});
    group("C  Messung", {{"Rate", "Messrate"}, {"Element", "MessElement"}});
    const auto d = group("D  Spannung einstellen",
                         {{"Manuell", "SpannungsSollwertManuell"}, {"Autostart", "SpannungsStartwert"}, {"Schritte", "SpannungsSchrittweite"}});
    // Group D has three rows, so d[0], d[1] and d[2] are the Manuell, Autostart and Schritte
    // captions in the order given above. Reordering those rows changes which caption Show greys.
    manuell_ = d[0];
    autostart_ = d[1];
    schritte_ = d[2];
    col->addStretch();
    // Sets every text once now, because the connection below only acts on a later language change.
    Retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TSettingsPanel::Retranslate);
}

void TSettingsPanel::Retranslate()
{
    for (const auto& [widget, german] : texts_) {
        // Each German text is translated under the "FoOrvex" context. The widget's kind decides
        // whether it becomes a group title or a label text.
        const QString t = TranslateDesign("FoOrvex", QString::fromUtf8(german));
        if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setTitle(t);
        else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(t);
    }
}

QLabel* TSettingsPanel::field(const char* name)
{
    auto* f = new QLabel(this);
    f->setObjectName(QLatin1String(name));
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The property marks value labels, so Scale can tell them apart from the captions, which lack
    // it.
    f->setProperty("field", true);
    QFont font = f->font();
    font.setPixelSize(18);
    font.setBold(true);
    f->setFont(font);
    f->setMinimumHeight(30);
    return f;
}

void TSettingsPanel::Scale(int windowWidth)
{
    // For a 1920-pixel window the width is 1920*16/100 = 307, inside 230..420, and the field font
    // is 1920/60 = 32 px, inside 18..34. The minimum height is then 32 + 12 = 44.
    setFixedWidth(std::clamp(windowWidth * 16 / 100, 230, 420));
    const int px = std::clamp(windowWidth / 60, 18, 34);
    for (QLabel* f : findChildren<QLabel*>()) {
        if (f->property("field").isNull()) continue;
        QFont font = f->font();
        font.setPixelSize(px);
        f->setFont(font);
        f->setMinimumHeight(px + 12);
    }
}

void TSettingsPanel::paint(QLabel* f, const TPanelField& v)
{
    f->setText(v.text);
    // The text is always lime. The background is black for the selected setting and grey for the
    // others.
    f->setStyleSheet(QStringLiteral("color: lime; background: %1; padding: 2px 6px;")
                         .arg(v.selected ? QStringLiteral("black") : QStringLiteral("rgb(128,128,128)")));
    f->setProperty("selected", v.selected);
}

void TSettingsPanel::caption(QLabel* c, bool active)
{
    c->setStyleSheet(active ? QStringLiteral("color: black;") : QStringLiteral("color: rgb(128,128,128);"));
}

void TSettingsPanel::Show(const TPanelView& v)
{
    paint(findChild<QLabel*>(QStringLiteral("Strombereich")), v.stromBereich);
    paint(findChild<QLabel*>(QStringLiteral("StromLimit")), v.stromLimit);
    paint(findChild<QLabel*>(QStringLiteral("SpannungsBereich")), v.spannungsBereich);
    paint(findChild<QLabel*>(QStringLiteral("SpannungsLimit")), v.spannungsLimit);
    paint(findChild<QLabel*>(QStringLiteral("Messrate")), v.messrate);
    paint(findChild<QLabel*>(QStringLiteral("MessElement")), v.messElement);
    paint(findChild<QLabel*>(QStringLiteral("SpannungsSollwertManuell")), v.sollwert);
    paint(findChild<QLabel*>(QStringLiteral("SpannungsStartwert")), v.startwert);
    paint(findChild<QLabel*>(QStringLiteral("SpannungsSchrittweite")), v.schrittweite);
    caption(manuell_, v.manuellActive);
    caption(autostart_, v.autostartActive);
    caption(schritte_, v.schritteActive);
}

}  // namespace orvex
