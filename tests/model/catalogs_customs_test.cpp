/*
 * Tests the currency, country, package and document kind catalogs against a real database. Each
 * test starts without tables, creates the ones it needs or lets the catalog's constructor do it,
 * then compares lookups, lists and table contents. Several build a catalog twice to show that the
 * second start leaves the data alone. Some lookups answer from a copy read at construction and
 * others from the table, and the tests that change rows afterwards depend on that difference.
 */
#include <model/catalogs/bultos.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>

#include "support/sql_helpers.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::ScopedRecordingPresenter;
using norva::test::TestEnvironment;

namespace {

// Ordered by code, so that two readings of the table can be compared row by row.
const QString currencies = QStringLiteral("select * from D0000010 order by codigo");

// The table deliberately lacks codigo_pais, and DUA00007R does not exist, so that TPaises has
// something to repair. Types, regions and LATU codes differ between rows so that each filter picks
// a recognisable subset.
void countriesWithoutCodes(DBConn &db)
{
    execAll(db, {"create table DUA00007 (codigo integer, nombre varchar(60), codigo_latu integer, tipo integer, "
                 "region integer, prefijo varchar(10))",
                 "insert into DUA00007 values (858, 'URUGUAY', 0, 1, 1, '598')",
                 "insert into DUA00007 values (32, 'ARGENTINA', 5, 1, 1, '54')",
                 "insert into DUA00007 values (76, 'BRASIL', 0, 2, 1, '55')",
                 "insert into DUA00007 values (156, 'CHINA', 7, 0, 2, '86')"});
}

// Without withGranel the table lacks the bulk column, which the catalog then has to add. The
// inserts name their columns, so they work with both shapes and leave granel NULL where it exists.
// CAJAS appears twice on purpose, under BOX and CAJ.
void packageKinds(DBConn &db, bool withGranel)
{
    exec(db, QStringLiteral("create table DUA00016 (codigo varchar(3), nombre varchar(40), Cod_Externo varchar(3)%1)")
                 .arg(withGranel ? QStringLiteral(", granel integer") : QString()));
    for (const char *row : {"'BOX', 'CAJAS', 'BX'", "'BLK', 'GRANEL', 'VR'", "'DBK', 'GRANEL SOLIDO', 'VY'",
                            "'LBK', 'GRANEL LIQUIDO', 'VL'", "'PLT', 'PALLETS', 'PX'", "'CAJ', 'CAJAS', 'CS'"})
        exec(db, QStringLiteral("insert into DUA00016 (codigo, nombre, Cod_Externo) values (%1)").arg(QLatin1String(row)));
}

// The catalog's own constructor creates the table, and the temporary object is gone before the
// rows go in. The values after the name are tipo, correccion, imagen, valor and origen, and later
// tests rely on these combinations.
void documentKinds(DBConn &db)
{
    { certif_dna creator(db); }
    for (const char *row : {"'1', 'FACTURA', 0, 1, 2, '', 0", "'2', 'ORIGEN', 1, 0, 1, '', 1",
                            "'3', 'FLETE', 10, 1, 0, 'F', 0", "'4', 'ACTA', 10, 0, 0, 'S', 0",
                            "'5', 'OTRO', 2, 1, 0, ' ', 0"})
        exec(db, QStringLiteral("insert into DUA00038 (codigo, nombre, tipo, correccion, imagen, valor, origen) "
                                "values (%1)")
                     .arg(QLatin1String(row)));
}

} // namespace

// Qt Test runs the private slots in order and calls a slot ending in _data first to supply the
// rows of its namesake. All tests share one connection, and what keeps them apart is the clearing
// of the tables in init.
class CatalogsCustomsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void currenciesCreatedAndSeeded();
    void currenciesSecondStartChangesNothing();
    void currenciesEmptyTableStaysEmpty();
    void currenciesWithCodePrefix();
    void currencyFurtherLookups();
    void currencyGridNames_data();
    void currencyGridNames();
    void countriesRepairs();
    void countriesLookupsAndCombo();
    void countriesSingleIsSelected();
    void countryReferences();
    void countryCompletion_data();
    void countryCompletion();
    void packageKindsGetBulkMark();
    void packageKindsLookups();
    void packageKindsSingleAndEmpty_data();
    void packageKindsSingleAndEmpty();
    void documentKindsTableCreated();
    void documentKindsProbeWithoutCodeZero();
    void documentKindsCombo_data();
    void documentKindsCombo();
    void documentKindsFlags();

