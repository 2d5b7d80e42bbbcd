/*
 * Checks that catalogs built over a connection that cannot write still answer from the tables and
 * columns that exist, report what they could not repair, and leave the schema as it was. The
 * tables are made through the writable m_db, while readOnly() opens a second connection through
 * the ADUANA_RO data source that initTestCase() registers. The order inside a test matters: fill
 * the tables, call readOnly(), install the recording presenter, then build the catalogs, since
 * building them is what triggers the reports.
 */
#include <model/catalogs/bultos.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>

#include "support/sql_helpers.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QFile>
#include <QRandomGenerator>

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::Engine;
using norva::test::PresenterCall;
using norva::test::ScopedRecordingPresenter;
using norva::test::TestEnvironment;

// The customs account may only read: on PostgreSQL a role with SELECT alone,
// on SQLite the database file opened read-only.
class CatalogsReadOnlyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void repairsReportedOnceAndSkipped();
    void completeDatabaseNeedsNoRepair();

private:
    void baseTables();
    std::unique_ptr<DBConn> readOnly();

    std::unique_ptr<DBConn> m_db;
    // Only one of m_role and m_file is filled, m_role on PostgreSQL and m_file on SQLite, so the
    // other methods test which one is empty instead of asking for the engine again.
    QString m_role;
    QString m_file;
};

