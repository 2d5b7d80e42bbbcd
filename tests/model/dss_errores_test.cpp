/*
 * Checks how the errors reported for a DS are stored, replaced and read back. A test fills a
 * dss_errores, which keeps one ds_errores per DS number, calls salvo and reads the table through a
 * separate object, so what is compared was really written and is not just still in memory. Other
 * tests stay on a list in memory: the check for accepted codes and the rows made for the screen.
 * One connection serves the whole run.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/dss_errores.h>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

// The answer errors: the holder of several DSs and the list of one DS.
class DssErroresTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;

    // Loads through a new ds_errores, so an empty result means that cargo found no row for ds.
    QStringList codigos(int ds)
    {
        ds_errores lista(*m_db);
        lista.cargo(ds);
        QStringList out;
        for (int i = 0; i < lista.Count(); ++i)
            out << lista.getitem(i)->cod_error;
        return out;
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    // Qt Test calls this before each test function and again before each data row, so rows saved
    // by one test do not count in the next.
    void init() { crearEsquemaDs(*m_db); }

    void numberedCodeIsNotStored()
    {
        dss_errores holder(*m_db);
        // 2599 goes in first and must leave no row; the two codes stored after it then carry orden
        // 1 and 2.
        holder.agrego_error(3, QStringLiteral("2599"), QStringLiteral("Numerada"), QString(), QStringLiteral("A"));
        holder.agrego_error(3, QStringLiteral("1001"), QStringLiteral("uno"), QString(), QStringLiteral("S"));
        holder.agrego_error(3, QStringLiteral("1002"), QStringLiteral("dos"), QString(), QStringLiteral("W"));
        holder.salvo();
        QCOMPARE(codigos(3), (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
        QCOMPARE(entero(*m_db, QStringLiteral("select min(orden) from ds000012 where id_ds=3")), 1);
        QCOMPARE(entero(*m_db, QStringLiteral("select max(orden) from ds000012 where id_ds=3")), 2);
    }

    void saveReplacesOnlyTheDssHeld()
    {
        dss_errores primera(*m_db);
        primera.agrego_error(3, QStringLiteral("1"), QString(), QString(), QStringLiteral("S"));
        primera.agrego_error(4, QStringLiteral("2"), QString(), QString(), QStringLiteral("S"));
        primera.salvo();

        dss_errores segunda(*m_db);
        // DS 3 is held again with just a code that is not stored, so salvo must remove its old row
        // and write none. DS 4 is not held by segunda and keeps its row.
        segunda.agrego_error(3, QStringLiteral("2599"), QString(), QString(), QStringLiteral("A"));
        segunda.salvo();
        QCOMPARE(codigos(3), QStringList());
        QCOMPARE(codigos(4), QStringList{QStringLiteral("2")});
    }

    void oneListPerDs()
    {
        dss_errores holder(*m_db);
        // A DS that is not held gives a null pointer, here and after Clear, so a caller must test
        // the result before using it.
        QCOMPARE(holder.doy_item_ds(3), nullptr);
        holder.agrego_error(3, QStringLiteral("1"), QString(), QString(), QStringLiteral("S"));
        holder.agrego_error(5, QStringLiteral("2"), QString(), QString(), QStringLiteral("S"));
        holder.agrego_error(3, QStringLiteral("3"), QString(), QString(), QStringLiteral("S"));
        // Counts lists, not errors: three errors for DSs 3, 5 and 3 make 2 lists.
        QCOMPARE(holder.Count(), 2);
        QCOMPARE(holder.doy_item_ds(3)->Count(), 2);
        QCOMPARE(holder.doy_item_ds(3)->id_ds, 3);
        QCOMPARE(holder.doy_item_ds(3)->getitem(1)->cod_error, QStringLiteral("3"));
        holder.Clear();
        QCOMPARE(holder.doy_item_ds(3), nullptr);
    }

    void longTextsAreCutToTheirColumns()
    {
        dss_errores holder(*m_db);
        // The limit counts characters: this letter takes two bytes in UTF-8, so a cut at 200 bytes
        // would leave 100 of them instead of 200.
        holder.agrego_error(3, QStringLiteral("123456"), QString(250, QLatin1Char('d')), QString(300, QChar(0x00f1)),
                            QStringLiteral("SW"));
        holder.salvo();
        ds_errores lista(*m_db);
        lista.cargo(3);
        QCOMPARE(lista.Count(), 1);
        QCOMPARE(lista.getitem(0)->cod_error, QStringLiteral("1234"));
        QCOMPARE(lista.getitem(0)->descripcion, QString(200, QLatin1Char('d')));
        QCOMPARE(lista.getitem(0)->ayuda, QString(200, QChar(0x00f1)));
        QCOMPARE(lista.getitem(0)->tipo_error, QStringLiteral("S"));
    }

    void dsWithoutErrorsLoadsAnEmptyList()
    {
        ds_errores lista(*m_db);
        // This entry must be gone after cargo, which replaces the content and sets id_ds even when
        // no row is found.
        lista.add();
        lista.cargo(8);
        QCOMPARE(lista.Count(), 0);
        QCOMPARE(lista.id_ds, 8);
    }

    void estaCodigoOk_data()
    {
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty list") << QStringList{} << false;
        // One accepted code is enough, wherever it stands among errors.
        QTest::newRow("numbered among errors") << QStringList{"0101", "2599"} << true;
        QTest::newRow("deleted only") << QStringList{"2598"} << true;
        QTest::newRow("modified") << QStringList{"3225", "W01"} << true;
        // Whole codes are compared, so a longer code or a leading space does not match 2599.
        QTest::newRow("errors only") << QStringList{"0101", "25990", " 2599"} << false;
    }
    void estaCodigoOk()
    {
        QFETCH(QStringList, codigos);
        QFETCH(bool, ok);
        ds_errores lista(*m_db);
        for (const QString &codigo : codigos)
            lista.add()->cod_error = codigo;
        QCOMPARE(lista.esta_codigo_ok(), ok);
    }

    void listRowsAppendToTheList()
    {
        ds_errores lista(*m_db);
        for (const char *tipo : {"S", "W", "A", ""}) {
            ds_error *e = lista.add();
            e->tipo_error = QString::fromLatin1(tipo);
            e->descripcion = QStringLiteral("desc ") + e->tipo_error;
            e->ayuda = QStringLiteral("ayuda");
        }
        QList<ListRow> filas;
        lista.cargo_lista(filas);
        // The second call must keep the first four rows: 4 + 4 = 8, and filas[5] is entry 5 - 4 =
        // 1, the W one.
        lista.cargo_lista(filas);
        QCOMPARE(filas.size(), 8);
        QCOMPARE(filas[0].caption, QStringLiteral("Cabezal DS"));
        QCOMPARE(filas[0].subItems, (QStringList{QStringLiteral("desc S"), QStringLiteral("ayuda")}));
        QCOMPARE(filas[0].imageIndex, 0);
        QCOMPARE(filas[1].imageIndex, 1);
        QCOMPARE(filas[2].imageIndex, 1);
        QCOMPARE(filas[3].imageIndex, 0);
        QCOMPARE(filas[5].subItems.value(0), QStringLiteral("desc W"));
    }

    void holderCreatesTheTableOnlyWhenMissing()
    {
        // init has already made the schema, so without this the holder would find its table in
        // place.
        TestEnvironment::dropAllTables(*m_db);
        {
            dss_errores holder(*m_db);
            holder.agrego_error(3, QStringLiteral("1"), QString(), QString(), QStringLiteral("S"));
            holder.salvo();
        }
        // Building otra over the existing table is the step under test; the row saved before must
        // survive it.
        dss_errores otra(*m_db);
        QCOMPARE(codigos(3), QStringList{QStringLiteral("1")});
    }
};

NORVA_DB_TEST_MAIN(DssErroresTest)
#include "dss_errores_test.moc"