private:
    std::unique_ptr<DBConn> m_db;
};

void CatalogsCustomsTest::initTestCase()
{
    m_db = TestEnvironment::instance().connect();
}

// Runs before every test and again before every data row, so a loop over rows never meets tables
// left by the one before.
void CatalogsCustomsTest::init()
{
    TestEnvironment::dropAllTables(*m_db);
}

void CatalogsCustomsTest::currenciesCreatedAndSeeded()
{
    // Records what would be shown to the user; the check at the end expects that creating the
    // table shows nothing.
    ScopedRecordingPresenter rec;
    Tmonedas cat(*m_db, false);
    QCOMPARE(count(*m_db, "D0000010"), 25);
    // The empty cells are empty texts, not NULL, which would show as a tilde.
    QCOMPARE(rows(*m_db, "select * from D0000010 where codigo=902"), QStringList{"902|EURO||0|0|0|"});
    QCOMPARE(cat.doy_codigo("EURO"), 902);
    QCOMPARE(cat.doy_nombre(76), QStringLiteral("REAL BRASILERO"));
    // The real is stored under 76, so 986 is an unknown code and gives an empty name.
    QCOMPARE(cat.doy_nombre(986), QString());
    ComboItems combo;
    cat.cargo_combo(combo);
    QCOMPARE(combo.count(), 25);
    // The combo is sorted by name, and each item carries its currency code as data.
    QCOMPARE(combo.item(0).text, QStringLiteral("BOLIVAR"));
    QCOMPARE(combo.item(0).data, QVariant(862));
    QCOMPARE(combo.item(24).text, QStringLiteral("YUANES RENMIBI"));
    // With several items nothing is selected beforehand.
    QCOMPARE(combo.currentIndex(), -1);
    // The unique index holds.
    QVERIFY_THROWS_EXCEPTION(DbError, exec(*m_db, "insert into D0000010 (codigo, moneda) values (902, 'OTRO')"));
    QVERIFY(rec->calls().isEmpty());
}

void CatalogsCustomsTest::currenciesSecondStartChangesNothing()
{
    { Tmonedas first(*m_db, false); }
    // A user's change to a seeded row: if the second start seeded or repaired again, the
    // comparison would show it.
    exec(*m_db, "update D0000010 set signo='U$S' where codigo=840");
    const QStringList before = rows(*m_db, currencies);
    Tmonedas second(*m_db, false);
    QCOMPARE(rows(*m_db, currencies), before);
}

void CatalogsCustomsTest::currenciesEmptyTableStaysEmpty()
{
    // The table exists but has no rows. Seeding belongs to creating the table, so an existing
    // empty one must stay as it is.
    exec(*m_db, "create table D0000010 (codigo integer, moneda varchar(240), signo varchar(3))");
    Tmonedas cat(*m_db, false);
    QCOMPARE(count(*m_db, "D0000010"), 0);
    ComboItems combo;
    cat.cargo_combo(combo);
    QVERIFY(combo.isEmpty());
    // An unknown name gives 0, not an error.
    QCOMPARE(cat.doy_codigo("EURO"), 0);
}

void CatalogsCustomsTest::currenciesWithCodePrefix()
{
    // With true, names come out with their code in front, and the lookup by name accepts both
    // forms.
    Tmonedas cat(*m_db, true);
    QCOMPARE(cat.doy_nombre(902), QStringLiteral("902 - EURO"));
    QCOMPARE(cat.doy_codigo("EURO"), 902);
    QCOMPARE(cat.doy_codigo("902 - EURO"), 902);
    QCOMPARE(cat.doy_codigo("LIRA TURCA"), 792);
}

