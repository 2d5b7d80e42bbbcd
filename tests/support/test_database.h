#pragma once

#include <common/db/db_conn.h>

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace norva::test {

enum class Engine { Sqlite, Postgresql };

// The private environment of one test program: HOME-like folders and ODBC
// data sources in temporary files, never the user's own.
class TestEnvironment
{
public:
    // Takes the engine argument ("sqlite", "postgresql") off argv when present.
    TestEnvironment(int &argc, char **argv, bool wantsDatabase);
    ~TestEnvironment();

    // Creates the test database; runs once the application object exists.
    void open();
    // Drops what open() made; runs while the application object still exists.
    void close();

    static TestEnvironment &instance();
    bool ok() const { return m_ok; }
    const QString &failure() const { return m_failure; }

    Engine engine() const { return m_engine; }
    QString engineName() const;
    QString root() const { return m_dir.path(); }
    QString userOdbcIni() const;
    QString systemOdbcIni() const;

    // The data source of the test database ("NORVA_TEST").
    QString alias() const { return QStringLiteral("NORVA_TEST"); }
    // A new data source over a fresh, empty database of the engine; on SQLite
    // its file is in sqliteFolder when given.
    QString createDataSource(const QString &name, const QString &sqliteFolder = QString());
    // Another data source on the database of the source `base`: on PostgreSQL it
    // connects as `user`; on SQLite (no users) it opens the file read-only when asked.
    QString createDataSourceOn(const QString &name, const QString &base, const QString &user, bool sqliteReadOnly);
    // Opens a new connection on the alias; fails the test run when it cannot.
    std::unique_ptr<common::DBConn> connect(const QString &alias = QString()) const;
    // Drops every table of the database behind conn.
    static void dropAllTables(common::DBConn &conn);

private:
    void writeDataSource(const QString &name, const QString &body, const QString &description);
    QString createPostgresDatabase();
    void dropPostgresDatabases();

    QTemporaryDir m_dir;
    Engine m_engine = Engine::Sqlite;
    bool m_ok = true;
    bool m_wantsDatabase = false;
    QString m_failure;
    QString m_pgHost;
    QString m_pgPort;
    QString m_pgUser;
    QStringList m_pgDatabases;
    QHash<QString, QString> m_sourceBodies;
};

} // namespace norva::test
