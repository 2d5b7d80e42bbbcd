/*
 * Exercises the whole life of a DS against a real database: saving the header with its nested
 * collections, loading it, numbering it, changing its state, removing containers and deleting it.
 * Most tests fill a ds_cabezal with llenarDs, call Salvo, and then check a second object filled by
 * Cargo or the rows themselves through SQL. The later tests turn to transactions: a failed save or
 * load must leave neither partial rows nor an open transaction, a save or load inside the caller's
 * transaction must leave the ending to the caller, and two connections must not draw the same id.
 * The tests share one connection and get the schema set up again before each run.
 */
#include "ds_fixture.h"
#include "support/fixed_clock.h"
#include "support/small_disk.h"
#include "support/test_main.h"

#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <common/db/db_error.h>
#include <common/db/transaction.h>

#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <unistd.h>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;
using norva::common::DbError;

class DsCabezalTest : public QObject
{
    Q_OBJECT

private:
    // Opened once for the class. The objects under test hold on to this connection, so they are
    // locals of the tests and go before it does.
    std::unique_ptr<DBConn> m_db;

    // The branches that test this take the other engine to be SQLite.
    bool postgres() const { return TestEnvironment::instance().engine() == Engine::Postgresql; }

    // Makes the database refuse a seal row with this number.
    void rechazarPrecinto(const QString &precinto)
    {
        // The check is also applied to the rows already stored, so no seal with that number may
        // exist yet. The refusal lasts until the next init sets up the tables again.
        if (postgres()) {
            ejecutar(*m_db, QStringLiteral("alter table ds000007 add constraint rechazo check (precintoa <> '%1')")
                                .arg(precinto));
        } else {
            // An abort raised in a trigger undoes its own statement but leaves the transaction
            // open, so it is up to the save to roll back what it wrote before.
            ejecutar(*m_db, QStringLiteral("create trigger rechazo before insert on ds000007 when new.precintoA = '%1' "
                                           "begin select raise(abort, 'rechazado'); end")
                                .arg(precinto));
        }
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    // Several tests expect the first save to get id 1. As a new id is the largest stored one plus
    // one, that holds only on empty tables.
    void init() { crearEsquemaDs(*m_db); }

    void roundTripKeepsEveryFieldAndCollection()
    {
        ds_cabezal a(*m_db);
        llenarDs(a);
        a.ds = 4711;
        a.numerado = QDate(2024, 3, 20);
        a.Salvo();
        QCOMPARE(a.Id, 1);

        // Errors are stored through an object of their own, and after the save, because they are
        // filed under the id that Salvo has just given.
        dss_errores errores(*m_db);
        errores.agrego_error(a.Id, QStringLiteral("1234"), QStringLiteral("Falta el 'precinto'"),
                             QStringLiteral("Ver línea 2"), QStringLiteral("S"));
        errores.agrego_error(a.Id, QStringLiteral("77"), QStringLiteral("Aviso"), QString(), QStringLiteral("W"));
        errores.salvo();

        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(a.Id));
        // Cargo returns the collections sorted, not in the order they were filled, so the original
        // is put in load order before the two are compared.
        ordenarComoCarga(a);
        compararDs(a, b);
        // A failed check inside compararDs returns from that helper only. Without this test the
        // function would run on and report misleading follow-up failures.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(b.errores.id_ds, a.Id);
        QCOMPARE(b.errores.Count(), 2);
        QCOMPARE(b.errores.getitem(0)->cod_error, QStringLiteral("1234"));
        QCOMPARE(b.errores.getitem(0)->descripcion, QStringLiteral("Falta el 'precinto'"));
        QCOMPARE(b.errores.getitem(0)->ayuda, QStringLiteral("Ver línea 2"));
        QCOMPARE(b.errores.getitem(0)->tipo_error, QStringLiteral("S"));
        QCOMPARE(b.errores.getitem(1)->cod_error, QStringLiteral("77"));
        QCOMPARE(b.errores.getitem(1)->tipo_error, QStringLiteral("W"));

        // Saving the loaded DS again rewrites the same rows, no more.
        const int filas = filasDelDs(*m_db, a.Id);
        // Saving must replace the rows of this id. If it added them instead, the count would grow.
        b.Salvo();
        QCOMPARE(filasDelDs(*m_db, a.Id), filas);
        ds_cabezal c(*m_db);
        QVERIFY(c.Cargo(a.Id));
        compararDs(b, c);
    }

    void memoryOnlyFieldsAreNeitherStoredNorLoaded()
    {
        ds_cabezal a(*m_db);
        llenarDs(a);
        // The saved object has 0 and the loaded one shows 1, so the value did not travel through
        // the table.
        a.tipo_manif = 0;
        a.correo = QStringLiteral("a@b.uy");
        a.Salvo();

        ds_cabezal b(*m_db);
        // Set before the load: finding it again afterwards shows that Cargo leaves this field
        // alone, rather than blanking it.
        b.correo = QStringLiteral("keep@b.uy");
        QVERIFY(b.Cargo(a.Id));
        QCOMPARE(b.tipo_manif, 1);
        QCOMPARE(b.correo, QStringLiteral("keep@b.uy"));
    }

    // The transport way is stored with the header; a row saved before its
    // column existed (null) loads as 0, whatever the object held.
    void transportWayIsStored_data()
    {
        QTest::addColumn<int>("guardado"); // -1: the column left null
        QTest::addColumn<int>("cargado");
        QTest::newRow("7") << 7 << 7;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("older row") << -1 << 0;
    }
    void transportWayIsStored()
    {
        QFETCH(int, guardado);
        ds_cabezal a(*m_db);
        llenarDs(a);
        // For the older row (-1) this saves a plain 0; the column is then set to null by SQL, a
        // state the save itself does not produce here.
        a.viaTransporte = qMax(guardado, 0);
        a.Salvo();
        if (guardado < 0)
            ejecutar(*m_db, QStringLiteral("update ds000001 set viaTransporte=null where id=%1").arg(a.Id));
        else
            QCOMPARE(entero(*m_db, QStringLiteral("select viaTransporte from ds000001 where id=%1").arg(a.Id)), guardado);

        ds_cabezal b(*m_db);
        // A value that no row of the data expects, so the check passes only if Cargo assigns the
        // field, also when the column is null.
        b.viaTransporte = 9;
        QVERIFY(b.Cargo(a.Id));
        QTEST(b.viaTransporte, "cargado");
    }