void CatalogsCustomsTest::currencyFurtherLookups()
{
    // The constructor finds this wider table already present. It has no column for the DNA code,
    // so that lookup can be checked for an empty answer.
    exec(*m_db, "create table D0000010 (codigo integer, moneda varchar(240), signo varchar(3), cod_brou integer, "
                "mone_fact integer, cod_latu integer, codigo_dgi varchar(10), CodExterno varchar(3))");
    execAll(*m_db, {"insert into D0000010 values (840, 'DOLARES AMERICANOS', 'U$S', 2225, 1, 4, 'USD', 'USD')",
                    "insert into D0000010 values (858, 'PESO URUGUAYO', '$', 0, 1, 0, 'UYU', 'UYU')",
                    "insert into D0000010 values (902, 'EURO', 'EUR', 1111, 0, 7, 'EUR', 'EUR')"});
    Tmonedas cat(*m_db, false);
    QVERIFY(cat.existe(858));
    QVERIFY(!cat.existe(1));
    QCOMPARE(cat.doy_nombre_latu(7), QStringLiteral("EURO"));
    QCOMPARE(cat.doy_codigo_latu("DOLARES AMERICANOS"), 4);
    QCOMPARE(cat.doy_codigo_latu_por_cod(902), 7);
    QCOMPARE(cat.doy_signo("PESO URUGUAYO"), QStringLiteral("$"));
    QCOMPARE(cat.doy_signo_codigo(840), QStringLiteral("U$S"));
    QCOMPARE(cat.doy_codigo_signo("EUR"), 902);
    QCOMPARE(cat.doy_codigo_brou("EURO"), 1111);
    QCOMPARE(cat.doy_codigo_dgi(858), QStringLiteral("UYU"));
    QCOMPARE(cat.doy_codigo_dna(858), QString()); // no such column
    QCOMPARE(cat.doy_codigo_externo(840), QStringLiteral("USD"));
    QCOMPARE(cat.doy_codigo_por_externo("EUR"), 902);
    ComboItems combo;
    // Only rows with mone_fact 1 are listed, which leaves out EURO.
    cat.cargo_monedas_fact(combo);
    QCOMPARE(combo.texts(), (QStringList{"DOLARES AMERICANOS", "PESO URUGUAYO"}));
    // Reuses the same combo, so the old items must be replaced. PESO URUGUAYO is missing because
    // its cod_latu is 0.
    cat.cargo_combo_latu(combo);
    QCOMPARE(combo.dataList(), (QVariantList{840, 902}));
    // Clearing comes first, because 840 and 858 carry the billing mark; after setting 902 it must
    // be the only one left.
    cat.limpioFacturacion();
    cat.setFacturacion(902);
    QCOMPARE(rows(*m_db, "select codigo from D0000010 where mone_fact=1"), QStringList{"902"});
    cat.set_codigo_externo(858, "UY$");
    QCOMPARE(rows(*m_db, "select CodExterno from D0000010 where codigo=858"), QStringList{"UY$"});
    QCOMPARE(cat.doy_codigo_externo(858), QStringLiteral("UYU")); // the copy keeps what it read
    ListRows list;
    cat.listoCodigoDescripcion(list);
    QCOMPARE(list.first(), (QStringList{"840", "DOLARES AMERICANOS"}));
}

void CatalogsCustomsTest::currencyGridNames_data()
{
    QTest::addColumn<bool>("cod");
    QTest::addColumn<QStringList>("fromCopy");
    // The dollar, 840, is in the table but not expected in either row.
    QTest::newRow("names") << false << QStringList{"PESO URUGUAYO", "EURO"};
    QTest::newRow("names with their code") << true << QStringList{"858 - PESO URUGUAYO", "902 - EURO"};
}

// Every currency but the dollar: the copy's rows in table order, the asked
// ones by name and without the code in front.
void CatalogsCustomsTest::currencyGridNames()
{
    QFETCH(bool, cod);
    exec(*m_db, "create table D0000010 (codigo integer, moneda varchar(240), signo varchar(3))");
    execAll(*m_db, {"insert into D0000010 values (858, 'PESO URUGUAYO', '$')",
                    "insert into D0000010 values (840, 'DOLARES AMERICANOS', 'U$S')",
                    "insert into D0000010 values (902, 'EURO', 'EUR')"});
    Tmonedas cat(*m_db, cod);
    QStringList grid;
    cat.Cargo_Grid(grid);
    // Compares with the column of the current data row, where the prefix depends on cod.
    QTEST(grid, "fromCopy");
    QStringList asked;
    cat.cargo_stringGrig_arbitrajes(asked);
    QCOMPARE(asked, (QStringList{"EURO", "PESO URUGUAYO"}));
}

