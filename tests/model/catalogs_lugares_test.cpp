/*
 * Checks the place lookups of lugares, which work across two databases: the customs list DUA00132
 * in one and the references DS000008 in the other. A typed text is first sought among the
 * references; failing that, it is resolved in the customs list, and the result is recorded as
 * references that later calls find. Before each test both databases are emptied, the customs list
 * is seeded by hand and CrearTablas prepares the reference side. Tests then compare return values,
 * stored references and the contents of combos and lists.
 */
#include <model/catalogs/lugares.h>

#include "support/sql_helpers.h"
#include "support/test_main.h"

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::TestEnvironment;

namespace {

const QString refs = QStringLiteral("select codigo, lugar, nombre from DS000008 order by codigo, lugar");

} // namespace

// The customs places live in a second database, as in the program.
class CatalogsLugaresTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void placeCodeForms_data();
    void placeCodeForms();
    void placeLettersAlone();
    void splitCodeNotFound();
    void longReferenceIsCut();
    void secondReferenceReplacesTheFirst();
    void emptyReferenceRemovesReferences();
    void nameFromReferenceFirst();
    void namesAndCountries();
    void comboOfReferences();
    void longCustomsNameFitsTheReference();
    void furtherLookups();
    void textSearchMatchesItsText();

private:
    // Both members have the same type, so swapping them in the lugares constructor would still
    // compile. The customs connection goes first, the reference connection second.
    std::unique_ptr<DBConn> m_aduana;
    std::unique_ptr<DBConn> m_ds;
};

void CatalogsLugaresTest::initTestCase()
{
    TestEnvironment &env = TestEnvironment::instance();
    m_ds = env.connect();
    m_aduana = env.connect(env.createDataSource(QStringLiteral("ADUANA")));
}

void CatalogsLugaresTest::init()
{
    TestEnvironment::dropAllTables(*m_ds);
    TestEnvironment::dropAllTables(*m_aduana);
    // The rows with lugar 000 carry the country names. BR has a place but no such row, on purpose:
    // later tests expect two countries in the combo and the name Desconocido for BR.
    execAll(*m_aduana, {"create table DUA00132 (pais varchar(2), lugar varchar(3), nombre varchar(60), CodPais integer, "
                        "codigo integer)",
                        "insert into DUA00132 values ('UY', '000', 'URUGUAY', 858, 858)",
                        "insert into DUA00132 values ('UY', 'MVD', 'MONTEVIDEO', 858, 858)",
                        "insert into DUA00132 values ('UY', 'NVP', 'NUEVA PALMIRA', 858, 858)",
                        "insert into DUA00132 values ('AR', '000', 'ARGENTINA', 32, 32)",
                        "insert into DUA00132 values ('AR', 'BUE', 'BUENOS AIRES', 32, 32)",
                        "insert into DUA00132 values ('BR', 'RIG', 'RIO GRANDE', 76, 76)"});
    lugares(*m_aduana, *m_ds).CrearTablas();
}

// Each row pairs a typed text with the references it must leave behind. A text equal to the code
// UY MVD leaves one row; another spelling leaves two, itself and the code. References hold six
// characters, untrimmed, so the last text is cut after its first M.
void CatalogsLugaresTest::placeCodeForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("with blank") << "UY MVD" << QStringList{"UY MVD|UY MVD|MONTEVIDEO"};
    QTest::newRow("without blank") << "UYMVD" << QStringList{"UY MVD|UY MVD|MONTEVIDEO", "UYMVD|UY MVD|MONTEVIDEO"};
    // Cells show trimmed: the reference is " UY  M".
    QTest::newRow("extra blanks") << " UY  MVD " << QStringList{"UY  M|UY MVD|MONTEVIDEO", "UY MVD|UY MVD|MONTEVIDEO"};
}

void CatalogsLugaresTest::placeCodeForms()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    lugares cat(*m_aduana, *m_ds);
    QCOMPARE(cat.doy_cod_lugar(typed), QStringLiteral("UY MVD"));
    QCOMPARE(rows(*m_ds, refs), stored);
}

