/*
 * Checks the DST associations and the documents of a DS against a real database. A test fills a
 * collection in memory, stores it with salvo under a DS id, then reads the outcome with cargo into
 * a second, empty collection or with plain SQL, so the values compared have been through the
 * tables ds000010 and ds000011. The schema is set up again before every test and data row, which
 * lets the tests reuse ids 4, 5 and 6. Some calls answer from the collection in memory and others
 * work on the stored rows, and the tests keep the two apart.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/ds_cabezal.h>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

// The DST associations and the attached documents.
class DsAsociacionesDstTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;

    // Returns the item held by the collection itself, so a test can go on setting fields through
    // the pointer before it calls salvo. The bill line is set to the same value as orden, which
    // the lookups by bill and bill line below rely on.
    static ds_asociacion_dst *agregar(ds_asociaciones_dst &c, int linea_ds, int orden, int conoc, double bultos)
    {
        ds_asociacion_dst *a = c.add();
        a->linea_ds = linea_ds;
        a->orden = orden;
        a->conocimiento = conoc;
        a->linea = orden;
        a->bultos = bultos;
        return a;
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    void init() { crearEsquemaDs(*m_db); }

    void loadOrdersByLineThenOrder()
    {
        // Added as (2,2), (1,1), (2,1); sorted by line and then order they come back as bills 11,
        // 12, 10.
        ds_asociaciones_dst c(*m_db);
        agregar(c, 2, 2, 10, 1);
        agregar(c, 1, 1, 11, 2);
        agregar(c, 2, 1, 12, 3);
        c.salvo(5);
        ds_asociaciones_dst b(*m_db);
        b.cargo(5);
        QCOMPARE(b.Count(), 3);
        QCOMPARE(b.getitem(0)->conocimiento, 11);
        QCOMPARE(b.getitem(1)->conocimiento, 12);
        QCOMPARE(b.getitem(2)->conocimiento, 10);
        // Each keeps its own line and order, whatever its position was.
        QCOMPARE(b.getitem(2)->linea_ds, 2);
        QCOMPARE(b.getitem(2)->orden, 2);
    }

    void sameLineAndOrderKeepTheirOwnValues()
    {
        ds_asociaciones_dst c(*m_db);
        ds_asociacion_dst *x = agregar(c, 1, 1, 100, 4.5);
        x->tipo_reg = QStringLiteral("A");
        x->numerado = true;
        ds_asociacion_dst *y = agregar(c, 1, 1, 200, 7.25);
        y->tipo_reg = QStringLiteral("B");
        y->estado = 4;
        c.salvo(5);
        ds_asociaciones_dst b(*m_db);
        b.cargo(5);
        QCOMPARE(b.Count(), 2);
        // Both rows have the key (1, 1), so the load may return them in either order. They are
        // told apart by bill, not by position.
        ds_asociacion_dst *p = b.getitem(0)->conocimiento == 100 ? b.getitem(0) : b.getitem(1);
        ds_asociacion_dst *q = p == b.getitem(0) ? b.getitem(1) : b.getitem(0);
        QCOMPARE(p->conocimiento, 100);
        QCOMPARE(p->bultos, 4.5);
        QCOMPARE(p->tipo_reg, QStringLiteral("A"));
        QCOMPARE(p->numerado, true);
        QCOMPARE(q->conocimiento, 200);
        QCOMPARE(q->bultos, 7.25);
        QCOMPARE(q->tipo_reg, QStringLiteral("B"));
        QCOMPARE(q->estado, 4);
        QCOMPARE(q->numerado, false);
    }

    void saveReplacesOnlyItsDs()
    {
        ds_asociaciones_dst otra(*m_db);
        agregar(otra, 1, 1, 1, 1);
        otra.salvo(4);
        ds_asociaciones_dst c(*m_db);
        agregar(c, 1, 1, 1, 1);
        agregar(c, 1, 2, 1, 1);
        c.salvo(5);
        // The first save left two rows for DS 5. After the deletion the second save must leave
        // one: rows merely added would make three, and rows merely updated would leave two.
        c.Delete(0);
        c.salvo(5);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000010 where id_ds=5")), 1);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000010 where id_ds=4")), 1);
    }

    void lookupsPerDsLine()
    {
        ds_asociaciones_dst c(*m_db);
        QCOMPARE(c.mayor_orden_de_la_linea(1), 0);
        QCOMPARE(c.bultos_aso_de_la_linea(1), 0.0);
        QCOMPARE(c.getAso(1, 1), nullptr);
        agregar(c, 1, 3, 500, 1.5);
        agregar(c, 1, 1, 501, 2.0);
        agregar(c, 2, 7, 500, 9.0);
        ds_asociacion_dst *ultimo = agregar(c, 1, 3, 502, 0.25);
        ultimo->linea = 3;
        QCOMPARE(c.cant_asos_de_la_linea(1), 3);
        QCOMPARE(c.cant_asos_de_la_linea(3), 0);
        QCOMPARE(c.mayor_orden_de_la_linea(1), 3);
        QCOMPARE(c.mayor_orden_de_la_linea(2), 7);
        QCOMPARE(c.bultos_aso_de_la_linea(1), 3.75);
        QCOMPARE(c.getAso(1, 3), ultimo);
        QCOMPARE(c.getAsoPorConocLinea(1, 502, 3), ultimo);
        QCOMPARE(c.getAsoPorConocLinea(2, 500, 7), c.getitem(2));
        QCOMPARE(c.getAsoPorConocLinea(1, 500, 7), nullptr);
    }

    // The state of the one stored association with that key, bill and bill line.
    void seteoEstado_data()
    {
        QTest::addColumn<int>("conoc");
        QTest::addColumn<QStringList>("estados"); // linea_ds|orden|estado of DS 5, then of DS 6
        QTest::newRow("matching row") << 1001 << QStringList{"1|1|4", "1|2|0", "2|1|0", "1|1|0"};
        QTest::newRow("another bill: nothing") << 1002 << QStringList{"1|1|0", "1|2|0", "2|1|0", "1|1|0"};
    }
    void seteoEstado()
    {
        QFETCH(int, conoc);
        QFETCH(QStringList, estados);
        for (int ds : {5, 6}) {
            ds_asociaciones_dst c(*m_db);
            agregar(c, 1, 1, 1001, 1);
            if (ds == 5) {
                agregar(c, 1, 2, 1001, 1);
                agregar(c, 2, 1, 1001, 1);
            }
            c.salvo(ds);
        }
        ds_asociaciones_dst c(*m_db);
        // Called on an empty collection: the update goes to the stored rows. DS 6 holds a row with
        // the same line, order and bill, which must stay at 0.
        c.seteo_estado(4, 5, 1, 1, conoc, 1);
        QCOMPARE(rows(*m_db,
                      QStringLiteral("select linea_ds, orden, estado from ds000010 order by id_ds, linea_ds, orden")),
                 estados);
    }

    // Deletes the stored associations of one DS line; the collection in memory keeps its items.
    void eliminarDeletesTheRowsOfOneDsLine()
    {
        for (int ds : {5, 6}) {
            ds_asociaciones_dst c(*m_db);
            agregar(c, 1, 1, 1001, 1);
            agregar(c, 2, 1, 1002, 1);
            agregar(c, 2, 2, 1003, 1);
            c.salvo(ds);
        }
        ds_asociaciones_dst c(*m_db);
        c.cargo(5);
        // Takes 5|2|1 and 5|2|2 out of the table. DS 6 has the same lines and keeps its three
        // rows.
        c.eliminar(5, 2);
        QCOMPARE(c.Count(), 3);
        QCOMPARE(rows(*m_db,
                      QStringLiteral("select id_ds, linea_ds, orden from ds000010 order by id_ds, linea_ds, orden")),
                 (QStringList{"5|1|1", "6|1|1", "6|2|1", "6|2|2"}));
    }

    // Deletes, for DS line linea, the rows at the positions 0 to Count - 1 of the
    // collection in memory; later positions, other lines and other DSs stay.
    void documentsEliminar()
    {
        for (int ds : {5, 6}) {
            ds_documentos c(*m_db);
            for (int linea : {1, 0, 1, 1}) {
                ds_documento *d = c.add();
                d->linea = linea;
                // Count() - 1 is the position of the item just added, so the codes D0 to D3 match
                // the stored orden 0 to 3.
                d->CodigoDocumento = QStringLiteral("D%1").arg(c.Count() - 1);
            }
            c.salvo(ds);
        }
        ds_documentos c(*m_db);
        // Three blank items, there just to make Count 3. That limits the deletion to positions 0,
        // 1 and 2: D0 and D2 go, D1 stays because its line is 0, and D3 stays because position 3
        // is out of reach.
        c.add();
        c.add();
        c.add();
        c.eliminar(5, 1);
        QCOMPARE(c.Count(), 3);
        QCOMPARE(rows(*m_db, QStringLiteral("select id_ds, orden, coddocumento from ds000011 order by id_ds, orden")),
                 (QStringList{"5|1|D1", "5|3|D3", "6|0|D0", "6|1|D1", "6|2|D2", "6|3|D3"}));
    }

    void documentsLoadByLineInTheirSavedOrder()
    {
        ds_documentos c(*m_db);
        for (const auto &[linea, codigo] : {std::pair{1, "D1"}, std::pair{0, "D2"}, std::pair{1, "D3"},
                                            std::pair{0, "D4"}}) {
            ds_documento *d = c.add();
            d->linea = linea;
            d->CodigoDocumento = QString::fromLatin1(codigo);
        }
        c.salvo(5);
        ds_documentos b(*m_db);
        b.cargo(5);
        QStringList codigos;
        for (int i = 0; i < b.Count(); ++i)
            codigos << b.getitem(i)->CodigoDocumento;
        QCOMPARE(codigos, (QStringList{QStringLiteral("D2"), QStringLiteral("D4"), QStringLiteral("D1"),
                                       QStringLiteral("D3")}));
        QCOMPARE(b.getitem(0)->linea, 0);
        // The stored orden is the position in the whole collection, counted from 0, not a position
        // within the line.
        QCOMPARE(entero(*m_db, QStringLiteral("select orden from ds000011 where coddocumento='D4'")), 3);
    }
};

NORVA_DB_TEST_MAIN(DsAsociacionesDstTest)
#include "ds_asociaciones_dst_test.moc"