void CatalogsCustomsTest::countriesRepairs()
{
    countriesWithoutCodes(*m_db);
    { TPaises first(*m_db); }
    // The first start added the column but cannot know the codes, so the value is NULL.
    QCOMPARE(rows(*m_db, "select codigo_pais from DUA00007 where codigo=858"), QStringList{"~"});
    QVERIFY(opens(*m_db, "select codigo, referencia from DUA00007R"));
    // A row in the new table proves later that the second start does not create it afresh.
    exec(*m_db, "insert into DUA00007R values (858, 'UY')");
    // Refused because 858 already has a reference: the code is unique in that table.
    QVERIFY_THROWS_EXCEPTION(DbError, exec(*m_db, "insert into DUA00007R values (858, 'OTRA')"));
    const QStringList before = rows(*m_db, "select * from DUA00007 order by codigo");
    ScopedRecordingPresenter rec;
    TPaises second(*m_db);
    QCOMPARE(rows(*m_db, "select * from DUA00007 order by codigo"), before);
    QCOMPARE(rows(*m_db, "select * from DUA00007R"), QStringList{"858|UY"});
    QVERIFY(rec->calls().isEmpty());
}

void CatalogsCustomsTest::countriesLookupsAndCombo()
{
    countriesWithoutCodes(*m_db);
    TPaises cat(*m_db);
    QCOMPARE(cat.doy_nombre(76), QStringLiteral("BRASIL"));
    QCOMPARE(cat.doy_codigo("URUGUAY"), 858);
    // The lookup by name distinguishes upper and lower case.
    QCOMPARE(cat.doy_codigo("Uruguay"), 0);
    // 0 until the two-letter codes are filled in.
    QCOMPARE(cat.doy_codigo_por_Codigo_Pais("UY"), 0);
    // Changed after the catalog was built, yet the next lookup finds it, so this lookup reads the
    // table and not an earlier copy.
    exec(*m_db, "update DUA00007 set codigo_pais='UY' where codigo=858");
    QCOMPARE(cat.doy_codigo_por_Codigo_Pais("UY"), 858);
    ComboItems combo;
    cat.cargo_combo(combo);
    QCOMPARE(combo.texts(), (QStringList{"ARGENTINA", "BRASIL", "CHINA", "URUGUAY"}));
    QCOMPARE(combo.dataList(), (QVariantList{32, 76, 156, 858}));
    QCOMPARE(combo.currentIndex(), -1);
    QVERIFY(cat.es_mercosur(858));
    QVERIFY(cat.es_oriente(156));
    QCOMPARE(cat.doy_prefijo(32), QStringLiteral("54"));
    QCOMPARE(cat.doy_codigo_por_prefijo("55"), 76);
    QCOMPARE(cat.doy_codigo_latu("ARGENTINA"), 5);
    QCOMPARE(cat.doy_nombre_latu(7), QStringLiteral("CHINA"));
    QCOMPARE(cat.doy_codigo_pais(858), QStringLiteral("UY")); // falls back to codigo_pais
    QCOMPARE(cat.doy_codigo_por_pais("BRASIL"), 76);
    // Only rows with tipo 1 remain; BRASIL has 2 and CHINA 0.
    cat.cargo_combo_tipo_1(combo);
    QCOMPARE(combo.texts(), (QStringList{"ARGENTINA", "URUGUAY"}));
    // CHINA is the only row with region 2.
    cat.cargo_combo_region(combo, 2);
    QCOMPARE(combo.texts(), QStringList{"CHINA"});
    ListRows list;
    cat.listoCodigoDescripcion(list);
    QCOMPARE(list.first(), (QStringList{"32", "ARGENTINA"}));
}

void CatalogsCustomsTest::countriesSingleIsSelected()
{
    // This table already has codigo_pais. With a single country the combo selects it, while the
    // four of the previous test leave the index at -1.
    execAll(*m_db, {"create table DUA00007 (codigo integer, nombre varchar(60), codigo_pais varchar(2))",
                    "insert into DUA00007 values (858, 'URUGUAY', 'UY')"});
    TPaises cat(*m_db);
    ComboItems combo;
    cat.cargo_combo(combo);
    QCOMPARE(combo.texts(), QStringList{"URUGUAY"});
    QCOMPARE(combo.currentIndex(), 0);
}

