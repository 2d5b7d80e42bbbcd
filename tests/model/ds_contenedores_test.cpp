/*
 * Checks that containers and their seals keep their values and positions through a save and
 * reload, and that a container collection finds and offers entries by number. The storage tests
 * fill a ds_cabezal, save it, then load its Id into a second object, so the values compared come
 * from the database and not from memory. The lookup and list tests work on a ds_contenedores
 * filled in memory and never save it. One connection serves the whole run, while the schema step
 * runs again before each test and each data row.
 */
#include "ds_fixture.h"
#include "support/test_main.h"

#include <model/ds_cabezal.h>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

// Q_OBJECT in a .cpp file needs the .moc include after the class; without it the test slots have
// no meta-object code to run from.
class DsContenedoresTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }
    void init() { crearEsquemaDs(*m_db); }

    void sealIsStoredWholeUpToItsColumn_data()
    {
        QTest::addColumn<QString>("precinto");
        QTest::addColumn<QString>("stored");
        QTest::newRow("12") << QStringLiteral("ABC123456789") << QStringLiteral("ABC123456789");
        QTest::newRow("15") << QStringLiteral("ABC123456789XYZ") << QStringLiteral("ABC123456789XYZ");
        QTest::newRow("20") << QStringLiteral("ABCDEFGHIJ0123456789") << QStringLiteral("ABCDEFGHIJ0123456789");
        // The column holds 20 characters: of these 25, the trailing KLMNO is dropped and the save
        // still succeeds.
        QTest::newRow("25") << QStringLiteral("ABCDEFGHIJ0123456789KLMNO") << QStringLiteral("ABCDEFGHIJ0123456789");
    }
    void sealIsStoredWholeUpToItsColumn()
    {
        QFETCH(QString, precinto);
        QFETCH(QString, stored);
        ds_cabezal c(*m_db);
        c.Inicializar();
        ds_contenedor *k = c.contenedores.Add();
        k->Numero = QStringLiteral("ABCU-123456-7");
        k->precintos.add()->precinto = precinto;
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.contenedores.GetItem(0)->precintos.getitem(0)->precinto, stored);
        // The seal text goes to precintoA, as the next test's query shows, and precinto stays
        // null. The count has no id filter, so it relies on init() leaving no such rows from the
        // previous data row.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000007 where precinto is null")), 1);
    }

    void savingFewerContainersLeavesNoSealsOfTheRemovedPosition()
    {
        ds_cabezal c(*m_db);
        c.Inicializar();
        for (int i = 0; i < 3; ++i) {
            ds_contenedor *k = c.contenedores.Add();
            k->Numero = QStringLiteral("C%1").arg(i);
            k->precintos.add()->precinto = QStringLiteral("P%1a").arg(i);
            k->precintos.add()->precinto = QStringLiteral("P%1b").arg(i);
        }
        c.Salvo();
        // Positions count from zero, so this removes C1. C2 moves from position 2 to 1, and the
        // next save must both rewrite its seals there and clear the rows left at position 2.
        c.contenedores.Delete(1);
        c.Salvo();
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000007 where id=%1 and id_contenedor=2").arg(c.Id)),
                 0);
        // orden also starts at zero, so orden 1 at position 1 is the second seal of C2, P2b. A
        // leftover from C1 would read P1b.
        QCOMPARE(texto(*m_db, QStringLiteral("select precintoA from ds000007 where id=%1 and id_contenedor=1 and orden=1")
                                  .arg(c.Id)),
                 QStringLiteral("P2b"));
        // A container added later at position 2 has no seals.
        c.contenedores.Add()->Numero = QStringLiteral("C9");
        c.Salvo();
        ds_cabezal b(*m_db);
        QVERIFY(b.Cargo(c.Id));
        QCOMPARE(b.contenedores.Count(), 3);
        QCOMPARE(b.contenedores.GetItem(1)->Numero, QStringLiteral("C2"));
        QCOMPARE(b.contenedores.GetItem(2)->precintos.Count(), 0);
    }

    void lookupsByNumber()
    {
        ds_contenedores coleccion(*m_db);
        for (const char *numero : {"AAA", "BBB", "AAA"}) {
            ds_contenedor *k = coleccion.Add();
            k->Numero = QString::fromLatin1(numero);
            // Count() is read after Add(), so the entries get 1, 2 and 3, which tells the two AAA
            // containers apart.
            k->Tamano = QString::number(coleccion.Count());
        }
        // With a duplicate number the last one added wins. Matching is case-sensitive here, unlike
        // the exclusion in cargar_combo.
        QCOMPARE(coleccion.doy_item(QStringLiteral("AAA"))->Tamano, QStringLiteral("3"));
        QCOMPARE(coleccion.doy_item(QStringLiteral("aaa")), nullptr);
        QVERIFY(coleccion.esta_contenedor(QStringLiteral("BBB")));
        QVERIFY(!coleccion.esta_contenedor(QStringLiteral("bbb")));
    }

    void cargarComboOffersContainersNotListed_data()
    {
        QTest::addColumn<QStringList>("listados");
        QTest::addColumn<QStringList>("ofrecidos");
        const QString a = QStringLiteral("AAA"), b = QStringLiteral("BBB"), c = QStringLiteral("CCC");
        QTest::newRow("none listed") << QStringList{} << QStringList{a, b, c};
        QTest::newRow("listed in other case") << QStringList{QStringLiteral("bbb")} << QStringList{a, c};
        QTest::newRow("one left") << QStringList{a, c} << QStringList{b};
        QTest::newRow("all listed") << QStringList{c, b, a} << QStringList{};
        // Only a whole number excludes a container: AA does not hide AAA.
        QTest::newRow("part of a number") << QStringList{QStringLiteral("AA")} << QStringList{a, b, c};
    }
    void cargarComboOffersContainersNotListed()
    {
        QFETCH(QStringList, listados);
        QFETCH(QStringList, ofrecidos);
        ds_contenedores coleccion(*m_db);
        for (const char *numero : {"AAA", "BBB", "CCC"})
            coleccion.Add()->Numero = QString::fromLatin1(numero);
        norva::common::ComboItems combo;
        // An entry already present must disappear, or texts() would differ from the expected list.
        combo.add(QStringLiteral("old"));
        coleccion.cargar_combo(listados, combo);
        QCOMPARE(combo.texts(), ofrecidos);
        QVERIFY(combo.emptiesBox());
        // A single offer is preselected at index 0; with none or several, nothing is selected.
        QCOMPARE(combo.currentIndex(), ofrecidos.size() == 1 ? 0 : -1);
    }

    // Qt Test pairs a data function with its test by name, so sharing the combo's rows takes this
    // forwarding slot.
    void cargarListaOffersContainersNotListed_data() { cargarComboOffersContainersNotListed_data(); }
    // The same choice as rows; the list is cleared first.
    void cargarListaOffersContainersNotListed()
    {
        QFETCH(QStringList, listados);
        QFETCH(QStringList, ofrecidos);
        ds_contenedores coleccion(*m_db);
        for (const char *numero : {"AAA", "BBB", "CCC"})
            coleccion.Add()->Numero = QString::fromLatin1(numero);
        QList<norva::common::ListRow> lista{norva::common::ListRow{QStringLiteral("old"), {}, 0, -1}};
        coleccion.cargar_lista(listados, lista);
        QStringList captions;
        for (const norva::common::ListRow &r : lista) {
            captions << r.caption;
            QVERIFY(r.subItems.isEmpty());
        }
        QCOMPARE(captions, ofrecidos);
    }
};

NORVA_DB_TEST_MAIN(DsContenedoresTest)
#include "ds_contenedores_test.moc"
