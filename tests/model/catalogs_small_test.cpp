/*
 * Checks the small lookup catalogs against tables that the tests create themselves: lookups by
 * name and code, the filling of combos and lists, and the deletion of a row from COTIOPERATIVAS.
 * init() drops all tables before each test and each data row, so a body first creates its tables,
 * then builds the catalog, then asks it. The order counts because a catalog may copy its table
 * when it is built, as deposito does. The expected values also fix where similar catalogs differ,
 * for instance on upper and lower case or on clearing a list before filling it.
 */
#include <model/catalogs/aduanas.h>
#include <model/catalogs/bultos.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/cotioperativas.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tamano_cont.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_doc.h>
#include <model/catalogs/tipo_modificacion_ds.h>
#include <model/catalogs/tipo_transp.h>
#include <common/kor_dataset.h>

#include "support/sql_helpers.h"
#include "support/test_main.h"

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::TestEnvironment;

namespace {

// Never called: it compiles only while every lookup can be asked of a
// catalog held by const reference, as the dialogs hold them.
[[maybe_unused]] void lookupsOfConstCatalogs(const aduanas &ad, const bultos &bu, const certif_dna &ce,
                                             const consignatario &cn, const deposito &de,
                                             const ds_tipos_operacion &op, const empresa_transportista &em,
                                             const lugares &lu, const Tmonedas &mo, const TPaises &pa,
                                             const tamano_cont &ta, const TTipo_contenedor &tc, const tipo_doc &td,
                                             const TTipo_Modificacion_DS &tm, const tipo_transp &tt,
                                             const TKorDataSet &ds, const TKorClientDataset &data)
{
    const QString s;
    ComboItems combo;
    ListRows rows;
    int n = 0;

    ad.doy_codigo(s), ad.doy_nombre(0), ad.cargo_combo(combo), ad.cargo_combo_derivado(combo);

    bu.doy_nombre(s), bu.doy_codigo(s), bu.cargo_combo_nombre(combo), bu.cargo_combo_codigo(combo);
    bu.es_granel(s), bu.cargo_combo_conCodigoNombre(combo), bu.doy_codigo_ext(s), bu.doy_nombre_ext(s);
    bu.CargoLv(rows), bu.EstaDuplicado(s);

    ce.doy_nombre(s), ce.doy_codigo(s), ce.cargo_combo(combo, &combo, 0, s), ce.cargo_combo_Origen(combo, nullptr);
    ce.cargo_combo_sin_tipo(combo, 0), ce.doy_tipo(s), ce.envio_de_correccion(s), ce.imagen_obligatoria(s);
    ce.puede_ir_imagen(s), ce.es_doc_valor(s), ce.es_doc_flete(s), ce.es_doc_seguro(s), ce.es_doc_gastos(s);
    ce.es_doc_origen(s);

    cn.cargo_combo(combo);

    de.doy_nombre(0), de.doy_codigo(s), de.cargo_combo(combo, 0, 0), de.cargo_combo_codigos(combo, 0, 0);
    de.cargo_combo_codigo(combo, 0, 0), de.doy_aduana(0), de.tiene_facturacion(0), de.tiene_desglose(0);
    de.es_zona_franca(0);

    op.doy_codigo(s), op.doy_nombre(s), op.lleva_asociacion(s), op.cargo_combo(combo), op.cargo_combo_por_codigo(combo);

    em.doy_ruc(s), em.doy_codigo(s), em.doy_nombre(s), em.cargo_combo(combo);

    lu.doy_cod_por_nombre(s, s), lu.doy_cod_externo(s, s), lu.cargo_paises(combo), lu.cargo_lugar_por_pais(s, combo);
    lu.cargo_combo(combo), lu.cargo_lugar(combo), lu.doy_cod_pais(s), lu.doy_ISO_por_Codigo_pais(0);
    lu.doyPaisPorNombre(s), lu.doy_nombre_por_codigo_ref(s), lu.cargoLugarPorPais(s, rows), lu.esta_lugar(s);
    lu.existe_iso(s), lu.nombre_extendido(s), lu.doy_iso_por_lugar(s, n), lu.doy_iso_por_ciudad(s);
    lu.cargo_lista_por_texto(s, rows), lu.nombre_del_pais(s), lu.listoCodigoDescripcion(rows);
    lu.listoReferencias(rows), lu.verificar_cod_externo(s, s);

    mo.doy_codigo(s), mo.doy_nombre(0), mo.cargo_combo(combo), mo.existe(0), mo.doy_nombre_latu(0);
    mo.doy_codigo_latu(s), mo.doy_codigo_latu_por_cod(0), mo.doy_signo(s), mo.doy_signo_codigo(0);
    mo.doy_codigo_signo(s), mo.doy_codigo_brou(s), mo.doy_codigo_dgi(0), mo.doy_codigo_dna(0);
    mo.doy_codigo_externo(0), mo.doy_codigo_por_externo(s), mo.cargo_monedas_fact(combo), mo.cargo_combo_latu(combo);
    mo.listoCodigoDescripcion(rows);

    pa.doy_nombre(0), pa.doy_codigo(s), pa.cargo_combo(combo), pa.doy_codigo_por_Codigo_Pais(s);
    pa.doy_nombre_latu(0), pa.doy_codigo_pais_DGI(0), pa.doy_codigo_latu(s), pa.doy_cod_latu_por_cod(0);
    pa.es_mercosur(0), pa.es_oriente(0), pa.doy_codigo_pais(0), pa.doy_codigo_por_pais(s);
    pa.doy_codigo_por_Codigo_Pais_ISO(s), pa.doy_codigo_por_prefijo(s), pa.doy_prefijo(0), pa.doy_referencia(0);
    pa.doy_referencia(s), pa.cargo_combo_latu(combo), pa.cargo_combo_tipo_1(combo), pa.cargo_combo_region(combo, 0);
    pa.listoCodigoDescripcion(rows);

    ta.doy_nombre(s), ta.doy_codigo(s), ta.es_frio(s), ta.existe(s), ta.cargoLista(rows), ta.cargo_combo(combo);
    ta.cargo_combo_codigos(combo), ta.doy_teus(s);

    tc.doy_nombre(s), tc.doy_codigo(s), tc.cargo_combo(combo), tc.cargo_combo_codigos(combo), tc.es_reefer(s);
    tc.doy_pies(s), tc.doy_tara(s);

    // The argument picks the overload: 0 asks by number and s by text, so both forms have to be
    // const.
    td.doy_nombre(0), td.doy_nombre(s), td.doy_codigo(s), td.cargo_combo(combo), td.cargo_combo_sin_interno(combo);
    td.doy_codigo_DGI(0), td.listoCodigoDescripcion(rows);

    tm.doy_nombre(s), tm.doy_Codigo(s), tm.cargo_combo(combo, s);

    tt.doy_nombre(0), tt.doy_codigo(s), tt.cargo_combo(combo), tt.cargo_combo_terrestre(combo);

    ds.doy_codigo(s, data), ds.doy_codigo_String(s, data), ds.doy_nombre(0, data), ds.doy_nombre(s, data);
    ds.cargo_combo_nombre(combo, data), ds.cargo_combo_codigo(combo, data);
    ds.Doy_Valor_Int(s, s, 0, data), ds.Doy_Valor_Int(s, s, s, data);
    ds.Doy_Valor_Str(s, s, 0, data), ds.Doy_Valor_Str(s, s, s, data);
}

} // namespace

class CatalogsSmallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void aduanasComboByDate_data();
    void aduanasComboByDate();
    void aduanasLookups();
    void depositoCombo_data();
    void depositoCombo();
    void depositoCodes_data();
    void depositoCodes();
    void depositoCopyIsMadeAtStart();
    void depositoFlags();
    void tipoTranspCombo();
    void tipoContenedorLookups();
    void tipoDocLookupsAndCombo();
    void tamanoContLookups();
    void modificacionCombo_data();
    void modificacionCombo();
    void cotioperativaDeleted_data();
    void cotioperativaDeleted();

private:
    // Fixtures that a test calls itself, because init() leaves the database empty. They are kept
    // out of the slots section, since QtTest would run a private slot as a test.
    void offices();
    void warehouses();
    std::unique_ptr<DBConn> m_db;
};

void CatalogsSmallTest::initTestCase()
{
    m_db = TestEnvironment::instance().connect();
}

void CatalogsSmallTest::init()
{
    TestEnvironment::dropAllTables(*m_db);
}

// Dates are yyyymmdd text, so comparing them as strings follows the calendar. The rows sit around
// 1 June 2024: COLONIA opens that day, PAYSANDU closed the day before and AEROPUERTO opens the day
// after. Only COLONIA has amparo 0, which matters for the derived combo.
void CatalogsSmallTest::offices()
{
    execAll(*m_db, {"create table DUA00002 (codigo integer, nombre varchar(40), desde varchar(8), hasta varchar(8), "
                    "amparo integer)",
                    "insert into DUA00002 values (1, 'MONTEVIDEO', '20000101', '99991231', 1)",
                    "insert into DUA00002 values (2, 'COLONIA', '20240601', '99991231', 0)",
                    "insert into DUA00002 values (3, 'PAYSANDU', '20000101', '20240531', 1)",
                    "insert into DUA00002 values (4, 'AEROPUERTO', '20240602', '99991231', 1)"});
}

