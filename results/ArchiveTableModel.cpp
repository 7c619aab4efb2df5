/*
 * Serves archive series to a Qt view one page at a time. reload counts the filtered series and
 * fetches the first PageSize rows, sorted by the chosen column and direction. The view's fetchMore
 * then asks for the next page at offset rows_.size() until total_ is reached. setFilter and sort
 * both go through reload, which resets the model, and the number cells use the station's decimal
 * mark.
 */
#include "ArchiveTableModel.h"

#include "Translate.h"

namespace orvex {
namespace {

QString Fixed(const std::optional<double>& v, int decimals, QChar mark)
{
    // A missing figure gives an empty cell; e.g. 1.234 with two decimals and ',' shows "1,23".
    return v ? QString::number(*v, 'f', decimals).replace(u'.', mark) : QString();
}

QString Scientific(const std::optional<double>& v, QChar mark)
{
    // Three decimals in exponent form, e.g. 0.000012 shows "1,200E-05" with ','.
    return v ? QString::number(*v, 'E', 3).replace(u'.', mark) : QString();
}

}  // namespace

TArchiveTableModel::TArchiveTableModel(TArchive& archive, QObject* parent) : QAbstractTableModel(parent), archive_(archive)
{
}

bool TArchiveTableModel::setFilter(const TArchiveFilter& f)
{
    filter_ = f;
    return reload();
}

bool TArchiveTableModel::reload()
{
    // The reset wraps the whole reload, so views drop the old rows even when the query fails.
    beginResetModel();
    rows_.clear();
    const std::optional<qint64> n = archive_.count(filter_);
    // A failed count sets total_ to 0, which also stops canFetchMore; the page is then not
    // queried.
    total_ = n.value_or(0);
    // sortColumn_ is used directly as the index into TArchive::ListColumns().
    const bool ok = n && archive_.page(filter_, TArchive::ListColumns()[sortColumn_], ascending_, 0, PageSize, rows_);
    endResetModel();
    return ok;
}

int TArchiveTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TArchiveTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TArchiveTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TArchiveSeries& s = rows_[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() >= Points && index.column() <= Leak ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (Column(index.column())) {
    // Shown in the station's local time at the save, not in the viewer's time zone.
    case SavedAt: return s.savedAt.toOffsetFromUtc(s.utcOffsetSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Station: return s.station;
    // The number is padded to four digits, e.g. test "diode" and number 7 give "diode_0007".
    case Test: return s.test + u'_' + QStringLiteral("%1").arg(s.number, 4, 10, QLatin1Char('0'));
    case Title: return s.title;
    case Element: return s.element;
    // pointCount, because listed rows may come without their points.
    case Points: return s.pointCount;
    case UK: return Fixed(s.figures.UK, 2, mark_);
    case Alpha: return Fixed(s.figures.Alpha, 2, mark_);
    case Leak: return Scientific(s.figures.Leak, mark_);
    case Verdict: return s.verdict;
    case ColumnCount: break;
    }
    return {};
}

QVariant TArchiveTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (Column(section)) {
    case SavedAt: return TranslateText(QStringLiteral("Gespeichert"));
    case Station: return TranslateText(QStringLiteral("Station"));
    case Test: return TranslateText(QStringLiteral("Versuch"));
    case Title: return TranslateText(QStringLiteral("Titel"));
    case Element: return TranslateText(QStringLiteral("Element"));
    case Points: return TranslateText(QStringLiteral("Punkte"));
    case UK: return QStringLiteral("U(I_K) / V");
    case Alpha: return QStringLiteral("α");
    case Leak: return TranslateText(QStringLiteral("Leckstrom")) + QStringLiteral(" / A");
    case Verdict: return TranslateText(QStringLiteral("Ergebnis"));
    case ColumnCount: break;
    }
    return {};
}

bool TArchiveTableModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level grows, and only until the loaded rows reach the count taken at the last
    // reload.
    return !parent.isValid() && qint64(rows_.size()) < total_;
}

void TArchiveTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid()) return;
    std::vector<TArchiveSeries> more;
    // The offset is the number of rows already loaded; an error or an empty page leaves the model
    // as it is.
    if (!archive_.page(filter_, TArchive::ListColumns()[sortColumn_], ascending_, qint64(rows_.size()), PageSize, more) ||
        more.empty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    for (TArchiveSeries& s : more) rows_.push_back(std::move(s));
    endInsertRows();
}

void TArchiveTableModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the enum is ignored; reload's result is dropped here, and its error stays
    // with the archive.
    if (column < 0 || column >= ColumnCount) return;
    sortColumn_ = column;
    ascending_ = order == Qt::AscendingOrder;
    reload();
}

}  // namespace orvex
