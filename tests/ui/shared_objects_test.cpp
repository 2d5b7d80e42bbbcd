#include "model/esquema_fixture.h"
#include "support/fixed_clock.h"
#include "support/main_window_closer.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <common/settings.h>
#include <model/catalogs/reference_data.h>
#include <model/catalogs/tipo_modificacion_ds.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_esquema.h>
#include <ui/principal.h>
#include <ui/shared_objects.h>
#include <ui/startup.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace norva::ui;
using norva::test::esquemaDe;
using norva::test::pasoDe;
using norva::test::PresenterCall;
using norva::test::TestEnvironment;

namespace {

const QString casillaInvalida = QStringLiteral("Id de casilla invalido. Definir en Configuracion");

// A new data source over an empty database, under a name not used before.
QString nuevaBase()
{
    static int n = 0;
    return TestEnvironment::instance().createDataSource(QStringLiteral("BASE%1").arg(++n));
}

struct Arranque
{
    int rc = -1;
    QString titulo;
    QStringList mensajes;
};

// The whole program on the DS data source alias, its main window closed as soon as it shows.
Arranque arranco(const QString &alias)
{
    norva::test::ScopedRecordingPresenter recorder;
    Arranque a;
    const norva::test::MainWindowCloser cierre;
    a.rc = runProgram({QStringLiteral("/ALIAS=") + alias});
    a.titulo = cierre.title();
    for (const PresenterCall &call : recorder->calls())
        a.mensajes << call.text;
    return a;
}

struct Foto
{
    QStringList esquema;
    int paso = 0;
};

Foto fotoDe(const QString &alias)
{
    auto db = TestEnvironment::instance().connect(alias);
    return {esquemaDe(*db), pasoDe(*db)};
}

// The committed transactions that wrote what the database of alias holds. On
// SQLite, the change counter in the file's header, which every commit that
// wrote raises by one; on PostgreSQL, the distinct transactions that made its
// tables and that last wrote the configuration row.
int escriturasDe(const QString &alias)
{
    TestEnvironment &env = TestEnvironment::instance();
    if (env.engine() == norva::test::Engine::Sqlite) {
        QFile base(env.root() + QStringLiteral("/data/") + alias.toLower() + QStringLiteral(".sqlite"));
        if (!base.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray cabecera = base.read(28);
        return cabecera.size() < 28 ? 0 : int(qFromBigEndian<quint32>(cabecera.constData() + 24));
    }
    auto db = env.connect(alias);
    norva::common::TKorQuery q(*db);
    q.SQL << QStringLiteral("select count(distinct x) as n from (select xmin::text as x from pg_class"
                            " where relnamespace = 'public'::regnamespace"
                            " union all select xmin::text from configds) t");
    q.Open();
    return q.FieldByName(QStringLiteral("n")).AsInteger();
}

void escriboCasilla(const QByteArray &contenido)
{
    QFile f(QStringLiteral("casilla.dna"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

} // namespace

class SharedObjectsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own tables are made only under its name.
        norva::common::setProgramName(QStringLiteral("NORVA"));
    }

    void cleanup()
    {
        // The objects before the connections they use.
        m_objetos.reset();
        m_conexiones.reset();
        QFile::remove(QStringLiteral("casilla.dna"));
    }

    // The first start on an empty database makes the whole schema, the second changes nothing.
    void newDatabaseTwice()
    {
        const QString alias = nuevaBase();
        const Arranque primero = arranco(alias);
        QCOMPARE(primero.rc, 0);
        QCOMPARE(primero.titulo, QStringLiteral("Declaracion Simplificada de Movimientos "));
        QCOMPARE(primero.mensajes, QStringList{casillaInvalida});
        const Foto antes = fotoDe(alias);
        QCOMPARE(antes.paso, norva::model::esquema::pasoCompleto);
        for (const char *tabla : {"configds", "ds000001", "ds000002", "ds000003", "ds000004", "ds000005", "ds000006",
                                  "ds000007", "ds000008", "ds000010", "ds000011", "ds000012", "ds000013", "dua00004",
                                  "dua00062", "dua00002", "dua00007", "dua00007r", "d0000010"})
            QVERIFY2(antes.esquema.contains(QLatin1String(tabla)), tabla);

        const Arranque segundo = arranco(alias);
        QCOMPARE(segundo.rc, 0);
        QCOMPARE(segundo.mensajes, QStringList{casillaInvalida});
        const Foto despues = fotoDe(alias);
        QCOMPARE(despues.paso, antes.paso);
        QCOMPARE(despues.esquema, antes.esquema);
    }

    // A first start as a user has it, with the place id in "casilla.dna",
    // stores the place id with the schema in one commit; a later start
    // writes nothing.
    void firstStartIsOneCommit_data()
    {
        QTest::addColumn<bool>("hayArchivo");
        QTest::addColumn<QString>("idlugar");
        QTest::addColumn<QStringList>("mensajes");
        QTest::newRow("casilla.dna") << true << "1234" << QStringList();
        QTest::newRow("no file") << false << "" << QStringList{casillaInvalida};
    }
    void firstStartIsOneCommit()
    {
        QFETCH(bool, hayArchivo);
        QFETCH(QString, idlugar);
        QFETCH(QStringList, mensajes);
        if (hayArchivo)
            escriboCasilla("1234\n");
        const QString alias = nuevaBase();
        for (int inicio = 0; inicio < 2; ++inicio) {
            const Arranque a = arranco(alias);
            QCOMPARE(a.rc, 0);
            QCOMPARE(a.mensajes, mensajes);
            QCOMPARE(escriturasDe(alias), 1);
        }
        auto db = TestEnvironment::instance().connect(alias);
        norva::model::config_ds config(*db);
        config.cargo();
        QCOMPARE(config.idlugar, idlugar);
    }

    // Each start applies two ladder steps (the header's and the start's own),
    // and the repairs; an old database ends with the schema a new one gets.
    void oldDatabase_data()
    {
        QTest::addColumn<int>("paso");
        QTest::addColumn<int>("trasPrimero");
        QTest::addColumn<int>("trasSegundo");
        QTest::newRow("1") << 1 << 3 << 5;
        QTest::newRow("2") << 2 << 4 << 5;
        QTest::newRow("3") << 3 << 5 << 5;
        QTest::newRow("4") << 4 << 5 << 5;
    }
    void oldDatabase()
    {
        QFETCH(int, paso);
        QFETCH(int, trasPrimero);
        QFETCH(int, trasSegundo);
        const QString nueva = nuevaBase();
        QCOMPARE(arranco(nueva).rc, 0);

        const QString antigua = nuevaBase();
        {
            auto db = TestEnvironment::instance().connect(antigua);
            norva::test::creoBaseAntigua(*db, paso);
        }
        if (QTest::currentTestFailed())
            return;
        const Arranque primero = arranco(antigua);
        QCOMPARE(primero.rc, 0);
        // The configuration row of the fixture has no place id either.
        QCOMPARE(primero.mensajes, QStringList{casillaInvalida});
        QCOMPARE(fotoDe(antigua).paso, trasPrimero);
        QCOMPARE(arranco(antigua).rc, 0);
        const Foto final = fotoDe(antigua);
        QCOMPARE(final.paso, trasSegundo);
        QCOMPARE(final.esquema, fotoDe(nueva).esquema);
    }

    // A database the repairs cannot complete ends the start with the reason, not a crash.
    void brokenDatabaseEndsTheStart()
    {
        const QString alias = nuevaBase();
        {
            auto db = TestEnvironment::instance().connect(alias);
            norva::common::TKorQuery q(*db);
            q.SQL << QStringLiteral("create table configds (ult_act integer)");
            q.ExecSQL();
        }
        norva::test::ScopedRecordingPresenter recorder;
        QCOMPARE(runProgram({QStringLiteral("/ALIAS=") + alias}), 1);
        const QList<PresenterCall> &calls = recorder->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().kind, PresenterCall::Kind::SystemError);
        QVERIFY2(calls.first().errorText.contains(QLatin1String("ds000007")), qPrintable(calls.first().errorText));
    }

    // A first start is one transaction: one that fails on its way leaves
    // neither a table of the DS schema, nor the customs sample data, nor the
    // place id of "casilla.dna", so the next start on the repaired database
    // makes them whole.
    void failedFirstStartLeavesNoHalfSchema()
    {
        escriboCasilla("1234\n");
        const QString alias = nuevaBase();
        {
            // A table in the way of the schema, met after other tables are made.
            auto db = TestEnvironment::instance().connect(alias);
            norva::common::TKorQuery q(*db);
            q.SQL << QStringLiteral("create table ds000012 (otra integer)");
            q.ExecSQL();
        }
        norva::test::ScopedRecordingPresenter recorder;
        QCOMPARE(runProgram({QStringLiteral("/ALIAS=") + alias}), 1);
        // What stays: the table that was in the way.
        const QString soloEsa = nuevaBase();
        {
            auto db = TestEnvironment::instance().connect(soloEsa);
            norva::common::TKorQuery q(*db);
            q.SQL << QStringLiteral("create table ds000012 (otra integer)");
            q.ExecSQL();
        }
        QCOMPARE(esquemaDe(*TestEnvironment::instance().connect(alias)),
                 esquemaDe(*TestEnvironment::instance().connect(soloEsa)));

        {
            auto db = TestEnvironment::instance().connect(alias);
            norva::common::TKorQuery q(*db);
            q.SQL << QStringLiteral("drop table ds000012");
            q.ExecSQL();
        }
        QCOMPARE(arranco(alias).rc, 0);
        const Foto reparada = fotoDe(alias);
        QCOMPARE(reparada.paso, norva::model::esquema::pasoCompleto);
        const QString nueva = nuevaBase();
        QCOMPARE(arranco(nueva).rc, 0);
        QCOMPARE(reparada.esquema, fotoDe(nueva).esquema);
    }

    // Customs sample data that fail to load half-way leave none of their
    // tables, and the first start that cannot go on without them leaves no
    // table of the DS schema either.
    void failedSampleDataLeaveNoneOfThem()
    {
        escriboCasilla("1234\n");
        const QString alias = nuevaBase();
        {
            // A view under the name of the last sample table: its creation fails
            // after the other sample tables are made and filled.
            auto db = TestEnvironment::instance().connect(alias);
            norva::common::TKorQuery q(*db);
            q.SQL << QStringLiteral("create view dua00038 as select 1 as x");
            q.ExecSQL();
        }
        norva::test::ScopedRecordingPresenter recorder;
        QCOMPARE(runProgram({QStringLiteral("/ALIAS=") + alias}), 1);
        const QList<PresenterCall> &calls = recorder->calls();
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.first().kind, PresenterCall::Kind::SystemError);
        QCOMPARE(calls.first().description, QStringLiteral("Datos de referencia de aduana"));
        QVERIFY2(calls.first().errorText.contains(QLatin1String("DUA00038")), qPrintable(calls.first().errorText));
        const QStringList esquema = esquemaDe(*TestEnvironment::instance().connect(alias));
        for (const char *tabla : {"dua00002", "dua00007", "dua00132", "d0000010", "configds", "ds000001"})
            QVERIFY2(!esquema.contains(QLatin1String(tabla)), tabla);
    }

