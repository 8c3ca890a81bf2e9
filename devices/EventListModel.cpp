/*
 * Holds a table of rows read from an SQL source of the form "SELECT * FROM ...", newest first in
 * blocks of BlockRows. Load rewrites the source so the SQLite rowid comes first, then reads the
 * newest block. FetchOlder prepends the next block below the oldest row id held. FetchBlock runs
 * each read as one statement that it finishes, and it keeps that row id apart from the column
 * data. The row data and the ids stay in step, ascending by row id, so row r of the view shows
 * rows_[r] and RowId(r) is ids_[r].
 */
#include "devices/EventListModel.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// Alias of the added rowid column; FetchBlock filters and orders on it, and every fetched row
// carries it as element 0.
const QString kRowId = QStringLiteral("kvz_rowid");

QSqlError SourceError(const QString& source) {
    return QSqlError(QString(), QStringLiteral("not a row source: %1").arg(source), QSqlError::StatementError,
                     QStringLiteral("1"));
}

}  // namespace

EventListModel::EventListModel(QObject* parent) : QAbstractTableModel(parent) {}

void EventListModel::Clear() {
    beginResetModel();
    ids_.clear();
    rows_.clear();
    older_ = false;
    db_ = QSqlDatabase();
    endResetModel();
}

bool EventListModel::FetchBlock(qint64 below, std::vector<std::vector<QVariant>>& rows, QSqlError& error) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // The outer WHERE and LIMIT wrap the whole source, so the source's own placeholders come first
    // and the two added ones last, matching the bind order below.
    if (!q.prepare(QStringLiteral("SELECT * FROM (") + select_ + QStringLiteral(") WHERE ") + kRowId +
                   QStringLiteral(" < ? ORDER BY ") + kRowId + QStringLiteral(" DESC LIMIT ?"))) {
        error = q.lastError();
        return false;
    }
    for (const QVariant& v : values_)
        q.addBindValue(v);
    q.addBindValue(below);
    // Example: with BlockRows 200 the limit is 201; getting 201 rows means at least one older row
    // exists, and the caller drops that extra row.
    q.addBindValue(BlockRows + 1);  // one more tells whether older rows exist
    if (!q.exec()) {
        error = q.lastError();
        return false;
    }
    // The column list is taken once per Load, skipping field 0 (the row id), so record_ lines up
    // with the stored rows, which also lack that column.
    if (record_.isEmpty()) {
        const QSqlRecord r = q.record();
        for (int i = 1; i < r.count(); ++i)
            record_.append(r.field(i));
    }
    const int columns = q.record().count();
    while (q.next()) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row[size_t(i)] = q.value(i);
        rows.push_back(std::move(row));
    }
    // Ends the statement so no read stays open on the connection after the block is copied.
    q.finish();
    return true;
}

bool EventListModel::Load(const QSqlDatabase& db, const QString& source, const QVariantList& values, QSqlError& error) {
    // Only the leading "SELECT * FROM " is checked, case-insensitively; everything after it is
    // kept verbatim.
    static const QRegularExpression head(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(source);
    beginResetModel();
    ids_.clear();
    rows_.clear();
    record_ = QSqlRecord();
    older_ = false;
    db_ = db;
    values_ = values;
    bool ok = m.hasMatch();
    if (!ok) {
        error = SourceError(source);
        select_.clear();
    } else {
        // Example: "select * from LOG where Typ = ?" becomes "SELECT rowid AS kvz_rowid, * FROM
        // LOG where Typ = ?".
        select_ = QStringLiteral("SELECT rowid AS ") + kRowId + QStringLiteral(", * FROM ") + source.mid(m.capturedEnd());
        std::vector<std::vector<QVariant>> block;
        // The largest qint64 serves as the upper bound for the first block, so it takes the newest
        // rows.
        ok = FetchBlock(std::numeric_limits<qint64>::max(), block, error);
        if (ok) {
            older_ = int(block.size()) > BlockRows;
            if (older_)
                block.pop_back();
            // Walks the newest-first block backwards, so both vectors end up ascending by row id,
            // and the split here drops element 0 from the stored data.
            for (auto it = block.rbegin(); it != block.rend(); ++it) {
                ids_.push_back(it->front().toLongLong());
                rows_.push_back(std::vector<QVariant>(it->begin() + 1, it->end()));
            }
        }
    }
    endResetModel();
    return ok;
}

int EventListModel::FetchOlder() {
    if (!older_ || ids_.empty())
        return 0;
    std::vector<std::vector<QVariant>> block;
    QSqlError error;
    // ids_.front() is the oldest id held, so the block holds only rows older than everything
    // already shown; on failure no further older fetches are offered.
    if (!FetchBlock(ids_.front(), block, error)) {
        older_ = false;
        return 0;
    }
    older_ = int(block.size()) > BlockRows;
    if (older_)
        block.pop_back();
    if (block.empty())
        return 0;
    const int added = int(block.size());
    // The new rows go in at the top, so views see rows 0..added-1 inserted and existing rows shift
    // down by added.
    beginInsertRows({}, 0, added - 1);
    std::vector<qint64> ids;
    std::vector<std::vector<QVariant>> rows;
    for (auto it = block.rbegin(); it != block.rend(); ++it) {
        ids.push_back(it->front().toLongLong());
        rows.push_back(std::vector<QVariant>(it->begin() + 1, it->end()));
    }
    ids_.insert(ids_.begin(), ids.begin(), ids.end());
    rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    return added;
}

// Out of range rows give -1.
qint64 EventListModel::RowId(int row) const { return row >= 0 && size_t(row) < ids_.size() ? ids_[size_t(row)] : -1; }

int EventListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int EventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : record_.count(); }

QVariant EventListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const size_t r = size_t(index.row()), c = size_t(index.column());
    if (r >= rows_.size() || c >= rows_[r].size())
        return {};
    return rows_[r][c];
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < record_.count() ? QVariant(record_.fieldName(section)) : QVariant();
    // Vertical headers are 1-based positions in the held rows, not row ids.
    return section + 1;
}
