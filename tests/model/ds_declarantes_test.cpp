/*
 * Checks what ds_declarantes answers from two sources: the sender saved through config_ds and the
 * mail address in NORVA.INI. Qt Test runs init before each test, so every case starts from a newly
 * set up schema and no INI file, over one shared connection. The INI path is relative, so the file
 * lands in the working directory.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/config_ds.h>
#include <model/ds_declarantes.h>

#include <QFile>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

class DsDeclarantesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;

    void guardarNombre(const QString &nombre, const QString &ruc)
    {
        // Saves through its own config_ds, so a test's other config_ds object can see the new
        // sender only by way of the database.
        config_ds config(*m_db);
        config.nombre = nombre;
        config.ruc = ruc;
        config.salvo();
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    void init()
    {
        crearEsquemaDs(*m_db);
        QFile::remove(QStringLiteral("NORVA.INI"));
    }

    void comboOffersTheCurrentSender()
    {
        // Built before any sender is saved: the combo can show "Primero" only if cargo_combo picks
        // up the stored values when called.
        config_ds config(*m_db);
        ds_declarantes declarantes(config, QStringLiteral("NORVA"));
        norva::common::ComboItems combo;
        guardarNombre(QStringLiteral("Primero"), QStringLiteral("111"));
        declarantes.cargo_combo(combo);
        QCOMPARE(combo.texts(), QStringList{QStringLiteral("Primero")});
        QCOMPARE(combo.currentIndex(), 0);
        // The second load must replace the list: appending would leave "Primero" beside "Segundo".
        guardarNombre(QStringLiteral("Segundo"), QStringLiteral("222"));
        declarantes.cargo_combo(combo);
        QCOMPARE(combo.texts(), QStringList{QStringLiteral("Segundo")});
        // The name passed in matches no sender, yet the current RUC is expected.
        QCOMPARE(declarantes.doy_ruc(QStringLiteral("cualquiera")), QStringLiteral("222"));
    }

    // The program keeps no table of declarants: the sender's own RUC and name
    // are not looked up.
    void nameAndCodeLookupsAnswerNothing()
    {
        guardarNombre(QStringLiteral("Primero"), QStringLiteral("111"));
        config_ds config(*m_db);
        ds_declarantes declarantes(config, QStringLiteral("NORVA"));
        QCOMPARE(declarantes.doy_nombre(QStringLiteral("111")), QString());
        QCOMPARE(declarantes.doy_codigo(QStringLiteral("Primero")), 0);
    }

    void correoComesFromTheIniFile()
    {
        config_ds config(*m_db);
        ds_declarantes declarantes(config, QStringLiteral("NORVA"));
        QCOMPARE(declarantes.doyCorreo(QString()), QString());
        QFile ini(QStringLiteral("NORVA.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[VAN]\r\nCORREO=avisos@agencia.com.uy\r\n");
        // Closing flushes the buffered text, so doyCorreo finds the complete file.
        ini.close();
        QCOMPARE(declarantes.doyCorreo(QStringLiteral("x")), QStringLiteral("avisos@agencia.com.uy"));
    }

    void anotherProgramHasNoDeclarant()
    {
        // Sender and address both exist here, so the empty answers below can come only from the
        // program name "OTRO".
        guardarNombre(QStringLiteral("Primero"), QStringLiteral("111"));
        QFile ini(QStringLiteral("NORVA.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[VAN]\nCORREO=a@b.uy\n");
        ini.close();
        config_ds config(*m_db);
        ds_declarantes declarantes(config, QStringLiteral("OTRO"));
        norva::common::ComboItems combo;
        // A leftover entry shows that cargo_combo clears the list even with nothing to offer.
        combo.add(QStringLiteral("old"));
        declarantes.cargo_combo(combo);
        QVERIFY(combo.isEmpty());
        QVERIFY(combo.emptiesBox());
        QCOMPARE(declarantes.doy_ruc(QStringLiteral("Primero")), QString());
        QCOMPARE(declarantes.doyCorreo(QStringLiteral("Primero")), QString());
    }
};

NORVA_DB_TEST_MAIN(DsDeclarantesTest)
#include "ds_declarantes_test.moc"