void CatalogsLugaresTest::placeLettersAlone()
{
    lugares cat(*m_aduana, *m_ds);
    QCOMPARE(cat.doy_cod_lugar("MVD"), QStringLiteral("UY MVD"));
    // A bare place code is enough: the country is taken from the matching customs row, and both
    // MVD and UY MVD are recorded.
    QCOMPARE(rows(*m_ds, refs), (QStringList{"MVD|UY MVD|MONTEVIDEO", "UY MVD|UY MVD|MONTEVIDEO"}));
    // The next MVD is the reference, whatever the customs list holds now.
    exec(*m_aduana, "delete from DUA00132 where lugar='MVD'");
    QCOMPARE(cat.doy_cod_lugar("MVD"), QStringLiteral("UY MVD"));
    QCOMPARE(cat.doy_cod_lugar(QString()), QString());
}

void CatalogsLugaresTest::splitCodeNotFound()
{
    lugares cat(*m_aduana, *m_ds);
    QCOMPARE(cat.doy_cod_lugar("UYMV"), QString()); // UY and MV
    QCOMPARE(cat.doy_cod_lugar("XYZ"), QString());
    // A failed lookup must record nothing, or the wrong text would be found as a reference next
    // time.
    QCOMPARE(count(*m_ds, "DS000008"), 0);
}

void CatalogsLugaresTest::longReferenceIsCut()
{
    lugares cat(*m_aduana, *m_ds);
    // Only UY and NVP decide the place; the rest of the text is ignored. The reference keeps the
    // first six characters, UYNVPX, and the second call below must not add duplicates.
    QCOMPARE(cat.doy_cod_lugar("UYNVPXTRA"), QStringLiteral("UY NVP"));
    QCOMPARE(rows(*m_ds, refs), (QStringList{"UY NVP|UY NVP|NUEVA PALMIRA", "UYNVPX|UY NVP|NUEVA PALMIRA"}));
    // The long text does not hit the stored reference; it goes the long way again.
    QCOMPARE(cat.doy_cod_lugar("UYNVPXTRA"), QStringLiteral("UY NVP"));
    QCOMPARE(count(*m_ds, "DS000008"), 2);
}

void CatalogsLugaresTest::secondReferenceReplacesTheFirst()
{
    lugares cat(*m_aduana, *m_ds);
    cat.alta_referencia("MON", "UY MVD", "MONTEVIDEO");
    cat.alta_referencia("UY MVD", "UY MVD", "MONTEVIDEO");
    cat.alta_referencia("BUE", "AR BUE", "BUENOS AIRES");
    // MVD pushes out MON because both stand for UY MVD. The reference equal to the code itself
    // stays, and so does BUE, which belongs to another place.
    cat.alta_referencia("MVD", "UY MVD", "MONTEVIDEO");
    QCOMPARE(rows(*m_ds, refs), (QStringList{"BUE|AR BUE|BUENOS AIRES", "MVD|UY MVD|MONTEVIDEO",
                                             "UY MVD|UY MVD|MONTEVIDEO"}));
}

void CatalogsLugaresTest::emptyReferenceRemovesReferences()
{
    lugares cat(*m_aduana, *m_ds);
    cat.alta_referencia("MVD", "UY MVD", "MONTEVIDEO");
    // An empty reference drops MVD and leaves one row whose reference is the code itself. The name
    // passed in is not stored; the cell shows ~ instead.
    cat.alta_referencia("", "UY MVD", "ignored");
    QCOMPARE(rows(*m_ds, refs), QStringList{"UY MVD|UY MVD|~"});
}