void CatalogsCustomsTest::countryReferences()
{
    countriesWithoutCodes(*m_db);
    TPaises cat(*m_db);
    cat.salvo_referencia(858, "ORIENTAL");
    // Saving again for the same country replaces the text, so the first one is no longer found.
    cat.salvo_referencia(858, "URU");
    QCOMPARE(cat.doy_referencia(858), QStringLiteral("URU"));
    QCOMPARE(cat.doy_referencia(QStringLiteral("URU")), 858);
    // An empty reference deletes the row instead of storing a blank.
    cat.salvo_referencia(858, QString());
    QCOMPARE(count(*m_db, "DUA00007R"), 0);
}

void CatalogsCustomsTest::countryCompletion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("start of a name") << "URU" << "URUGUAY";
    QTest::newRow("whole name") << "CHINA" << "CHINA";
    // Completion matches only the start of a name, so a piece from the middle finds nothing.
    QTest::newRow("inside a name only") << "GUAY" << "";
    // A quote must be treated as text and must not end the string in the SQL statement.
    QTest::newRow("quote in the text") << "B'" << "";
    // Empty input gives no name, although every name starts with an empty text.
    QTest::newRow("nothing typed") << "" << "";
}

void CatalogsCustomsTest::countryCompletion()
{
    QFETCH(QString, typed);
    countriesWithoutCodes(*m_db);
    TPaises cat(*m_db);
    QTEST(cat.Pais(typed), "name");
}

void CatalogsCustomsTest::packageKindsGetBulkMark()
{
    // The granel column is missing, so the first catalog adds it and marks the three bulk kinds
    // with 1. The rest stay NULL.
    packageKinds(*m_db, false);
    { bultos first(*m_db); }
    const QString marks = QStringLiteral("select codigo, granel from DUA00016 order by codigo");
    QCOMPARE(rows(*m_db, marks), (QStringList{"BLK|1", "BOX|~", "CAJ|~", "DBK|1", "LBK|1", "PLT|~"}));
    // A manual correction. The second catalog finds the column already there and must not mark LBK
    // again.
    exec(*m_db, "update DUA00016 set granel=0 where codigo='LBK'");
    bultos second(*m_db);
    QCOMPARE(rows(*m_db, marks), (QStringList{"BLK|1", "BOX|~", "CAJ|~", "DBK|1", "LBK|0", "PLT|~"}));
    QVERIFY(second.es_granel("DBK"));
    QVERIFY(!second.es_granel("LBK"));
    // The mark of BOX is NULL, which counts as not bulk.
    QVERIFY(!second.es_granel("BOX"));
}

void CatalogsCustomsTest::packageKindsLookups()
{
    packageKinds(*m_db, true);
    // Gives BOX a second row with another name and external code, making seven rows in all. The
    // lookups, the lists and the duplicate check below all depend on it.
    exec(*m_db, "insert into DUA00016 (codigo, nombre, Cod_Externo) values ('BOX', 'ZUNCHOS', 'BZ')");
    bultos cat(*m_db);
    // BOX is CAJAS and ZUNCHOS: the later one in name order answers.
    QCOMPARE(cat.doy_nombre("BOX"), QStringLiteral("ZUNCHOS"));
    // CAJAS is BOX and CAJ: the later one in name order (the database's order between equal names).
    QVERIFY(QStringList({"BOX", "CAJ"}).contains(cat.doy_codigo("CAJAS")));
    QCOMPARE(cat.doy_codigo("PALLETS"), QStringLiteral("PLT"));
    QCOMPARE(cat.doy_nombre("XXX"), QString());
    ComboItems names, codes;
    cat.cargo_combo_nombre(names);
    cat.cargo_combo_codigo(codes);
    QCOMPARE(names.count(), 7);
    QCOMPARE(codes.count(), 7);
    // Parallel lists: item i of both is the same kind.
    for (int i = 0; i < names.count(); ++i) {
        // The collection behind both lists has the same order, so an index chosen in one box is
        // valid in the other.
        QCOMPARE(names.item(i).text, cat.datos().get_item(i).nombre);
        QCOMPARE(codes.item(i).text, cat.datos().get_item(i).codigo);
    }
    QCOMPARE(names.item(0).text, QStringLiteral("CAJAS"));
    QCOMPARE(names.item(6).text, QStringLiteral("ZUNCHOS"));
    QCOMPARE(names.currentIndex(), -1);
    QCOMPARE(cat.doy_codigo_ext("PALLETS"), QStringLiteral("PX"));
    // An unknown name gives three blanks here, not an empty text as the other lookups do.
    QCOMPARE(cat.doy_codigo_ext("NADA"), QStringLiteral("   "));
    // The new external code is found by the next call, so the change reaches the lookup without
    // building the catalog again.
    cat.grabo_cod_ext("PLT", "PP");
    QCOMPARE(cat.doy_nombre_ext("PP"), QStringLiteral("PALLETS"));
    // PLT is a package code and not an external one, so this lookup must not find it.
    QCOMPARE(cat.doy_nombre_ext("PLT"), QString());
    QVERIFY(cat.EstaDuplicado("BOX"));
    QVERIFY(!cat.EstaDuplicado("PLT"));
    // Code and external code together choose the row, so only ZUNCHOS is deleted and the BOX row
    // named CAJAS remains.
    cat.Elimino("BOX", "BZ");
    QVERIFY(!cat.EstaDuplicado("BOX"));
    QCOMPARE(cat.doy_nombre("BOX"), QStringLiteral("ZUNCHOS")); // the collection keeps what it read
}

