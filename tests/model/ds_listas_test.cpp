/*
 * Checks the lists that ds_cabezal fills for browsing and for sending, along with its totals.
 * Tests write header rows to ds000001, and association rows to ds000010, with plain inserts, then
 * have a list method read them back and compare captions, columns and the ids carried in the row
 * indexes. Each list is handed over with entries already in it, so a method that appends without
 * emptying it first fails. init prepares the tables before each test and data row and only then
 * builds the operation catalog on the same connection.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/catalogs/ds_tipos_operacion.h>
#include <model/ds_cabezal.h>

#include <common/db/kor_query.h>
#include <common/db/transaction.h>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;
using norva::common::TKorQuery;

namespace {

// A stored header row, written directly: the lists read nothing else of ds000001.
struct FilaDs
{
    // Tests fill this struct by position, as in {1, "REF-1", 0, "D", 0}, so the order of the
    // fields is part of its use; a new one belongs at the end. Fields left out keep the defaults.
    int id = 0;
    QString numero;
    int ds = 0;
    QString tpotmt = QStringLiteral("D");
    int estado = 0;
    // Text in the form yyyyMMdd. The default lies inside the March 2024 range that navegador uses,
    // so a row shows up unless a test moves its date.
    QString fecha = QStringLiteral("20240315"); // fechaIngresado
    QString declarante = QStringLiteral("Agencia");
    QString tporgc = QStringLiteral("A");
    QString idtransaccion;
    QString mandes;
    QString fechaManDes;
};

void insertar(DBConn &db, const FilaDs &f)
{
    TKorQuery q(db);
    q.SQL << QStringLiteral("insert into ds000001 (id,numero,ds,tpotmt,estado,fechaingresado,nombredcl,tporgc,"
                            "idtransaccion,mandes,fechamandes)")
          << QStringLiteral("values (:id,:numero,:ds,:tpotmt,:estado,:fecha,:dcl,:tporgc,:idt,:mandes,:fmd)");
    q.ParamByName(QStringLiteral("id"), f.id);
    // A row without a number gets one from its id, such as DS-7, so an empty numero can't be
    // stored through this helper.
    q.ParamByName(QStringLiteral("numero"), f.numero.isEmpty() ? QStringLiteral("DS-%1").arg(f.id) : f.numero);
    q.ParamByName(QStringLiteral("ds"), f.ds);
    q.ParamByName(QStringLiteral("tpotmt"), f.tpotmt);
    q.ParamByName(QStringLiteral("estado"), f.estado);
    q.ParamByName(QStringLiteral("fecha"), f.fecha);
    q.ParamByName(QStringLiteral("dcl"), f.declarante);
    q.ParamByName(QStringLiteral("tporgc"), f.tporgc);
    q.ParamByName(QStringLiteral("idt"), f.idtransaccion);
    q.ParamByName(QStringLiteral("mandes"), f.mandes);
    q.ParamByName(QStringLiteral("fmd"), f.fechaManDes);
    q.ExecSQL();
}

void insertarAsociacion(DBConn &db, int idDs, int lineaDs, int orden, const QVariant &operacion, int estado)
{
    TKorQuery q(db);
    q.SQL << QStringLiteral("insert into ds000010 (id_ds,linea_ds,orden,conoc,linea,bultos,estado,numerado,operacion)")
          << QStringLiteral("values (:id,:linea_ds,:orden,:conoc,:linea,:bultos,:estado,0,:operacion)");
    q.ParamByName(QStringLiteral("id"), idDs);
    q.ParamByName(QStringLiteral("linea_ds"), lineaDs);
    q.ParamByName(QStringLiteral("orden"), orden);
    q.ParamByName(QStringLiteral("conoc"), 1000 + lineaDs);
    q.ParamByName(QStringLiteral("linea"), orden + 1);
    q.ParamByName(QStringLiteral("bultos"), 2.5 * orden);
    q.ParamByName(QStringLiteral("estado"), estado);
    q.ParamByName(QStringLiteral("operacion"), operacion);
    q.ExecSQL();
}

QStringList captions(const QList<ListRow> &rows)
{
    QStringList result;
    for (const ListRow &r : rows)
        result << r.caption;
    return result;
}

// The browser list puts the DS id in stateIndex, so these are the ids in list order.
QList<int> stateIndexes(const QList<ListRow> &rows)
{
    QList<int> result;
    for (const ListRow &r : rows)
        result << r.stateIndex;
    return result;
}

// What the number means depends on the list: the browser puts the state there, the two send lists
// the DS id.
QList<int> imageIndexes(const QList<ListRow> &rows)
{
    QList<int> result;
    for (const ListRow &r : rows)
        result << r.imageIndex;
    return result;
}

ListRow filaVieja()
{
    ListRow r;
    r.caption = QStringLiteral("old");
    return r;
}

} // namespace

class DsListasTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;
    std::unique_ptr<ds_tipos_operacion> m_tipos;

    // An empty tipo, nombre or numero means no such filter, and so does estado -1, as 0 is a real
    // state. With todas false the list stops at 100 rows. Dates default to March 2024.
    QList<ListRow> navegador(bool todas, const QString &tipo, int estado, const QString &nombre,
                             const QString &numero, const QDate &desde = QDate(2024, 3, 1),
                             const QDate &hasta = QDate(2024, 3, 31))
    {
        ds_cabezal c(*m_db);
        QList<ListRow> rows{filaVieja()};
        c.cargo_lista(rows, todas, tipo, estado, desde, hasta, nombre, numero);
        return rows;
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    void init()
    {
        crearEsquemaDs(*m_db);
        m_tipos = std::make_unique<ds_tipos_operacion>(*m_db);
    }

    void browserShowsTheNewest100()
    {
        {
            norva::common::Transaction tx(*m_db);
            for (int id = 1; id <= 150; ++id) {
                FilaDs f;
                f.id = id;
                // The day runs from 01 to 31 and starts over: id 30 gets the 31st, id 31 the 1st,
                // id 150 the 27th. All dates stay in range, but their order isn't that of the ids,
                // so the checks below show that newest means highest id.
                f.fecha = QStringLiteral("202403%1").arg(1 + id % 31, 2, 10, QLatin1Char('0'));
                insertar(*m_db, f);
            }
            tx.commit();
        }
        const QList<ListRow> cien = navegador(false, QString(), -1, QString(), QString());
        QCOMPARE(cien.size(), 100);
        QCOMPARE(cien.first().stateIndex, 150);
        QCOMPARE(cien.last().stateIndex, 51);
        const QList<ListRow> todas = navegador(true, QString(), -1, QString(), QString());
        QCOMPARE(todas.size(), 150);
        QCOMPARE(todas.last().stateIndex, 1);
    }

    void browserDateRange()
    {
        int id = 0;
        for (const char *fecha : {"20240229", "20240301", "20240331", "20240401", ""}) {
            FilaDs f;
            f.id = ++id;
            f.fecha = QString::fromLatin1(fecha);
            insertar(*m_db, f);
        }
        // Both ends of the range are in it.
        QCOMPARE(stateIndexes(navegador(false, QString(), -1, QString(), QString())), (QList<int>{3, 2}));
    }

    void dsNumberOverridesTheDates()
    {
        FilaDs f;
        f.id = 1;
        f.ds = 4711;
        f.fecha = QStringLiteral("20200101");
        insertar(*m_db, f);
        f.id = 2;
        f.ds = 4712;
        f.fecha = QStringLiteral("20240315");
        insertar(*m_db, f);
        // Id 1 is dated 2020, far outside the range, and is still found by its number; the same
        // call without a number finds only id 2.
        QCOMPARE(stateIndexes(navegador(false, QString(), -1, QString(), QStringLiteral("4711"))), QList<int>{1});
        QCOMPARE(stateIndexes(navegador(false, QString(), -1, QString(), QString())), QList<int>{2});
        // No number matches no DS, on every engine.
        QVERIFY(navegador(false, QString(), -1, QString(), QStringLiteral("47a1")).isEmpty());
    }

    void browserFilters_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("none") << "" << -1 << "" << QList<int>{4, 3, 2, 1};
        QTest::newRow("operation") << "Z" << -1 << "" << QList<int>{3, 2};
        QTest::newRow("state 0") << "" << 0 << "" << QList<int>{4, 1};
        QTest::newRow("state 7") << "" << 7 << "" << QList<int>{3};
        // Matches a part of O'Neill that starts with the quote, so the text is searched for inside
        // numero and the quote must not end the SQL string.
        QTest::newRow("reference part") << "" << -1 << "'Ne" << QList<int>{4};
        QTest::newRow("all three") << "Z" << 3 << "REF" << QList<int>{2};
    }
    void browserFilters()
    {
        const FilaDs filas[] = {
            {1, QStringLiteral("REF-1"), 0, QStringLiteral("D"), 0},
            {2, QStringLiteral("REF-2"), 10, QStringLiteral("Z"), 3},
            {3, QStringLiteral("REF-3"), 11, QStringLiteral("Z"), 7},
            {4, QStringLiteral("O'Neill"), 0, QStringLiteral("D"), 0},
        };
        for (const FilaDs &f : filas)
            insertar(*m_db, f);
        QFETCH(QString, tipo);
        QFETCH(int, estado);
        QFETCH(QString, nombre);
        QTEST(stateIndexes(navegador(false, tipo, estado, nombre, QString())), "ids");
    }

    // What the user types is matched as itself: "%" and "_" are no wildcards.
    void browserNameFilterMatchesItsText_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QList<int>>("ids");
        // As wildcards, "%" and "_" would match all six rows, "A%B" would add AxB and "A_C" would
        // add AzC.
        QTest::newRow("percent") << "%" << QList<int>{1};
        QTest::newRow("percent inside") << "A%B" << QList<int>{1};
        QTest::newRow("underscore") << "_" << QList<int>{3};
        QTest::newRow("underscore inside") << "A_C" << QList<int>{3};
        // With "!" read as an escape, the pattern could match AD, id 6, instead of the stored A!D,
        // id 5.
        QTest::newRow("escape character") << "A!D" << QList<int>{5};
        QTest::newRow("plain text still a part") << "A" << QList<int>{6, 5, 4, 3, 2, 1};
    }
    void browserNameFilterMatchesItsText()
    {
        int id = 0;
        for (const char *numero : {"A%B", "AxB", "A_C", "AzC", "A!D", "AD"}) {
            FilaDs f;
            f.id = ++id;
            f.numero = QString::fromLatin1(numero);
            insertar(*m_db, f);
        }
        QFETCH(QString, nombre);
        QTEST(stateIndexes(navegador(false, QString(), -1, nombre, QString())), "ids");
    }

    void browserRow()
    {
        FilaDs f;
        f.id = 8;
        f.numero = QStringLiteral("OP-8");
        f.ds = 1234;
        f.tpotmt = QStringLiteral("S");
        f.estado = 4;
        f.fecha = QStringLiteral("20240307");
        f.mandes = QStringLiteral("24000077");
        insertar(*m_db, f);
        // Keeps ds, state and mandes of id 8. Being listed by number 1234, it needs no date in
        // range, so the row with the empty date shows up as well.
        f.id = 9;
        f.numero = QStringLiteral("OP-9");
        f.tpotmt = QStringLiteral("Q"); // a letter the catalog lacks
        f.fecha = QString();
        insertar(*m_db, f);
        const QList<ListRow> rows = navegador(false, QString(), -1, QString(), QStringLiteral("1234"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].caption, QStringLiteral("OP-8"));
        // Operation name, number right-aligned to ten characters, mandes and the entry date as
        // day/month/year. Newest first puts id 8 at index 1.
        QCOMPARE(rows[1].subItems, (QStringList{"D.S.E.", "      1234", "24000077", "07/03/2024"}));
        QCOMPARE(rows[1].stateIndex, 8);
        QCOMPARE(rows[1].imageIndex, 4);
        // An empty entry date shows as an empty column.
        QCOMPARE(rows[0].subItems, (QStringList{"", "      1234", "24000077", ""}));
    }

    // The operation name as stored when the list is asked for, changed after
    // the catalog was made; a letter the table holds twice still lists its DS
    // once, with the row limit and without it.
    void browserOperationNameAsStored_data()
    {
        QTest::addColumn<bool>("todas");
        QTest::newRow("newest 100") << false;
        QTest::newRow("all") << true;
    }
    void browserOperationNameAsStored()
    {
        QFETCH(bool, todas);
        FilaDs f;
        f.id = 1;
        f.tpotmt = QStringLiteral("S");
        f.fecha = QStringLiteral("20240307");
        insertar(*m_db, f);
        f.id = 2;
        f.tpotmt = QStringLiteral("D");
        insertar(*m_db, f);
        QCOMPARE(navegador(todas, QString(), -1, QString(), QString()).value(1).subItems.value(0),
                 QStringLiteral("D.S.E."));
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("update ds000003 set nombre='EXPORTACION' where codigo='S'");
        q.ExecSQL();
        q.SQL.clear();
        q.SQL << QStringLiteral("insert into ds000003 (codigo,nombre,tipo,asocia) values ('S','EXPORTACION','E',0)");
        q.ExecSQL();
        const QList<ListRow> rows = navegador(todas, QString(), -1, QString(), QString());
        // Joining the doubled letter directly would give {2, 1, 1}.
        QCOMPARE(stateIndexes(rows), (QList<int>{2, 1}));
        QCOMPARE(rows[0].subItems.value(0), QStringLiteral("TRASLADO"));
        QCOMPARE(rows[1].subItems.value(0), QStringLiteral("EXPORTACION"));
    }

    // The entry-date column of rows listed together, newest first: each row
    // its own date, whatever the row before it showed.
    void browserEntryDates_data()
    {
        QTest::addColumn<QStringList>("fechas"); // fechaIngresado, oldest id first
        QTest::addColumn<QStringList>("columna");
        QTest::newRow("a day") << QStringList{"20240307"} << QStringList{"07/03/2024"};
        QTest::newRow("same day twice, then another")
            << QStringList{"20240229", "20241231", "20241231"} << QStringList{"31/12/2024", "31/12/2024", "29/02/2024"};
        // 2023 has no 29 February, 13 is no month and 00 is no day; each gives an empty column,
        // and the row stays.
        QTest::newRow("no such day") << QStringList{"20230229", "20241301", "20240400"} << QStringList{"", "", ""};
        // Day zero is 30 December 1899; the first day shown is the one after.
        QTest::newRow("day zero and before mean no date")
            << QStringList{"18991229", "18991230", "18991231"} << QStringList{"31/12/1899", "", ""};
        // A seven-character text is still read: 2024, 03 and the single digit 1 give 1 March.
        QTest::newRow("empty and short") << QStringList{"", "0", "2024031"} << QStringList{"01/03/2024", "", ""};
        QTest::newRow("between dated rows") << QStringList{"20240101", "", "20240101"}
                                          << QStringList{"01/01/2024", "", "01/01/2024"};
    }
    void browserEntryDates()
    {
        QFETCH(QStringList, fechas);
        for (int i = 0; i < fechas.size(); ++i) {
            FilaDs f;
            f.id = i + 1;
            // Listing by one shared number takes the date range out of play, so dates outside
            // March 2024 and empty ones are listed too.
            f.ds = 55;
            f.fecha = fechas[i];
            insertar(*m_db, f);
        }
        QStringList columna;
        for (const ListRow &r : navegador(false, QString(), -1, QString(), QStringLiteral("55")))
            columna << r.subItems.value(3);
        QTEST(columna, "columna");
    }

    void sendList()
    {
        // States 0, 1 and 4 are expected in the list; 3, 5 and 7 are not, and id 9 belongs to
        // another declarant.
        const FilaDs filas[] = {
            // id, numero, ds, tpotmt, estado, fecha, declarante, tporgc, idtransaccion
            {1, "NUEVA", 0, "D", 0, "20240301", "Agencia", "M", ""},
            {2, "MODIF", 321, "S", 1, "20240301", "Agencia", "M", "01230000000057"},
            {3, "NUMERADA", 322, "D", 3, "20240301", "Agencia", "", ""},
            {4, "ERROR", 0, "R", 4, "20240301", "Agencia", "A", "01230000000058"},
            {5, "ENVIADA", 0, "D", 5, "20240301", "Agencia", "A", ""},
            {6, "CUMPLIDA", 323, "Z", 7, "20240301", "Agencia", "", ""},
            {7, "BAJA", 324, "D", 4, "20240301", "Agencia", "B", ""},
            {8, "SIN", 325, "D", 1, "20240301", "Agencia", "A", ""},
            {9, "OTRO", 0, "D", 0, "20240301", "Otra 'Agencia'", "A", ""},
        };
        for (const FilaDs &f : filas)
            insertar(*m_db, f);
        ds_cabezal c(*m_db);
        QList<ListRow> rows{filaVieja()};
        c.cargo_lista_envios(rows, QStringLiteral("Agencia"), *m_tipos);
        QCOMPARE(captions(rows), (QStringList{"NUEVA", "MODIF", "ERROR", "BAJA", "SIN"}));
        QCOMPARE(imageIndexes(rows), (QList<int>{1, 2, 4, 7, 8}));
        // The third column says what is to be sent. With no number yet (ds 0) it is Alta, even
        // where tporgc is "M" as in NUEVA. With a number the letter decides: "M" gives
        // Modificacion, "B" Baja, and "A", as in SIN, Sin Operacion.
        QCOMPARE(rows[0].subItems, (QStringList{"       0", "TRASLADO", "Alta", "", ""}));
        QCOMPARE(rows[1].subItems, (QStringList{"     321", "D.S.E.", "Modificacion", "01230000000057", ""}));
        QCOMPARE(rows[2].subItems.value(2), QStringLiteral("Alta"));
        QCOMPARE(rows[3].subItems.value(2), QStringLiteral("Baja"));
        QCOMPARE(rows[4].subItems.value(2), QStringLiteral("Sin Operacion"));

        // The declarant name is a value, not SQL.
        c.cargo_lista_envios(rows, QStringLiteral("Otra 'Agencia'"), *m_tipos);
        // rows still held the five rows of the first call, so this also checks that they are
        // replaced.
        QCOMPARE(captions(rows), QStringList{"OTRO"});
    }

    void associationSendList()
    {
        FilaDs f;
        f.id = 2;
        f.numero = QStringLiteral("DST-2");
        f.ds = 77;
        f.tpotmt = QStringLiteral("Z");
        insertar(*m_db, f);
        f.id = 1;
        f.numero = QStringLiteral("DST-1");
        f.ds = 5;
        insertar(*m_db, f);
        f.id = 3;
        f.numero = QStringLiteral("AJENA");
        f.declarante = QStringLiteral("Otra");
        insertar(*m_db, f);
        // The three rows to be listed go in out of order and must come back by line and then
        // orden: (1,1), (1,2), (2,1).
        insertarAsociacion(*m_db, 2, 2, 1, QStringLiteral("B"), 2);
        insertarAsociacion(*m_db, 2, 1, 2, QStringLiteral("M"), 4);
        insertarAsociacion(*m_db, 2, 1, 1, QStringLiteral("A"), 0);
        insertarAsociacion(*m_db, 2, 1, 3, QStringLiteral(""), 0);  // nothing to send
        insertarAsociacion(*m_db, 2, 3, 1, QVariant(QMetaType::fromType<QString>()), 0);
        insertarAsociacion(*m_db, 1, 1, 1, QStringLiteral("A"), 1); // state 1: not listed
        insertarAsociacion(*m_db, 3, 1, 1, QStringLiteral("A"), 0); // another declarant
        ds_cabezal c(*m_db);
        QList<ListRow> rows{filaVieja()};
        c.cargo_lista_envios_asos(rows, QStringLiteral("Agencia"));
        QCOMPARE(captions(rows), (QStringList{"DST-2", "DST-2", "DST-2"}));
        QCOMPARE(imageIndexes(rows), (QList<int>{2, 2, 2}));
        QCOMPARE(rows[0].subItems, (QStringList{"    77", "  1", " 1", "1001", "   2", "          2.500", "Alta", ""}));
        QCOMPARE(rows[1].subItems.mid(1, 2), (QStringList{"  1", " 2"}));
        QCOMPARE(rows[1].subItems.value(6), QStringLiteral("Modificacion"));
        QCOMPARE(rows[2].subItems.mid(1, 2), (QStringList{"  2", " 1"}));
        QCOMPARE(rows[2].subItems.value(6), QStringLiteral("Baja"));
    }

    void numberedDstIds()
    {
        // Listed are the "Z" rows in state 3 with a number. Id 2 has ds 0, id 3 is a "D" and id 4
        // is in state 7, which leaves 1 and 5.
        const FilaDs filas[] = {
            {1, "A", 10, "Z", 3}, {2, "B", 0, "Z", 3}, {3, "C", 11, "D", 3}, {4, "D", 12, "Z", 7}, {5, "E", 13, "Z", 3},
        };
        for (const FilaDs &f : filas)
            insertar(*m_db, f);
        ds_cabezal c(*m_db);
        QStringList l{QStringLiteral("old")};
        c.cargo_lista_dst_numeradas(l);
        QCOMPARE(l, (QStringList{"1", "5"}));
    }

    void numberedByManifest()
    {
        FilaDs f;
        f.ds = 10;
        f.estado = 3;
        f.mandes = QStringLiteral("M'1");
        f.fechaManDes = QStringLiteral("20240301");
        f.id = 4;
        insertar(*m_db, f);
        f.id = 2;
        insertar(*m_db, f);
        f.id = 3;
        f.estado = 1;
        insertar(*m_db, f);
        f.id = 5;
        // The state goes back to 3, so that the date alone keeps id 5 out; for id 6 the date goes
        // back and ds 0 alone does it.
        f.estado = 3;
        f.fechaManDes = QStringLiteral("20240302");
        insertar(*m_db, f);
        f.id = 6;
        f.fechaManDes = QStringLiteral("20240301");
        f.ds = 0;
        insertar(*m_db, f);
        ds_cabezal c(*m_db);
        QStringList l{QStringLiteral("old")};
        c.cargo_lista_norva_numeradas_segun_manif(l, QStringLiteral("M'1"), QStringLiteral("20240301"));
        // Id 4 was stored first, so the list is ordered by id.
        QCOMPARE(l, (QStringList{"2", "4"}));
    }

    void totalsSkipLinesInAnotherState()
    {
        ds_cabezal a(*m_db);
        llenarDs(a);
        a.lineas.GetItem(0)->CntBul = 10;
        a.lineas.GetItem(0)->PesBru = 100.25;
        a.lineas.GetItem(1)->CntBul = 5.5;
        a.lineas.GetItem(1)->PesBru = 50;
        a.lineas.GetItem(1)->estado = 1;
        a.lineas.GetItem(2)->CntBul = 0.125;
        a.lineas.GetItem(2)->PesBru = 1;
        a.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(a.Id));
        QCOMPARE(b.doy_total_bultos(), 10.125);
        QCOMPARE(b.doy_total_peso(), 101.25);
        b.lineas.Clear();
        QCOMPARE(b.doy_total_bultos(), 0.0);
    }
};

NORVA_DB_TEST_MAIN(DsListasTest)
#include "ds_listas_test.moc"
