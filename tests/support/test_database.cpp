/*
 * Gives a test program its own folders, ODBC files and databases, so that the program under test
 * finds those in place of the user's. The constructor prepares the folders and environment
 * variables, open() then creates the main test database, and close() drops what was made on a
 * PostgreSQL server. New data sources pass through writeDataSource(), which adds them to the user
 * ODBC file and keeps their text in m_sourceBodies, from where createDataSourceOn() derives
 * variants. Connections are then opened by source name through connect().
 */
#include "test_database.h"

#include <common/db/kor_query.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstring>

namespace norva::test {

// Set by the constructor and cleared by the destructor, so instance() works only between the two
// and one environment exists at a time.
static TestEnvironment *current = nullptr;

TestEnvironment &TestEnvironment::instance()
{
    Q_ASSERT(current);
    return *current;
}

TestEnvironment::TestEnvironment(int &argc, char **argv, bool wantsDatabase)
{
    current = this;
    // Any other first argument stays in argv for QtTest, and the engine keeps its default, SQLite.
    if (argc > 1 && (std::strcmp(argv[1], "sqlite") == 0 || std::strcmp(argv[1], "postgresql") == 0)) {
        m_engine = std::strcmp(argv[1], "postgresql") == 0 ? Engine::Postgresql : Engine::Sqlite;
        // Closes the gap left by the engine name, because QtTest would take it for a test
        // function. With {prog, postgresql, -silent}, argc 3 becomes 2 and argv ends as {prog,
        // -silent, null}.
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
        argv[argc] = nullptr;
    }

    const QString root = m_dir.path();
    for (const char *sub : {"config", "data", "etc", "odbc", "work"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The variables must be set before the application object and the first ODBC connection, since
    // Qt and the driver manager look them up to find their files. ODBCSYSINI names a folder,
    // ODBCINI a single file.
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("NORVA_SYSCONF_DIR", (root + QStringLiteral("/etc")).toLocal8Bit());
    qputenv("ODBCINI", userOdbcIni().toLocal8Bit());
    qputenv("ODBCSYSINI", (root + QStringLiteral("/odbc")).toLocal8Bit());
    QDir::setCurrent(root + QStringLiteral("/work"));

    // The drivers of the machine, seen through the private system folder.
    QFile::copy(QStringLiteral("/etc/odbcinst.ini"), root + QStringLiteral("/odbc/odbcinst.ini"));
    // Opening for writing creates the empty file; the temporary QFile closes it again at the end
    // of the statement.
    QFile(userOdbcIni()).open(QIODevice::WriteOnly);
    QFile(systemOdbcIni()).open(QIODevice::WriteOnly);

    m_wantsDatabase = wantsDatabase;
}

void TestEnvironment::open()
{
    if (!m_wantsDatabase)
        return;
    // The server comes from the environment. Only the host is required; port and user have
    // defaults.
    if (m_engine == Engine::Postgresql) {
        m_pgHost = qEnvironmentVariable("NORVA_TEST_PGHOST");
        m_pgPort = qEnvironmentVariable("NORVA_TEST_PGPORT", QStringLiteral("5432"));
        m_pgUser = qEnvironmentVariable("NORVA_TEST_PGUSER", QStringLiteral("postgres"));
        if (m_pgHost.isEmpty()) {
            // Nothing is thrown here: the test main asks ok(), prints failure() and returns 1.
            m_ok = false;
            m_failure = QStringLiteral("NORVA_TEST_PGHOST is not set: scripts/test starts the PostgreSQL server "
                                       "that these tests need");
            return;
        }
    }
    createDataSource(alias());
}

TestEnvironment::~TestEnvironment()
{
    close();
    current = nullptr;
}

void TestEnvironment::close()
{
    if (m_engine == Engine::Postgresql)
        dropPostgresDatabases();
    // With the list empty, a second call, such as the one from the destructor, drops nothing.
    m_pgDatabases.clear();
}

QString TestEnvironment::engineName() const
{
    return m_engine == Engine::Postgresql ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

QString TestEnvironment::userOdbcIni() const
{
    return m_dir.path() + QStringLiteral("/odbc/user-odbc.ini");
}

QString TestEnvironment::systemOdbcIni() const
{
    return m_dir.path() + QStringLiteral("/odbc/odbc.ini");
}

void TestEnvironment::writeDataSource(const QString &name, const QString &body, const QString &description)
{
    // Rewrites the user file with the new source listed and its section appended.
    QFile file(userOdbcIni());
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QString listHeader = QStringLiteral("[ODBC Data Sources]\n");
    // An empty file gets the list header first, so the insert below finds its place.
    if (!text.contains(listHeader))
        text.prepend(listHeader + QLatin1Char('\n'));
    // The new name goes directly under the header, ahead of earlier ones, while its section goes
    // to the end of the file.
    text.insert(text.indexOf(listHeader) + listHeader.size(), name + QLatin1Char('=') + description + QLatin1Char('\n'));
    text += QStringLiteral("\n[%1]\n%2").arg(name, body);
    // Kept for createDataSourceOn(), which copies a source by name.
    m_sourceBodies.insert(name, body);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    file.write(text.toUtf8());
}

QString TestEnvironment::createDataSource(const QString &name, const QString &sqliteFolder)
{
    if (m_engine == Engine::Sqlite) {
        const QString folder = sqliteFolder.isEmpty() ? m_dir.path() + QStringLiteral("/data") : sqliteFolder;
        const QString path = folder + QLatin1Char('/') + name.toLower() + QStringLiteral(".sqlite");
        // A file left by an earlier source of the same name would bring its tables along. SQLite
        // creates the new file on the first connection; NORVA_TEST becomes data/norva_test.sqlite.
        QFile::remove(path);
        writeDataSource(name,
                        QStringLiteral("Driver=SQLite3\nDatabase=%1\nTimeout=5000\n").arg(path),
                        QStringLiteral("SQLite3 ODBC Driver"));
    } else {
        const QString db = createPostgresDatabase();
        writeDataSource(name,
                        QStringLiteral("Driver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n"
                                       "Username=%4\nProtocol=7.4-1\n")
                            .arg(m_pgHost, m_pgPort, db, m_pgUser),
                        QStringLiteral("PostgreSQL Unicode"));
    }
    return name;
}

QString TestEnvironment::createDataSourceOn(const QString &name, const QString &base, const QString &user,
                                           bool sqliteReadOnly)
{
    // Splitting and joining on the same character leaves the lines not replaced below exactly as
    // they were in the base source.
    QStringList lines = m_sourceBodies.value(base).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (m_engine == Engine::Postgresql && line.startsWith(QLatin1String("Username=")))
            line = QStringLiteral("Username=") + user;
        // "Database=" is 9 characters long, so mid(9) is the bare path: "Database=/d/x.sqlite"
        // turns into "Database=file:/d/x.sqlite?mode=ro", SQLite's URI form for a read-only open.
        if (m_engine == Engine::Sqlite && sqliteReadOnly && line.startsWith(QLatin1String("Database=")))
            line = QStringLiteral("Database=file:%1?mode=ro").arg(line.mid(9));
    }
    const bool sqlite = m_engine == Engine::Sqlite;
    writeDataSource(name, lines.join(QLatin1Char('\n')),
                    sqlite ? QStringLiteral("SQLite3 ODBC Driver") : QStringLiteral("PostgreSQL Unicode"));
    return name;
}

std::unique_ptr<common::DBConn> TestEnvironment::connect(const QString &alias) const
{
    auto conn = std::make_unique<common::DBConn>();
    common::TDBParameters p;
    p.Alias = alias.isEmpty() ? this->alias() : alias;
    // qFatal ends the program, so callers get an open connection and need no null check.
    if (!conn->Connect(p))
        qFatal("cannot open the test data source %s: %s", qPrintable(p.Alias), qPrintable(conn->lastError()));
    return conn;
}

QString TestEnvironment::createPostgresDatabase()
{
    static const QString admin = QStringLiteral("NORVA_PGADMIN");
    static bool adminWritten = false;
    // The administration source is written once per process. It points to the database "postgres",
    // since a new database can only be created from a connection to an existing one.
    if (!adminWritten) {
        writeDataSource(admin,
                        QStringLiteral("Driver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=postgres\n"
                                       "Username=%3\nProtocol=7.4-1\n")
                            .arg(m_pgHost, m_pgPort, m_pgUser),
                        QStringLiteral("PostgreSQL Unicode"));
        adminWritten = true;
    }
    // Process id and random number together keep test programs that share a server from choosing
    // the same name.
    const QString db = QStringLiteral("norva_t%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->bounded(1000000));
    auto conn = connect(admin);
    common::TKorQuery q(*conn);
    // PostgreSQL accepts an encoding that differs from the server's default only when template0 is
    // the template.
    q.SQL << QStringLiteral("create database ") + db + QStringLiteral(" encoding 'UTF8' template template0");
    q.ExecSQL();
    m_pgDatabases.append(db);
    return db;
}

void TestEnvironment::dropPostgresDatabases()
{
    if (m_pgDatabases.isEmpty())
        return;
    // This also runs from the destructor, where an escaping exception would end the program, so a
    // failed drop becomes a warning.
    try {
        auto conn = connect(QStringLiteral("NORVA_PGADMIN"));
        common::TKorQuery q(*conn);
        for (const QString &db : std::as_const(m_pgDatabases)) {
            q.SQL.clear();
            // PostgreSQL refuses to drop a database that still has sessions; force ends them
            // first.
            q.SQL << QStringLiteral("drop database if exists ") + db + QStringLiteral(" with (force)");
            q.ExecSQL();
        }
    } catch (const std::exception &e) {
        qWarning("dropping the test databases: %s", e.what());
    }
}

void TestEnvironment::dropAllTables(common::DBConn &conn)
{
    QStringList tables;
    // The names are gathered before the first drop, so the listing is finished when the tables
    // start to go.
    conn.GetTableNames(tables);
    common::TKorQuery q(conn);
    for (const QString &table : std::as_const(tables)) {
        q.SQL.clear();
        q.SQL << QStringLiteral("drop table ") + table;
        q.ExecSQL();
    }
}

} // namespace norva::test
