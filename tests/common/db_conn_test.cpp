/*
 * Checks DBConn and the helpers around it: picking an SQL dialect from a data source's
 * description, looking that description up in the ODBC lists, opening and closing a connection,
 * quoting text and logging statements. The tests share the TestEnvironment singleton, its ini
 * files and the SQL log, so userListWinsOverSystemList() puts the user list back and
 * sqlLogKeepsNewest() starts by clearing the log.
 */
#include "support/test_main.h"

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>
#include <common/db/odbc_ini.h>
#include <common/db/sql_log.h>

#include <QFile>

using namespace norva::common;
using norva::test::TestEnvironment;

class DbConnTest : public QObject
{
    Q_OBJECT

private:
    // Replaces the whole content of the file. It returns nothing because QVERIFY leaves its
    // function with a plain return.
    static void writeFile(const QString &path, const QString &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

private Q_SLOTS:
    void dialectOfDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("dialect");
        QTest::newRow("none") << "" << "";
        QTest::newRow("sqlite") << "SQLite3 ODBC Driver" << "";
        QTest::newRow("postgresql") << "PostgreSQL Unicode" << "";
        QTest::newRow("access") << "Microsoft Access Driver (*.mdb)" << "ACCESS";
        // The description names both Access and dBASE; stopping at the first hit would give
        // ACCESS.
        QTest::newRow("access dbase, last wins") << "Microsoft Access dBASE Driver (*.dbf)" << "DBF";
        QTest::newRow("sybase") << "Adaptive Server Anywhere 9.0" << "SYBASE";
        QTest::newRow("ib7") << "IB7 ODBC" << "INTERBASE";
        QTest::newRow("sql server") << "sql server native client" << "SQLSERVER";
        QTest::newRow("oracle") << "Oracle in OraClient11g" << "ORACLE";
        QTest::newRow("mysql") << "MySQL ODBC 8.0 Unicode Driver" << "MYSQL";
    }
    void dialectOfDescription()
    {
        QFETCH(QString, description);
        QTEST(norva::common::dialectOfDescription(description), "dialect");
    }

    void userListWinsOverSystemList()
    {
        TestEnvironment &env = TestEnvironment::instance();
        QFile user(env.userOdbcIni());
        QVERIFY(user.open(QIODevice::ReadOnly));
        // Kept so that the tests after this one find the user list as it was; it is written back
        // at the end, while the system list is left empty.
        const QByteArray saved = user.readAll();
        user.close();

        writeFile(env.userOdbcIni(), QStringLiteral("[ODBC Data Sources]\nBOTH=Oracle in OraClient\n"));
        writeFile(env.systemOdbcIni(),
                  QStringLiteral("[ODBC Data Sources]\nBOTH=MySQL ODBC\nSYSONLY=SQL Server\n"));
        // Source names match without regard to case, and BOTH stands in the two lists with
        // different drivers, so the answer shows which was read.
        QCOMPARE(dataSourceDescription(QStringLiteral("both")), QStringLiteral("Oracle in OraClient"));
        QCOMPARE(dataSourceDescription(QStringLiteral("SysOnly")), QStringLiteral("SQL Server"));
        QCOMPARE(dataSourceDescription(QStringLiteral("NONE")), QString());

        writeFile(env.userOdbcIni(), QString::fromUtf8(saved));
        writeFile(env.systemOdbcIni(), QString());
    }

    void connectsToTheTestSource()
    {
        DBConn db;
        TDBParameters p;
        p.Alias = TestEnvironment::instance().alias();
        QVERIFY2(db.Connect(p), qPrintable(db.lastError()));
        QVERIFY(db.IsConnected());
        QCOMPARE(db.Alias, p.Alias);
        QCOMPARE(db.TipoMotor, QString()); // SQLite and PostgreSQL use the default dialect
        TKorQuery q(db);
        q.SQL << QStringLiteral("create table listed (a integer)");
        q.ExecSQL();
        QStringList tables;
        db.GetTableNames(tables);
        // Case is ignored because back ends differ in how they store unquoted names.
        QVERIFY(tables.contains(QStringLiteral("listed"), Qt::CaseInsensitive));
        db.DeConnect();
        QVERIFY(!db.IsConnected());
    }

