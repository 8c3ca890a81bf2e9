#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

class EventListModel;

// The one owner of the event database's connection, as the alarm list's data
// control was: a file name, a record source (query and bound values), and
// Refresh, which opens the file and reads the newest rows of the query into
// the model the alarm list shows (older rows follow on demand). The event log
// and the database maintenance execute their statements on this connection.
class DataErrDB : public QObject {
    Q_OBJECT
public:
    explicit DataErrDB(QObject* parent = nullptr);
    ~DataErrDB() override;

    QString DatabaseName() const { return databaseName_; }
    // Takes effect at the next Refresh.
    void SetDatabaseName(const QString& path);

    QString RecordSource() const { return recordSource_; }
    void SetRecordSource(const QString& query, const QVariantList& values = {});

    // Opens DatabaseName when no connection to it is open (an empty name
    // closes), then runs the record source. A missing file is not created.
    // False with LastError() when the file cannot be opened or the query fails.
    bool Refresh();

    // The open database, or an invalid one when none is open.
    QSqlDatabase Database() const;
    bool IsOpen() const;
    void Close();

    EventListModel* Model() const { return model_; }
    QSqlError LastError() const { return lastError_; }

    // Changes with every opening, so prepared statements know when to renew.
    quint64 Generation() const { return generation_; }

    // Milliseconds a statement waits for another writer before it fails.
    static void SetBusyTimeout(int ms);
    static int BusyTimeout();

signals:
    // After every Refresh and Close: the model holds the new rows (or none).
    void Refreshed();

private:
    bool Open();
    void DetachModel();

    QString connection_;
    QString databaseName_;
    QString openName_;
    QString recordSource_;
    QVariantList values_;
    EventListModel* model_;
    QSqlError lastError_;
    quint64 generation_ = 0;
};