void CatalogsSmallTest::aduanasComboByDate_data()
{
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("codes");
    // A null date switches the filter off. The combo is ordered by name, so the codes come out as
    // 4, 2, 1, 3 and not in numeric order.
    QTest::newRow("no date: every office") << QDate() << QStringList{"AEROPUERTO", "COLONIA", "MONTEVIDEO", "PAYSANDU"}
                                           << QVariantList{4, 2, 1, 3};
    // Bounds count: desde not after and hasta not before the day.
    QTest::newRow("first day of one, last of another")
        << QDate(2024, 6, 1) << QStringList{"COLONIA", "MONTEVIDEO"} << QVariantList{2, 1};
    // PAYSANDU is on its last day and still counts, while COLONIA starts one day later and does
    // not.
    QTest::newRow("day before") << QDate(2024, 5, 31) << QStringList{"MONTEVIDEO", "PAYSANDU"} << QVariantList{1, 3};
}

void CatalogsSmallTest::aduanasComboByDate()
{
    QFETCH(QDate, fecha);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, codes);
    offices();
    aduanas cat(*m_db);
    ComboItems combo;
    cat.cargo_combo(combo, fecha);
    QCOMPARE(combo.texts(), names);
    QCOMPARE(combo.dataList(), codes);
    // Filling leaves nothing selected.
    QCOMPARE(combo.currentIndex(), -1);
}

void CatalogsSmallTest::aduanasLookups()
{
    offices();
    // SQL stores the doubled quote as one. The lookup by the plain name O'HIGGINS below shows that
    // a quote in the argument does not break the search.
    exec(*m_db, "insert into DUA00002 values (5, 'O''HIGGINS', '20000101', '99991231', 0)");
    aduanas cat(*m_db);
    QCOMPARE(cat.doy_codigo("COLONIA"), 2);
    QCOMPARE(cat.doy_codigo("O'HIGGINS"), 5);
    // Names are matched with their case, and a name that is not found gives 0.
    QCOMPARE(cat.doy_codigo("colonia"), 0);
    QCOMPARE(cat.doy_nombre(3), QStringLiteral("PAYSANDU"));
    QCOMPARE(cat.doy_nombre(9), QString());
    // The cargo_ methods that take a key return whether a row was found and leave its values in
    // the catalog's own codigo and nombre.
    QVERIFY(cat.cargo_codigo(1));
    QCOMPARE(cat.nombre, QStringLiteral("MONTEVIDEO"));
    // A failed load clears both fields, so the MONTEVIDEO loaded just before does not remain as if
    // it had been found.
    QVERIFY(!cat.cargo_nombre("NADA"));
    QCOMPARE(cat.codigo, 0);
    QCOMPARE(cat.nombre, QString());
    QVERIFY(cat.cargo_nombre("COLONIA"));
    QCOMPARE(cat.codigo, 2);
    QVERIFY(cat.inicializo());
    QCOMPARE(cat.codigo, 0);
    QCOMPARE(cat.nombre, QString());
    ComboItems combo;
    // COLONIA and O'HIGGINS are left out because their amparo is 0; without a date the other three
    // remain.
    cat.cargo_combo_derivado(combo, QDate());
    QCOMPARE(combo.texts(), (QStringList{"AEROPUERTO", "MONTEVIDEO", "PAYSANDU"}));
    // Both conditions apply on 1 June 2024: COLONIA is open but has amparo 0, PAYSANDU has ended
    // and AEROPUERTO has not started, which leaves MONTEVIDEO. The three items from the previous
    // call are gone.
    cat.cargo_combo_derivado(combo, QDate(2024, 6, 1));
    QCOMPARE(combo.texts(), QStringList{"MONTEVIDEO"});
    // The derived combo carries no code: its item data is an invalid QVariant, so a caller has to
    // go by the text, unlike with cargo_combo.
    QCOMPARE(combo.dataList(), QVariantList{QVariant()});
}