void CatalogsLugaresTest::nameFromReferenceFirst()
{
    lugares cat(*m_aduana, *m_ds);
    cat.alta_referencia("", "UY MVD", "");
    // The reference recorded without a name decides, although the customs list knows it.
    QCOMPARE(cat.doy_nombre("UY", "MVD"), QString());
    // Not referenced yet: from the customs list, and recorded.
    QCOMPARE(cat.doy_nombre("AR", "BUE"), QStringLiteral("BUENOS AIRES"));
    QVERIFY(rows(*m_ds, refs).contains(QStringLiteral("AR BUE|AR BUE|BUENOS AIRES")));
    QCOMPARE(cat.doy_nombre("AR", "XXX"), QString());
}

void CatalogsLugaresTest::namesAndCountries()
{
    lugares cat(*m_aduana, *m_ds);
    QCOMPARE(cat.doy_cod_por_nombre("URUGUAY", "NUEVA PALMIRA"), QStringLiteral("UY NVP"));
    // The place must belong to the named country: BUENOS AIRES is in the list, but under AR, so
    // the result is empty.
    QCOMPARE(cat.doy_cod_por_nombre("URUGUAY", "BUENOS AIRES"), QString());
    QCOMPARE(cat.doy_cod_por_nombre("NARNIA", "MONTEVIDEO"), QString());
    QCOMPARE(cat.doy_cod_externo("URUGUAY", "MONTEVIDEO"), QStringLiteral("UY MVD"));
    // Without a reference the call above fell back to the customs code; once MON is recorded, MON
    // is returned instead.
    cat.alta_referencia("MON", "UY MVD", "MONTEVIDEO");
    QCOMPARE(cat.doy_cod_externo("URUGUAY", "MONTEVIDEO"), QStringLiteral("MON"));
    ComboItems combo;
    cat.cargo_paises(combo);
    QCOMPARE(combo.count(), 2);
    QVERIFY(combo.texts().contains(QStringLiteral("ARGENTINA")));
    cat.cargo_lugar_por_pais("URUGUAY", combo);
    // UY has three rows, but the one with lugar 000 names the country and is not offered as a
    // place.
    QCOMPARE(combo.texts(), (QStringList{"MONTEVIDEO", "NUEVA PALMIRA"}));
    cat.cargo_lugar_por_pais("NARNIA", combo);
    QVERIFY(combo.isEmpty());
    QVERIFY(combo.emptiesBox());
}

void CatalogsLugaresTest::comboOfReferences()
{
    lugares cat(*m_aduana, *m_ds);
    ComboItems combo;
    cat.cargo_combo(combo);
    QVERIFY(combo.isEmpty());
    cat.alta_referencia("", "UY MVD", "");
    cat.cargo_combo(combo);
    QCOMPARE(combo.texts(), QStringList{"UY MVD"});
    // A single entry is selected at once; with two entries below nothing is selected and the user
    // has to choose.
    QCOMPARE(combo.currentIndex(), 0);
    cat.alta_referencia("MVD", "UY MVD", "MONTEVIDEO");
    cat.cargo_combo(combo);
    QCOMPARE(combo.texts(), (QStringList{"MVD", "UY MVD"}));
    QCOMPARE(combo.currentIndex(), -1);
}

void CatalogsLugaresTest::longCustomsNameFitsTheReference()
{
    const QString name = QStringLiteral("PUERTO DE NOMBRE MUY LARGO QUE NO CABE EN LA REFERENCIA");
    QCOMPARE(name.size(), 55);
    exec(*m_aduana, QStringLiteral("insert into DUA00132 values ('UY', 'LNG', '%1', 858, 858)").arg(name));
    lugares cat(*m_aduana, *m_ds);
    QCOMPARE(cat.doy_cod_lugar("UYLNG"), QStringLiteral("UY LNG"));
    // The customs column takes 60 characters, the reference name only 40, so this name is stored
    // up to "CABE E". One distinct value shows that both recorded references were cut alike.
    QCOMPARE(rows(*m_ds, "select distinct nombre from DS000008"), QStringList{name.left(40).trimmed()});
}