void CatalogsCustomsTest::packageKindsSingleAndEmpty_data()
{
    QTest::addColumn<int>("kinds");
    QTest::newRow("one kind") << 1;
    QTest::newRow("no kind") << 0;
}

void CatalogsCustomsTest::packageKindsSingleAndEmpty()
{
    QFETCH(int, kinds);
    exec(*m_db, "create table DUA00016 (codigo varchar(3), nombre varchar(40), Cod_Externo varchar(3), granel integer)");
    // The row with 0 leaves the table empty, so one test covers both sizes.
    if (kinds)
        exec(*m_db, "insert into DUA00016 values ('BOX', 'CAJAS', 'BX', 0)");
    bultos cat(*m_db);
    ComboItems names, codes;
    cat.cargo_combo_nombre(names);
    cat.cargo_combo_codigo(codes);
    QCOMPARE(names.count(), kinds);
    QCOMPARE(codes.count(), kinds);
    // A single kind is selected at once, and an empty list has nothing to select.
    QCOMPARE(names.currentIndex(), kinds ? 0 : -1);
    QCOMPARE(codes.currentIndex(), kinds ? 0 : -1);
    QCOMPARE(cat.doy_nombre("BOX"), kinds ? QStringLiteral("CAJAS") : QString());
}

void CatalogsCustomsTest::documentKindsTableCreated()
{
    // With no table present the constructor creates it and, unlike the currencies, puts no rows in
    // it.
    certif_dna cat(*m_db);
    QCOMPARE(count(*m_db, "DUA00038"), 0);
    QVERIFY(opens(*m_db, "select CODIGO, CER_ORG, CER_REPAR, NOMBRE, CER_TIPO, CER_FORMA, TIPO, CORRECCION, IMAGEN, "
                         "VALOR, ORIGEN from DUA00038"));
    ComboItems names, codes;
    cat.cargo_combo(names, &codes, 0, "I");
    // Lists and lookups must also work on the empty table, giving nothing instead of an error.
    QVERIFY(names.isEmpty());
    QVERIFY(names.emptiesBox());
    QCOMPARE(cat.doy_nombre("1"), QString());
    QCOMPARE(cat.doy_codigo("FACTURA"), QString());
}

void CatalogsCustomsTest::documentKindsProbeWithoutCodeZero()
{
    documentKinds(*m_db);
    // The rows have codes 1 to 5 and none is 0. Building the catalog over them must neither add
    // nor change a row.
    const QStringList before = rows(*m_db, "select * from DUA00038 order by codigo");
    certif_dna cat(*m_db);
    QCOMPARE(rows(*m_db, "select * from DUA00038 order by codigo"), before);
    QCOMPARE(cat.doy_nombre("3"), QStringLiteral("FLETE"));
    QCOMPARE(cat.doy_codigo("ORIGEN"), QStringLiteral("2"));
}