// Warehouse 21 has an empty name and 22 a null one, to show which combos skip unnamed rows.
// Offices 1 and 2 share the five rows, and only 11 has depo_zf set.
void CatalogsSmallTest::warehouses()
{
    execAll(*m_db, {"create table DUA00014 (codigo integer, nombre varchar(40), aduana integer, facturacion integer, "
                    "desglose integer, depo_zf integer)",
                    "insert into DUA00014 values (10, 'PUERTO', 1, 1, 0, 0)",
                    "insert into DUA00014 values (11, 'AEROPUERTO', 1, 0, 1, 1)",
                    "insert into DUA00014 values (20, 'NORTE', 2, 0, 0, 0)",
                    "insert into DUA00014 values (21, '', 2, 0, 0, 0)",
                    "insert into DUA00014 (codigo, aduana) values (22, 2)"});
}

void CatalogsSmallTest::depositoCombo_data()
{
    QTest::addColumn<int>("aduana");
    QTest::addColumn<int>("cod");
    QTest::addColumn<QStringList>("names");
    // A 0 in either argument means no filter on it. Warehouses 21 and 22 are missing from the
    // result because they have no name.
    QTest::newRow("every warehouse with a name") << 0 << 0 << QStringList{"AEROPUERTO", "NORTE", "PUERTO"};
    QTest::newRow("one office") << 1 << 0 << QStringList{"AEROPUERTO", "PUERTO"};
    QTest::newRow("one code") << 0 << 20 << QStringList{"NORTE"};
    // Office and code must both match here: 20 belongs to office 2, so asking for it in office 1
    // gives nothing.
    QTest::newRow("code of another office") << 1 << 20 << QStringList{};
    // Asking for the code explicitly does not bring back a warehouse whose name is empty.
    QTest::newRow("code without a name") << 0 << 21 << QStringList{};
}

void CatalogsSmallTest::depositoCombo()
{
    QFETCH(int, aduana);
    QFETCH(int, cod);
    QFETCH(QStringList, names);
    warehouses();
    deposito cat(*m_db);
    ComboItems combo;
    cat.cargo_combo(combo, aduana, cod);
    QCOMPARE(combo.texts(), names);
    QCOMPARE(combo.currentIndex(), -1);
    // The item data has to be the same code that the name lookup gives. The check guards
    // names.first(), which must not be called on an empty list.
    if (!names.isEmpty())
        QCOMPARE(combo.item(0).data, QVariant(cat.doy_codigo(names.first())));
}

void CatalogsSmallTest::depositoCodes_data()
{
    QTest::addColumn<int>("aduana");
    QTest::addColumn<int>("cod");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("selected");
    // Listed by code, the unnamed warehouses 21 and 22 do appear.
    QTest::newRow("all") << 0 << 0 << QStringList{"10", "11", "20", "21", "22"} << -1;
    QTest::newRow("office") << 1 << 0 << QStringList{"10", "11"} << -1;
    // Unlike in cargo_combo, a given code overrides the office: 20 is found although it belongs to
    // office 2 and office 1 was asked for. It is also selected, index 0, while the lists without a
    // code stay at -1.
    QTest::newRow("the code alone decides") << 1 << 20 << QStringList{"20"} << 0;
}

void CatalogsSmallTest::depositoCodes()
{
    QFETCH(int, aduana);
    QFETCH(int, cod);
    QFETCH(QStringList, codes);
    QFETCH(int, selected);
    warehouses();
    deposito cat(*m_db);
    ComboItems combo;
    cat.cargo_combo_codigos(combo, aduana, cod);
    QCOMPARE(combo.texts(), codes);
    QCOMPARE(combo.currentIndex(), selected);
}

