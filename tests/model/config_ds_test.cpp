/*
 * Checks config_ds, which keeps the settings and two running counters in the configds table.
 * Numbers are handed out by reading and advancing a stored counter, also from two connections at
 * once, while salvo() and cargo() move the public fields to and from the row. Other tests take
 * away the row, a column or the whole table to fix what the caller gets then. init() rebuilds the
 * schema before each test and data row, so the counters start again at 1.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/config_ds.h>

#include <common/db/transaction.h>

#include <atomic>
#include <thread>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

class ConfigDsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    void init() { crearEsquemaDs(*m_db); }

    void countersStartAtOne()
    {
        config_ds config(*m_db);
        QCOMPARE(config.proximo_envio(), 1);
        QCOMPARE(config.proximo_envio(), 2);
        // The column holds the next number to hand out, not the last one given: after 1 and 2 it
        // contains 3. The message counter has its own column, so using it leaves this one at 3.
        QCOMPARE(entero(*m_db, QStringLiteral("select nro_envio from configds")), 3);
        QCOMPARE(config.proximo_mensaje(), 1);
        QCOMPARE(entero(*m_db, QStringLiteral("select nro_mensaje from configds")), 2);
        QCOMPARE(entero(*m_db, QStringLiteral("select nro_envio from configds")), 3);
    }

    void countersWithoutARowGiveZero()
    {
        ejecutar(*m_db, QStringLiteral("delete from configds"));
        config_ds config(*m_db);
        // A real number is at least 1, so 0 tells the caller that there was no row to count in.
        QCOMPARE(config.proximo_envio(), 0);
        QCOMPARE(config.proximo_mensaje(), 0);
    }

    void twoConnectionsNeverGetTheSameNumber()
    {
        auto otra = TestEnvironment::instance().connect();
        config_ds a(*m_db);
        config_ds b(*otra);
        std::atomic<bool> terminado = false;
        // Stays at -1 if the second connection fails, so the comparison with 2 at the end reports
        // it.
        int segundo = -1;
        bool esperaba = false;
        // Declared outside the block because the join has to wait for the commit. Joining while
        // the transaction is open would block both sides, since the thread waits for that
        // transaction.
        std::thread hilo;
        int primero = 0;
        {
            norva::common::Transaction tx(*m_db);
            primero = a.proximo_envio();
            hilo = std::thread([&] {
                try {
                    segundo = b.proximo_envio();
                } catch (const std::exception &) {
                }
                terminado = true;
            });
            QTest::qWait(300);
            esperaba = !terminado;
            tx.commit();
        }
        hilo.join();
        QCOMPARE(primero, 1);
        QCOMPARE(segundo, 2);
        QVERIFY(esperaba);
    }

    void saveAndLoad_data()
    {
        QTest::addColumn<bool>("noSugiere");
        QTest::newRow("does not propose") << true;
        QTest::newRow("proposes") << false;
    }
    void saveAndLoad()
    {
        QFETCH(bool, noSugiere);
        config_ds config(*m_db);
        config.ruc = QStringLiteral("210000000019");
        config.nombre = QStringLiteral("Agencia O'Hara");
        config.idlugar = QStringLiteral("1234");
        config.no_sugiere_fecha_manif = noSugiere;
        config.salvo();
        QCOMPARE(entero(*m_db, QStringLiteral("select fchmanif from configds")), noSugiere ? 0 : 1);

        config_ds leida(*m_db);
        leida.no_sugiere_fecha_manif = !noSugiere;
        leida.cargo();
        QCOMPARE(leida.ruc, config.ruc);
        QCOMPARE(leida.nombre, config.nombre);
        QCOMPARE(leida.idlugar, config.idlugar);
        QCOMPARE(leida.no_sugiere_fecha_manif, noSugiere);
    }

    void loadWithoutARowChangesNothing()
    {
        ejecutar(*m_db, QStringLiteral("delete from configds"));
        config_ds config(*m_db);
        config.ruc = QStringLiteral("X");
        config.cargo();
        QCOMPARE(config.ruc, QStringLiteral("X"));
    }

    void loadAddsAMissingPlaceIdColumn()
    {
        TestEnvironment::dropAllTables(*m_db);
        ejecutar(*m_db, QStringLiteral("create table configds (ult_act integer,ruc varchar(12), nombre varchar(100), "
                                       "nro_envio integer, nro_mensaje integer,cap_trans varchar(200),"
                                       "cap_consig varchar(200))"));
        ejecutar(*m_db, QStringLiteral("insert into configds values (1,'R','N',1,1,'','')"));
        config_ds config(*m_db); // adds fchmanif
        config.idlugar = QStringLiteral("9999");
        config.cargo();
        QCOMPARE(config.ruc, QStringLiteral("R"));
        QCOMPARE(config.idlugar, QStringLiteral("9999"));
        QVERIFY(config.no_sugiere_fecha_manif);
        config.cargo();
        QCOMPARE(config.idlugar, QString());
    }

    void captionTransportista_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("caption");
        QTest::newRow("set") << QStringLiteral("  Chofer ") << QStringLiteral("Chofer");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("Transportista");
        QTest::newRow("empty") << QString() << QStringLiteral("Transportista");
    }
    void captionTransportista()
    {
        QFETCH(QString, valor);
        QFETCH(QString, caption);
        norva::common::TKorQuery q(*m_db);
        q.SQL << QStringLiteral("update configds set cap_trans=:v, cap_consig=:c where 1=1");
        q.ParamByName(QStringLiteral("v"), valor);
        q.ParamByName(QStringLiteral("c"), QStringLiteral("Destinatario"));
        q.ExecSQL();
        config_ds config(*m_db);
        QCOMPARE(config.caption_transportista(), caption);
    }

    // The consignee caption reads its own column, with its own default.
    void captionConsignatario_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("caption");
        QTest::newRow("set") << QStringLiteral(" Destinatario  ") << QStringLiteral("Destinatario");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("Consignatario");
        QTest::newRow("empty") << QString() << QStringLiteral("Consignatario");
    }
    void captionConsignatario()
    {
        QFETCH(QString, valor);
        QFETCH(QString, caption);
        norva::common::TKorQuery q(*m_db);
        q.SQL << QStringLiteral("update configds set cap_trans=:t, cap_consig=:v where 1=1");
        q.ParamByName(QStringLiteral("t"), QStringLiteral("Chofer"));
        q.ParamByName(QStringLiteral("v"), valor);
        q.ExecSQL();
        config_ds config(*m_db);
        QCOMPARE(config.caption_consignatario(), caption);
    }

    void captionsWithoutTheTable()
    {
        TestEnvironment::dropAllTables(*m_db);
        config_ds config(*m_db);
        QCOMPARE(config.caption_transportista(), QStringLiteral("Transportista"));
        QCOMPARE(config.caption_consignatario(), QStringLiteral("Consignatario"));
    }

    void doyEstado_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("estado");
        QTest::newRow("todas") << QStringLiteral("TODAS LAS DS") << -1;
        QTest::newRow("cumplidas") << QStringLiteral("DST CUMPLIDAS") << 7;
        QTest::newRow("enviadas") << QStringLiteral("DS ENVIADAS A DNA") << 5;
        QTest::newRow("errores") << QStringLiteral("DS CON ERRORES") << 4;
        QTest::newRow("numeradas lower case") << QStringLiteral("ds numeradas") << 3;
        QTest::newRow("armado") << QStringLiteral("DS EN ARMADO") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("other") << QStringLiteral("DS NUMERADA") << 0;
    }
    void doyEstado()
    {
        QFETCH(QString, nombre);
        QFETCH(int, estado);
        QCOMPARE(config_ds::doy_estado(nombre), estado);
    }
};

NORVA_DB_TEST_MAIN(ConfigDsTest)
#include "config_ds_test.moc"