void CatalogsCustomsTest::documentKindsCombo_data()
{
    QTest::addColumn<int>("tip");
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QStringList>("codes");
    // Only rows with tipo 0 match, which is FACTURA alone.
    QTest::newRow("dialog call") << 0 << "I" << QStringList{"1"};
    // Takes tipo 1, 0 and 10. Only code 5, of tipo 2, is left out.
    QTest::newRow("tipo 1, insert") << 1 << "I" << QStringList{"1", "2", "3", "4"};
    // ((tipo=1) or (tipo=0)) or ((tipo=10) and correccion=1)
    QTest::newRow("tipo 1, correction") << 1 << "M" << QStringList{"1", "2", "3"};
    // ((tipo=2) or (tipo=0)) and correccion=1
    QTest::newRow("tipo 2, correction") << 2 << "M" << QStringList{"1", "5"};
}

void CatalogsCustomsTest::documentKindsCombo()
{
    QFETCH(int, tip);
    QFETCH(QString, accion);
    QFETCH(QStringList, codes);
    documentKinds(*m_db);
    certif_dna cat(*m_db);
    ComboItems names, codeList;
    cat.cargo_combo(names, &codeList, tip, accion);
    QStringList got = codeList.texts();
    // The combo's own order is not under test here, so the codes are sorted before the comparison.
    got.sort();
    QCOMPARE(got, codes);
    // Checks that the two lists are parallel: the name at each position leads to the code at the
    // same position.
    for (int i = 0; i < names.count(); ++i)
        QCOMPARE(cat.doy_codigo(names.item(i).text), codeList.item(i).text);
    ComboItems onlyNames;
    // The code list is optional, and leaving it out must not change the names.
    cat.cargo_combo(onlyNames, nullptr, tip, accion);
    QCOMPARE(onlyNames.texts(), names.texts());
}

void CatalogsCustomsTest::documentKindsFlags()
{
    documentKinds(*m_db);
    certif_dna cat(*m_db);
    QVERIFY(cat.envio_de_correccion("1"));
    QVERIFY(!cat.envio_de_correccion("2"));
    // A code without a row counts as allowed for correction.
    QVERIFY(cat.envio_de_correccion("99")); // no row
    // The fixture's imagen values tell these cases apart: 1 makes the image obligatory, 2 allows
    // it and 0 does neither.
    QVERIFY(cat.imagen_obligatoria("2"));
    QVERIFY(!cat.imagen_obligatoria("1"));
    QVERIFY(cat.puede_ir_imagen("1"));
    QVERIFY(!cat.puede_ir_imagen("3"));
    QVERIFY(cat.es_doc_valor("3"));
    QVERIFY(!cat.es_doc_valor("5")); // a blank is no value
    // The letter in valor decides the kind of value document: F on code 3 is freight and S on code
    // 4 is insurance, so 4 is not an expenses document.
    QVERIFY(cat.es_doc_flete("3"));
    QVERIFY(cat.es_doc_seguro("4"));
    QVERIFY(!cat.es_doc_gastos("4"));
    QVERIFY(cat.es_doc_origen("2"));
    QCOMPARE(cat.doy_tipo("1"), 0);
    QVERIFY(cat.cargo("3"));
    QCOMPARE(cat.nombre, QStringLiteral("FLETE"));
    QCOMPARE(cat.tipo, 10);
    // A failed load returns false and leaves the fields of the last loaded kind, so codigo is
    // still 3.
    QVERIFY(!cat.cargo("99"));
    QCOMPARE(cat.codigo, QStringLiteral("3"));
    ComboItems combo, codes;
    cat.cargo_combo_Origen(combo, &codes);
    // Only ORIGEN has origen set to 1.
    QCOMPARE(codes.texts(), QStringList{"2"});
    // Two of the five kinds have tipo 10, so three remain.
    cat.cargo_combo_sin_tipo(combo, 10);
    QCOMPARE(combo.count(), 3);
    // Starts with a row in it to show that loading clears the list. A kind without variables is a
    // success with an empty list.
    ListRows variables{{"x", "y"}};
    QVERIFY(cat.cargo_variables("3", variables));
    QVERIFY(variables.isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included at the end, after the class.
NORVA_DB_TEST_MAIN(CatalogsCustomsTest)
#include "catalogs_customs_test.moc"
