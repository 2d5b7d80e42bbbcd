#include "ds_fixture.h"
#include "support/espera_corta.h"
#include "support/test_main.h"

#include <model/config_ds.h>
#include <model/ds_cabezal.h>

#include <common/db/db_error.h>
#include <common/db/transaction.h>
#include <common/settings.h>

#include <functional>
#include <optional>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

// Another workstation stopped in the middle of a save keeps the row of the DS
// counters locked. A save that numbers a DS and a counter draw end with a
// message that says so, once LOCKTIMEOUT has passed (SQLite: the busy time-out
// of its data source), and keep nothing; once the other one ends they go through.
class ContadoresOcupadosTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;
    std::optional<norva::test::EsperaCorta> m_espera;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestEnvironment::instance().connect();
        m_espera.emplace(*m_db);
    }
    void cleanupTestCase()
    {
        m_espera.reset();
    }
    void init() { crearEsquemaDs(*m_db); }

    void stalledPeer_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::newRow("save of a new DS") << "salvo";
        QTest::newRow("send number") << "envio";
        QTest::newRow("message number") << "mensaje";
        QTest::newRow("send number inside a save") << "envio en transaccion";
    }

    void stalledPeer()
    {
        QFETCH(QString, operacion);
        // SQLite locks the whole file (an earlier write of the save already
        // waits there) and its driver's busy time-out is long: the rows of its
        // own code paths are enough.
        if (TestEnvironment::instance().engine() != Engine::Postgresql
            && (operacion == QLatin1String("mensaje") || operacion == QLatin1String("envio en transaccion")))
            QSKIP("the same wait as the send number on SQLite");
        ds_cabezal cabezal(*m_db);
        config_ds config(*m_db);
        cabezal.Inicializar();
        cabezal.numero = QStringLiteral("REF-1");
        int numero = -1;
        const std::function<void()> opero = [&] {
            if (operacion == QLatin1String("salvo")) {
                cabezal.Salvo();
            } else if (operacion == QLatin1String("envio")) {
                numero = config.proximo_envio();
            } else if (operacion == QLatin1String("mensaje")) {
                numero = config.proximo_mensaje();
            } else {
                norva::common::Transaction tx(*m_db);
                ejecutar(*m_db, QStringLiteral("insert into ds000012 (id_ds, orden, codigoerror) values (1, 0, 'X')"));
                numero = config.proximo_envio();
                tx.commit();
            }
        };
        const QString contadores = QStringLiteral("select nro_envio * 1000 + nro_mensaje from configds");
        const int antes = entero(*m_db, contadores);

        auto otro = TestEnvironment::instance().connect();
        {
            norva::common::Transaction detenido(*otro);
            ejecutar(*otro, QStringLiteral("update configds set ult_act=ult_act where 1=1"));
            try {
                opero();
                QFAIL("went through while another workstation held the counters");
            } catch (const norva::common::DbError &e) {
                QVERIFY2(e.isLockTimeout(), e.what());
                // SQLite locks the whole file: there the save's first write already waits.
                if (TestEnvironment::instance().engine() == Engine::Postgresql
                    || operacion != QLatin1String("envio en transaccion"))
                    QVERIFY2(e.message().startsWith(QLatin1String("Otro puesto tiene tomados los contadores de DS")),
                             e.what());
            }
            QVERIFY(!m_db->inTransaction());
        }
        // Nothing of it was kept.
        QCOMPARE(cabezal.Id, 0);
        QCOMPARE(numero, -1);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000001")), 0);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000012")), 0);
        QCOMPARE(entero(*m_db, contadores), antes);

        opero();
        if (operacion == QLatin1String("salvo"))
            QCOMPARE(cabezal.Id, 1);
        else
            QCOMPARE(numero, 1);
    }

    // Another workstation's transaction that has only read the counters holds
    // up nothing on PostgreSQL. On SQLite the draw's commit waits for that
    // read of the file: it ends in the program's words, keeps nothing, and
    // goes through once the other one ends.
    void readerOfTheCounters_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::newRow("send number") << "nro_envio";
        QTest::newRow("message number") << "nro_mensaje";
    }

    void readerOfTheCounters()
    {
        QFETCH(QString, columna);
        const bool postgres = TestEnvironment::instance().engine() == Engine::Postgresql;
        config_ds config(*m_db);
        const auto saco = [&] {
            return columna == QLatin1String("nro_envio") ? config.proximo_envio() : config.proximo_mensaje();
        };
        const QString contadores = QStringLiteral("select nro_envio * 1000 + nro_mensaje from configds");
        const int antes = entero(*m_db, contadores);

        auto otro = TestEnvironment::instance().connect();
        std::optional<int> numero;
        {
            norva::common::Transaction lector(*otro);
            entero(*otro, QStringLiteral("select ") + columna + QStringLiteral(" from configds"));
            try {
                numero = saco();
            } catch (const norva::common::DbError &e) {
                QVERIFY2(!postgres, e.what());
                QCOMPARE(e.message(), QStringLiteral("Otro puesto tiene tomados los contadores de DS (una grabacion o "
                                                     "un envio sin terminar): no se guardo nada. Intente de nuevo "
                                                     "cuando el otro puesto termine."));
            }
            QVERIFY(!m_db->inTransaction());
        }
        if (!postgres) {
            QVERIFY(!numero);
            QCOMPARE(entero(*m_db, contadores), antes);
            numero = saco();
        }
        QCOMPARE(numero, std::optional<int>(1));
        QCOMPARE(entero(*m_db, contadores) - antes, columna == QLatin1String("nro_envio") ? 1000 : 1);
    }

    // Another workstation stopped in the middle of a save of a DS keeps its
    // row locked. A save of that DS and its numbering end with a message that
    // names the DS, keep nothing, and go through once the other one ends; the
    // driver's text stays behind the message.
    void dsHeldByAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::newRow("save") << "salvo";
        QTest::newRow("numbering") << "numero";
    }

    void dsHeldByAnotherWorkstation()
    {
        QFETCH(QString, operacion);
        ds_cabezal cabezal(*m_db);
        cabezal.Inicializar();
        cabezal.numero = QStringLiteral("REF-7");
        cabezal.Salvo();
        const int id = cabezal.Id;
        cabezal.estado = 4;
        const std::function<void()> opero = [&] {
            if (operacion == QLatin1String("salvo"))
                cabezal.Salvo();
            else
                cabezal.numerar_ds(id, 4711, QDate(2025, 5, 2));
        };
        const QString guardado = QStringLiteral("select estado * 10000 + ds from ds000001 where id=%1").arg(id);

        auto otro = TestEnvironment::instance().connect();
        {
            norva::common::Transaction detenido(*otro);
            ejecutar(*otro, QStringLiteral("update ds000001 set estado=estado where id=%1").arg(id));
            try {
                opero();
                QFAIL("went through while another workstation held the DS");
            } catch (const norva::common::DbError &e) {
                QVERIFY2(e.isLockTimeout(), e.what());
                QCOMPARE(e.message(), QStringLiteral("Otro puesto tiene tomada la DS REF-7: no se guardo nada. "
                                                     "Intente de nuevo cuando termine."));
                QVERIFY2(e.detail().contains(QLatin1String("ds000001"), Qt::CaseInsensitive), qPrintable(e.detail()));
            }
            QVERIFY(!m_db->inTransaction());
        }
        QCOMPARE(entero(*m_db, guardado), 0);

        opero();
        QCOMPARE(entero(*m_db, guardado), operacion == QLatin1String("salvo") ? 40000 : 34711);
    }

    // The bound lasts as long as the transaction: the connection's own
    // setting is back afterwards.
    void boundEndsWithTheTransaction()
    {
        if (TestEnvironment::instance().engine() != Engine::Postgresql)
            QSKIP("lock_timeout is PostgreSQL's");
        const QString actual = QStringLiteral("select current_setting('lock_timeout')");
        {
            norva::common::Transaction tx(*m_db);
            QCOMPARE(textOf(*m_db, actual), QStringLiteral("1s"));
        }
        QCOMPARE(textOf(*m_db, actual), QStringLiteral("0"));
    }
};

NORVA_DB_TEST_MAIN(ContadoresOcupadosTest)
#include "contadores_ocupados_test.moc"
