#pragma once
// The archive's series as a table for a view: filtered and sorted by the database,
// fetched a page at a time as the view scrolls, so that an archive of 100,000 series
// opens as fast as one of ten. No widget here.
#include "Archive.h"

#include <QAbstractTableModel>

namespace orvex {

class TArchiveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SavedAt, Station, Test, Title, Element, Points, UK, Alpha, Leak, Verdict, ColumnCount };
    static constexpr int PageSize = 200;

    explicit TArchiveTableModel(TArchive& archive, QObject* parent = nullptr);
    // A new filter (and the first page); false with the archive's error.
    bool setFilter(const TArchiveFilter& f);
    const TArchiveFilter& filter() const { return filter_; }
    qint64 total() const { return total_; }
    const TArchiveSeries& series(int row) const { return rows_[std::size_t(row)]; }
    // Text with the decimal mark of the station.
    void setDecimalMark(QChar mark) { mark_ = mark; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

private:
    bool reload();
    TArchive& archive_;
    TArchiveFilter filter_;
    std::vector<TArchiveSeries> rows_;
    qint64 total_ = 0;
    int sortColumn_ = SavedAt;
    bool ascending_ = false;  // the newest first
    QChar mark_ = u',';
};

}  // namespace orvex
