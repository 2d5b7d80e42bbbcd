/*
 * Checks two catalogue classes through the database: a test fills an object's public fields, calls
 * salvo, then reads the rows back with a direct query or through a second object. One connection
 * is opened once and shared, while the tables are dropped and created again before each test, so
 * no test sees another's rows. The classes differ in what salvo does: a carrier with a known name
 * is updated, whereas saving the same consignee twice leaves two rows.
 */
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>

#include "support/sql_helpers.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

using namespace norva::common;
using namespace norva::model;
using namespace norva::test;
using norva::test::PresenterCall;
using norva::test::ScopedRecordingPresenter;
using norva::test::TestEnvironment;

namespace {

const QString carriers = QStringLiteral("select nombre, direccion, ruc, mail, tipo_doc from DUA00062 order by nombre");
const QString consignees = QStringLiteral("select tipo, codigo, nombre from DUA00004 order by nombre, codigo, tipo");

void setCarrier(empresa_transportista &e, const QString &nombre, const QString &ruc, int tipoDoc)
{
    e.nombre = nombre;
    e.direccion = QStringLiteral("Rambla 25 de Agosto 123");
    e.ruc = ruc;
    e.tipo_doc = tipoDoc;
    e.mail = QStringLiteral("ops@") + ruc + QStringLiteral(".uy");
}

void setConsignee(consignatario &c, int tipo, const QString &nro, const QString &nombre)
{
    c.tipo_doc = tipo;
    c.nro_doc = nro;
    c.nombre = nombre;
}

} // namespace

// Q_OBJECT in a .cpp needs the .moc include at the end of the file; without it the meta-object
// code is missing and the program does not link.
class CatalogsEmpresasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void carrierAddedThenChanged();
    void carrierRenameMakesANewRow();
    void carrierFoundAndNotFound();
    void carrierDeletedAndListed();
    void consigneeAddedTwice();
    void consigneeFound();
    void consigneeDeleted();
    void consigneeDeleteFailureIsReported();
    void consigneeInicializo();
    void consigneeCombo();

private:
    std::unique_ptr<DBConn> m_db;
};

void CatalogsEmpresasTest::initTestCase()
{
    m_db = TestEnvironment::instance().connect();
}

// Qt Test runs this before each test function, after initTestCase has opened the connection
// dereferenced here. The catalogue objects are temporaries; only their tables remain.
void CatalogsEmpresasTest::init()
{
    TestEnvironment::dropAllTables(*m_db);
    empresa_transportista(*m_db).Crear_Tablas();
    consignatario(*m_db).crear_tabla();
}

void CatalogsEmpresasTest::carrierAddedThenChanged()
{
    empresa_transportista e(*m_db);
    setCarrier(e, QStringLiteral("TRANSPORTES O'HARA"), QStringLiteral("210000010011"), 2);
    e.salvo();
    QCOMPARE(rows(*m_db, carriers),
             QStringList{"TRANSPORTES O'HARA|Rambla 25 de Agosto 123|210000010011|ops@210000010011.uy|2"});
    // The nombre is the same, so salvo has to overwrite the existing row and the list keeps one
    // entry. The apostrophe in it would end an SQL literal early if pasted in unescaped.
    setCarrier(e, QStringLiteral("TRANSPORTES O'HARA"), QStringLiteral("219999990019"), 3);
    e.direccion = QStringLiteral("Ruta 5 km 30");
    e.salvo();
    QCOMPARE(rows(*m_db, carriers),
             QStringList{"TRANSPORTES O'HARA|Ruta 5 km 30|219999990019|ops@219999990019.uy|3"});
}

void CatalogsEmpresasTest::carrierRenameMakesANewRow()
{
    empresa_transportista e(*m_db);
    setCarrier(e, QStringLiteral("UNO"), QStringLiteral("1"), 2);
    e.salvo();
    // The object does not follow the row it was saved to. No row has the new nombre, so salvo
    // inserts a second one and the count becomes 2.
    e.nombre = QStringLiteral("UNO NUEVO");
    e.salvo();
    QCOMPARE(count(*m_db, "DUA00062"), 2);
}

void CatalogsEmpresasTest::carrierFoundAndNotFound()
{
    empresa_transportista e(*m_db);
    setCarrier(e, QStringLiteral("ALFA"), QStringLiteral("211111110018"), 2);
    e.salvo();
    empresa_transportista reader(*m_db);
    QVERIFY(reader.cargo(QStringLiteral("ALFA")));
    QCOMPARE(reader.ruc, QStringLiteral("211111110018"));
    QCOMPARE(reader.tipo_doc, 2);
    QCOMPARE(reader.mail, QStringLiteral("ops@211111110018.uy"));
    QVERIFY(!reader.cargo(QStringLiteral("BETA")));
    QCOMPARE(reader.nombre, QStringLiteral("ALFA")); // fields stay
    QCOMPARE(reader.doy_ruc(QStringLiteral("ALFA")), QStringLiteral("211111110018"));
    QCOMPARE(reader.doy_codigo(QStringLiteral("ALFA")), QStringLiteral("211111110018"));
    // Lower case with a trailing blank does not match ALFA. QString() compares equal to an empty
    // string, so this check accepts a null and an empty result alike.
    QCOMPARE(reader.doy_ruc(QStringLiteral("alfa ")), QString());
    QCOMPARE(reader.doy_nombre(QStringLiteral("211111110018")), QStringLiteral("ALFA"));
    QCOMPARE(reader.doy_nombre(QStringLiteral("0")), QString());
}