    void initializingClearsTheTransportWay()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.viaTransporte = 7;
        c.Salvo();
        // Loading into the same object first makes sure the 7 comes from the stored row and that
        // Inicializar has something to clear.
        QVERIFY(c.Cargo(c.Id));
        QCOMPARE(c.viaTransporte, 7);
        c.Inicializar();
        QCOMPARE(c.viaTransporte, 0);
    }

    void newIdFollowsTheLargest_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << 0 << 1;
        QTest::newRow("largest 41") << 41 << 42;
    }
    void newIdFollowsTheLargest()
    {
        QFETCH(int, largest);
        QFETCH(int, expected);
        // With 0 the table stays empty, and the first id must be 1.
        if (largest > 0)
            ejecutar(*m_db, QStringLiteral("insert into ds000001 (id, numero) values (%1, 'X')").arg(largest));
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.Salvo();
        QCOMPARE(c.Id, expected);
        // The three lines must be filed under the new id too, which is known only once the save
        // has drawn it.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000002 where id=%1").arg(expected)), 3);
    }

    void dsNeverNumberedIsStoredWithDayZero()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.Salvo();
        // The date column holds text in the form yyyymmdd. A DS without numbering stores 18991230
        // instead of null, and the load turns it back into dia_cero().
        QCOMPARE(texto(*m_db, QStringLiteral("select numerado from ds000001 where id=%1").arg(c.Id)),
                 QStringLiteral("18991230"));
        QCOMPARE(entero(*m_db, QStringLiteral("select DS from ds000001 where id=%1").arg(c.Id)), 0);
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.numerado, ds_cabezal::dia_cero());
    }

    void loadingAnUnknownIdChangesNothing()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.Id = 5;
        // The object is filled beforehand so that a load which cleared or overwrote it before
        // finding out that the row is missing would show.
        QVERIFY(!c.Cargo(99));
        QCOMPARE(c.Id, 5);
        QCOMPARE(c.numero, QStringLiteral("REF-0001"));
        QCOMPARE(c.lineas.Count(), 3);
        QCOMPARE(c.contenedores.Count(), 3);
    }

    void existeNumero_data()
    {
        // cod is the id of the DS to leave out of the search, so that a DS being edited does not
        // clash with itself; 0 leaves none out.
        QTest::addColumn<int>("cod");
        QTest::addColumn<bool>("expected");
        QTest::newRow("its own DS") << 7 << false;
        QTest::newRow("any DS") << 0 << true;
        QTest::newRow("another DS") << 3 << true;
    }
    void existeNumero()
    {
        QFETCH(int, cod);
        QFETCH(bool, expected);
        // The number contains a quote, doubled here for SQL. existe_numero gets it plain and has
        // to cope with it itself.
        ejecutar(*m_db, QStringLiteral("insert into ds000001 (id, numero) values (7, 'REF''7')"));
        ds_cabezal c(*m_db);
        QCOMPARE(c.existe_numero(QStringLiteral("REF'7"), cod), expected);
        QVERIFY(!c.existe_numero(QStringLiteral("REF'8"), 0));
    }

    void lookupsOfStoredDss()
    {
        // DS 7 and 8 share the send number 31 and the value 555 and differ in year, so a lookup
        // that ignored the year could return the wrong one. DS 9 has send number 0 in 2024: a
        // search that took 0 literally would find it.
        for (const char *valores : {"7, 'A-1', 2024, 31, 555", "8, 'A-2', 2023, 31, 555", "9, 'A-3', 2024, 0, 0"})
            ejecutar(*m_db, QStringLiteral("insert into ds000001 (id, numero, anoenv, nroenv, ds) values (%1)")
                                .arg(QLatin1String(valores)));
        ds_cabezal c(*m_db);
        QCOMPARE(c.doy_id_por_numero(QStringLiteral("A-2")), 8);
        QCOMPARE(c.doy_id_por_numero(QStringLiteral("A-4")), 0);
        QCOMPARE(c.doy_codigo_ds_por_nro_ano(555, 2024), 7);
        // The pair must match as a whole; 555 exists, but not in 2022, and the answer for nothing
        // found is 0.
        QCOMPARE(c.doy_codigo_ds_por_nro_ano(555, 2022), 0);
        QCOMPARE(c.doy_codigo_ds(31, 2023), 8);
        QCOMPARE(c.doy_codigo_ds(31, 2022), 0);
        QCOMPARE(c.doy_codigo_ds(32, 2024), 0);
        // Send number 0 is that of a DS never sent: it names none.
        QCOMPARE(c.doy_codigo_ds(0, 2024), 0);
    }

    // numerar_ds writes straight to the stored rows: state 3, the number and date passed in, and
    // the send year and number the object holds. It also empties the transaction number and the
    // letter of the lines. The object keeps its old values, so a caller who wants to see the new
    // ones has to load again.
    void numerarDsStoresTheNumberingOnly()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.estado = 4;
        c.Salvo();
        // Set after the save, so the stored row does not have them yet. Finding 2025 and 31 in the
        // loaded DS shows that numerar_ds took them from memory.
        c.AnoEnv = 2025;
        c.NroEnv = 31;
        c.numerar_ds(c.Id, 9876, QDate(2025, 1, 2));

        // Memory keeps its values.
        QCOMPARE(c.ds, 0);
        QCOMPARE(c.estado, 4);
        QCOMPARE(c.lineas.GetItem(0)->TipoReg, QStringLiteral("A"));

        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.estado, 3);
        QCOMPARE(b.ds, 9876);
        QCOMPARE(b.numerado, QDate(2025, 1, 2));
        QCOMPARE(b.AnoEnv, 2025);
        QCOMPARE(b.NroEnv, 31);
        QCOMPARE(b.idtransaccion, QString());
        for (int i = 0; i < b.lineas.Count(); ++i)
            QCOMPARE(b.lineas.GetItem(i)->TipoReg, QString());
        // The associations keep their letters.
        QCOMPARE(b.lineas.GetItem(0)->asociaciones.getitem(0)->tipo_reg, QStringLiteral("A"));
    }

    void seteoEstadoChangesOnlyThatDs_data()
    {
        // Both methods must have the same effect, so one test runs for the two.
        QTest::addColumn<bool>("cambio");
        QTest::newRow("seteo_estado") << false;
        QTest::newRow("Cambio_Estado") << true;
    }

    void seteoEstadoChangesOnlyThatDs()
    {
        QFETCH(bool, cambio);
        ds_cabezal c(*m_db);
        // The two DSs differ in their number. The call is made on c with the id of d, which shows
        // that the id passed decides, not the DS the object holds.
        llenarDs(c, QStringLiteral("UNO"));
        c.Salvo();
        ds_cabezal d(*m_db);
        llenarDs(d, QStringLiteral("DOS"));
        d.Salvo();
        if (cambio)
            c.Cambio_Estado(d.Id, 3);
        else
            c.seteo_estado(d.Id, 3);
        QCOMPARE(entero(*m_db, QStringLiteral("select estado from ds000001 where id=%1").arg(d.Id)), 3);
        QCOMPARE(entero(*m_db, QStringLiteral("select estado from ds000001 where id=%1").arg(c.Id)), 0);
        // The object d was not reloaded and still has the state it was saved with.
        QCOMPARE(d.estado, 0);
    }

    // Stores the loaded DS's transaction number at once, cut to its column;
    // another DS and the field in memory keep theirs.
    void guardoIdTransaccion()
    {
        ds_cabezal c(*m_db);
        llenarDs(c, QStringLiteral("UNO"));
        c.Salvo();
        ds_cabezal d(*m_db);
        llenarDs(d, QStringLiteral("DOS"));
        d.Salvo();
        const QString largo = QStringLiteral("T'X-") + QString(120, u'9');
        // There is no id argument: the row is chosen by the DS the object holds. The text is 4 +
        // 120 = 124 characters, of which the first 100 are stored, and its quote must arrive as it
        // is.
        d.guardoIdTransaccion(largo);
        QCOMPARE(d.idtransaccion, QStringLiteral("0042000017"));
        QCOMPARE(texto(*m_db, QStringLiteral("select idtransaccion from ds000001 where id=%1").arg(d.Id)),
                 largo.left(100));
        QCOMPARE(texto(*m_db, QStringLiteral("select idtransaccion from ds000001 where id=%1").arg(c.Id)),
                 QStringLiteral("0042000017"));
    }

    void doyDescContenedores_data()
    {
        QTest::addColumn<int>("linea");
        QTest::addColumn<QString>("esperado");
        // llenarDs links association 0 to the first container and association 1 to the third.
        QTest::newRow("line with two associations") << 0 << "ABCU-123456-7/ GHIU-111111-0";
        QTest::newRow("line without associations") << 1 << "";
        QTest::newRow("link to no container of the DS") << 2 << "ABCU-123456-7/ GHIU-111111-0/ ABCU-123456-7";
    }

    void doyDescContenedores()
    {
        QFETCH(int, linea);
        QFETCH(QString, esperado);
        ds_cabezal c(*m_db);
        llenarDs(c);
        ds_contenedores_asoc &links = c.lineas.GetItem(2)->asociaciones.getitem(1)->contenedores;
        links.add()->numero = QStringLiteral("SINU-000000-0");
        links.add()->numero = QStringLiteral("ABCU-123456-7");
        QCOMPARE(c.doy_desc_contenedores(linea), esperado);
    }

    void doyLineaAsociadaSegunContenedor()
    {
        const QString ghiu = QStringLiteral("GHIU-111111-0");
        const QString otru = QStringLiteral("OTRU-000000-1");
        ds_cabezal c(*m_db);
        llenarDs(c);
        // Line 0 links only DEFU; GHIU is linked by lines 2 and 3.
        for (int j = 0; j < 2; ++j)
            c.lineas.GetItem(0)->asociaciones.getitem(j)->contenedores.getitem(0)->numero =
                QStringLiteral("DEFU-765432-1");
        c.lineas.Add()->asociaciones.add()->contenedores.add()->numero = ghiu;
        c.Salvo();
        ds_cabezal otra(*m_db);
        llenarDs(otra, QStringLiteral("OTRA"));
        otra.lineas.GetItem(2)->asociaciones.getitem(0)->contenedores.getitem(0)->numero = otru;
        otra.Salvo();

        QCOMPARE(c.doy_linea_asociada_segun_contenedor(ghiu, c.Id), 2);
        QCOMPARE(c.doy_linea_asociada_segun_contenedor(QStringLiteral("ABCU-123456-7"), c.Id), 2);
        QCOMPARE(c.doy_linea_asociada_segun_contenedor(otru, c.Id), 0);
        QCOMPARE(c.doy_linea_asociada_segun_contenedor(otru, otra.Id), 2);
        QCOMPARE(c.doy_linea_asociada_segun_contenedor(QStringLiteral("X' or '1'='1"), c.Id), 0);
    }

    // The letter goes from the header down two branches: lines, their associations and the
    // container links of those; and containers with their seals. llenarDs fills in A, so an item
    // that was missed still shows it.
    void setTipoRegReachesEveryItem()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.SetTipoReg(QStringLiteral("B"));
        QCOMPARE(c.TpoRgC, QStringLiteral("B"));
        for (int i = 0; i < c.lineas.Count(); ++i) {
            const ds_linea *l = c.lineas.GetItem(i);
            QCOMPARE(l->TipoReg, QStringLiteral("B"));
            for (int j = 0; j < l->asociaciones.Count(); ++j) {
                QCOMPARE(l->asociaciones.getitem(j)->tipo_reg, QStringLiteral("B"));
                for (int k = 0; k < l->asociaciones.getitem(j)->contenedores.Count(); ++k)
                    QCOMPARE(l->asociaciones.getitem(j)->contenedores.getitem(k)->tipo_reg, QStringLiteral("B"));
            }
        }
        for (int i = 0; i < c.contenedores.Count(); ++i) {
            QCOMPARE(c.contenedores.GetItem(i)->tipo_reg, QStringLiteral("B"));
            for (int j = 0; j < c.contenedores.GetItem(i)->precintos.Count(); ++j)
                QCOMPARE(c.contenedores.GetItem(i)->precintos.getitem(j)->tipo_reg, QStringLiteral("B"));
        }
        // DST associations and documents are not part of it.
        QCOMPARE(c.asociaciones_dst.getitem(0)->tipo_reg, QStringLiteral("A"));
        QCOMPARE(c.documentos.getitem(0)->TipoReg, QStringLiteral("A"));
    }

    void textoDeLaOperacion_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("texto");
        QTest::newRow("A") << QStringLiteral("A") << QStringLiteral("Alta");
        QTest::newRow("B") << QStringLiteral("B") << QStringLiteral("Baja");
        QTest::newRow("M") << QStringLiteral("M") << QStringLiteral("Modificacion");
        QTest::newRow("empty") << QString() << QStringLiteral("Sin Operacion");
        // The match is on the exact capital letter; a lower-case one falls through to the text for
        // no operation.
        QTest::newRow("lower a") << QStringLiteral("a") << QStringLiteral("Sin Operacion");
    }
    void textoDeLaOperacion()
    {
        QFETCH(QString, letra);
        QFETCH(QString, texto);
        QCOMPARE(ds_cabezal::texto_de_la_operacion(letra), texto);
    }

    // The container is treated in two ways. In a DS with a number (ds not 0) the container and its
    // links stay in place and get the letter B; in one without a number they are taken out of the
    // collections.
    void eliminarContenedor_data()
    {
        QTest::addColumn<int>("numeroDs");
        QTest::newRow("numbered") << 4711;
        QTest::newRow("not numbered") << 0;
    }
    void eliminarContenedor()
    {
        QFETCH(int, numeroDs);
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.ds = numeroDs;
        const QString quitado = QStringLiteral("ABCU-123456-7");
        // Line 0, association 0: two links to the container, one to another;
        // line 2, association 0: the container is its only link.
        ds_contenedores_asoc &links = c.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores;
        links.add()->numero = QStringLiteral("GHIU-111111-0");
        links.add()->numero = quitado;
        // The links are now ABCU, GHIU, ABCU: the wanted number at both ends, with another between
        // them.
        QCOMPARE(links.Count(), 3);

        c.eliminar_contenedor(quitado);

        const bool numerada = numeroDs != 0;
        if (numerada) {
            QCOMPARE(links.Count(), 3);
            QCOMPARE(links.getitem(0)->tipo_reg, QStringLiteral("B"));
            // The link to GHIU was added above without a letter and must still have none. A loop
            // that marked the whole association would give it a B.
            QCOMPARE(links.getitem(1)->tipo_reg, QStringLiteral(""));
            QCOMPARE(links.getitem(2)->tipo_reg, QStringLiteral("B"));
            const ds_contenedores_asoc &unico = c.lineas.GetItem(2)->asociaciones.getitem(0)->contenedores;
            QCOMPARE(unico.Count(), 1);
            QCOMPARE(unico.getitem(0)->tipo_reg, QStringLiteral("B"));
            QCOMPARE(c.contenedores.Count(), 3);
            QCOMPARE(c.contenedores.doy_item(quitado)->tipo_reg, QStringLiteral("B"));
        } else {
            // Both links to the removed container are gone, not just the first, and what was at
            // position 1 is now at 0.
            QCOMPARE(links.Count(), 1);
            QCOMPARE(links.getitem(0)->numero, QStringLiteral("GHIU-111111-0"));
            // The association itself stays, even though it has lost its only link.
            QCOMPARE(c.lineas.GetItem(2)->asociaciones.getitem(0)->contenedores.Count(), 0);
            QCOMPARE(c.contenedores.Count(), 2);
            QVERIFY(!c.contenedores.esta_contenedor(quitado));
        }
        // Other containers and their links are untouched.
        QCOMPARE(c.lineas.GetItem(2)->asociaciones.getitem(1)->contenedores.getitem(0)->tipo_reg, QStringLiteral("A"));
        QCOMPARE(c.contenedores.doy_item(QStringLiteral("DEFU-765432-1"))->tipo_reg, QStringLiteral("A"));

        // The removal holds after a save and a load.
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.contenedores.Count(), numerada ? 3 : 2);
        QCOMPARE(b.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores.Count(), numerada ? 3 : 1);
        // Two of the four stored seals belong to the removed container and must go with it, while
        // marking it leaves the four in place.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000007 where id=%1").arg(c.Id)),
                 numerada ? 4 : 2);
    }

    void desasociarContenedorDeletesTheFirstLinkOnly()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        const QString numero = QStringLiteral("ABCU-123456-7");
        ds_contenedores_asoc &links = c.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores;
        links.add()->numero = numero;
        c.desasociar_contenedor(numero);
        QCOMPARE(links.Count(), 1);
        QCOMPARE(links.getitem(0)->numero, numero);
        QCOMPARE(c.lineas.GetItem(2)->asociaciones.getitem(0)->contenedores.Count(), 0);
        // Unlinking does not touch the container, unlike eliminar_contenedor.
        QVERIFY(c.contenedores.esta_contenedor(numero));
    }

    void loadDropsLinksToContainersTheDsDoesNotHold()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        // The unknown number follows a valid one, so the check that one link is left also shows
        // that the valid one survives.
        c.lineas.GetItem(0)->asociaciones.getitem(1)->contenedores.add()->numero = QStringLiteral("ZZZU-000000-0");
        // A number that differs only in case is another container.
        c.lineas.GetItem(2)->asociaciones.getitem(1)->contenedores.add()->numero = QStringLiteral("abcu-123456-7");
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        for (int i = 0; i < b.lineas.Count(); ++i) {
            const ds_asociaciones &asociaciones = b.lineas.GetItem(i)->asociaciones;
            for (int j = 0; j < asociaciones.Count(); ++j) {
                const ds_contenedores_asoc &links = asociaciones.getitem(j)->contenedores;
                // Every association started with one link to a container of the DS. More than one
                // would be a stray that was kept, and none a good link lost.
                QCOMPARE(links.Count(), 1);
                QVERIFY(b.contenedores.esta_contenedor(links.getitem(0)->numero));
            }
        }
    }

    void loadKeepsTheOrderOfTheLinksItKeeps()
    {
        // Runs of unknown numbers between known ones, and at the end.
        ds_cabezal c(*m_db);
        llenarDs(c);
        ds_contenedores_asoc &links = c.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores;
        // Together with the link llenarDs made, the sequence is known, two unknown, known,
        // unknown, known, two unknown. Neighbouring unknowns matter because a loop that deletes an
        // item and then steps forward skips the next one.
        for (const char *n : {"ZZZU-000000-1", "ZZZU-000000-2", "DEFU-765432-1", "ZZZU-000000-3", "GHIU-111111-0",
                              "ZZZU-000000-4", "ZZZU-000000-5"})
            links.add()->numero = QLatin1String(n);
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        const ds_contenedores_asoc &leidos = b.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores;
        QStringList numeros;
        for (int k = 0; k < leidos.Count(); ++k)
            numeros << leidos.getitem(k)->numero;
        QCOMPARE(numeros, QStringList({QStringLiteral("ABCU-123456-7"), QStringLiteral("DEFU-765432-1"),
                                       QStringLiteral("GHIU-111111-0")}));
    }

    void loadPlacesRowsStoredOutOfOrderUnderTheirParents()
    {
        // DS 7, written row by row in no key order; the associations, links
        // and seals of different parents interleave, and some rows hang on
        // positions the DS does not have.
        ejecutar(*m_db, QStringLiteral("insert into ds000001 (id, numero) values (7, 'DESORDEN')"));
        // Inserted as 2, 0, 1, so a load that relied on the order of insertion would put L2 first.
        for (int nrolin : {2, 0, 1})
            ejecutar(*m_db, QStringLiteral("insert into ds000002 (id, nrolin, descripcion) values (7, %1, 'L%1')")
                                .arg(nrolin));
        const std::pair<int, int> asociaciones[] = {{1, 1}, {0, 1}, {1, 0}, {5, 0}, {0, 0}, {2, 0}, {0, 2}};
        for (const auto &[linea, orden] : asociaciones)
            ejecutar(*m_db, QStringLiteral("insert into ds000004 (id, linea, orden, numero_conoc) "
                                           "values (7, %1, %2, 'L%1A%2')")
                                .arg(linea)
                                .arg(orden));
        // The link rows name containers by number (C0, C1), whereas the seal rows below refer to
        // them by position.
        for (int orden : {1, 0})
            ejecutar(*m_db, QStringLiteral("insert into ds000005 (id, orden, numero) values (7, %1, 'C%1')").arg(orden));
        // line, association, order, container
        const int vinculos[][4] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {0, 2, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 1},
                                   {0, 7, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {9, 0, 0, 0}};
        for (const auto &v : vinculos)
            ejecutar(*m_db, QStringLiteral("insert into ds000006 (id, linea, linea_asoc, orden, contenedor) "
                                           "values (7, %1, %2, %3, 'C%4')")
                                .arg(v[0])
                                .arg(v[1])
                                .arg(v[2])
                                .arg(v[3]));
        // The seal at position 3 hangs on a container the DS does not have, which has just 0 and
        // 1.
        const std::pair<int, int> precintos[] = {{1, 1}, {0, 0}, {3, 0}, {1, 0}, {0, 1}};
        for (const auto &[contenedor, orden] : precintos)
            ejecutar(*m_db, QStringLiteral("insert into ds000007 (id, id_contenedor, orden, precintoA) "
                                           "values (7, %1, %2, 'P%1-%2')")
                                .arg(contenedor)
                                .arg(orden));

        ds_cabezal c(*m_db);
        QVERIFY(c.Cargo(7));
        QStringList lineas;
        for (int i = 0; i < c.lineas.Count(); ++i) {
            QStringList partes{c.lineas.GetItem(i)->Descripcion};
            const ds_asociaciones &as = c.lineas.GetItem(i)->asociaciones;
            for (int j = 0; j < as.Count(); ++j) {
                QString a = as.getitem(j)->numero_conoc + QLatin1Char('(');
                for (int k = 0; k < as.getitem(j)->contenedores.Count(); ++k)
                    a += as.getitem(j)->contenedores.getitem(k)->numero + QLatin1Char(' ');
                // The trailing blank after the last container is trimmed before the bracket
                // closes, so an association without links reads L2A0().
                partes << a.trimmed() + QLatin1Char(')');
            }
            lineas << partes.join(QLatin1Char(' '));
        }
        QCOMPARE(lineas, QStringList({QStringLiteral("L0 L0A0(C0 C1 C0) L0A1(C0) L0A2(C1)"),
                                      QStringLiteral("L1 L1A0(C1) L1A1(C0)"), QStringLiteral("L2 L2A0()")}));
        QStringList contenedores;
        for (int i = 0; i < c.contenedores.Count(); ++i) {
            QStringList partes{c.contenedores.GetItem(i)->Numero};
            for (int j = 0; j < c.contenedores.GetItem(i)->precintos.Count(); ++j)
                partes << c.contenedores.GetItem(i)->precintos.getitem(j)->precinto;
            contenedores << partes.join(QLatin1Char(' '));
        }
        QCOMPARE(contenedores, QStringList({QStringLiteral("C0 P0-0 P0-1"), QStringLiteral("C1 P1-0 P1-1")}));

        // The same as each parent's own load of its rows gives.
        norva::common::TKorQuery q(*m_db);
        // Cargo and the collections' own cargo are two ways to read the same rows. Comparing them
        // ensures that a change of order or filter in one is not forgotten in the other.
        for (int i = 0; i < c.lineas.Count(); ++i) {
            ds_asociaciones propias(*m_db);
            propias.cargo(7, i, q);
            const ds_asociaciones &cargadas = c.lineas.GetItem(i)->asociaciones;
            QCOMPARE(cargadas.Count(), propias.Count());
            for (int j = 0; j < propias.Count(); ++j) {
                QCOMPARE(cargadas.getitem(j)->numero_conoc, propias.getitem(j)->numero_conoc);
                QCOMPARE(cargadas.getitem(j)->contenedores.Count(), propias.getitem(j)->contenedores.Count());
            }
        }
        for (int i = 0; i < c.contenedores.Count(); ++i) {
            ds_precintos propios;
            propios.cargo(7, i, q);
            QCOMPARE(c.contenedores.GetItem(i)->precintos.Count(), propios.Count());
        }
    }

    void twoDssInOneDatabaseKeepTheirOwnRows()
    {
        ds_cabezal a(*m_db);
        llenarDs(a, QStringLiteral("A"));
        a.Salvo();
        ds_cabezal b(*m_db);
        llenarDs(b, QStringLiteral("B"));
        // Other counts at the same positions, so a row taken from the other DS shows.
        b.lineas.Delete(0);
        b.lineas.GetItem(0)->asociaciones.add()->numero_conoc = QStringLiteral("SOLO-B");
        b.lineas.GetItem(1)->asociaciones.getitem(0)->contenedores.add()->numero = QStringLiteral("DEFU-765432-1");
        // The middle container, empty in A, gets a seal in B, and the first one loses one of its
        // two.
        b.contenedores.GetItem(1)->precintos.add()->precinto = QStringLiteral("PB");
        b.contenedores.GetItem(0)->precintos.Delete(0);
        b.asociaciones_dst.Delete(1);
        b.documentos.Delete(0);
        b.Salvo();
        QVERIFY(a.Id != b.Id);
        dss_errores errores(*m_db);
        errores.agrego_error(a.Id, QStringLiteral("1"), QStringLiteral("de A"), QString(), QStringLiteral("S"));
        errores.agrego_error(b.Id, QStringLiteral("2"), QStringLiteral("de B"), QString(), QStringLiteral("S"));
        errores.agrego_error(b.Id, QStringLiteral("3"), QStringLiteral("de B"), QString(), QStringLiteral("W"));
        errores.salvo();

        // One object loads both in turn: nothing of the first stays either.
        ds_cabezal c(*m_db);
        // B, A, B makes the object go in both directions between the two DSs, so items left over
        // from a larger collection would show whichever DS has more of them.
        for (ds_cabezal *esperado : {&b, &a, &b}) {
            QVERIFY(c.Cargo(esperado->Id));
            ordenarComoCarga(*esperado);
            compararDs(*esperado, c);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(c.errores.Count(), esperado == &a ? 1 : 2);
            for (int i = 0; i < c.errores.Count(); ++i)
                QCOMPARE(c.errores.getitem(i)->descripcion, esperado == &a ? QStringLiteral("de A") : QStringLiteral("de B"));
        }
    }

    void loadReadsInOneTransactionOfItsOwnOrOfTheCaller()
    {
        ds_cabezal a(*m_db);
        llenarDs(a);
        a.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(a.Id));
        QVERIFY(!m_db->inTransaction());
        // An unknown id ends the load early with false. The transaction opened for reading must be
        // closed on that path too.
        QVERIFY(!b.Cargo(99));
        QVERIFY(!m_db->inTransaction());
        {
            // With a transaction already open, Cargo and Salvo work inside it and leave it open;
            // the commit at the end of the block is what stores the new number.
            norva::common::Transaction tx(*m_db);
            ds_cabezal c(*m_db);
            QVERIFY(c.Cargo(a.Id));
            QVERIFY(m_db->inTransaction());
            c.numero = QStringLiteral("EN TRANSACCION");
            c.Salvo();
            tx.commit();
        }
        QCOMPARE(texto(*m_db, QStringLiteral("select numero from ds000001 where id=%1").arg(a.Id)),
                 QStringLiteral("EN TRANSACCION"));
    }

    void failedLoadLeavesNoTransactionOpen()
    {
        ds_cabezal a(*m_db);
        llenarDs(a);
        a.Salvo();
        ds_cabezal b(*m_db); // before the drop: the header's start repairs a missing table
        // Takes away the table of the documents, so the load of a DS whose header is present fails
        // with an error instead of returning false.
        ejecutar(*m_db, QStringLiteral("drop table ds000011"));
        QVERIFY_THROWS_EXCEPTION(DbError, b.Cargo(a.Id));
        // On PostgreSQL a failed transaction refuses further statements until it is rolled back,
        // so the query that follows would fail as well if the load had left it open.
        QVERIFY(!m_db->inTransaction());
        // The connection still serves.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000001")), 1);
    }

    void inicializarBlanksANumberedDs()
    {
        // Inicializar puts today's date in fechaIngresado; a fixed clock lets the test compare it
        // with a known day.
        ScopedFixedClock clock(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.ds = 4711;
        c.numerado = QDate(2024, 3, 20);
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        // Added in memory so that there is an error for Inicializar to leave in place; the last
        // check counts it.
        b.errores.add()->cod_error = QStringLiteral("1");

        b.Inicializar();
        QCOMPARE(b.Id, 0);
        QCOMPARE(b.ds, 0);
        QCOMPARE(b.numerado, ds_cabezal::dia_cero());
        QCOMPARE(b.AnoEnv, 0);
        QCOMPARE(b.NroEnv, 0);
        QCOMPARE(b.CodAdu, 0);
        QCOMPARE(b.estado, 0);
        // These three fields are reset to one blank, whereas the text fields further down are
        // reset to an empty text. The difference ends up in the stored row, so it must be kept.
        QCOMPARE(b.NombreDcl, QStringLiteral(" "));
        QCOMPARE(b.DepDest, QStringLiteral(" "));
        QCOMPARE(b.ManDes, QStringLiteral(" "));
        QCOMPARE(b.numero, QString());
        QCOMPARE(b.TpoTmt, QString());
        QCOMPARE(b.TpoRgC, QString());
        QCOMPARE(b.Transportista, QString());
        QCOMPARE(b.FechaManDes, QString());
        QCOMPARE(b.Cliente, QString());
        QCOMPARE(b.idtransaccion, QString());
        QCOMPARE(b.fechaIngresado, QDate(2024, 6, 1));
        QCOMPARE(b.lineas.Count(), 0);
        QCOMPARE(b.contenedores.Count(), 0);
        QCOMPARE(b.asociaciones_dst.Count(), 0);
        QCOMPARE(b.documentos.Count(), 0);
        // Kept from the loaded DS.
        QCOMPARE(b.MatTractor, c.MatTractor);
        QCOMPARE(b.MatSemi, c.MatSemi);
        QCOMPARE(b.empresa_destinataria, c.empresa_destinataria);
        QCOMPARE(b.tipomodificacion, c.tipomodificacion);
        QCOMPARE(b.tipo_transp, c.tipo_transp);
        QCOMPARE(b.errores.Count(), 1);
    }

    void eliminarDeletesEveryRowUnderTheId()
    {
        ds_cabezal otro(*m_db);
        llenarDs(otro, QStringLiteral("OTRO"));
        otro.Salvo();
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.Salvo();
        dss_errores errores(*m_db);
        errores.agrego_error(c.Id, QStringLiteral("9"), QStringLiteral("x"), QString(), QStringLiteral("S"));
        errores.salvo();
        // Rows of positions the DS in memory no longer holds.
        c.lineas.Delete(2);
        c.contenedores.Delete(2);
        // Counted before the deletion: the other DS must have exactly as many rows afterwards.
        const int filasOtro = filasDelDs(*m_db, otro.Id);

        c.eliminar();
        QCOMPARE(filasDelDs(*m_db, c.Id), 0);
        QCOMPARE(filasDelDs(*m_db, otro.Id), filasOtro);

        // The next DS gets the same id and inherits nothing.
        ds_cabezal nuevo(*m_db);
        nuevo.Inicializar();
        nuevo.numero = QStringLiteral("NUEVO");
        nuevo.Salvo();
        // The ids were 1 and 2. With 2 deleted the largest is 1 again, so the new DS gets 2, and a
        // row left over under 2 would appear as its own.
        QCOMPARE(nuevo.Id, c.Id);
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(nuevo.Id));
        QCOMPARE(b.lineas.Count(), 0);
        QCOMPARE(b.contenedores.Count(), 0);
        QCOMPARE(b.asociaciones_dst.Count(), 0);
        QCOMPARE(b.documentos.Count(), 0);
        QCOMPARE(b.errores.Count(), 0);
    }

    void failedSaveLeavesTheStoredDsAsItWas()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.Salvo();
        // A copy read before the changes, since c no longer matches the table once its fields are
        // altered.
        ds_cabezal antes(*m_db);
        QVERIFY(antes.Cargo(c.Id));

        // Changes in every part; the last seal is refused.
        c.numero = QStringLiteral("CAMBIADO");
        c.lineas.Delete(0);
        c.lineas.GetItem(0)->Descripcion = QStringLiteral("otra");
        c.contenedores.GetItem(0)->Numero = QStringLiteral("XXXU-999999-9");
        c.asociaciones_dst.Clear();
        c.documentos.add()->CodigoDocumento = QStringLiteral("Z");
        // The refused seal belongs to the last container, while the header, lines, associations
        // and documents are changed as well. If the save did not roll back as a whole, one of
        // those changes would show in the comparison at the end.
        c.contenedores.GetItem(2)->precintos.add()->precinto = QStringLiteral("RECHAZADO");
        rechazarPrecinto(QStringLiteral("RECHAZADO"));

        QVERIFY_THROWS_EXCEPTION(DbError, c.Salvo());
        QVERIFY(!m_db->inTransaction());
        // The DS was stored before, so it keeps its id after the failure; a new DS goes back to 0,
        // as the next test shows.
        QCOMPARE(c.Id, antes.Id);
        ds_cabezal despues(*m_db);
        QVERIFY(despues.Cargo(c.Id));
        compararDs(antes, despues);
    }

    void failedSaveOfANewDsLeavesNoRowAndNoId()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        c.contenedores.GetItem(2)->precintos.getitem(1)->precinto = QStringLiteral("RECHAZADO");
        rechazarPrecinto(QStringLiteral("RECHAZADO"));
        QVERIFY_THROWS_EXCEPTION(DbError, c.Salvo());
        // The id drawn during the failed save must not stay in the object: no row has it, and the
        // next save has to start again as that of a new DS.
        QCOMPARE(c.Id, 0);
        // On empty tables the failed save would have used id 1, so that is where leftover rows
        // would be.
        QCOMPARE(filasDelDs(*m_db, 1), 0);

        // Once the refusal is gone the same object saves as a new DS.
        c.contenedores.GetItem(2)->precintos.getitem(1)->precinto = QStringLiteral("BUENO");
        c.Salvo();
        QCOMPARE(c.Id, 1);
    }

    void savesStayWholeAfterTheDiskFills_data()
    {
        QTest::addColumn<bool>("atTheCommit"); // else at a statement
        // The error text names the step that failed. Checking it makes sure each data row really
        // reaches its own case, a statement or the commit.
        QTest::addColumn<QString>("failing");  // what the error says was failing
        QTest::newRow("at a statement, past a page limit") << false << QStringLiteral("running");
        QTest::newRow("at the commit, on a small file system") << true << QStringLiteral("committing");
    }

    // SQLite ends a transaction by itself when the disk fills, and its driver
    // does not notice. A save that fails so stores nothing, and every later
    // save is still all or nothing: stored, and said so, once there is room
    // again; nothing when the disk fills again.
    void savesStayWholeAfterTheDiskFills()
    {
        QFETCH(bool, atTheCommit);
        QFETCH(QString, failing);
        if (postgres())
            QSKIP("PostgreSQL keeps a failed transaction open until its rollback");
        // Locals are destroyed in reverse order, so the connection goes before the disk, and the
        // disk before the folder that holds it. Keep the declarations in this order.
        std::optional<QTemporaryDir> folder;
        std::optional<SmallDisk> disk;
        std::unique_ptr<DBConn> own;
        // The test runs on the shared connection, or on one of its own whose database lies on the
        // small disk. Everything below goes through this pointer and not through m_db.
        DBConn *db = m_db.get();
        std::function<void()> diskFull;
        std::function<void()> room;
        if (atTheCommit) {
            if (::geteuid() != 0)
                QSKIP("mounting a file system needs root");
            folder.emplace();
            disk.emplace(folder->path(), "4m");
            QVERIFY2(disk->mounted(), qPrintable(disk->error()));
            TestEnvironment &env = TestEnvironment::instance();
            // The database file has to be inside the mounted folder, so a separate data source is
            // made for it; the schema must then be created there as well, as init did so just for
            // the shared connection.
            own = env.connect(env.createDataSource(QStringLiteral("NORVA_DISCO"), folder->path()));
            db = own.get();
            crearEsquemaDs(*db);
            // Room for what the journal keeps of the pages a save changes, not
            // for the pages it adds, which reach the file at the commit.
            diskFull = [&disk] { QVERIFY(disk->leaveFree(256 * 1024)); };
            room = [&disk] { QVERIFY(disk->empty()); };
        } else {
            // No mount is needed here: the limit is put on the database through the connection,
            // and room lifts it again.
            diskFull = [db] { sqliteDiskFull(*db); };
            room = [db] { sqliteRoomAgain(*db); };
        }
        // Makes the DS large enough to run out of room: 2000 more lines with descriptions padded
        // to 80 characters, some 160,000 characters in that column alone.
        const auto big = [](ds_cabezal &c, const QString &numero) {
            llenarDs(c, numero);
            for (int i = 0; i < 2000; ++i) {
                ds_linea *l = c.lineas.Add();
                static_cast<ds_linea_datos &>(*l) = *c.lineas.GetItem(1);
                l->Descripcion = QStringLiteral("Línea %1 ").arg(i).leftJustified(80, u'x');
            }
        };
        // Turns the outcome into a text: empty if the save went through, otherwise the message.
        // Errors of another type are not caught and fail the test.
        const auto saved = [](ds_cabezal &c) {
            try {
                c.Salvo();
            } catch (const DbError &e) {
                return e.message();
            }
            return QString();
        };
        const auto isFull = [&failing](const QString &error) {
            return error.contains(failing) && error.contains(QLatin1String("database or disk is full"));
        };
        // Compares the object with a fresh load of its id. It puts c in load order first, and a
        // failure inside it ends just this lambda, which is why the calls are followed by a look
        // at currentTestFailed.
        const auto asStored = [db](ds_cabezal &c) {
            ds_cabezal stored(*db);
            QVERIFY(stored.Cargo(c.Id));
            ordenarComoCarga(c);
            compararDs(c, stored);
        };

        ds_cabezal a(*db);
        big(a, QStringLiteral("A"));
        // The limit is set after the object has been built and right before the save, so that it
        // is the save that runs into it.
        diskFull();
        QString error = saved(a);
        QVERIFY2(isFull(error), qPrintable(error));
        // SQLite has already ended the transaction by itself. The connection must know that too,
        // or the next save would join a transaction that no longer exists and its statements would
        // be stored one by one.
        QVERIFY(!db->inTransaction());
        QCOMPARE(a.Id, 0);
        QCOMPARE(entero(*db, QStringLiteral("select count(*) from ds000001")), 0);
        QCOMPARE(filasDelDs(*db, 1), 0);

        room();
        // The same object and connection are used again. Getting id 1 and matching the load shows
        // that the failed attempt left nothing behind in either.
        QCOMPARE(saved(a), QString());
        QCOMPARE(a.Id, 1);
        asStored(a);
        if (QTest::currentTestFailed())
            return;

        // A second round, now after a successful save: the failure must again store nothing, and
        // DS 1 must stay as it was.
        ds_cabezal b(*db);
        big(b, QStringLiteral("B"));
        diskFull();
        error = saved(b);
        QVERIFY2(isFull(error), qPrintable(error));
        QCOMPARE(b.Id, 0);
        // With DS 1 stored, the failed save would have used id 2.
        QCOMPARE(filasDelDs(*db, 2), 0);
        asStored(a);
        if (QTest::currentTestFailed())
            return;

        room();
        QCOMPARE(saved(b), QString());
        QCOMPARE(b.Id, 2);
        asStored(b);
    }

    void saveJoinsTheCallersTransaction()
    {
        ds_cabezal c(*m_db);
        llenarDs(c);
        {
            // The block ends without a commit, so the transaction rolls back when tx is destroyed.
            // If Salvo had committed on its own, its rows would still be there afterwards.
            norva::common::Transaction tx(*m_db);
            c.Salvo();
            QVERIFY(m_db->inTransaction());
        }
        QCOMPARE(filasDelDs(*m_db, c.Id), 0);
    }

    void twoConnectionsNeverGetTheSameId()
    {
        // The first connection holds its new DS uncommitted while the second saves.
        auto otra = TestEnvironment::instance().connect();
        ds_cabezal a(*m_db);
        llenarDs(a, QStringLiteral("A"));
        ds_cabezal b(*otra);
        llenarDs(b, QStringLiteral("B"));

        // Written by the second thread and read by this one while both run, so it is atomic. fallo
        // needs no such care, because it is read after the join.
        std::atomic<bool> terminado = false;
        QString fallo;
        bool esperaba = false;
        // Declared outside the block so that the join comes after the commit. Joining inside it
        // would wait for a save that is itself waiting for this transaction.
        std::thread segundo;
        {
            norva::common::Transaction tx(*m_db);
            a.Salvo();
            segundo = std::thread([&] {
                // An exception that leaves a thread's function ends the whole program, so the
                // failure is carried over as text and checked after the join.
                try {
                    b.Salvo();
                } catch (const std::exception &e) {
                    fallo = QString::fromUtf8(e.what());
                }
                terminado = true;
            });
            // Gives the second save 300 ms to finish if nothing holds it up. The wait has to stay
            // below the lock time-out, or the second save would fail instead of waiting.
            QTest::qWait(300);
            // Recorded before the commit, which lets the second save go on. It is checked later,
            // because a failing check returns at once, and destroying a thread that has not been
            // joined ends the program.
            esperaba = !terminado;
            tx.commit();
        }
        segundo.join();
        QCOMPARE(fallo, QString());
        // The second save waited for the first transaction.
        QVERIFY(esperaba);
        QCOMPARE(a.Id, 1);
        // The second save has to look for the largest id after the first one has committed; had it
        // read the table earlier, it would have drawn 1 as well.
        QCOMPARE(b.Id, 2);
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000001")), 2);
        // The lines of the second DS are under its own id, so the wait affected the child rows as
        // well as the header.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000002 where id=2")), 3);
    }
};

NORVA_DB_TEST_MAIN(DsCabezalTest)
#include "ds_cabezal_test.moc"
