/*
 * Checks the table ds000003 of operation types and the lookups on it. Constructing the catalogue
 * is what creates the table, fills it or brings an older one up to date, so the tests differ
 * mainly in what they put into the database before that point. The remaining tests read names,
 * codes, the asocia flag and combo contents from a freshly filled table, or call the static
 * conversions, which need no connection.
 */
#include <model/catalogs/ds_tipos_operacion.h>

#include "support/sql_helpers.h"
#include "support/test_main.h"

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::TestEnvironment;

namespace {

const QString table = QStringLiteral("select codigo, nombre, tipo, asocia from ds000003 order by codigo");

} // namespace

class CatalogsOperacionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newDatabaseGetsEveryType();
    void olderTableGetsTheColumn();
    void secondStartChangesNothing();
    void emptyContainerTransferForTheUpgrade();
    void lookups();
    void lleva_asociacion_data();
    void lleva_asociacion();
    void comboByTipo_data();
    void comboByTipo();
    void comboByCodigo_data();
    void comboByCodigo();
    void conversions_data();
    void conversions();

private:
    std::unique_ptr<DBConn> m_db;
};

void CatalogsOperacionTest::initTestCase()
{
    m_db = TestEnvironment::instance().connect();
}

void CatalogsOperacionTest::init()
{
    // Tables are dropped but not created, so that each test picks its own starting state: no
    // table, an older one without asocia, or a complete one.
    TestEnvironment::dropAllTables(*m_db);
}

void CatalogsOperacionTest::newDatabaseGetsEveryType()
{
    ds_tipos_operacion cat(*m_db);
    QCOMPARE(rows(*m_db, table), (QStringList{"A|D.S.T. ANEXO|S|1", "D|TRASLADO|S|1", "G|DS GRANEL|S|0",
                                              "R|REEMBARCO|S|1", "S|D.S.E.|E|0", "T|TRASBORDO|M|1",
                                              "V|TRASLADO CONTEN VACIOS|S|1", "Z|D.S.T.|S|0"}));
    // The DS table creation calls it again later: nothing happens.
    cat.Crear_Tablas();
    QCOMPARE(count(*m_db, "ds000003"), 8);
}

void CatalogsOperacionTest::olderTableGetsTheColumn()
{
    execAll(*m_db, {"create table ds000003 (codigo varchar(1), nombre varchar(30), TIPO VARCHAR(1))",
                    "insert into ds000003 values ('D', 'TRASLADO', 'S')",
                    "insert into ds000003 values ('S', 'D.S.E.', 'E')",
                    "insert into ds000003 values ('Z', 'D.S.T.', 'S')",
                    "insert into ds000003 values ('X', 'OTRA', 'S')"});
    ds_tipos_operacion cat(*m_db);
    // The added column gets 1, except for S and Z, which get 0; even the unknown type X gets 1.
    // The missing types A, G and V are added, but R and T are not, so an upgraded table can hold
    // fewer types than a new one.
    QCOMPARE(rows(*m_db, table), (QStringList{"A|D.S.T. ANEXO|S|1", "D|TRASLADO|S|1", "G|DS GRANEL|S|0",
                                              "S|D.S.E.|E|0", "V|TRASLADO CONTEN VACIOS|S|1", "X|OTRA|S|1",
                                              "Z|D.S.T.|S|0"}));
}

void CatalogsOperacionTest::secondStartChangesNothing()
{
    { ds_tipos_operacion first(*m_db); }
    // A changed name shows whether the second construction overwrites existing rows. The snapshot
    // is taken after this update, so the comparison fails if TRASLADO comes back.
    exec(*m_db, "update ds000003 set nombre='TRASLADO MODIFICADO' where codigo='D'");
    const QStringList before = rows(*m_db, table);
    ds_tipos_operacion second(*m_db);
    QCOMPARE(rows(*m_db, table), before);
}

void CatalogsOperacionTest::emptyContainerTransferForTheUpgrade()
{
    TKorQuery q(*m_db);
    // The static function is called without a catalogue object, because the constructor would
    // create the very table whose absence is tested here.
    ds_tipos_operacion::agrego_traslado_vacios(q); // no table: nothing to add to
    QVERIFY(!opens(*m_db, "select * from ds000003"));
    execAll(*m_db, {"create table ds000003 (codigo varchar(1), nombre varchar(30), TIPO VARCHAR(1), ASOCIA INTEGER)",
                    "insert into ds000003 values ('D', 'TRASLADO', 'S', 1)"});
    ds_tipos_operacion::agrego_traslado_vacios(q);
    // The repeated call must find V already present and add nothing.
    ds_tipos_operacion::agrego_traslado_vacios(q);
    QCOMPARE(rows(*m_db, table), (QStringList{"D|TRASLADO|S|1", "V|TRASLADO CONTEN VACIOS|S|1"}));
}