void CatalogsReadOnlyTest::initTestCase()
{
    TestEnvironment &env = TestEnvironment::instance();
    m_db = env.connect();
    if (env.engine() == Engine::Postgresql) {
        // PostgreSQL roles belong to the whole server, not to one database, so the process id and
        // a random number keep parallel runs from creating the same role.
        m_role = QStringLiteral("norva_ro_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->bounded(1000000));
        exec(*m_db, QStringLiteral("create role %1 login").arg(m_role));
        exec(*m_db, QStringLiteral("grant usage on schema public to %1").arg(m_role));
        // Tables are dropped and created again for each test, which would lose a plain grant.
        // Default privileges cover tables that this same account creates later.
        exec(*m_db, QStringLiteral("alter default privileges in schema public grant select on tables to %1").arg(m_role));
    } else {
        m_file = env.root() + QStringLiteral("/data/") + env.alias().toLower() + QStringLiteral(".sqlite");
        QVERIFY(QFile::exists(m_file));
    }
    env.createDataSourceOn(QStringLiteral("ADUANA_RO"), env.alias(), m_role, true);
}

void CatalogsReadOnlyTest::cleanupTestCase()
{
    if (!m_role.isEmpty()) {
        // PostgreSQL refuses to drop a role that still has privileges, including default ones, so
        // "drop owned by" has to come before "drop role".
        TestEnvironment::dropAllTables(*m_db);
        exec(*m_db, QStringLiteral("drop owned by %1").arg(m_role));
        exec(*m_db, QStringLiteral("drop role %1").arg(m_role));
    }
    if (!m_file.isEmpty())
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
}

void CatalogsReadOnlyTest::init()
{
    // The previous test's readOnly() took away the write permission; it is given back before the
    // tables are dropped.
    if (!m_file.isEmpty())
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    TestEnvironment::dropAllTables(*m_db);
}

std::unique_ptr<DBConn> CatalogsReadOnlyTest::readOnly()
{
    // chmod alone does not stop root (the driver opens the file read-write
    // anyway), so the data source also opens it read-only.
    if (!m_file.isEmpty())
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    auto conn = TestEnvironment::instance().connect(QStringLiteral("ADUANA_RO"));
    // Proves that the connection refuses writes before a test relies on it. The lambda is needed
    // because the macro contains a plain return, which would not compile in a function that
    // returns a pointer; a failure is recorded, but conn is still returned.
    [&] { QVERIFY_THROWS_EXCEPTION(DbError, exec(*conn, "create table probe_write (a integer)")); }();
    return conn;
}

// Countries without the two-letter column, package kinds without the bulk
// mark, and neither currencies nor document kinds.
void CatalogsReadOnlyTest::baseTables()
{
    execAll(*m_db, {"create table DUA00007 (codigo integer, nombre varchar(60))",
                    "insert into DUA00007 values (858, 'URUGUAY')",
                    "insert into DUA00007 values (32, 'ARGENTINA')",
                    "create table DUA00016 (codigo varchar(3), nombre varchar(40), Cod_Externo varchar(3))",
                    "insert into DUA00016 values ('BLK', 'GRANEL', 'VR')",
                    "insert into DUA00016 values ('BOX', 'CAJAS', 'BX')"});
}

void CatalogsReadOnlyTest::repairsReportedOnceAndSkipped()
{
    baseTables();
    auto ro = readOnly();
    ScopedRecordingPresenter rec;
    TPaises paises(*ro);
    bultos bultos(*ro);
    Tmonedas monedas(*ro, false);
    certif_dna certif(*ro);

    const QStringList errors = rec->texts(PresenterCall::Kind::Error);
    // Two tables lack a column and two are missing altogether, which gives four errors, in the
    // order the catalogs were built.
    QCOMPARE(errors.size(), 4);
    const char *tables[] = {"DUA00007", "DUA00016", "D0000010", "DUA00038"};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(errors[i].contains(QLatin1String(tables[i])), qPrintable(errors[i]));
    // The total equals the number of errors, so nothing of another kind was presented.
    QCOMPARE(rec->calls().size(), 4);

    // Each works with what is there.
    QCOMPARE(paises.doy_nombre(858), QStringLiteral("URUGUAY"));
    QCOMPARE(paises.doy_codigo("ARGENTINA"), 32);
    // Without the two-letter column the lookup gives 0, as for an unknown country, and does not
    // throw.
    QCOMPARE(paises.doy_codigo_por_Codigo_Pais("UY"), 0);
    QCOMPARE(bultos.doy_nombre("BLK"), QStringLiteral("GRANEL"));
    QVERIFY(!bultos.es_granel("BLK"));
    QCOMPARE(monedas.doy_codigo("EURO"), 0);
    ComboItems combo;
    monedas.cargo_combo(combo);
    QVERIFY(!combo.isTouched());
    QCOMPARE(certif.doy_nombre("1"), QString());
    // With its table missing this answer is true, while the name lookup above gives an empty
    // string.
    QVERIFY(certif.envio_de_correccion("1"));
    certif.cargo_combo(combo, nullptr, 0, "I");
    QVERIFY(combo.isEmpty());
    // Still the four from construction: the lookups neither throw nor report again.
    QCOMPARE(rec->calls().size(), 4);

    // Nothing changed in the database.
    QVERIFY(!opens(*m_db, "select * from D0000010"));
    QVERIFY(!opens(*m_db, "select * from DUA00038"));
    QVERIFY(!opens(*m_db, "select codigo_pais from DUA00007"));
    QVERIFY(!opens(*m_db, "select granel from DUA00016"));
}

void CatalogsReadOnlyTest::completeDatabaseNeedsNoRepair()
{
    baseTables();
    // Adds by hand the two columns that baseTables() leaves out. The short-lived catalogs below
    // then run over the writable connection, so what they create is in place before the read-only
    // one opens.
    exec(*m_db, "alter table DUA00007 add codigo_pais varchar(2)");
    exec(*m_db, "update DUA00007 set codigo_pais='UY' where codigo=858");
    exec(*m_db, "alter table DUA00016 add granel integer");
    exec(*m_db, "update DUA00016 set granel=1 where codigo='BLK'");
    { Tmonedas creator(*m_db, false); }
    { certif_dna creator(*m_db); }
    { TPaises creator(*m_db); }
    auto ro = readOnly();
    ScopedRecordingPresenter rec;
    TPaises paises(*ro);
    bultos bultos(*ro);
    Tmonedas monedas(*ro, false);
    certif_dna certif(*ro);
    QVERIFY(rec->calls().isEmpty());
    QCOMPARE(paises.doy_codigo_por_Codigo_Pais("UY"), 858);
    QVERIFY(bultos.es_granel("BLK"));
    // The test never inserts this row; it was put there when Tmonedas was built over the writable
    // connection.
    QCOMPARE(monedas.doy_nombre(902), QStringLiteral("EURO"));
}

NORVA_DB_TEST_MAIN(CatalogsReadOnlyTest)
#include "catalogs_readonly_test.moc"