void CatalogsSmallTest::depositoCopyIsMadeAtStart()
{
    warehouses();
    deposito cat(*m_db);
    QCOMPARE(cat.doy_nombre(11), QStringLiteral("AEROPUERTO"));
    QCOMPARE(cat.doy_codigo("NORTE"), 20);
    QCOMPARE(cat.doy_codigo("norte"), 0);
    // The row arrives after the catalog was built. doy_nombre answers from the copy made at that
    // moment and misses it, while cargo_combo reads the table again and shows it. Code that adds a
    // warehouse needs a new catalog before it can look up the name.
    exec(*m_db, "insert into DUA00014 values (30, 'NUEVO', 3, 0, 0, 0)");
    QCOMPARE(cat.doy_nombre(30), QString());
    ComboItems combo;
    cat.cargo_combo(combo, 3, 0);
    QCOMPARE(combo.texts(), QStringList{"NUEVO"});
}

void CatalogsSmallTest::depositoFlags()
{
    warehouses();
    deposito cat(*m_db);
    QCOMPARE(cat.doy_aduana(20), 2);
    // An unknown warehouse gives 0 as its office, and further down a false flag, not an error.
    QCOMPARE(cat.doy_aduana(99), 0);
    QVERIFY(cat.tiene_facturacion(10));
    QVERIFY(!cat.tiene_facturacion(11));
    QVERIFY(cat.tiene_desglose(11));
    QVERIFY(cat.es_zona_franca(11));
    QVERIFY(!cat.es_zona_franca(99));
    // A table without the column: False instead of an error.
    TestEnvironment::dropAllTables(*m_db);
    exec(*m_db, "create table DUA00014 (codigo integer, nombre varchar(40), aduana integer)");
    deposito older(*m_db);
    QVERIFY(!older.es_zona_franca(11));
    // Only depo_zf may be missing. The table here has no facturacion either, and asking for that
    // one throws.
    QVERIFY_THROWS_EXCEPTION(DbError, older.tiene_facturacion(11));
}

void CatalogsSmallTest::tipoTranspCombo()
{
    // Each row has just one of costo and terr set, so every filtered combo below ends with a
    // single row.
    execAll(*m_db, {"create table DUA00003 (codigo integer, nombre varchar(40), costo integer, terr integer)",
                    "insert into DUA00003 values (1, 'MARITIMO', 1, 0)",
                    "insert into DUA00003 values (3, 'TERRESTRE', 0, 1)"});
    tipo_transp cat(*m_db);
    QCOMPARE(cat.doy_nombre(3), QStringLiteral("TERRESTRE"));
    QCOMPARE(cat.doy_codigo("MARITIMO"), 1);
    ComboItems combo;
    cat.cargo_combo(combo);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.currentIndex(), -1);
    // With true, only rows with costo 1 remain, which drops TERRESTRE.
    cat.cargo_combo(combo, true);
    QCOMPARE(combo.texts(), QStringList{"MARITIMO"});
    QCOMPARE(combo.currentIndex(), 0); // the only row is selected
    cat.cargo_combo_terrestre(combo);
    QCOMPARE(combo.texts(), QStringList{"TERRESTRE"});
    QCOMPARE(combo.currentIndex(), 0);
}

