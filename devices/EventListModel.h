#pragma once

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <vector>

// The rows of the alarm list's record source ("SELECT * FROM <table> ..."),
// ordered by row id and fetched lazily from the newest end: a refresh reads
// the last block only, and older blocks come when the list is scrolled to
// its top. Every fetch is one finished statement, so no open read keeps a
// snapshot that later writes of the connection would have to pass.
class EventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockRows = 200;

    explicit EventListModel(QObject* parent = nullptr);

    // Reads the newest block of the source. False with error set when the
    // source is not of the form above or its statement fails.
    bool Load(const QSqlDatabase& db, const QString& source, const QVariantList& values, QSqlError& error);
    // No rows, no connection.
    void Clear();

    // More rows older than the first one held.
    bool CanFetchOlder() const { return older_; }
    // Puts the next older block in front; the number of rows added.
    int FetchOlder();

    // The row id of a row held.
    qint64 RowId(int row) const;
    // The source's columns (names and types).
    QSqlRecord Record() const { return record_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Rows with a row id below `below`, newest first, at most BlockRows.
    bool FetchBlock(qint64 below, std::vector<std::vector<QVariant>>& rows, QSqlError& error);

    QSqlDatabase db_;
    QString select_;  // the source with the row id as its first column
    QVariantList values_;
    QSqlRecord record_;
    std::vector<qint64> ids_;
    std::vector<std::vector<QVariant>> rows_;
    bool older_ = false;
};
