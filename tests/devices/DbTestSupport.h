/*
 * Provides test helpers for database and file checks. EnsureApp makes one QCoreApplication exist.
 * PeekDb opens an extra named SQLite connection on a database file to read back LOG rows, column
 * names and single values. FilesStartingWith lists files by a name prefix.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <vector>

// Qt's SQL drivers are plugins; they load through the application object.
inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    // Static because QCoreApplication keeps referring to argc and argv for its lifetime, and the
    // application object is never deleted.
    static int argc = 1;
    static char name[] = "devices_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

struct LogRow {
    int typ = 0;
    QVariant kommt, geht, quittiert;
    QString quelle;
    int adr = 0;
    QString meldung;
};

// A connection of the test's own on a database file.
class PeekDb {
public:
    explicit PeekDb(const QString& path)
        : name_(QStringLiteral("peek.%1").arg(++counter())) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        // A 50 ms busy timeout makes a read of a locked file fail quickly instead of hanging the
        // test.
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50"));
        // The open result is not kept: a connection that did not open shows up as failing queries,
        // so Rows returns empty and Scalar returns an invalid QVariant.
        db_.open();
    }
    ~PeekDb() {
        db_.close();
        // The handle is dropped before removeDatabase, since Qt removes a connection cleanly only
        // when no QSqlDatabase still refers to it.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase& Db() { return db_; }

    bool Exec(const QString& sql) {
        QSqlQuery q(db_);
        return q.exec(sql);
    }
    std::vector<LogRow> Rows() {
        std::vector<LogRow> rows;
        QSqlQuery q(db_);
        // Rows come in rowid order, which is the order they were inserted; a failed query gives an
        // empty list.
        if (!q.exec(QStringLiteral("SELECT Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung FROM LOG ORDER BY rowid")))
            return rows;
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1), q.value(2), q.value(3), q.value(4).toString(),
                            q.value(5).toInt(), q.value(6).toString()});
        return rows;
    }
    QStringList Columns(const QString& table) {
        QStringList names;
        QSqlQuery q(db_);
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next()) names.append(q.value(1).toString());
        return names;
    }
    QVariant Scalar(const QString& sql) {
        QSqlQuery q(db_);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    QString name_;
    QSqlDatabase db_;
};

// The files of a folder whose names begin with prefix.
inline QStringList FilesStartingWith(const QString& dir, const QString& prefix) {
    return QDir(dir).entryList({prefix + QStringLiteral("*")}, QDir::Files);
}
