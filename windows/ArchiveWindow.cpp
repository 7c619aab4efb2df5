/*
 * Builds a filter row, a vertical splitter holding the table and a hidden trend chart, and a row
 * of actions. Every change of a filter control calls applyFilter, which turns the widgets into a
 * TArchiveFilter and hands it to the table model. The window owns both the archive connection and
 * the model built on it. Reload runs on each show: it reopens a closed archive and refills the
 * station list before filtering. ShowTrend and ExportCsv query the archive with the model's
 * current filter, so both follow what the table shows, and a language change retranslates every
 * text and filters again.
 */
#include "ArchiveWindow.h"

#include "Ansi.h"
#include "ArchiveText.h"
#include "SafeFile.h"
#include "Translate.h"
#include "XyChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {

TFoArchiv::TFoArchiv(const QString& target, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FoArchiv"));
    resize(1000, 700);
    // A failed open leaves its message in error_ and the window is still built; applyFilter then
    // shows that message in Status instead of querying.
    archive_ = std::make_unique<TArchive>(target);
    archive_->open(&error_);
    model_ = std::make_unique<TArchiveTableModel>(*archive_);

    auto* v = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    textLabel_ = new QLabel(this);
    TextFilter = new QLineEdit(this);
    SinceCheck = new QCheckBox(this);
    // Since defaults to one month back and Until to today, but neither limits anything until its
    // check box is ticked.
    Since = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    UntilCheck = new QCheckBox(this);
    Until = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* d : {Since, Until}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    stationLabel_ = new QLabel(this);
    StationFilter = new QComboBox(this);
    StationFilter->setEditable(true);
    StationFilter->setMinimumWidth(120);
    verdictLabel_ = new QLabel(this);
    // Item 0 carries an empty value and stands for every verdict: applyFilter sends no verdict for
    // it, and retranslate names it on its own.
    VerdictFilter = new QComboBox(this);
    // The verdicts as stored; their texts follow the language.
    for (const QString& v : {QString(), QStringLiteral("i.O."), QStringLiteral("n.i.O.")}) VerdictFilter->addItem(v, v);
    filters->addWidget(textLabel_);
    filters->addWidget(TextFilter, 2);
    filters->addWidget(SinceCheck);
    filters->addWidget(Since);
    filters->addWidget(UntilCheck);
    filters->addWidget(Until);
    filters->addWidget(stationLabel_);
    filters->addWidget(StationFilter, 1);
    filters->addWidget(verdictLabel_);
    filters->addWidget(VerdictFilter);
    v->addLayout(filters);

    auto* split = new QSplitter(Qt::Vertical, this);
    Table = new QTableView(split);
    Table->setModel(model_.get());
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setSortingEnabled(true);
    // Sorting is already enabled, so setting the indicator makes the view sort the model by save
    // time, newest first, on opening.
    Table->horizontalHeader()->setSortIndicator(TArchiveTableModel::SavedAt, Qt::DescendingOrder);
    Table->verticalHeader()->hide();
    Table->setWordWrap(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    TrendChart = new TXyChart(split);
    // Four series: the points, the mean, +3σ and -3σ, filled by ShowTrend; the chart stays hidden
    // until the first trend.
    TrendChart->SetSeriesCount(4);
    TrendChart->setMinimumHeight(180);
    TrendChart->hide();
    v->addWidget(split, 1);

    auto* actions = new QHBoxLayout;
    DrawButton = new QPushButton(this);
    ReferenceButton = new QPushButton(this);
    CsvButton = new QPushButton(this);
    TrendFigure = new QComboBox(this);
    // ShowTrend looks these up by position in TArchive::FigureColumns(), so their order must match
    // that list.
    TrendFigure->addItems({QStringLiteral("U(I_K)"), QStringLiteral("U(I_K/10)"), QStringLiteral("α"), QStringLiteral("I(0,75·U)")});
    TrendButton = new QPushButton(this);
    Status = new QLabel(this);
    for (QWidget* w : std::initializer_list<QWidget*>{DrawButton, ReferenceButton, CsvButton, TrendFigure, TrendButton})
        actions->addWidget(w);
    actions->addStretch(1);
    actions->addWidget(Status);
    v->addLayout(actions);

    connect(TextFilter, &QLineEdit::textChanged, this, &TFoArchiv::applyFilter);
    for (QCheckBox* c : {SinceCheck, UntilCheck}) connect(c, &QCheckBox::toggled, this, &TFoArchiv::applyFilter);
    for (QDateEdit* d : {Since, Until}) connect(d, &QDateEdit::dateChanged, this, &TFoArchiv::applyFilter);
    connect(StationFilter, &QComboBox::currentTextChanged, this, &TFoArchiv::applyFilter);
    connect(VerdictFilter, &QComboBox::currentIndexChanged, this, &TFoArchiv::applyFilter);
    // Each click reads the whole series from the archive again; with no row selected nothing is
    // emitted.
    connect(DrawButton, &QPushButton::clicked, this, [this] {
        if (auto s = SelectedSeries()) emit drawUnder(*s);
    });
    connect(ReferenceButton, &QPushButton::clicked, this, [this] {
        if (auto s = SelectedSeries()) emit makeReference(*s);
    });
    connect(TrendButton, &QPushButton::clicked, this, &TFoArchiv::ShowTrend);
    connect(CsvButton, &QPushButton::clicked, this, [this] {
        // A cancelled dialog gives an empty path and nothing is written; a failed export puts its
        // error in Status. The separator and mark are those set by SetCsvFormat, ';' and ',' until
        // then.
        const QString path = QFileDialog::getSaveFileName(this, CsvButton->text(), QString(), QStringLiteral("CSV (*.csv)"));
        QString error;
        if (!path.isEmpty() && !ExportCsv(path, separator_, mark_, &error)) Status->setText(error);
    });
    connect(&Translator(), &TTranslator::languageChanged, this, &TFoArchiv::retranslate);
    retranslate();
    applyFilter();
}

TFoArchiv::~TFoArchiv()
{
    model_.reset();  // before the archive it reads
}

bool TFoArchiv::isOpen() const
{
    return archive_->isOpen();
}

void TFoArchiv::retranslate()
{
    setWindowTitle(TranslateText(QStringLiteral("Archiv der Messreihen")));
    textLabel_->setText(TranslateText(QStringLiteral("Text")));
    SinceCheck->setText(TranslateText(QStringLiteral("ab")));
    UntilCheck->setText(TranslateText(QStringLiteral("bis")));
    stationLabel_->setText(TranslateText(QStringLiteral("Station")));
    verdictLabel_->setText(TranslateText(QStringLiteral("Ergebnis")));
    // The remaining items are translated from their stored value, which stays in the item data for
    // the filter to compare against.
    VerdictFilter->setItemText(0, TranslateText(QStringLiteral("alle")));
    for (int k = 1; k < VerdictFilter->count(); ++k)
        VerdictFilter->setItemText(k, TranslateText(VerdictFilter->itemData(k).toString()));
    DrawButton->setText(TranslateText(QStringLiteral("Unter die Kennlinie")));
    ReferenceButton->setText(TranslateText(QStringLiteral("Als Referenz")));
    CsvButton->setText(TranslateText(QStringLiteral("CSV-Export …")));
    TrendButton->setText(TranslateText(QStringLiteral("Trend")));
    // Tells the view that every header text may have changed, so it asks the model for the
    // translated headers again.
    model_->headerDataChanged(Qt::Horizontal, 0, TArchiveTableModel::ColumnCount - 1);
    applyFilter();
}

void TFoArchiv::applyFilter()
{
    TArchiveFilter f;
    f.text = TextFilter->text().trimmed();
    // Since counts from the start of its day; Until uses midnight at the start of the following
    // day, so choosing day D admits everything before D+1 00:00, which covers the whole of day D.
    if (SinceCheck->isChecked()) f.since = QDateTime(Since->date(), QTime(0, 0));
    if (UntilCheck->isChecked()) f.until = QDateTime(Until->date().addDays(1), QTime(0, 0));
    f.station = StationFilter->currentText().trimmed();
    f.verdict = VerdictFilter->currentIndex() > 0 ? VerdictFilter->currentData().toString() : QString();
    // The filter is built but not sent while the archive is closed.
    if (!archive_->isOpen()) {
        Status->setText(TranslateText(QStringLiteral("Archiv nicht erreichbar")) + QStringLiteral(": ") + error_);
        return;
    }
    // Columns are sized to their content only when the table was empty, on the first fill or after
    // a filter that matched nothing, so widths the operator set are kept afterwards.
    const bool first = model_->rowCount() == 0;
    model_->setFilter(f);
    if (first) Table->resizeColumnsToContents();
    Status->setText(QString::number(model_->total()) + u' ' + TranslateText(QStringLiteral("Messreihen")));
    // An open trend is redrawn for the new filter.
    if (TrendChart->isVisible()) ShowTrend();
}

void TFoArchiv::Reload()
{
    // A failed reopen overwrites error_ with the new message.
    if (!archive_->isOpen()) archive_->open(&error_);
    // The stations to choose from; the text typed or chosen stays.
    const QString station = StationFilter->currentText();
    {
        // With signals blocked, clearing and refilling does not run applyFilter once per change
        // with a passing text; the single applyFilter below runs instead. The empty first item
        // stands for every station, and an editable box keeps a typed text even when the list
        // lacks it.
        const QSignalBlocker quiet(StationFilter);
        StationFilter->clear();
        StationFilter->addItem(QString());
        StationFilter->addItems(archive_->stations());
        StationFilter->setCurrentText(station);
    }
    applyFilter();
}

void TFoArchiv::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Every show refreshes the list, as series may have been saved while the window was hidden.
    Reload();
}

