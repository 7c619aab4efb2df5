#pragma once
// The archive window: the archived series filtered and sorted in a table that fetches
// on demand, a selected series drawn under the live curve or made the reference, the
// trend of a figure with its mean and ±3σ, the filtered list as CSV. The window only
// shows; the archive and the table model do the work.
#include "ArchiveTableModel.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace orvex {

class TXyChart;

class TFoArchiv : public QWidget {
    Q_OBJECT
public:
    // `target`: the archive's database; the window opens its own connection.
    explicit TFoArchiv(const QString& target, QWidget* parent = nullptr);
    ~TFoArchiv() override;
    bool isOpen() const;
    QString openError() const { return error_; }

    // Parts a test drives as the operator would.
    QLineEdit* TextFilter = nullptr;
    QCheckBox* SinceCheck = nullptr;
    QCheckBox* UntilCheck = nullptr;
    QDateEdit* Since = nullptr;
    QDateEdit* Until = nullptr;
    QComboBox* StationFilter = nullptr;
    QComboBox* VerdictFilter = nullptr;
    QTableView* Table = nullptr;
    QPushButton* DrawButton = nullptr;
    QPushButton* ReferenceButton = nullptr;
    QPushButton* CsvButton = nullptr;
    QComboBox* TrendFigure = nullptr;
    QPushButton* TrendButton = nullptr;
    TXyChart* TrendChart = nullptr;
    QLabel* Status = nullptr;
    TArchiveTableModel* Model() const { return model_.get(); }
    // The whole series of the selected row (with its points); empty when none.
    std::optional<TArchiveSeries> SelectedSeries();
    // The trend of the chosen figure over the filtered series; the CSV of the filtered list.
    void ShowTrend();
    bool ExportCsv(const QString& path, QChar separator, QChar decimalMark, QString* error = nullptr);
    // Shows the archive as it stands now (a save may have added series).
    void Reload();
    // The separator and decimal mark of the station's CSV export.
    void SetCsvFormat(QChar separator, QChar decimalMark)
    {
        separator_ = separator;
        mark_ = decimalMark;
        model_->setDecimalMark(decimalMark);
    }

signals:
    void drawUnder(const TArchiveSeries& s);
    void makeReference(const TArchiveSeries& s);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void applyFilter();
    void retranslate();
    std::unique_ptr<TArchive> archive_;
    std::unique_ptr<TArchiveTableModel> model_;
    QString error_;
    QChar separator_ = u';', mark_ = u',';
    std::vector<double> trendX_, trendY_, meanX_, meanY_, upY_, downY_;
    QLabel* textLabel_ = nullptr;
    QLabel* stationLabel_ = nullptr;
    QLabel* verdictLabel_ = nullptr;
};

}  // namespace orvex