void CatalogsLugaresTest::furtherLookups()
{
    lugares cat(*m_aduana, *m_ds);
    QCOMPARE(cat.doy_cod_pais(" uy"), 0); // two first characters: " u"
    // The first two characters are compared without regard to case but are not trimmed, so a
    // leading blank spoils the code while text after it does no harm.
    QCOMPARE(cat.doy_cod_pais("uy mvd"), 858);
    QCOMPARE(cat.doy_ISO_por_Codigo_pais(32), QStringLiteral("AR"));
    QCOMPARE(cat.doyPaisPorNombre("RIO GRANDE"), QStringLiteral("BR"));
    QCOMPARE(cat.nombre_del_pais("BR"), QStringLiteral("Desconocido"));
    QVERIFY(cat.existe_iso("UY NVP"));
    QVERIFY(!cat.existe_iso("UY XXX"));
    int n = -1;
    QCOMPARE(cat.doy_iso_por_lugar("BUE", n), QStringLiteral("AR BUE"));
    QCOMPARE(n, 1);
    QCOMPARE(cat.doy_iso_por_ciudad("NUEVA PALMIRA"), QStringLiteral("UY NVP"));
    QCOMPARE(cat.verificar_cod_externo("UY", "MVD"), QStringLiteral("MONTEVIDEO"));
    cat.alta_referencia("MON", "UY MVD", "MONTEVIDEO");
    QVERIFY(cat.esta_lugar("MON"));
    QCOMPARE(cat.nombre_extendido("MON"), QStringLiteral("MONTEVIDEO"));
    QCOMPARE(cat.doy_nombre_por_codigo_ref("MON"), QStringLiteral("MONTEVIDEO - URUGUAY"));
    ListRows list{{"keep"}};
    // The blanks are trimmed before the length is judged, so four typed characters count as two.
    // AI occurs in BUENOS AIRES, so a search that did run would have replaced the "keep" row.
    cat.cargo_lista_por_texto(" AI ", list); // two characters: nothing happens
    QCOMPARE(list, ListRows{{"keep"}});
    cat.cargo_lista_por_texto("ANDE", list);
    QCOMPARE(list, (ListRows{{"RIO GRANDE", "BR RIG", "Desconocido"}}));
    cat.listoReferencias(list);
    QCOMPARE(list, (ListRows{{"MONTEVIDEO", "UY MVD", "MON"}}));
    // The argument order differs from alta_referencia: here code, name, reference; there
    // reference, code, name. All are strings, so the compiler does not notice a mix-up.
    cat.eliminarReferencia("UY MVD", "MONTEVIDEO", "MON");
    QVERIFY(!cat.esta_lugar("MON"));
    cat.cargoLugarPorPais("UY", list);
    QCOMPARE(list.size(), 2);
}

// "%" and "_" in the searched text are matched as themselves.
void CatalogsLugaresTest::textSearchMatchesItsText()
{
    // The rows come in pairs that only literal matching tells apart. Taken as LIKE wildcards, 00%
    // would also find PUERTO 1000, and LLE_ would also find MUELLE B, where the blank fits the
    // underscore. Both texts have three characters, which is enough for a search to run.
    execAll(*m_aduana, {"insert into DUA00132 values ('UY', 'P1', 'PUERTO 100%', 858, 858)",
                        "insert into DUA00132 values ('UY', 'P2', 'PUERTO 1000', 858, 858)",
                        "insert into DUA00132 values ('UY', 'P3', 'MUELLE_A', 858, 858)",
                        "insert into DUA00132 values ('UY', 'P4', 'MUELLE B', 858, 858)"});
    lugares cat(*m_aduana, *m_ds);
    ListRows list;
    cat.cargo_lista_por_texto("00%", list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.front().front(), QStringLiteral("PUERTO 100%"));
    cat.cargo_lista_por_texto("LLE_", list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.front().front(), QStringLiteral("MUELLE_A"));
}

NORVA_DB_TEST_MAIN(CatalogsLugaresTest)
#include "catalogs_lugares_test.moc"