void TFoArchiv::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

std::optional<TArchiveSeries> TFoArchiv::SelectedSeries()
{
    // Selection is single-row, so the first selected row is the only one; its model row gives the
    // series id, and the archive reads the full series with its points.
    const QModelIndexList rows = Table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return archive_->read(model_->series(rows.front().row()).id);
}

void TFoArchiv::ShowTrend()
{
    std::vector<TTrendPoint> points;
    // An index past the list gives an empty column name.
    const QString figure = TArchive::FigureColumns().value(TrendFigure->currentIndex());
    archive_->trend(figure, model_->filter(), points);
    trendX_.clear();
    trendY_.clear();
    // In time order, one step per series: a gap of weeks does not squeeze the rest.
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Series k gets x = k + 1, so three series sit at 1, 2 and 3.
        trendX_.push_back(double(k + 1));
        trendY_.push_back(points[k].value);
    }
    const TTrendStats st = TrendStats(points);
    // At least 2 so that one series still gets a mean line from x = 1 to 2.
    const double x1 = std::max<double>(2, double(points.size()));
    meanX_ = {1, x1};
    meanY_ = {st.mean, st.mean};
    upY_ = {st.mean + 3 * st.sigma, st.mean + 3 * st.sigma};
    downY_ = {st.mean - 3 * st.sigma, st.mean - 3 * st.sigma};
    TChartSeries& dots = TrendChart->Series(0);
    dots.kind = TChartSeries::Kind::Points;
    dots.title = TrendFigure->currentText();
    // The chart is given pointers into the member vectors, which is why these vectors outlive this
    // call and are refilled only here.
    dots.x = trendX_.data();
    dots.y = trendY_.data();
    dots.count = int(trendX_.size());
    dots.color = Qt::yellow;
    TChartSeries& mean = TrendChart->Series(1);
    mean.title = TranslateText(QStringLiteral("Mittelwert"));
    mean.x = meanX_.data();
    mean.y = meanY_.data();
    // The mean is hidden with no points and the ±3σ lines with fewer than two.
    mean.count = points.empty() ? 0 : 2;
    mean.color = Qt::green;
    for (int k : {2, 3}) {
        TChartSeries& s = TrendChart->Series(k);
        s.title = k == 2 ? QStringLiteral("+3σ") : QStringLiteral("-3σ");
        s.x = meanX_.data();
        s.y = k == 2 ? upY_.data() : downY_.data();
        s.count = points.size() < 2 ? 0 : 2;
        s.color = Qt::red;
    }
    // The range covers mean ±3.5σ and every value. When all values are equal it collapses, and the
    // negated test also catches NaN; it is then widened by the larger of 1 and 10 % of its size:
    // all values 50 give 45 to 55.
    double lo = st.mean - 3.5 * st.sigma, hi = st.mean + 3.5 * st.sigma;
    for (double y : trendY_) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    if (!(hi > lo)) {
        lo -= std::max(1.0, std::fabs(lo) * 0.1);
        hi += std::max(1.0, std::fabs(hi) * 0.1);
    }
    // 5 % margin on each side.
    const double pad = (hi - lo) * 0.05;
    TChartAxis& left = TrendChart->Left();
    left.minimum = lo - pad;
    left.maximum = hi + pad;
    // Five intervals; decimals follow the step: a step of 0.02 gives ceil(1.7) + 1 = 3, a step of
    // 20 gives ceil(-1.3) + 1 = 0, kept within 0 to 12.
    left.increment = (left.maximum - left.minimum) / 5;
    left.decimals = std::clamp(int(std::ceil(-std::log10(left.increment))) + 1, 0, 12);
    left.title = TrendFigure->currentText();
    TChartAxis& bottom = TrendChart->Bottom();
    bottom.minimum = 0;
    // The axis runs from 0 to n + 1 so no dot sits on an edge, with about ten ticks of at least 1:
    // n = 45 gives ceil(4.6) = 5.
    bottom.maximum = x1 + 1;
    bottom.increment = std::max(1.0, std::ceil((x1 + 1) / 10));
    bottom.decimals = 0;
    bottom.title = TranslateText(QStringLiteral("Messreihe (zeitlich)"));
    TrendChart->show();
    TrendChart->Refresh();
    Status->setText(QStringLiteral("%1: n = %2, %3 = %4, σ = %5")
                        .arg(TrendFigure->currentText())
                        .arg(points.size())
                        .arg(TranslateText(QStringLiteral("Mittelwert")))
                        .arg(st.mean, 0, 'g', 6)
                        .arg(st.sigma, 0, 'g', 4));
}

bool TFoArchiv::ExportCsv(const QString& path, QChar separator, QChar decimalMark, QString* error)
{
    // Windows-1252 with CR LF, as the CSV export of a series.
    QString text = ArchiveListHeader(separator) + QStringLiteral("\r\n");
    // The header, then one line per series matching the current filter. When listing fails nothing
    // is written and the archive's last error is returned.
    if (!archive_->list(model_->filter(), [&](const TArchiveSeries& s) {
            text += ArchiveListLine(s, separator, decimalMark) + QStringLiteral("\r\n");
        })) {
        if (error) *error = archive_->lastError();
        return false;
    }
    return SafeWriteFile(path, ToAnsi(text), error);
}

}  // namespace orvex
