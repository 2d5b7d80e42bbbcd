/*
 * Tests loadReferenceData() against a real database: what it creates from the CSV files, what it
 * leaves alone and what remains after a bad file. The tests share one connection, and init() drops
 * the tables before each of them, so each one loads the data it needs. Expected row counts come
 * mostly from the files themselves through dataLines(), so data can be added without touching
 * those checks. One test then runs the catalog classes on the loaded tables.
 */
#include <model/catalogs/bultos.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/reference_data.h>
#include <model/catalogs/tipo_contenedor.h>

#include "support/sql_helpers.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::ScopedRecordingPresenter;
using norva::test::TestEnvironment;

namespace {

// What a load into an empty database must create, no more and no less. A table added to the load
// has to be added here too.
const QStringList allTables{"DUA00002", "DUA00003", "DUA00006", "DUA00007", "DUA00014",
                            "DUA00016", "CARGA022", "DUA00132", "D0000010", "DUA00038"};

// Data lines of a file of the data set (no header, comments or blank lines).
int dataLines(const QString &file)
{
    QFile f(QDir(referenceDataDir()).filePath(file));
    // No table has -1 rows, so a file that cannot be opened makes the comparison of counts fail.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A header and three rows count up from -1 to 3. Physical lines are counted, so a quoted value
    // with a line break in it would count more than once.
    int n = -1; // the header
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            ++n;
    }
    return n;
}

// Upper case makes the names comparable with allTables, since PostgreSQL reports unquoted names in
// lower case.
QStringList presentTables(DBConn &db)
{
    QStringList names;
    db.GetTableNames(names);
    QStringList upper;
    for (const QString &n : names)
        upper.append(n.toUpper());
    upper.sort();
    return upper;
}

} // namespace

class ReferenceDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newDatabaseGetsEverything();
    void secondLoadDoublesNothing();
    void presentTablesAreLeftAlone();
    void catalogsWorkOnTheData();
    void badFileChangesNothing_data();
    void badFileChangesNothing();

private:
    // Opened once in initTestCase() and used by all the tests.
    std::unique_ptr<DBConn> m_db;
};

void ReferenceDataTest::initTestCase()
{
    m_db = TestEnvironment::instance().connect();
    // Checked first because Qt Test skips the test functions when initTestCase() fails: a wrong
    // data folder gives one failure that shows its path.
    QVERIFY2(QFile::exists(QDir(referenceDataDir()).filePath("countries.csv")), qPrintable(referenceDataDir()));
}

// Qt Test calls this before each test function and also before each data row, so every bad file
// meets an empty database.
void ReferenceDataTest::init()
{
    TestEnvironment::dropAllTables(*m_db);
}

void ReferenceDataTest::newDatabaseGetsEverything()
{
    QStringList created = loadReferenceData(*m_db, referenceDataDir());
    // Both lists are sorted because the order of creation is not part of what is tested.
    created.sort();
    QStringList expected = allTables;
    expected.sort();
    QCOMPARE(created, expected);
    QCOMPARE(presentTables(*m_db), expected);
    QCOMPARE(count(*m_db, "DUA00007"), dataLines("countries.csv"));
    // The fixed number catches a country lost from the file, which the comparison above would not
    // notice, as file and table would shrink together.
    QCOMPARE(count(*m_db, "DUA00007"), 249);
    QCOMPARE(count(*m_db, "D0000010"), dataLines("currencies.csv"));
    QCOMPARE(count(*m_db, "DUA00016"), dataLines("package_kinds.csv"));
    QCOMPARE(count(*m_db, "CARGA022"), dataLines("container_sizes.csv"));
    QCOMPARE(count(*m_db, "DUA00002"), dataLines("sample_customs_offices.csv"));
    QCOMPARE(count(*m_db, "DUA00014"), dataLines("sample_warehouses.csv"));
    QCOMPARE(count(*m_db, "DUA00038"), dataLines("sample_customs_document_kinds.csv"));
    // Every country's own row, then the places.
    QCOMPARE(count(*m_db, "DUA00132"), 249 + dataLines("sample_places.csv"));
    // The row with lugar 000 is the country's own and carries its name. Both code columns hold the
    // number 858, not the letters UY.
    QCOMPARE(rows(*m_db, "select pais, lugar, nombre, CodPais, codigo from DUA00132 where pais='UY' order by lugar"),
             (QStringList{"UY|000|URUGUAY|858|858", "UY|CHY|CHUY|858|858", "UY|CYR|COLONIA|858|858",
                          "UY|FZB|FRAY BENTOS|858|858", "UY|MVD|MONTEVIDEO|858|858", "UY|NVP|NUEVA PALMIRA|858|858",
                          "UY|RVY|RIVERA|858|858"}));
    QCOMPARE(rows(*m_db, "select codigo, nombre, codigo_pais, region from DUA00007 where codigo=32"),
             QStringList{"32|ARGENTINA|AR|1"});
    // No duplicate codes in the lists the program looks codes up in.
    QCOMPARE(rows(*m_db, "select codigo from D0000010 group by codigo having count(*) > 1"), QStringList{});
    // The query returns only codes found more than once, so an empty list means that there are
    // none.
    QCOMPARE(rows(*m_db, "select codigo_pais from DUA00007 group by codigo_pais having count(*) > 1"), QStringList{});
    QCOMPARE(rows(*m_db, "select codigo from DUA00016 group by codigo having count(*) > 1"), QStringList{});
}

