/*
 * A modal dialog that edits the chart's series 0 to 2. For each one it offers a line-or-points
 * combo and a title field, both filled from the chart when the dialog is built. Execute runs it
 * and reports whether it was accepted. Nothing reaches the chart before accept: it checks every
 * title, writes each kind and trimmed title back, refreshes the chart and closes. Cancel therefore
 * leaves the chart as it was.
 */
#include "ChartEditor.h"

#include "Ansi.h"
#include "IniFile.h"
#include "Translate.h"
#include "XyChart.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace orvex {

TChartEditor::TChartEditor(TXyChart& chart, QWidget* parent) : QDialog(parent), chart_(chart)
{
    setObjectName(QStringLiteral("ChartEditor1"));
    const QString S = objectName();
    setWindowTitle(TranslateDesign(S, QStringLiteral("Grafik einstellen")));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(TranslateDesign(S, QStringLiteral("Reihe")), this), 0, 0);
    grid->addWidget(new QLabel(TranslateDesign(S, QStringLiteral("Darstellung")), this), 0, 1);
    grid->addWidget(new QLabel(TranslateDesign(S, QStringLiteral("Titel")), this), 0, 2);
    const char* const names[3] = {"XY", "Grenzen", "Kennlinie"};
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(new QLabel(TranslateText(QString::fromLatin1(names[k])), this), k + 1, 0);
        kinds_[k] = new QComboBox(this);
        kinds_[k]->setObjectName(QStringLiteral("Kind%1").arg(k));
        kinds_[k]->addItem(TranslateDesign(S, QStringLiteral("Linie")));
        kinds_[k]->addItem(TranslateDesign(S, QStringLiteral("Punkte")));
        // Only Points maps to index 1; every other kind shows as "Linie", so accepting unchanged
        // turns any such series into FastLine.
        kinds_[k]->setCurrentIndex(chart.Series(k).kind == TChartSeries::Kind::Points ? 1 : 0);
        titles_[k] = new QLineEdit(chart.Series(k).title, this);
        titles_[k]->setObjectName(QStringLiteral("Title%1").arg(k));
        titles_[k]->setMinimumWidth(220);
        grid->addWidget(kinds_[k], k + 1, 1);
        grid->addWidget(titles_[k], k + 1, 2);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(TranslateDesign(S, QStringLiteral("Abbrechen")));
    buttons->button(QDialogButtonBox::Help)->setText(TranslateDesign(S, QStringLiteral("Hilfe")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        QMessageBox::information(this, windowTitle(),
                                 TranslateText(QStringLiteral("Für jede Reihe: Darstellung als Linie oder als Punkte, und ihr Titel. Die Einstellung bleibt für den nächsten Start gespeichert.")));
    });
    // The button box spans all three columns of row 4, under the three series rows 1 to 3.
    grid->addWidget(buttons, 4, 0, 1, 3);
}

bool TChartEditor::Execute() { return exec() == QDialog::Accepted; }

void TChartEditor::accept()
{
    // The titles go into the layout file: one line each, in its code page.
    for (QLineEdit* t : titles_)
        if (!IniFile::ValidValue(t->text()) || FromAnsi(ToAnsi(t->text())) != t->text()) {
            QMessageBox::warning(this, windowTitle(), TranslateText(QStringLiteral("Dieser Titel kann nicht gespeichert werden: ")) + t->text());
            t->setFocus();
            return;
        }
    // Writing happens only after every title passed, so a refused title leaves all three series
    // untouched.
    for (int k = 0; k < 3; ++k) {
        chart_.Series(k).kind = kinds_[k]->currentIndex() == 1 ? TChartSeries::Kind::Points : TChartSeries::Kind::FastLine;
        // The stored title is trimmed, while the check above ran on the untrimmed text.
        chart_.Series(k).title = titles_[k]->text().trimmed();
    }
    // Refresh comes before closing so the chart redraws with the new kinds and titles.
    chart_.Refresh();
    QDialog::accept();
}

}  // namespace orvex