    // The modification types are read after the schema that holds them exists.
    void modificationTypesOfANewDatabase()
    {
        m_conexiones = openDatabases({QStringLiteral("/ALIAS=") + nuevaBase()});
        QVERIFY(m_conexiones);
        m_objetos = prepareSharedObjects(*m_conexiones);
        norva::common::ComboItems combo;
        m_objetos->TTipo_Modificacion_DS->cargo_combo(combo, QStringLiteral("R"));
        QCOMPARE(combo.texts(), (QStringList{QString(), QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA"),
                                             QStringLiteral("BAJA DE CONTENEDORES DE LA MS")}));
    }

    void placeId_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<bool>("hayArchivo");
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QStringList>("mensajes");
        QTest::newRow("first line, no line break")
            << "" << true << QByteArray("1234\n5678\n") << "1234" << QStringList();
        QTest::newRow("CR LF") << "" << true << QByteArray("1234\r\n") << "1234" << QStringList();
        QTest::newRow("longer than its column") << "" << true << QByteArray("123456\n") << "1234" << QStringList();
        QTest::newRow("stored id stays") << "9999" << true << QByteArray("1234\n") << "9999" << QStringList();
        QTest::newRow("no file") << "" << false << QByteArray() << "" << QStringList{casillaInvalida};
        QTest::newRow("no file, stored id") << "9999" << false << QByteArray() << "9999" << QStringList();
    }
    void placeId()
    {
        QFETCH(QString, guardado);
        QFETCH(bool, hayArchivo);
        QFETCH(QByteArray, archivo);
        QFETCH(QString, esperado);
        QFETCH(QStringList, mensajes);
        m_conexiones = openDatabases({QStringLiteral("/ALIAS=") + nuevaBase()});
        QVERIFY(m_conexiones);
        m_objetos = prepareSharedObjects(*m_conexiones);
        if (!guardado.isEmpty()) {
            m_objetos->config_ds->idlugar = guardado;
            m_objetos->config_ds->salvo();
        }
        if (hayArchivo) {
            QFile f(QStringLiteral("casilla.dna"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(archivo);
        }
        norva::test::ScopedRecordingPresenter recorder;
        TPrincipal principal(*m_objetos);
        principal.cargo_config();
        QCOMPARE(m_objetos->config_ds->idlugar, esperado);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), mensajes);
        norva::model::config_ds leida(*m_conexiones->ds);
        leida.cargo();
        QCOMPARE(leida.idlugar, esperado);
    }

private:
    std::optional<StartupConnections> m_conexiones;
    std::unique_ptr<ObjetosCompartidos> m_objetos;
};

NORVA_DB_WIDGET_TEST_MAIN(SharedObjectsTest)
#include "shared_objects_test.moc"
