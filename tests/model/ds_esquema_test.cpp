#include "model/esquema_fixture.h"
#include "support/fixed_clock.h"
#include "support/test_main.h"

#include <common/db/db_catalog.h>
#include <common/db/db_error.h>
#include <common/settings.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_esquema.h>
#include <model/dss_errores.h>
#include <model/tablas.h>

using namespace norva::model;
using norva::common::DBConn;
using norva::common::TKorQuery;
using norva::test::columnasDe;
using norva::test::creoBaseAntigua;
using norva::test::enteroDe;
using norva::test::esquemaDe;
using norva::test::pasoDe;
using norva::test::TestEnvironment;

namespace {

void ejecuto(DBConn &db, const QString &sql)
{
    TKorQuery q(db);
    q.SQL << sql;
    q.ExecSQL();
}

QString textoDe(DBConn &db, const QString &sql)
{
    TKorQuery q(db);
    q.SQL << sql;
    q.Open();
    return q.Eof() ? QStringLiteral("<no row>") : q.FieldByName(q.GetFieldNames().value(0)).AsString();
}

bool abre(DBConn &db, const QString &sql)
{
    try {
        TKorQuery q(db);
        q.SQL << sql;
        q.Open();
        return true;
    } catch (const norva::common::DbError &) {
        return false;
    }
}

// What the start does on the DS database: the header, then the DS catalogs
// (in the start's order), then the schema when it is missing.
void creoEsquemaNuevo(DBConn &db)
{
    ds_cabezal cabezal(db);
    ds_tipos_operacion tipos(db);
    consignatario consignatarios(db);
    empresa_transportista transportistas(db);
    lugares lugaresRef(db, db);
    dss_errores errores(db);
    QVERIFY(!cabezal.tablas_creadas());
    norva::common::Transaction tx(db);
    cabezal.Crear_Tablas([&] { tipos.Crear_Tablas(); },
                         [&] {
                             transportistas.Crear_Tablas();
                             consignatarios.crear_tabla();
                             lugaresRef.CrearTablas();
                         });
    tx.commit();
}

// One start of the program on the DS database, as far as the schema goes.
void arranco(DBConn &db)
{
    ds_cabezal cabezal(db);
    config_ds config(db);
    config.cargo();
    ds_tipos_operacion tipos(db);
    dss_errores errores(db);
    QVERIFY(cabezal.tablas_creadas());
}

// The columns that each ladder step adds, keyed by the step it starts from.
const QList<std::pair<int, QString>> marcasDelPaso = {
    {1, QStringLiteral("select CLIENTE from ds000001")},
    {2, QStringLiteral("select YMDDPARARA from ds000002")},
    {3, QStringLiteral("select tipo_manif, tipo_transp, depo_manif from ds000001")},
    {4, QStringLiteral("select viaje from ds000012")},
    {6, QStringLiteral("select fechaIngreso from ds000001")},
};

// Every step below the one stored has left its columns, none above it.
void comprueboMarcas(DBConn &db)
{
    const int paso = pasoDe(db);
    for (const auto &[desde, sql] : marcasDelPaso)
        QVERIFY2(abre(db, sql) == (desde < paso), qPrintable(QStringLiteral("step %1: %2").arg(paso).arg(sql)));
}

// Whether the engine finds the rows of the statement through an index. The
// PostgreSQL planner reads small tables whole whatever indexes they have, so
// it is asked with that way closed.
bool usaIndice(DBConn &db, const QString &sql)
{
    const bool postgres = db.dbmsName() == QLatin1String("PostgreSQL");
    if (postgres)
        ejecuto(db, QStringLiteral("set enable_seqscan = off"));
    auto vuelve = qScopeGuard([&] {
        if (postgres)
            ejecuto(db, QStringLiteral("reset enable_seqscan"));
    });
    TKorQuery q(db);
    q.SQL << (postgres ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) + sql;
    q.Open();
    QString plan;
    const QString campo = postgres ? q.GetFieldNames().value(0) : QStringLiteral("detail");
    for (; !q.Eof(); q.Next())
        plan += q.FieldByName(campo).AsString() + QLatin1Char('\n');
    return plan.contains(QLatin1String("index"), Qt::CaseInsensitive);
}

} // namespace

class DsEsquemaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own tables are made only under its name.
        norva::common::setProgramName(QStringLiteral("NORVA"));
        m_db = TestEnvironment::instance().connect();
    }

    void init()
    {
        TestEnvironment::dropAllTables(*m_db);
    }

    void emptyDatabaseIsLeftToTheStart()
    {
        ds_cabezal cabezal(*m_db);
        QStringList tablas;
        m_db->GetTableNames(tablas);
        QCOMPARE(tablas, QStringList());
        QVERIFY(!cabezal.tablas_creadas());
    }

    void newSchemaIsCompleteAtOnce()
    {
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pasoDe(*m_db), esquema::pasoCompleto);
        const QStringList esquema = esquemaDe(*m_db);
        for (const char *tabla : {"configds", "ds000001", "ds000002", "ds000003", "ds000004", "ds000005", "ds000006",
                                  "ds000007", "ds000008", "ds000010", "ds000011", "ds000012", "ds000013", "dua00004",
                                  "dua00062"})
            QVERIFY2(esquema.contains(QLatin1String(tabla)), tabla);
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000013")), 2);
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000003 where codigo='V'")), 1);
        comprueboMarcas(*m_db);

        // The next start finds nothing to do.
        {
            ds_cabezal otra(*m_db);
            QVERIFY(otra.tablas_creadas());
        }
        QCOMPARE(pasoDe(*m_db), esquema::pasoCompleto);
        QCOMPARE(esquemaDe(*m_db), esquema);
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000013")), 2);
    }

    // An older database that the starts have brought to the last step has
    // the tables, columns, types, widths and indexes of a new one.
    void newAndUpgradedSchemasAgree()
    {
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        const QStringList esquemaNuevo = esquemaDe(*m_db);
        const QStringList columnasNuevas = columnasDe(*m_db);
        QVERIFY(columnasNuevas.contains(QStringLiteral("ds000001.numero varchar(30)")));
        QVERIFY(columnasNuevas.contains(QStringLiteral("ds000002.cntbul double precision")));
        QVERIFY(columnasNuevas.contains(QStringLiteral("configds.fchmanif integer")));
        QVERIFY(columnasNuevas.contains(QStringLiteral("ds000001.viatransporte integer")));
        QCOMPARE(textoDe(*m_db, QStringLiteral("select asocia from ds000003 where codigo='V'")), QStringLiteral("1"));

        creoBaseAntigua(*m_db, 1);
        if (QTest::currentTestFailed())
            return;
        for (int inicio = 0; inicio < 3; ++inicio) {
            arranco(*m_db);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(pasoDe(*m_db), esquema::pasoCompleto);
        QCOMPARE(columnasDe(*m_db), columnasNuevas);
        QCOMPARE(esquemaDe(*m_db), esquemaNuevo);
        // The empty-container transfer takes associations on both.
        QCOMPARE(textoDe(*m_db, QStringLiteral("select asocia from ds000003 where codigo='V'")), QStringLiteral("1"));
    }

    // A lost connection is never taken for a missing table or column: no
    // repair runs and no default answer comes back, the failure rises.
    void lostConnectionIsNoMissingColumn_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("line columns") << 0;
        QTest::newRow("configuration column") << 1;
        QTest::newRow("carrier caption") << 2;
        QTest::newRow("operation types") << 3;
        QTest::newRow("answer errors") << 4;
        QTest::newRow("schema step") << 5;
    }
    void lostConnectionIsNoMissingColumn()
    {
        QFETCH(int, caso);
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        auto perdida = TestEnvironment::instance().connect();
        std::unique_ptr<config_ds> config;
        std::unique_ptr<ds_cabezal> cabezal;
        if (caso == 2)
            config = std::make_unique<config_ds>(*perdida);
        if (caso == 5)
            cabezal = std::make_unique<ds_cabezal>(*perdida);
        perdida->DeConnect();
        try {
            switch (caso) {
            case 0: {
                ds_lineas lineas(*perdida);
                break;
            }
            case 1: {
                config_ds otra(*perdida);
                break;
            }
            case 2:
                config->caption_transportista();
                break;
            case 3: {
                ds_tipos_operacion tipos(*perdida);
                break;
            }
            case 4: {
                dss_errores errores(*perdida);
                break;
            }
            case 5:
                cabezal->tablas_creadas();
                break;
            }
            QFAIL("a closed connection was read as a missing object");
        } catch (const norva::common::DbError &e) {
            QVERIFY2(e.isLostConnection(), qPrintable(e.message()));
        }
    }

    // The database holds each column with the type and width its description
    // gives, so the width constants that the dialogs use are the real limits.
    void newSchemaFollowsTheDescriptions()
    {
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        const QStringList columnas = columnasDe(*m_db);
        TKorQuery q(*m_db);
        int vistas = 0;
        for (const tablas::Tabla *t : tablas::tablasDs) {
            for (const tablas::Columna &c : t->columnas) {
                if (!c.enEsquemaNuevo())
                    continue;
                const QString esperada = QStringLiteral("%1.%2 %3")
                                             .arg(QLatin1String(t->nombre).toString().toLower(),
                                                  QLatin1String(c.nombre).toString().toLower(),
                                                  tablas::tipoSql(c, q).toLower());
                QVERIFY2(columnas.contains(esperada), qPrintable(esperada));
                ++vistas;
            }
        }
        // Nothing more than described.
        QCOMPARE(columnas.size(), vistas);
    }

    // Each call of tablas_creadas applies the one step for the stored value.
    void ladderStep_data()
    {
        QTest::addColumn<int>("paso");
        QTest::addColumn<int>("trasConstructor");
        QTest::addColumn<int>("trasSegunda");
        QTest::newRow("0") << 0 << 1 << 2;
        QTest::newRow("1") << 1 << 2 << 3;
        QTest::newRow("2") << 2 << 3 << 4;
        QTest::newRow("3") << 3 << 4 << 5;
        QTest::newRow("4") << 4 << 5 << 5;
        QTest::newRow("5 stays") << 5 << 5 << 5;
        QTest::newRow("6") << 6 << 7 << 7;
        QTest::newRow("7 stays") << 7 << 7 << 7;
    }
    void ladderStep()
    {
        QFETCH(int, paso);
        QFETCH(int, trasConstructor);
        QFETCH(int, trasSegunda);
        creoBaseAntigua(*m_db, paso);
        if (QTest::currentTestFailed())
            return;
        comprueboMarcas(*m_db);
        ds_cabezal cabezal(*m_db);
        QCOMPARE(pasoDe(*m_db), trasConstructor);
        comprueboMarcas(*m_db);
        QVERIFY(cabezal.tablas_creadas());
        QCOMPARE(pasoDe(*m_db), trasSegunda);
        comprueboMarcas(*m_db);
    }

    // A newer program's database: the header refuses it before any repair or
    // save, and the column that program added keeps its values.
    void newerSchemaIsRefused_data()
    {
        QTest::addColumn<int>("paso");
        QTest::newRow("just above") << esquema::pasoMaximo + 1;
        QTest::newRow("far above") << 40;
    }
    void newerSchemaIsRefused()
    {
        QFETCH(int, paso);
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        ejecuto(*m_db, QStringLiteral("alter table ds000002 add nueva varchar(10)"));
        ejecuto(*m_db, QStringLiteral("insert into ds000002 (id, nrolin, nueva) values (1, 1, 'SUYO')"));
        ejecuto(*m_db, QStringLiteral("update configds set ult_act=%1 where 1=1").arg(paso));
        const QStringList antes = esquemaDe(*m_db);
        try {
            ds_cabezal cabezal(*m_db);
            QFAIL("the header opened a newer schema");
        } catch (const esquema::EsquemaMasNuevo &e) {
            QCOMPARE(e.paso(), paso);
            const QString texto = QString::fromUtf8(e.what());
            QVERIFY2(texto.contains(QString::number(paso)) && texto.contains(QString::number(esquema::pasoMaximo)),
                     qPrintable(texto));
        }
        QCOMPARE(pasoDe(*m_db), paso);
        QCOMPARE(esquemaDe(*m_db), antes);
        QCOMPARE(textoDe(*m_db, QStringLiteral("select nueva from ds000002 where id=1")), QStringLiteral("SUYO"));
    }

    // Another workstation holds ds000002 in an open transaction: the start's
    // probes ask the catalog and pass; a repair the table needs says which
    // table is busy once the lock time-out ends, instead of waiting.
    void busyTableNeverHoldsTheStart()
    {
        if (TestEnvironment::instance().engine() != norva::test::Engine::Postgresql)
            QSKIP("a lock time-out is PostgreSQL's; SQLite has one file lock and its own busy time-out");
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        arranco(*m_db);
        auto otro = TestEnvironment::instance().connect();
        {
            norva::common::Transaction tx(*otro);
            ejecuto(*otro, QStringLiteral("lock table ds000002 in access exclusive mode"));
            const norva::common::ScopedLockTimeout limite(*m_db, 1);
            QElapsedTimer reloj;
            reloj.start();
            // A complete schema: every probe asks the catalog, no statement touches the table.
            ds_cabezal cabezal(*m_db);
            QVERIFY(reloj.elapsed() < 900);
        }
        ejecuto(*m_db, QStringLiteral("alter table ds000002 drop column paisdestino"));
        {
            norva::common::Transaction tx(*otro);
            ejecuto(*otro, QStringLiteral("insert into ds000002 (id, nrolin) values (99, 1)"));
            const norva::common::ScopedLockTimeout limite(*m_db, 1);
            QElapsedTimer reloj;
            reloj.start();
            try {
                ds_cabezal cabezal(*m_db);
                QFAIL("the repair of a busy table went through");
            } catch (const norva::common::DbError &e) {
                QVERIFY2(e.isLockTimeout(), e.what());
                QCOMPARE(e.message(), QStringLiteral("La tabla ds000002 esta en uso en otro puesto (una transaccion "
                                                     "abierta): el inicio no pudo actualizar su estructura. Intente "
                                                     "de nuevo cuando el otro puesto termine."));
            }
            QVERIFY(reloj.elapsed() < 5000);
        }
        // The setting of the connection came back.
        QCOMPARE(textoDe(*m_db, QStringLiteral("select current_setting('lock_timeout')")), QStringLiteral("0"));
        // Once the other workstation is done, the next start repairs the table.
        ds_cabezal cabezal(*m_db);
        QVERIFY(abre(*m_db, QStringLiteral("select paisdestino from ds000002")));
    }

    void repairsOfAnOldDatabase()
    {
        norva::test::ScopedFixedClock reloj(QDateTime(QDate(2024, 6, 30), QTime(10, 0)));
        creoBaseAntigua(*m_db, 1);
        if (QTest::currentTestFailed())
            return;
        { ds_cabezal cabezal(*m_db); }

        // Seals: the new column holds the old value.
        QCOMPARE(textoDe(*m_db, QStringLiteral("select precintoA from ds000007 where id_contenedor=2")),
                 QStringLiteral("PR-21"));
        QVERIFY(abre(*m_db, QStringLiteral("select empresa_destinataria from ds000001")));
        QVERIFY(abre(*m_db, QStringLiteral("select * from ds000010")));
        QVERIFY(abre(*m_db, QStringLiteral("select * from ds000011")));
        // Links by position now name their container.
        const auto contenedor = [&](int id, int linea_asoc, int orden) {
            return textoDe(*m_db, QStringLiteral("select contenedor from ds000006 where id=%1 and linea_asoc=%2 "
                                                 "and orden=%3")
                                      .arg(id)
                                      .arg(linea_asoc)
                                      .arg(orden));
        };
        QCOMPARE(contenedor(1, 1, 1), QStringLiteral("ABCU1234567"));
        QCOMPARE(contenedor(1, 1, 2), QStringLiteral("DEFU7654321"));
        QCOMPARE(contenedor(1, 2, 1), QStringLiteral("DEFU7654321"));
        QCOMPARE(contenedor(2, 1, 1), QStringLiteral("GHIU1111110"));
        // Entry dates: the numbering date, today where none, nothing for day zero.
        const auto ingreso = [&](int id) {
            return textoDe(*m_db, QStringLiteral("select fechaingresado from ds000001 where id=%1").arg(id));
        };
        QCOMPARE(ingreso(1), QStringLiteral("20240105"));
        QCOMPARE(ingreso(2), QStringLiteral("20240630"));
        QCOMPARE(ingreso(3), QString());
        QVERIFY(abre(*m_db, QStringLiteral("select idtransaccion, tipomodificacion from ds000001")));
        QCOMPARE(textoDe(*m_db, QStringLiteral("select nombre from ds000013 where codigo='M' and tipo='R'")),
                 QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA"));
        QCOMPARE(textoDe(*m_db, QStringLiteral("select nombre from ds000013 where codigo='E' and tipo='R'")),
                 QStringLiteral("BAJA DE CONTENEDORES DE LA MS"));
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000013")), 2);
        QVERIFY(abre(*m_db, QStringLiteral("select paisdestino, puertodescarga from ds000002")));
        QVERIFY(abre(*m_db, QStringLiteral("select viaTransporte from ds000001")));
        // The unique index is there: a second DS with the same id is refused.
        QVERIFY_THROWS_EXCEPTION(norva::common::DbError,
                                 ejecuto(*m_db, QStringLiteral("insert into ds000001 (id) values (1)")));
        for (const char *indice : {"index:ds000001x01", "index:ds000001x02", "index:ds000001x03", "index:ds000002px",
                                   "index:ds000003x01", "index:ds000004px", "index:ds000005px", "index:ds000006px",
                                   "index:ds000006x01", "index:ds000007px", "index:ds000013px"})
            QVERIFY2(esquemaDe(*m_db).contains(QLatin1String(indice)), indice);

        // The catalog adds the empty-container transfer at the same start.
        { ds_tipos_operacion tipos(*m_db); }
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000003 where codigo='V'")), 1);

        // A second start repairs nothing more (the ladder, held at its end here, would go on).
        ejecuto(*m_db, QStringLiteral("update configds set ult_act=5 where 1=1"));
        const QStringList esquema = esquemaDe(*m_db);
        ejecuto(*m_db, QStringLiteral("update ds000006 set contenedor='OTRO' where id=2"));
        { ds_cabezal cabezal(*m_db); }
        QCOMPARE(esquemaDe(*m_db), esquema);
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000013")), 2);
        QCOMPARE(contenedor(2, 1, 1), QStringLiteral("OTRO"));
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000003 where codigo='V'")), 1);
    }

    // A current database that lacks one thing gets exactly that back.
    void repairOfACurrentDatabase_data()
    {
        QTest::addColumn<QStringList>("quito");
        QTest::newRow("no idtransaccion")
            << QStringList{QStringLiteral("alter table ds000001 drop column idtransaccion"),
                           QStringLiteral("alter table ds000001 drop column tipomodificacion"),
                           QStringLiteral("drop table ds000013")};
        QTest::newRow("no contenedor") << QStringList{QStringLiteral("alter table ds000006 drop column contenedor")};
        QTest::newRow("no viaTransporte")
            << QStringList{QStringLiteral("alter table ds000001 drop column viaTransporte")};
        QTest::newRow("nothing missing") << QStringList{};
    }
    void repairOfACurrentDatabase()
    {
        QFETCH(QStringList, quito);
        creoEsquemaNuevo(*m_db);
        if (QTest::currentTestFailed())
            return;
        const QStringList completo = esquemaDe(*m_db);
        ejecuto(*m_db, QStringLiteral("insert into ds000005 (id, orden, numero) values (4, 1, 'ABCU1234567')"));
        ejecuto(*m_db, QStringLiteral("insert into ds000005 (id, orden, numero) values (4, 2, 'DEFU7654321')"));
        ejecuto(*m_db, QStringLiteral("insert into ds000006 (id, linea, linea_asoc, orden, linea_contenedor, "
                                      "contenedor) values (4, 1, 1, 1, 2, 'KEPT')"));
        for (const QString &sql : quito)
            ejecuto(*m_db, sql);

        { ds_cabezal cabezal(*m_db); }
        QCOMPARE(esquemaDe(*m_db), completo);
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000013 where codigo='M'")), 1);
        QCOMPARE(enteroDe(*m_db, QStringLiteral("select count(*) from ds000013 where codigo='E'")), 1);
        // Only a database without the column gets the numbers from the positions.
        QCOMPARE(textoDe(*m_db, QStringLiteral("select contenedor from ds000006 where id=4")),
                 quito.join(QString()).contains(QLatin1String("contenedor")) ? QStringLiteral("DEFU7654321")
                                                                            : QStringLiteral("KEPT"));
    }

    // Loads, saves and deletes find a DS's rows through an index in every table
    // a DS is stored in: a new database has them from its first start, an
    // existing one without them gets them at its next start, over the rows it
    // holds; a later start changes nothing.
    void dsRowsAreFoundByIndex_data()
    {
        QTest::addColumn<int>("paso"); // of the older database; 0: made by this program
        QTest::addColumn<bool>("quito"); // the indexes of ds000010 and ds000011 dropped first
        QTest::newRow("new database") << 0 << false;
        QTest::newRow("this program's, without them") << 0 << true;
        QTest::newRow("older at step 1") << 1 << false;
        QTest::newRow("older at step 5") << 5 << false;
    }
    void dsRowsAreFoundByIndex()
    {
        QFETCH(int, paso);
        QFETCH(bool, quito);
        int id = 1;
        int asociaciones = 2;
        int documentos = 2;
        if (paso == 0) {
            creoEsquemaNuevo(*m_db);
            if (QTest::currentTestFailed())
                return;
            ds_cabezal c(*m_db);
            c.Inicializar();
            for (int i = 0; i < asociaciones; ++i) {
                ds_asociacion_dst *a = c.asociaciones_dst.add();
                a->linea_ds = 1;
                a->orden = 1; // one line and order twice, as a DST may hold them
                a->conocimiento = 4001 + i;
            }
            for (int i = 0; i < documentos; ++i)
                c.documentos.add()->NumeroDocumento = QStringLiteral("F-%1").arg(i);
            c.Salvo();
            id = c.Id;
            if (quito) {
                ejecuto(*m_db, QStringLiteral("drop index DS000010X01"));
                ejecuto(*m_db, QStringLiteral("drop index DS000011X01"));
            }
        } else {
            creoBaseAntigua(*m_db, paso);
            if (QTest::currentTestFailed())
                return;
            if (paso < 4)
                asociaciones = documentos = 0;
        }
        const bool faltan = quito || paso > 0;
        for (const char *tabla : {"ds000010", "ds000011"}) {
            const QStringList indices = norva::common::indexNames(*m_db, QLatin1String(tabla));
            QCOMPARE(indices.isEmpty(), faltan);
        }

        arranco(*m_db);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(norva::common::indexNames(*m_db, QStringLiteral("ds000010")), QStringList{QStringLiteral("ds000010x01")});
        QCOMPARE(norva::common::indexNames(*m_db, QStringLiteral("ds000011")), QStringList{QStringLiteral("ds000011x01")});
        for (const auto &[tabla, clave] : {std::pair{"ds000001", "id"}, std::pair{"ds000002", "id"},
                                           std::pair{"ds000004", "id"}, std::pair{"ds000005", "id"},
                                           std::pair{"ds000006", "id"}, std::pair{"ds000007", "id"},
                                           std::pair{"ds000010", "id_ds"}, std::pair{"ds000011", "id_ds"},
                                           std::pair{"ds000012", "id_ds"}}) {
            QVERIFY2(!norva::common::indexNames(*m_db, QLatin1String(tabla)).isEmpty(), tabla);
            // The plan is asked only of the two tables this repair indexes: the older
            // tables' indexes come from earlier repairs, and their plans under a loaded
            // server were not steady enough to test.
            if (qstrcmp(clave, "id_ds") != 0 || qstrcmp(tabla, "ds000012") == 0)
                continue;
            const QString donde = QStringLiteral(" from %1 where %2 = 1").arg(QLatin1String(tabla), QLatin1String(clave));
            QVERIFY2(usaIndice(*m_db, QStringLiteral("select *") + donde), tabla);
            QVERIFY2(usaIndice(*m_db, QStringLiteral("delete") + donde), tabla);
        }

        // The rows are all there and load; the next start adds no index.
        const auto compruebo = [&] {
            ds_cabezal b(*m_db);
            QVERIFY(b.Cargo(id));
            QCOMPARE(b.asociaciones_dst.Count(), asociaciones);
            QCOMPARE(b.documentos.Count(), documentos);
        };
        compruebo();
        // (The ladder of an older database may still add columns.)
        const auto indices = [&] { return esquemaDe(*m_db).filter(QRegularExpression(QStringLiteral("^index:"))); };
        const QStringList antes = indices();
        arranco(*m_db);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(indices(), antes);
        compruebo();
    }

    void cambioTipoDeDato()
    {
        creoEsquemaNuevo(*m_db);
        ejecuto(*m_db, QStringLiteral("create table prueba (id integer, cant integer)"));
        ejecuto(*m_db, QStringLiteral("insert into prueba values (1, 7)"));
        ds_cabezal cabezal(*m_db);
        cabezal.cambio_tipo_de_dato(QStringLiteral("cant"), QStringLiteral("prueba"));
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select * from prueba");
        q.Open();
        QCOMPARE(q.GetFieldNames().size(), 2);
        QCOMPARE(q.FieldByName(QStringLiteral("cant")).AsFloat(), 7.0);
        q.Close();
        // An integer column would round this.
        ejecuto(*m_db, QStringLiteral("update prueba set cant=2.5 where id=1"));
        QCOMPARE(textoDe(*m_db, QStringLiteral("select cant from prueba")).toDouble(), 2.5);
    }

    // Over-long texts are cut to their columns, so PostgreSQL stores what SQLite does.
    void headerTextsAreCutToTheirColumns()
    {
        creoEsquemaNuevo(*m_db);
        const QString largo = QString(300, QLatin1Char('x'));
        ds_cabezal c(*m_db);
        c.Inicializar();
        for (QString *campo : {&c.numero, &c.NombreDcl, &c.TpoTmt, &c.Transportista, &c.TpoRgC, &c.DepDest, &c.ManDes,
                               &c.FechaManDes, &c.Cliente, &c.MatTractor, &c.MatSemi, &c.MatZorra,
                               &c.empresa_destinataria, &c.tipomodificacion, &c.idtransaccion})
            *campo = largo;
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        using namespace esquema;
        QCOMPARE(b.numero.size(), anchoNumero);
        QCOMPARE(b.NombreDcl.size(), anchoNombreDcl);
        QCOMPARE(b.TpoTmt.size(), anchoTpoTmt);
        QCOMPARE(b.Transportista.size(), anchoTransportista);
        QCOMPARE(b.TpoRgC.size(), anchoTpoRgC);
        QCOMPARE(b.DepDest.size(), anchoDepDes);
        QCOMPARE(b.ManDes.size(), anchoManDes);
        QCOMPARE(b.FechaManDes.size(), anchoFechaManDes);
        QCOMPARE(b.Cliente.size(), anchoCliente);
        QCOMPARE(b.MatTractor.size(), anchoMatricula);
        QCOMPARE(b.MatSemi.size(), anchoMatricula);
        QCOMPARE(b.MatZorra.size(), anchoMatricula);
        QCOMPARE(b.empresa_destinataria.size(), anchoEmpresaDestinataria);
        QCOMPARE(b.tipomodificacion.size(), anchoTipomodificacion);
        QCOMPARE(b.idtransaccion.size(), anchoIdtransaccion);
        // What was saved is what the object holds.
        QCOMPARE(c.NombreDcl, b.NombreDcl);
    }

    // The collections cut by the same rule: every text column of a row.
    void collectionTextsAreCutToTheirColumns()
    {
        creoEsquemaNuevo(*m_db);
        const QString largo = QString(300, QLatin1Char('y'));
        ds_cabezal c(*m_db);
        c.Inicializar();
        ds_linea *l = c.lineas.Add();
        l->Descripcion = largo;
        l->Marcas = largo;
        l->PuerDescarga = largo;
        ds_asociacion *a = l->asociaciones.add();
        a->numero_conoc = largo;
        ds_contenedor *k = c.contenedores.Add();
        k->Numero = largo;
        k->precintos.add()->precinto = largo;
        a->contenedores.add()->numero = largo;
        ds_documento *d = c.documentos.add();
        d->NumeroDocumento = largo;
        d->CodigoDocumento = largo;
        c.Salvo();

        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        using namespace esquema;
        QCOMPARE(b.lineas.GetItem(0)->Descripcion, largo.left(anchoDescripcion));
        QCOMPARE(b.lineas.GetItem(0)->Marcas.size(), anchoMarcas);
        QCOMPARE(b.lineas.GetItem(0)->PuerDescarga.size(), anchoPuertoDescarga);
        QCOMPARE(b.lineas.GetItem(0)->asociaciones.getitem(0)->numero_conoc.size(), anchoNumeroConoc);
        QCOMPARE(b.contenedores.GetItem(0)->Numero.size(), anchoContenedor);
        QCOMPARE(b.contenedores.GetItem(0)->precintos.getitem(0)->precinto.size(), anchoPrecinto);
        QCOMPARE(b.documentos.getitem(0)->NumeroDocumento, largo.left(anchoNumDocumento));
        QCOMPARE(b.documentos.getitem(0)->CodigoDocumento.size(), anchoCodDocumento);
    }

    // The one rule for every text saved: valid UTF-16, no NUL, cut at a character.
    void cortado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("guardado");
        const QString cara = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair
        const QString fffd(QChar(QChar::ReplacementCharacter));
        const QChar alta(0xD83D);
        const QChar baja(0xDE00);
        QTest::newRow("short") << QStringLiteral("ab") << QStringLiteral("ab");
        QTest::newRow("cut") << QStringLiteral("abcdef") << QStringLiteral("abcd");
        QTest::newRow("NUL removed, the rest kept") << QStringLiteral("ab").append(QChar(0)).append(QLatin1String("cd"))
                                                    << QStringLiteral("abcd");
        QTest::newRow("NUL before the cut") << QString(QChar(0)).append(QLatin1String("abcde")) << QStringLiteral("abcd");
        QTest::newRow("pair kept") << QStringLiteral("ab") + cara << QStringLiteral("ab") + cara;
        QTest::newRow("pair across the cut") << QStringLiteral("abc") + cara << QStringLiteral("abc");
        QTest::newRow("lone high") << QStringLiteral("a") + alta + QStringLiteral("b") << QStringLiteral("a") + fffd + "b";
        QTest::newRow("lone low") << QString(baja) + QStringLiteral("ab") << fffd + QStringLiteral("ab");
        QTest::newRow("high at the end") << QStringLiteral("ab") + alta << QStringLiteral("ab") + fffd;
        QTest::newRow("pair reversed") << QString(baja) + alta << fffd + fffd;
        QTest::newRow("latin-1 kept") << QString::fromUtf8("\xC3\xB1" "and" "\xC3\xBA") // "ñandú"
                                      << QString::fromUtf8("\xC3\xB1" "and");
    }
    void cortado()
    {
        QFETCH(QString, texto);
        QFETCH(QString, guardado);
        constexpr tablas::Columna columna{"x", tablas::Tipo::Texto, 4};
        QCOMPARE(tablas::cortado(columna, texto), guardado);
    }

    // Such texts saved whole and read back on each engine, in a line, a document
    // and the header.
    void textsReachTheDatabaseWhole_data()
    {
        QTest::addColumn<QString>("texto");
        const QString cara = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("NUL") << QStringLiteral("CAJAS").append(QChar(0)).append(QLatin1String(" DE TE"));
        QTest::newRow("pair across the cut") << QString(84, QLatin1Char('x')) + cara;
        QTest::newRow("86 characters") << QString(86, QLatin1Char('z'));
        QTest::newRow("lone surrogate") << QStringLiteral("A").append(QChar(0xDC00)).append(QLatin1String("B"));
        QTest::newRow("accents and a pair") << QString::fromUtf8("A\xC3\xB1o ") + cara;
    }
    void textsReachTheDatabaseWhole()
    {
        QFETCH(QString, texto);
        creoEsquemaNuevo(*m_db);
        ds_cabezal c(*m_db);
        c.Inicializar();
        c.Cliente = texto;
        ds_linea *l = c.lineas.Add();
        l->Descripcion = texto;
        ds_documento *d = c.documentos.add();
        d->NumeroDocumento = texto;
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        using namespace esquema;
        QCOMPARE(b.Cliente, tablas::cortado(tablas::ds000001, "CLIENTE", texto));
        QCOMPARE(b.lineas.GetItem(0)->Descripcion, tablas::cortado(tablas::ds000002, "Descripcion", texto));
        QCOMPARE(b.documentos.getitem(0)->NumeroDocumento, tablas::cortado(tablas::ds000011, "numdocumnento", texto));
        QVERIFY(!b.lineas.GetItem(0)->Descripcion.contains(QChar(0)));
    }

    void configurationTextsAreCutToTheirColumns()
    {
        creoEsquemaNuevo(*m_db);
        config_ds config(*m_db);
        config.cargo();
        config.ruc = QStringLiteral("2100000000123456");
        config.nombre = QStringLiteral("TRANSPORTES DEL NORTE Y DEL SUR SOCIEDAD ANONIMA");
        config.idlugar = QStringLiteral("123456");
        config.salvo();
        config_ds leida(*m_db);
        leida.cargo();
        QCOMPARE(leida.ruc, QStringLiteral("210000000012"));
        QCOMPARE(leida.nombre, QStringLiteral("TRANSPORTES DEL NORTE Y DEL SU"));
        QCOMPARE(leida.idlugar, QStringLiteral("1234"));

        // The sender name becomes a DS's declarant unchanged, so the DS window
        // finds it again among the declarants.
        ds_cabezal c(*m_db);
        c.Inicializar();
        c.NombreDcl = leida.nombre;
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.NombreDcl, leida.nombre);
    }

private:
    std::unique_ptr<DBConn> m_db;
};

NORVA_DB_TEST_MAIN(DsEsquemaTest)
#include "ds_esquema_test.moc"
