/*
 * Manages one named SQLite connection per DataErrDB and the event model fed from it. Refresh
 * decides whether to reopen, then loads the record source into the model. Open and Close add and
 * remove the named Qt connection. Refreshed is emitted after a Refresh that reaches the file and
 * after an open connection is closed.
 */
#include "devices/DataErrDB.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <atomic>

#include "devices/EventListModel.h"
#include "devices/SqliteFiles.h"

namespace {

int g_busyTimeoutMs = 2000;
// Counter for unique connection names such as kvzDatabase.DataErrDB.1, since Qt keys connections
// by name and two objects must not share one.
std::atomic<int> g_connections{0};

}  // namespace

DataErrDB::DataErrDB(QObject* parent)
    : QObject(parent),
      connection_(QStringLiteral("kvzDatabase.DataErrDB.%1").arg(++g_connections)),
      model_(new EventListModel(this)) {}

DataErrDB::~DataErrDB() { Close(); }

void DataErrDB::SetDatabaseName(const QString& path) { databaseName_ = path; }

void DataErrDB::SetRecordSource(const QString& query, const QVariantList& values) {
    recordSource_ = query;
    values_ = values;
}

// Shared by all instances and read only in Open, so a change applies to connections opened
// afterwards.
void DataErrDB::SetBusyTimeout(int ms) { g_busyTimeoutMs = ms; }
int DataErrDB::BusyTimeout() { return g_busyTimeoutMs; }

QSqlDatabase DataErrDB::Database() const {
    if (openName_.isEmpty()) return QSqlDatabase();
    return QSqlDatabase::database(connection_, false);
}

bool DataErrDB::IsOpen() const { return !openName_.isEmpty(); }

void DataErrDB::Close() {
    DetachModel();
    if (!openName_.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
        openName_.clear();
        emit Refreshed();
    }
}

void DataErrDB::DetachModel() { model_->Clear(); }

bool DataErrDB::Open() {
    lastError_ = QSqlError();
    // Checked first because SQLite would create an empty file when asked to open a missing one.
    if (!QFileInfo(databaseName_).isFile()) {
        lastError_ = QSqlError(QString(), QStringLiteral("%1: file not found").arg(databaseName_),
                               QSqlError::ConnectionError, QStringLiteral("14"));
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(databaseName_);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs));
        if (db.open() && SqliteFiles::Configure(db, lastError_)) {
            openName_ = databaseName_;
            ++generation_;
            return true;
        }
        if (!lastError_.isValid()) lastError_ = db.lastError();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    return false;
}

bool DataErrDB::Refresh() {
    if (databaseName_.isEmpty()) {
        Close();
        return true;
    }
    DetachModel();
    // Reopens only when the name changed since the last successful Open; otherwise the open
    // connection is reused.
    if (openName_ != databaseName_) {
        Close();
        if (!Open()) {
            emit Refreshed();
            return false;
        }
    }
    bool ok = true;
    if (!recordSource_.isEmpty()) ok = model_->Load(Database(), recordSource_, values_, lastError_);
    emit Refreshed();
    return ok;
}
