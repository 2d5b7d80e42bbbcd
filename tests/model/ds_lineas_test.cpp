/*
 * Saves a DS with its lines, associations and links to a database, then checks the outcome by
 * counting rows in ds000002, ds000004 and ds000006 or by loading it into a second ds_cabezal.
 * Several tests save, change the tree in memory, save again and see that the rows follow the
 * positions now held. Others only build collections in memory and check totals, lookups and the
 * spreading of a container. All share one connection, and init prepares the tables before each
 * test and data row.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/ds_cabezal.h>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

class DsLineasTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;

    // A DS of n lines; line i has i + 1 associations, each with one link.
    void lineas(ds_cabezal &c, int n)
    {
        c.Inicializar();
        c.contenedores.Add()->Numero = QStringLiteral("C1");
        for (int i = 0; i < n; ++i) {
            ds_linea *l = c.lineas.Add();
            l->Descripcion = QStringLiteral("linea %1").arg(i);
            // For n = 3 this makes 1 + 2 + 3 = 6 associations and 6 links. The differing counts
            // let a test tell which line a set of rows came from.
            for (int j = 0; j <= i; ++j) {
                ds_asociacion *a = l->asociaciones.add();
                a->numero_conoc = QStringLiteral("L%1A%2").arg(i).arg(j);
                a->contenedores.add()->numero = QStringLiteral("C1");
            }
        }
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    void init() { crearEsquemaDs(*m_db); }

    void removingAMiddleLineMovesTheLaterOneUp()
    {
        ds_cabezal c(*m_db);
        lineas(c, 3);
        c.Salvo();
        c.lineas.Delete(1);
        c.Salvo();

        QCOMPARE(texto(*m_db, QStringLiteral("select descripcion from ds000002 where id=%1 and nrolin=1").arg(c.Id)),
                 QStringLiteral("linea 2"));
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000004 where id=%1 and linea=1").arg(c.Id)), 3);
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.lineas.Count(), 2);
        QCOMPARE(b.lineas.GetItem(0)->Descripcion, QStringLiteral("linea 0"));
        QCOMPARE(b.lineas.GetItem(1)->Descripcion, QStringLiteral("linea 2"));
        QCOMPARE(b.lineas.GetItem(1)->asociaciones.Count(), 3);
        QCOMPARE(b.lineas.GetItem(1)->asociaciones.getitem(2)->numero_conoc, QStringLiteral("L2A2"));
        QCOMPARE(b.lineas.GetItem(1)->asociaciones.getitem(2)->contenedores.Count(), 1);
    }

    void saveRemovesRowsOfPositionsNoLongerHeld()
    {
        ds_cabezal c(*m_db);
        lineas(c, 3);
        c.Salvo();
        // One line less, and line 1 with one association less.
        c.lineas.Delete(2);
        c.lineas.GetItem(1)->asociaciones.Delete(1);
        c.Salvo();

        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000004 where id=%1 and linea=2").arg(c.Id)), 0);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000006 where id=%1 and linea=2").arg(c.Id)), 0);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000006 where id=%1 and linea=1 and linea_asoc=1")
                                   .arg(c.Id)),
                 0);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000004 where id=%1").arg(c.Id)), 2);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000006 where id=%1").arg(c.Id)), 2);

        // A new third line starts without the old rows of its position.
        ds_linea *l = c.lineas.Add();
        l->Descripcion = QStringLiteral("nueva");
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.lineas.Count(), 3);
        QCOMPARE(b.lineas.GetItem(2)->asociaciones.Count(), 0);
    }

    void rowsOfAnotherDsAreUntouched()
    {
        ds_cabezal a(*m_db);
        lineas(a, 2);
        a.Salvo();
        ds_cabezal c(*m_db);
        lineas(c, 3);
        c.Salvo();
        c.lineas.Clear();
        c.Salvo();
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000004 where id=%1").arg(a.Id)), 3);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000006 where id=%1").arg(a.Id)), 3);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000004 where id=%1").arg(c.Id)), 0);
    }

    void emptyTextsAndZerosRoundTrip()
    {
        ds_cabezal c(*m_db);
        c.Inicializar();
        c.tipo_manif = 1; // always stored as 1
        c.lineas.Add()->asociaciones.add()->contenedores.add();
        c.contenedores.Add()->Numero = QString();
        c.Salvo();
        QCOMPARE(texto(*m_db, QStringLiteral("select marcas from ds000002 where id=%1").arg(c.Id)), QString());
        // An empty and a null QString compare equal, so the check above can't tell them apart;
        // this count shows that the column holds no null.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000002 where id=%1 and marcas is null").arg(c.Id)),
                 0);
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        compararDs(c, b);
    }

    void lineTotals_data()
    {
        QTest::addColumn<QList<int>>("estados");
        QTest::addColumn<double>("bultos");
        QTest::addColumn<double>("bruto");
        // Association k holds 10^k packages and 2 * 10^k kilograms.
        QTest::newRow("all in state 0") << QList<int>{0, 0, 0} << 111.0 << 222.0;
        QTest::newRow("state 1 and 4 left out") << QList<int>{1, 0, 4} << 10.0 << 20.0;
        QTest::newRow("no associations") << QList<int>{} << 0.0 << 0.0;
    }
    void lineTotals()
    {
        QFETCH(QList<int>, estados);
        QFETCH(double, bultos);
        QFETCH(double, bruto);
        ds_lineas coleccion(*m_db);
        ds_linea *l = coleccion.Add();
        // The line's own figures are set to values that no data row expects, so a total taken from
        // them would show.
        l->CntBul = 5000;
        l->PesBru = 9000;
        double valor = 1;
        for (int estado : estados) {
            ds_asociacion *a = l->asociaciones.add();
            a->estado = estado;
            a->cant_bultos = valor;
            a->bruto = 2 * valor;
            // Steps of ten make each choice of associations give a different sum: states 1, 0, 4
            // hold 1, 10 and 100, and only the 10 counts.
            valor *= 10;
        }
        QCOMPARE(l->doy_total_bultos(), bultos);
        QCOMPARE(l->doy_total_bruto(), bruto);
    }

    void todosLosContenedoresDeBaja_data()
    {
        QTest::addColumn<QStringList>("letras");
        QTest::addColumn<bool>("expected");
        // One "B" among the links is enough for true, although the method's name speaks of all of
        // them.
        QTest::newRow("one B one A") << QStringList{QStringLiteral("B"), QStringLiteral("A")} << true;
        QTest::newRow("all B") << QStringList{QStringLiteral("B"), QStringLiteral("B")} << true;
        QTest::newRow("none B") << QStringList{QStringLiteral("A"), QString()} << false;
        QTest::newRow("no links") << QStringList{} << false;
    }
    void todosLosContenedoresDeBaja()
    {
        QFETCH(QStringList, letras);
        QFETCH(bool, expected);
        ds_lineas coleccion(*m_db);
        ds_linea *l = coleccion.Add();
        l->asociaciones.add();
        for (const QString &letra : letras)
            l->asociaciones.add()->contenedores.add()->tipo_reg = letra;
        QCOMPARE(l->todosLosContenedoresDeBaja(), expected);
    }

    void linkLookups()
    {
        ds_asociaciones coleccion(*m_db);
        ds_asociacion *a = coleccion.add();
        for (const char *numero : {"AAA", "bbb", "AAA", "BBB"}) {
            ds_contenedor_asoc *k = a->contenedores.add();
            k->numero = QString::fromLatin1(numero);
            k->cant_bultos = a->contenedores.Count();
        }
        // The links are numbered 1 to 4 as they are added. "AAA" sits at 1 and 3, and the last
        // match is the one returned.
        QCOMPARE(a->get_contenedor(QStringLiteral("AAA"))->cant_bultos, 3.0);
        QCOMPARE(a->get_contenedor(QStringLiteral("aaa")), nullptr);
        QVERIFY(a->contenedores.existe(QStringLiteral("bbb")));
        QVERIFY(!a->contenedores.existe(QStringLiteral("Bbb")));
        QVERIFY(!a->algunoBaja());
        a->contenedores.getitem(1)->tipo_reg = QStringLiteral("B");
        QVERIFY(a->algunoBaja());

        coleccion.add()->contenedores.add()->numero = QStringLiteral("ccc");
        QStringList lista{QStringLiteral("old")};
        coleccion.lista_de_contenedores(lista);
        // The old entry is dropped and repeats go: "BBB" counts as a repeat of "bbb" here,
        // although the lookups above do tell case apart, and the first spelling is kept.
        QCOMPARE(lista, (QStringList{QStringLiteral("AAA"), QStringLiteral("bbb"), QStringLiteral("ccc")}));
    }

    void contenedorATodas()
    {
        ds_lineas coleccion(*m_db);
        coleccion.contenedor_a_todas(QStringLiteral("X"));
        QCOMPARE(coleccion.Count(), 0);

        ds_linea *l = coleccion.Add();
        l->asociaciones.add()->contenedores.add()->numero = QStringLiteral("X");
        l->asociaciones.add()->contenedores.add()->numero = QStringLiteral("x");
        coleccion.Add()->asociaciones.add();
        // Three cases in one call: the first association already has "X" and is left alone, the
        // second has only "x" and gets a new link, and the one on the second line had none.
        coleccion.contenedor_a_todas(QStringLiteral("X"));

        QCOMPARE(l->asociaciones.getitem(0)->contenedores.Count(), 1);
        const ds_contenedores_asoc &nuevo = l->asociaciones.getitem(1)->contenedores;
        QCOMPARE(nuevo.Count(), 2);
        QCOMPARE(nuevo.getitem(1)->numero, QStringLiteral("X"));
        QCOMPARE(nuevo.getitem(1)->tipo_reg, QStringLiteral("A"));
        QCOMPARE(nuevo.getitem(1)->cant_bultos, 0.0);
        QCOMPARE(coleccion.GetItem(1)->asociaciones.getitem(0)->contenedores.Count(), 1);

        coleccion.contenedor_a_todas(QStringLiteral("X"));
        QCOMPARE(nuevo.Count(), 2);
    }

    void newDatabaseHasValueAndCurrencyColumns()
    {
        ds_cabezal c(*m_db);
        c.Inicializar();
        ds_linea *l = c.lineas.Add();
        l->valor = 1500.75;
        l->moneda = 2222;
        c.Salvo();
        QCOMPARE(entero(*m_db, QStringLiteral("select moneda from ds000002 where id=%1").arg(c.Id)), 2222);
    }
};

NORVA_DB_TEST_MAIN(DsLineasTest)
#include "ds_lineas_test.moc"
