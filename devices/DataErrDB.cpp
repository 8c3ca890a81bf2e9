#include "devices/DataErrDB.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <atomic>

#include "devices/SqliteFiles.h"

namespace {

int g_busyTimeoutMs = 2000;
std::atomic<int> g_connections{0};

}  // namespace

DataErrDB::DataErrDB(QObject* parent)
    : QObject(parent),
      connection_(QStringLiteral("kvzDatabase.DataErrDB.%1").arg(++g_connections)),
      model_(new QSqlQueryModel(this)) {}

DataErrDB::~DataErrDB() { Close(); }

void DataErrDB::SetDatabaseName(const QString& path) { databaseName_ = path; }

void DataErrDB::SetRecordSource(const QString& query, const QVariantList& values) {
    recordSource_ = query;
    values_ = values;
}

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

void DataErrDB::DetachModel() {
    // An emptied model still holds a query of the connection's driver; give
    // it one of no connection before the connection goes.
    model_->clear();
    model_->setQuery(QSqlQuery(QSqlDatabase()));
}

bool DataErrDB::Open() {
    lastError_ = QSqlError();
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
    if (openName_ != databaseName_) {
        Close();
        if (!Open()) {
            emit Refreshed();
            return false;
        }
    }
    bool ok = true;
    if (!recordSource_.isEmpty()) {
        QSqlQuery query(Database());
        query.setForwardOnly(false);
        if (!query.prepare(recordSource_)) {
            ok = false;
        } else {
            for (const QVariant& v : values_) query.addBindValue(v);
            ok = query.exec();
        }
        if (ok) {
            model_->setQuery(std::move(query));
            // All rows at once: an unfinished query would hold a read
            // snapshot that later writes of this connection cannot pass.
            while (model_->canFetchMore()) model_->fetchMore();
        } else
            lastError_ = query.lastError();
    }
    emit Refreshed();
    return ok;
}