void ReferenceDataTest::secondLoadDoublesNothing()
{
    loadReferenceData(*m_db, referenceDataDir());
    const int countries = count(*m_db, "DUA00007");
    const int places = count(*m_db, "DUA00132");
    // The result names the tables created by this call, so a second load returns an empty list.
    QCOMPARE(loadReferenceData(*m_db, referenceDataDir()), QStringList{});
    QCOMPARE(count(*m_db, "DUA00007"), countries);
    QCOMPARE(count(*m_db, "DUA00132"), places);
}

void ReferenceDataTest::presentTablesAreLeftAlone()
{
    // One table is present with a row and the other without any. The empty one must stay empty
    // too: it is the table's presence that counts, not its contents.
    execAll(*m_db, {"create table DUA00007 (codigo integer, nombre varchar(60), codigo_pais varchar(2))",
                    "insert into DUA00007 values (858, 'REPUBLICA ORIENTAL', 'UY')",
                    "create table D0000010 (codigo integer, moneda varchar(240))"});
    const QStringList created = loadReferenceData(*m_db, referenceDataDir());
    // Ten tables less the two made above leaves eight.
    QCOMPARE(created.size(), allTables.size() - 2);
    QVERIFY(!created.contains(QStringLiteral("DUA00007")));
    // Selecting every column also shows that none was added to the table: the row still has three
    // cells.
    QCOMPARE(rows(*m_db, "select * from DUA00007"), QStringList{"858|REPUBLICA ORIENTAL|UY"});
    QCOMPARE(count(*m_db, "D0000010"), 0);
    // The places still get their countries from the file.
    QCOMPARE(rows(*m_db, "select nombre from DUA00132 where pais='UY' and lugar='000'"), QStringList{"URUGUAY"});
}

void ReferenceDataTest::catalogsWorkOnTheData()
{
    loadReferenceData(*m_db, referenceDataDir());
    // Installed before the catalogs are used, so that a message from one of them is recorded and
    // the last check of this test can find it.
    ScopedRecordingPresenter rec;
    TPaises paises(*m_db);
    QCOMPARE(paises.doy_codigo("URUGUAY"), 858);
    QCOMPARE(paises.doy_codigo_por_Codigo_Pais("BR"), 76);
    Tmonedas monedas(*m_db, false);
    QCOMPARE(count(*m_db, "D0000010"), dataLines("currencies.csv")); // not seeded again
    QCOMPARE(monedas.doy_codigo("EURO"), 902);
    QCOMPARE(monedas.doy_nombre(840), QStringLiteral("DOLARES AMERICANOS"));
    bultos kinds(*m_db);
    QVERIFY(kinds.es_granel("BLK"));
    QVERIFY(!kinds.es_granel("BOX"));
    TTipo_contenedor tipos(*m_db);
    // es_reefer() is given the name found for the code, not the code itself.
    QVERIFY(tipos.es_reefer(tipos.doy_nombre("22R1")));
    QCOMPARE(tipos.doy_pies("42G1"), 40);
    // The places work with two databases: the reference tables are in m_db, and this second one is
    // made for the test.
    auto ds = TestEnvironment::instance().connect(TestEnvironment::instance().createDataSource("DS_REF"));
    lugares places(*m_db, *ds);
    places.CrearTablas();
    // The code goes in without a space and comes back with one between country and place.
    QCOMPARE(places.doy_cod_lugar("UYMVD"), QStringLiteral("UY MVD"));
    QCOMPARE(places.doy_cod_por_nombre("BRASIL", "SANTOS"), QStringLiteral("BR SSZ"));
    QVERIFY(rec->calls().isEmpty());
}

void ReferenceDataTest::badFileChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    // Each row spoils one file in one way; the other files stay sound.
    QTest::newRow("unknown column") << "package_kinds.csv" << "codigo,nombre,peso\nBOX,CAJAS,1\n";
    QTest::newRow("short row") << "package_kinds.csv" << "codigo,nombre\nBOX\n";
    QTest::newRow("not a number") << "container_sizes.csv" << "codigo,nombre,Largo\n22G1,20,veinte\n";
    QTest::newRow("open quote") << "countries.csv" << "codigo,nombre\n1,\"SIN CIERRE\n";
    // A null string, unlike an empty one, tells the test to leave the file out altogether.
    QTest::newRow("missing file") << "currencies.csv" << QString();
}

void ReferenceDataTest::badFileChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, content);
    // The spoiled set is built in a temporary copy, so the real data files are not touched.
    QTemporaryDir dir;
    for (const QString &name : QDir(referenceDataDir()).entryList({"*.csv"}))
        QVERIFY(QFile::copy(QDir(referenceDataDir()).filePath(name), dir.filePath(name)));
    // For the missing file this is all that is done. For the others it lets the write below make a
    // new file, even if the copy took over read-only permissions.
    QFile::remove(dir.filePath(file));
    if (!content.isNull()) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
    QVERIFY_THROWS_EXCEPTION(ReferenceDataError, loadReferenceData(*m_db, dir.path()));
    // Not even the tables whose own files are sound may remain.
    QCOMPARE(presentTables(*m_db), QStringList{});
}

NORVA_DB_TEST_MAIN(ReferenceDataTest)
#include "reference_data_test.moc"
