/*
 * Fills the language table from LanguageRows once, in the constructor, and keeps one window of it
 * for the program's life. ChooseLanguage finds the row of the current LCID, runs the dialog
 * modally and reads the LCID back from the chosen row's second column. SelectLanguage applies and
 * stores the result only when it differs from the current language. Headers and buttons are
 * translated again whenever the translator reports a change of language.
 */
#include "LanguageWindow.h"

#include "Config.h"
#include "Translate.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace orvex {
namespace {
// The single window; null until CreateLanguageWindow and again after DestroyLanguageWindow.
std::unique_ptr<TVxTranslator> window;
}

TVxTranslator::TVxTranslator(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("VxTranslator"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    Localesview = new QTableWidget(this);
    Localesview->setObjectName(QStringLiteral("Localesview"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    Localesview->setFont(tahoma);
    Localesview->setColumnCount(6);
    Localesview->setSelectionBehavior(QAbstractItemView::SelectRows);
    Localesview->setSelectionMode(QAbstractItemView::SingleSelection);
    Localesview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Localesview->verticalHeader()->hide();
    Localesview->verticalHeader()->setDefaultSectionSize(21);
    // Widths of the six columns in order; column 0 is then fitted to its contents.
    const int widths[] = {95, 38, 32, 56, 63, 207};
    for (int c = 0; c < 6; ++c) Localesview->setColumnWidth(c, widths[c]);
    // One row per language file, built once.
    const QList<TLanguageRow> rows = LanguageRows();
    Localesview->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TLanguageRow& row = rows[r];
        // A file of no known language leaves its row empty; it reads as LCID 0.
        const QString lcid = row.name.isEmpty() ? QString() : QString::number(row.lcid);
        const QString cells[] = {row.name, lcid, row.abbreviation, row.charset, row.currency, row.codePage};
        for (int c = 0; c < 6; ++c) Localesview->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // The language's name is read whole.
    Localesview->resizeColumnToContents(0);
    v->addWidget(Localesview, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    ESCBtn = new QPushButton(this);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(ESCBtn);
    v->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ESCBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click accepts with the clicked row current, so ChooseLanguage reads that row.
    connect(Localesview, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(504 + 20, 242 + 50);
    // retranslate sets every visible text, so it runs once here and again on each languageChanged.
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TVxTranslator::retranslate);
}

void TVxTranslator::retranslate()
{
    setWindowTitle(TranslateDesign("VxTranslator", QStringLiteral("Sprachauswahl")));
    const char* const headers[] = {"Sprache(Land)", "LCID", "Lng", "Charset", "Währung", "Codepage"};
    QStringList h;
    for (const char* t : headers) h << TranslateDesign("VxTranslator", QString::fromUtf8(t));
    Localesview->setHorizontalHeaderLabels(h);
    OKBtn->setText(TranslateDesign("VxTranslator", QStringLiteral("OK")));
    ESCBtn->setText(TranslateDesign("VxTranslator", QStringLiteral("Abbrechen")));
}

int TVxTranslator::ChooseLanguage()
{
    const int current = CurrentLanguage();
    // The row of the current language; where several have it, the last.
    int row = -1;
    for (int r = 0; r < Localesview->rowCount(); ++r)
        if (Localesview->item(r, 1)->text().toInt() == current) row = r;
    if (row >= 0) Localesview->selectRow(row);
    // Cancel or the close box returns the current LCID, so the caller sees no change.
    if (exec() != QDialog::Accepted) return current;
    const int chosen = Localesview->currentRow();
    // With no current row the current LCID is kept.
    return chosen >= 0 ? Localesview->item(chosen, 1)->text().toInt() : current;
}

void CreateLanguageWindow()
{
    // Repeated calls keep the first window.
    if (window) return;
    window = std::make_unique<TVxTranslator>();
    // A window must go before the application object: the application's destructor
    // calls this first, whichever way the program ends.
    qAddPostRoutine(DestroyLanguageWindow);
}

void DestroyLanguageWindow() { window.reset(); }

TVxTranslator* LanguageWindow() { return window.get(); }

// Without a window the current language is returned, just as on cancel.
int ChooseLanguage() { return window ? window->ChooseLanguage() : CurrentLanguage(); }

void SelectLanguage()
{
    if (!window) return;
    const int chosen = ChooseLanguage();
    // Nothing is applied or written when the same language is chosen or the window is cancelled.
    if (chosen == CurrentLanguage()) return;
    ApplyLanguage(chosen);
    IniWriteInteger(QStringLiteral("PROGRAMM"), QStringLiteral("Language"), chosen);
}

}  // namespace orvex
