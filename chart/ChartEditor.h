#pragma once
// The chart editor: each series' kind (line or points) and title; series are never
// added, deleted or reordered here, and their data is not edited.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace orvex {

class TXyChart;

class TChartEditor : public QDialog {
    Q_OBJECT
public:
    explicit TChartEditor(TXyChart& chart, QWidget* parent = nullptr);
    // Modal; true when the chart was changed.
    bool Execute();
    void accept() override;  // takes the kinds and titles, when every title can be stored

private:
    TXyChart& chart_;
    QComboBox* kinds_[3] = {};
    QLineEdit* titles_[3] = {};
};

}  // namespace orvex