void CatalogsOperacionTest::lookups()
{
    ds_tipos_operacion cat(*m_db);
    QCOMPARE(cat.doy_nombre("T"), QStringLiteral("TRASBORDO"));
    QCOMPARE(cat.doy_nombre("Q"), QString());
    QCOMPARE(cat.doy_codigo("DS GRANEL"), QStringLiteral("G"));
    QCOMPARE(cat.doy_codigo("ds granel"), QString());
}

void CatalogsOperacionTest::lleva_asociacion_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("expected");
    QTest::newRow("transfer") << "D" << true;
    QTest::newRow("DST") << "Z" << false;
    QTest::newRow("empty containers") << "V" << true;
    // An unknown letter counts as carrying an association; only a row with asocia 0, such as Z,
    // gives false.
    QTest::newRow("letter not in the table") << "Q" << true;
}

void CatalogsOperacionTest::lleva_asociacion()
{
    QFETCH(QString, letter);
    QFETCH(bool, expected);
    ds_tipos_operacion cat(*m_db);
    QCOMPARE(cat.lleva_asociacion(letter), expected);
}

void CatalogsOperacionTest::comboByTipo_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    // An empty tip means no filter. The names are in alphabetical order, not in order of codigo,
    // which would put D.S.T. ANEXO first. An entry is preselected only when it is the single one,
    // hence -1 here and 0 for M.
    QTest::newRow("every type, by name") << ""
                                         << QStringList{"D.S.E.", "D.S.T.", "D.S.T. ANEXO", "DS GRANEL", "REEMBARCO",
                                                        "TRASBORDO", "TRASLADO", "TRASLADO CONTEN VACIOS"}
                                         << -1;
    QTest::newRow("one tipo, one row") << "M" << QStringList{"TRASBORDO"} << 0;
    QTest::newRow("no row") << "W" << QStringList{} << -1;
}

void CatalogsOperacionTest::comboByTipo()
{
    QFETCH(QString, tip);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    ds_tipos_operacion cat(*m_db);
    ComboItems combo;
    cat.cargo_combo(combo, tip);
    QCOMPARE(combo.texts(), names);
    QCOMPARE(combo.currentIndex(), selected);
}

void CatalogsOperacionTest::comboByCodigo_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("selected");
    QTest::newRow("all") << "" << 8 << -1;
    QTest::newRow("one letter") << "A" << 1 << 0;
    QTest::newRow("unknown letter") << "Q" << 0 << -1;
}

void CatalogsOperacionTest::comboByCodigo()
{
    QFETCH(QString, codigo);
    QFETCH(int, items);
    QFETCH(int, selected);
    ds_tipos_operacion cat(*m_db);
    ComboItems combo;
    cat.cargo_combo_por_codigo(combo, codigo);
    QCOMPARE(combo.count(), items);
    QCOMPARE(combo.currentIndex(), selected);
    // The count of 1 does not say which row was loaded; the text confirms that the filter works on
    // codigo.
    if (codigo == QLatin1String("A"))
        QCOMPARE(combo.texts(), QStringList{"D.S.T. ANEXO"});
}

void CatalogsOperacionTest::conversions_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("number");
    QTest::newRow("D") << "D" << 1;
    QTest::newRow("R") << "R" << 2;
    QTest::newRow("T") << "T" << 3;
    QTest::newRow("other") << "Z" << 0;
}

void CatalogsOperacionTest::conversions()
{
    QFETCH(QString, letter);
    QFETCH(int, number);
    QCOMPARE(ds_tipos_operacion::convierto_scod(letter), number);
    // The way back takes the number as text, so "1" gives D again. It is not a full inverse: Z
    // becomes 0, and 0 becomes an empty string, so letters other than D, R and T are lost.
    QCOMPARE(ds_tipos_operacion::convierto_icod(QString::number(number)), number ? letter : QString());
}

NORVA_DB_TEST_MAIN(CatalogsOperacionTest)
#include "catalogs_operacion_test.moc"