void CatalogsEmpresasTest::carrierDeletedAndListed()
{
    empresa_transportista e(*m_db);
    for (const char *name : {"CHARLIE", "ALFA", "BRAVO"}) {
        setCarrier(e, QString::fromLatin1(name), QStringLiteral("1"), 2);
        e.salvo();
    }
    e.borro_empresa(QStringLiteral("BRAVO"));
    ComboItems combo;
    e.cargo_combo(combo);
    QCOMPARE(combo.texts(), (QStringList{"ALFA", "CHARLIE"}));
    QCOMPARE(combo.currentIndex(), -1);
    e.borro_empresa(QStringLiteral("ALFA"));
    e.cargo_combo(combo);
    QCOMPARE(combo.texts(), QStringList{"CHARLIE"});
    QCOMPARE(combo.currentIndex(), -1); // no selection even for one
}

void CatalogsEmpresasTest::consigneeAddedTwice()
{
    consignatario c(*m_db);
    setConsignee(c, 2, QStringLiteral("12345678"), QStringLiteral("D'ANGELO SA"));
    c.salvo();
    c.salvo();
    QCOMPARE(rows(*m_db, consignees), (QStringList{"2|12345678|D'ANGELO SA", "2|12345678|D'ANGELO SA"}));
}

void CatalogsEmpresasTest::consigneeFound()
{
    consignatario c(*m_db);
    setConsignee(c, 2, QStringLiteral("111"), QStringLiteral("UNO"));
    c.salvo();
    // Number 111 now exists under types 2 and 3, so cargo_numero needs both parts to pick a row.
    // Loading also copies number and type into NumeroDocumento and TipoDocumento.
    setConsignee(c, 3, QStringLiteral("111"), QStringLiteral("OTRO TIPO"));
    c.salvo();
    consignatario reader(*m_db);
    QVERIFY(reader.cargo(QStringLiteral("UNO")));
    QCOMPARE(reader.nro_doc, QStringLiteral("111"));
    QCOMPARE(reader.NumeroDocumento, QStringLiteral("111"));
    QCOMPARE(reader.tipo_doc, 2);
    QCOMPARE(reader.TipoDocumento, 2);
    QVERIFY(reader.cargo_numero(3, QStringLiteral("111")));
    QCOMPARE(reader.nombre, QStringLiteral("OTRO TIPO"));
    QVERIFY(!reader.cargo_numero(4, QStringLiteral("111")));
    QVERIFY(!reader.cargo(QStringLiteral("NADIE")));
    QCOMPARE(reader.nombre, QStringLiteral("OTRO TIPO")); // the last load stays
}

void CatalogsEmpresasTest::consigneeDeleted()
{
    consignatario c(*m_db);
    setConsignee(c, 2, QStringLiteral("111"), QStringLiteral("UNO"));
    c.salvo();
    c.salvo();
    setConsignee(c, 3, QStringLiteral("111"), QStringLiteral("OTRO TIPO"));
    c.salvo();
    // The number comes first here, while cargo_numero takes the type first. One call removes both
    // duplicates of type 2 and leaves the same number under type 3.
    QVERIFY(c.eliminar(QStringLiteral("111"), 2));
    QCOMPARE(rows(*m_db, consignees), QStringList{"3|111|OTRO TIPO"});
}

void CatalogsEmpresasTest::consigneeDeleteFailureIsReported()
{
    consignatario c(*m_db);
    // Without its table the delete must fail; init creates the table again for the next test. The
    // recorder has to exist before eliminar runs in order to catch the error call.
    exec(*m_db, "drop table DUA00004");
    ScopedRecordingPresenter rec;
    QVERIFY(!c.eliminar(QStringLiteral("111"), 2));
    QCOMPARE(rec->calls().size(), 1);
    const PresenterCall &call = rec->calls().first();
    QCOMPARE(call.kind, PresenterCall::Kind::SystemError);
    QCOMPARE(call.form, QStringLiteral("Obj_consignatario"));
    QCOMPARE(call.description, QStringLiteral("Error al eliminar un consignatario"));
    QVERIFY(call.other.contains(QStringLiteral("delete from DUA00004")));
    QVERIFY(!call.errorText.isEmpty());
}

void CatalogsEmpresasTest::consigneeInicializo()
{
    consignatario c(*m_db);
    setConsignee(c, 2, QStringLiteral("111"), QStringLiteral("UNO"));
    c.salvo();
    // setConsignee does not touch NumeroDocumento and TipoDocumento, so this load fills them;
    // otherwise the checks after inicializo could pass without anything having been cleared.
    QVERIFY(c.cargo(QStringLiteral("UNO")));
    c.direccion = QStringLiteral("calle");
    c.inicializo();
    QCOMPARE(c.nombre, QString());
    QCOMPARE(c.nro_doc, QString());
    QCOMPARE(c.NumeroDocumento, QString());
    QCOMPARE(c.tipo_doc, 0);
    QCOMPARE(c.TipoDocumento, 0);
    QCOMPARE(c.direccion, QStringLiteral("calle"));
}

void CatalogsEmpresasTest::consigneeCombo()
{
    consignatario c(*m_db);
    for (const char *name : {"ZETA", "ALFA", "MEDIO"}) {
        setConsignee(c, 2, QStringLiteral("1"), QString::fromLatin1(name));
        c.salvo();
    }
    ComboItems combo;
    c.cargo_combo(combo);
    QCOMPARE(combo.texts(), (QStringList{"ALFA", "MEDIO", "ZETA"}));
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.item(0).data, QVariant());
}

NORVA_DB_TEST_MAIN(CatalogsEmpresasTest)
#include "catalogs_empresas_test.moc"