    void backEndsWithoutOdbcAnswerFalse_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tipoMotor");
        // The dialect is set even though the connection fails.
        QTest::newRow("paradox") << int(TDBAccess::BDParadox) << "" << "PARADOX";
        QTest::newRow("bde") << int(TDBAccess::BDBDE) << "" << "";
        QTest::newRow("undefined") << int(TDBAccess::BDUnDefined) << "" << "";
        QTest::newRow("dbexpress") << int(TDBAccess::BDSqlConn) << "" << "";
        QTest::newRow("firedac") << int(TDBAccess::BDFireDac) << "" << "";
        QTest::newRow("access file") << int(TDBAccess::BDAdo) << "/tmp/x.mdb" << "";
    }
    void backEndsWithoutOdbcAnswerFalse()
    {
        QFETCH(int, tipo);
        QFETCH(QString, path);
        DBConn db;
        TDBParameters p;
        // connectsToTheTestSource() opens this same alias, so the refusal comes from the kind of
        // back end or the path and not from an unknown source.
        p.Alias = TestEnvironment::instance().alias();
        p.Tipo = TDBAccess(tipo);
        p.Path = path;
        QVERIFY(!db.Connect(p));
        QVERIFY(!db.IsConnected());
        QTEST(db.TipoMotor, "tipoMotor");
    }

    void textCannotAddConnectionAttributes_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // A semicolon separates the attributes of an ODBC connection string. If the text went in
        // unquoted, DRIVER and DATABASE would become attributes of their own and could lead to a
        // different database file.
        const QString evil = TestEnvironment::instance().root() + QStringLiteral("/evil.sqlite");
        QTest::newRow("alias") << QStringLiteral("NOPE;DRIVER=SQLite3;DATABASE=") + evil << "" << "";
        QTest::newRow("user") << "NOPE" << QStringLiteral("u;DRIVER=SQLite3;DATABASE=") + evil << "";
        QTest::newRow("password") << "NOPE" << "" << QStringLiteral("p;DRIVER=SQLite3;DATABASE=") + evil;
    }
    void textCannotAddConnectionAttributes()
    {
        QFETCH(QString, alias);
        QFETCH(QString, user);
        QFETCH(QString, password);
        DBConn db;
        TDBParameters p{alias, user, password};
        QVERIFY(!db.Connect(p));
        QVERIFY(!db.lastError().isEmpty());
        // A failed Connect() is not enough: SQLite can create a missing database file, so none may
        // have appeared.
        QVERIFY(!QFile::exists(TestEnvironment::instance().root() + QStringLiteral("/evil.sqlite")));
    }

    void quoteSqlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("replaceQuotes");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("quoted");
        // The inner quote is dropped, not doubled, and trimming takes the outer blanks.
        QTest::newRow("quotes removed") << " O'Brien " << true << true << "'OBrien'";
        // Grave accents go even when replaceQuotes is off; a double quote turns into a blank only
        // when it is on.
        QTest::newRow("grave accent") << "a`b" << false << false << "'ab'";
        QTest::newRow("double quote") << "a\"b" << true << false << "'a b'";
        QTest::newRow("double quote kept") << "a\"b" << false << false << "'a\"b'";
        // Trimming is skipped for text made of blanks alone, which would otherwise end up as an
        // empty literal.
        QTest::newRow("blanks survive trim") << "   " << false << true << "'   '";
    }
    void quoteSqlText()
    {
        QFETCH(QString, text);
        QFETCH(bool, replaceQuotes);
        QFETCH(bool, trim);
        QTEST(QuoteSqlText(text, replaceQuotes, trim), "quoted");
        QCOMPARE(SpacesToZeros(QStringLiteral(" 1 2")), QStringLiteral("0102"));
    }

    void sqlLogKeepsNewest()
    {
        clearSqlLog();
        for (int i = 0; i < 300; ++i)
            LogSql({QStringLiteral("select %1").arg(i)});
        const QStringList log = sqlLog();
        // Each call adds two entries, the statement being the second, so 502 entries are the
        // newest 251 calls. The oldest of these is number 300 - 251 = 49, found at index 1.
        QCOMPARE(log.size(), 502);
        QCOMPARE(log.last(), QStringLiteral("select 299\n"));
        QCOMPARE(log.at(1), QStringLiteral("select 49\n"));
    }
};

NORVA_DB_TEST_MAIN(DbConnTest)
#include "db_conn_test.moc"