void CatalogsSmallTest::tipoContenedorLookups()
{
    // Code 22R1 is there twice, with different frio, Largo and Tara, so that the answers show
    // which of the two rows is used.
    execAll(*m_db, {"create table CARGA022 (codigo varchar(4), nombre varchar(40), frio varchar(1), Largo integer, "
                    "Tara double precision, teus integer)",
                    "insert into CARGA022 values ('22G1', '20 STD', 'F', 20, 2200.5, 1)",
                    "insert into CARGA022 values ('22R1', '20 REEFER', 'T', 20, 3000, 1)",
                    "insert into CARGA022 values ('22R1', '20 REEFER', 'F', 21, 3100, 1)",
                    "insert into CARGA022 values ('45R1', '40 HC REEFER', 't', 40, 4800, 2)"});
    TTipo_contenedor cat(*m_db);
    QCOMPARE(cat.doy_nombre("22G1"), QStringLiteral("20 STD"));
    QCOMPARE(cat.doy_codigo("20 REEFER"), QStringLiteral("22R1"));
    QCOMPARE(cat.doy_codigo("nada"), QString());
    // The last row with the key decides.
    QVERIFY(!cat.es_reefer("20 REEFER"));
    // 21 and 3100 come from the second 22R1 row; the first has 20 and 3000.
    QCOMPARE(cat.doy_pies("22R1"), 21);
    QCOMPARE(cat.doy_tara("22R1"), 3100.0);
    QCOMPARE(cat.doy_tara("22G1"), 2200.5);
    // A lower-case 't' counts as refrigerated here, whereas es_frio of tamano_cont accepts only
    // 'T'.
    QVERIFY(cat.es_reefer("40 HC REEFER"));
    QVERIFY(!cat.es_reefer("nada"));
    QCOMPARE(cat.doy_pies("nada"), 0);
    ComboItems combo;
    cat.cargo_combo(combo);
    // Combos keep both rows with the same name, ordered by name, so the item at index 2 is 20 STD
    // with code 22G1.
    QCOMPARE(combo.texts(), (QStringList{"20 REEFER", "20 REEFER", "20 STD", "40 HC REEFER"}));
    QCOMPARE(combo.item(2).data, QVariant(QStringLiteral("22G1")));
    cat.cargo_combo_codigos(combo);
    QCOMPARE(combo.texts(), (QStringList{"22G1", "22R1", "22R1", "45R1"}));
}

void CatalogsSmallTest::tipoDocLookupsAndCombo()
{
    execAll(*m_db, {"create table DUA00006 (codigo integer, nombre varchar(40), codigo_dgi varchar(10))",
                    "insert into DUA00006 values (2, 'RUC', '2')",
                    "insert into DUA00006 values (0, 'INTERNO', '')",
                    "insert into DUA00006 values (3, 'CEDULA', '3')"});
    tipo_doc cat(*m_db);
    QCOMPARE(cat.doy_nombre(3), QStringLiteral("CEDULA"));
    // The text form expects a number written as text: "2" finds RUC, and "dos" gives an empty
    // name.
    QCOMPARE(cat.doy_nombre(QStringLiteral("2")), QStringLiteral("RUC"));
    QCOMPARE(cat.doy_nombre(QStringLiteral("dos")), QString());
    QCOMPARE(cat.doy_codigo("CEDULA"), 3);
    QCOMPARE(cat.doy_codigo_DGI(3), QStringLiteral("3"));
    ComboItems combo;
    cat.cargo_combo(combo);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.currentIndex(), -1);
    QVERIFY(combo.texts().contains(QStringLiteral("INTERNO")));
    // Leaves out INTERNO, the row with code 0, and replaces the three items loaded before.
    cat.cargo_combo_sin_interno(combo);
    QCOMPARE(combo.count(), 2);
    QVERIFY(!combo.texts().contains(QStringLiteral("INTERNO")));
    // The list starts with a row of its own to show that listoCodigoDescripcion appends. The new
    // rows hold code and name and are ordered by name: CEDULA, INTERNO, RUC.
    ListRows list{{"x"}};
    cat.listoCodigoDescripcion(list);
    QCOMPARE(list, (ListRows{{"x"}, {"3", "CEDULA"}, {"0", "INTERNO"}, {"2", "RUC"}}));
}

void CatalogsSmallTest::tamanoContLookups()
{
    execAll(*m_db, {"create table carga022 (codigo varchar(4), nombre varchar(40), frio varchar(1), teus integer)",
                    "insert into carga022 values ('22G1', '20 STD', 'F', 1)",
                    "insert into carga022 values ('22R1', '20 REEFER', 'T', 1)",
                    "insert into carga022 values ('45R1', '40 HC REEFER', 't', 2)"});
    tamano_cont cat(*m_db);
    QCOMPARE(cat.doy_nombre("45R1"), QStringLiteral("40 HC REEFER"));
    QCOMPARE(cat.doy_codigo("20 STD"), QStringLiteral("22G1"));
    QVERIFY(cat.es_frio("20 REEFER"));
    QVERIFY(!cat.es_frio("40 HC REEFER")); // exactly "T"
    QVERIFY(cat.existe("22G1"));
    QVERIFY(!cat.existe("20 STD")); // compared with the code
    QCOMPARE(cat.doy_teus("45R1"), 2);
    // An unknown code gives 0, the same value a row with no teus might hold, so existe is the call
    // that tells them apart.
    QCOMPARE(cat.doy_teus("nada"), 0);
    ComboItems combo;
    cat.cargo_combo(combo);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.currentIndex(), -1);
    // cargoLista replaces the content, unlike listoCodigoDescripcion of tipo_doc: the old row
    // disappears and three remain instead of four.
    ListRows list{{"old"}};
    cat.cargoLista(list);
    QCOMPARE(list.size(), 3);
}

