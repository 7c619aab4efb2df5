/*
 * Builds the chart's context menu with empty texts. retranslate then fills them, once at
 * construction and again whenever the translator reports a new language. The actions are public so
 * that the owner can connect them; Vorherige1 starts disabled.
 */
#include "ChartMenu.h"

#include "Translate.h"

#include <QActionGroup>

namespace orvex {

TChartMenu::TChartMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("Chartmenu"));
    Grafikeinstellen1 = addAction(QString());
    Setup1 = addAction(QString());
    Druckauswahl = addMenu(QString());
    // Radio items; as in the original their check marks are not set.
    aktuellesBild1 = Druckauswahl->addAction(QString());
    Kennlinie1 = Druckauswahl->addAction(QString());
    Sprache1 = addAction(QString());
    addSeparator();
    ReferenzLaden1 = addAction(QString());
    ReferenzEntfernen1 = addAction(QString());
    addSeparator();
    Archiv1 = addAction(QString());
    Vorherige1 = addMenu(QString());
    Vorherige1->setEnabled(false);
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TChartMenu::retranslate);
}

void TChartMenu::retranslate()
{
    // Each text is looked up under the menu's object name, with the design text as the key.
    auto tr = [](const char* german) { return TranslateDesign(QStringLiteral("Chartmenu"), QString::fromUtf8(german)); };
    Grafikeinstellen1->setText(tr("Grafik einstellen"));
    Setup1->setText(tr("Setup"));
    Druckauswahl->setTitle(tr("Druckauswahl"));
    aktuellesBild1->setText(tr("aktuelles Bild"));
    Kennlinie1->setText(tr("Kennlinie"));
    Sprache1->setText(tr("Sprache"));
    ReferenzLaden1->setText(tr("Referenzkennlinie laden …"));
    ReferenzEntfernen1->setText(tr("Referenzkennlinie entfernen"));
    // The tab and F5 are added after the lookup, so the shortcut hint is not part of the key; Qt
    // shows the text after a tab in the shortcut column.
    Archiv1->setText(tr("Archiv …") + QStringLiteral("\tF5"));
    Vorherige1->setTitle(tr("Vorherige Kennlinien entfernen"));
}

}  // namespace orvex