void CatalogsSmallTest::modificacionCombo_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("names");
    // A blank item always comes first. The others are not in alphabetical order: type M comes
    // before E, as they were inserted.
    QTest::newRow("operation with types") << "R" << QStringList{"", "MODIFICACION DE MANIFIESTO DE SALIDA", "BAJA DE CONTENEDORES DE LA MS"};
    // With no matching type the combo still gets its blank item, so it is not empty.
    QTest::newRow("operation without types") << "S" << QStringList{""};
}

void CatalogsSmallTest::modificacionCombo()
{
    QFETCH(QString, tipo);
    QFETCH(QStringList, names);
    execAll(*m_db, {"create table ds000013 (codigo varchar(3), nombre varchar(200), tipo varchar(1))",
                    "insert into ds000013 values ('M', 'MODIFICACION DE MANIFIESTO DE SALIDA', 'R')",
                    "insert into ds000013 values ('E', 'BAJA DE CONTENEDORES DE LA MS', 'R')"});
    TTipo_Modificacion_DS cat(*m_db);
    ComboItems combo;
    cat.cargo_combo(combo, tipo);
    QCOMPARE(combo.texts(), names);
    QCOMPARE(combo.currentIndex(), -1);
    // These lookups also run for the "S" row, where the combo held no types, so they do not depend
    // on the type last passed to cargo_combo.
    QCOMPARE(cat.doy_nombre("E"), QStringLiteral("BAJA DE CONTENEDORES DE LA MS"));
    QCOMPARE(cat.doy_Codigo("MODIFICACION DE MANIFIESTO DE SALIDA"), QStringLiteral("M"));
    QCOMPARE(cat.doy_nombre("X"), QString());
}

void CatalogsSmallTest::cotioperativaDeleted_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QStringList>("left");
    // Only 1|5|a has both values. 1|6|b shares just the kind and 2|5|c just the code, so each
    // would be lost if one of the two conditions were dropped.
    QTest::newRow("kind and code") << 1 << 5 << QStringList{"1|6|b", "2|5|c"};
    // Kind 2 and code 6 both occur, but in different rows. Nothing is deleted, and that is not an
    // error.
    QTest::newRow("code of the other kind") << 2 << 6 << QStringList{"1|5|a", "1|6|b", "2|5|c"};
    QTest::newRow("no such kind") << 3 << 5 << QStringList{"1|5|a", "1|6|b", "2|5|c"};
}

// Only the row with both the kind and the code goes, and the query is left closed.
void CatalogsSmallTest::cotioperativaDeleted()
{
    QFETCH(int, tipo);
    QFETCH(int, codigo);
    execAll(*m_db, {"create table COTIOPERATIVAS (tipo_operativa integer, codigo integer, nota varchar(10))",
                    "insert into COTIOPERATIVAS values (1, 5, 'a')", "insert into COTIOPERATIVAS values (1, 6, 'b')",
                    "insert into COTIOPERATIVAS values (2, 5, 'c')"});
    TKorQuery cons(*m_db, true);
    elimino_cotioperativa(cons, tipo, codigo);
    QVERIFY(!cons.Active());
    // QTEST compares with the "left" column of the current data row, which is why it is not
    // fetched above. The order by keeps the comparison independent of how the engine returns rows.
    QTEST(rows(*m_db, "select * from COTIOPERATIVAS order by tipo_operativa, codigo"), "left");
}

NORVA_DB_TEST_MAIN(CatalogsSmallTest)
#include "catalogs_small_test.moc"
