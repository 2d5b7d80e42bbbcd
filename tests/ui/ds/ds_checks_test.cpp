/*
 * Drives the checks and copying behind a customs header form with table-driven Qt Test slots.
 * Plain form structs go into the free functions, and the result is compared with the row's
 * expected values, so no widget is created. Rows for the header tests carry a Preparo, a function
 * that damages or changes a header that is otherwise valid. The order of the checks matters as
 * much as their outcome, because the first failing one decides the message and the focused field.
 * Tests that need a ds_cabezal share one instance built on a database connection, which is
 * reinitialised before each run of a test.
 */
#include "support/test_main.h"

#include <model/ds_cabezal.h>
#include <model/tablas.h>
#include <ui/ds/ds_checks.h>

#include <QTest>

#include <functional>
#include <memory>

using namespace norva::ui::ds;
using norva::ui::Rechazo;
using norva::common::DBConn;
using norva::model::ds_cabezal;
using norva::test::TestEnvironment;

using Preparo = std::function<void(EncabezadoForm &, ContenidoDs &)>;
// Test data columns hold their values through Qt's metatype system, so addColumn and QFETCH need
// both types known there. The declarations stand at global scope because the macro specialises a
// Qt template and cannot be used inside a namespace.
Q_DECLARE_METATYPE(Preparo)
Q_DECLARE_METATYPE(RellenoDepositos)

namespace {

// A header that passes every check: a transfer to warehouse 912 with one line
// and a sized container.
EncabezadoForm formularioValido()
{
    EncabezadoForm f;
    f.numero = QStringLiteral("REF-1");
    f.declarante = QStringLiteral("DESPACHANTE UNO");
    f.cliente = QStringLiteral("CLIENTE SA");
    f.tipo = QStringLiteral("TRASLADO");
    f.tipoCodigo = QStringLiteral("D");
    // Whether something was chosen is kept apart from its code. The rows for steps 5 and 10 clear
    // only the flag and leave code 1 or 912 in place, so a refusal there proves that the flag is
    // what gets checked.
    f.aduanaElegida = true;
    f.aduanaCodigo = 1;
    f.transportistaElegido = true;
    f.transportista = QStringLiteral("CAMIONES SA");
    f.depoVisible = true;
    f.depositoElegido = true;
    f.depositoCodigo = 912;
    // An empty mask would fail the date check, but it passes here because the manifest panel is
    // not shown. Rows that need the panel call conManifiesto, which replaces this value.
    f.fechaManif = QStringLiteral("__/__/____");
    return f;
}

// The document side of the passing case. Its stock warehouse, 45, has to differ from the header's
// destination, 912, or step 15 would refuse the unmodified pair.
ContenidoDs contenidoValido()
{
    ContenidoDs c;
    c.lineas = 1;
    c.contenedores = {ContenedorForm{QStringLiteral("ABCU1234567"), QStringLiteral("40")}};
    c.depositosStock = {45};
    return c;
}

// A manifest panel with a valid manifest and date.
void conManifiesto(EncabezadoForm &f, const QString &fecha = QStringLiteral("15/03/2024"))
{
    // Showing the panel is what turns on the manifest and date checks, so all three fields are set
    // together. A row that wants just one of them wrong changes it after this call or passes its
    // own date.
    f.manifVisible = true;
    f.manifiesto = QStringLiteral("M1234567");
    f.fechaManif = fecha;
}

// The one number that the fake lookup in controloEncabezado reports as already existing. It must
// differ from REF-1 in formularioValido, or the passing rows would stop at step 2.
const QString tomado = QStringLiteral("TOMADO");

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with the slot of the
// same name plus _data. Renaming one without the other leaves the test without its rows, and
// QFETCH then fails.
class DsChecksTest : public QObject
{
    Q_OBJECT

private:
    // The header object is built from the connection, so the connection is declared first. Members
    // are destroyed in reverse order, which keeps it alive until the header is gone, even if
    // cleanupTestCase never runs.
    std::unique_ptr<DBConn> m_db;
    std::unique_ptr<ds_cabezal> m_ds;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestEnvironment::instance().connect();
        m_ds = std::make_unique<ds_cabezal>(*m_db);
    }
    void cleanupTestCase()
    {
        // Same order as the implicit destruction: the object built on the connection goes before
        // the connection itself.
        m_ds.reset();
        m_db.reset();
    }
    // Qt Test calls this before each data row, not just once per test function. The rows set only
    // the fields they care about on the shared header, so without the reset a value from one row
    // could decide the result of the next.
    void init() { m_ds->Inicializar(); }

    // Expected panels and date handling for each operation code. In these rows exactly one of
    // sugiere and limpia is true: D and E clear the date, the others suggest one. Only S shows the
    // transport route, only V the destination company, and only Z sets catorce.
    void panelesPorTipo_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("depo");
        QTest::addColumn<bool>("manif");
        QTest::addColumn<bool>("matriculas");
        QTest::addColumn<bool>("via");
        QTest::addColumn<bool>("empresa");
        QTest::addColumn<RellenoDepositos>("relleno");
        QTest::addColumn<bool>("sugiere");
        QTest::addColumn<bool>("limpia");
        QTest::addColumn<bool>("catorce");
        using enum RellenoDepositos;
        //                                        depo   manif  plates via    empresa relleno     sugiere limpia catorce
        QTest::newRow("D traslado") << "D" << true << false << false << false << false << Aduana << false << true << false;
        QTest::newRow("R reembarco") << "R" << true << true << false << false << false << Ninguno << true << false << false;
        QTest::newRow("T trasbordo") << "T" << false << true << false << false << false << Ninguno << true << false << false;
        // The date is suggested although a later step hides the manifest again.
        QTest::newRow("A anexo") << "A" << true << false << true << false << false << Ninguno << true << false << false;
        QTest::newRow("S dse") << "S" << true << false << false << true << false << Aduana << true << false << false;
        QTest::newRow("G granel") << "G" << true << true << false << false << false << Ninguno << true << false << false;
        QTest::newRow("Z dst") << "Z" << false << true << false << false << false << Ninguno << true << false << true;
        QTest::newRow("V vacios") << "V" << true << false << true << false << true << Ninguno << true << false << false;
        // E is the one row that expects AduanaDos, where D and S expect Aduana. It also shows the
        // plates, which D does not.
        QTest::newRow("E") << "E" << true << false << true << false << false << AduanaDos << false << true << false;
        // A code outside the known ones gets the same panels as T: manifest shown, warehouse
        // hidden, date suggested. The next row shows that codes are compared with case, since d
        // lands here and not on D.
        QTest::newRow("unknown code") << "Q" << false << true << false << false << false << Ninguno << true << false << false;
        QTest::newRow("lower-case d is not D") << "d" << false << true << false << false << false << Ninguno << true << false
                                               << false;
    }
    void panelesPorTipo()
    {
        QFETCH(QString, codigo);
        // The qualification is needed. Inside the class the plain name finds the slot, which hides
        // the free function and takes no argument. The other tests named after the function they
        // call do the same, while copioEncabezado has no slot of that name and is called directly.
        const PanelesTipo p = norva::ui::ds::panelesPorTipo(codigo);
        QTEST(p.depo, "depo");
        QTEST(p.manif, "manif");
        QTEST(p.matriculas, "matriculas");
        QTEST(p.via_transporte, "via");
        QTEST(p.empresa_destino, "empresa");
        QTEST(p.relleno, "relleno");
        QTEST(p.sugiereFecha, "sugiere");
        QTEST(p.limpiaFecha, "limpia");
        QTEST(p.aduanaCatorce, "catorce");
    }

    // Whether the accept button is enabled depends on the state first. States 0, 1 and 4 allow it
    // for D, and state 5 allows it only while restoring. State 3 is decided by the type: D and A
    // are locked, G, Z and R are not, and restoring does not unlock D.
    void aceptarHabilitado_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("restaura");
        QTest::addColumn<bool>("habilitado");
        QTest::newRow("new") << 0 << "D" << false << true;
        QTest::newRow("changed") << 1 << "D" << false << true;
        QTest::newRow("errors") << 4 << "D" << false << true;
        QTest::newRow("sent") << 5 << "G" << false << false;
        QTest::newRow("sent, restoring") << 5 << "D" << true << true;
        QTest::newRow("numbered D") << 3 << "D" << false << false;
        QTest::newRow("numbered A") << 3 << "A" << false << false;
        QTest::newRow("numbered D, restoring") << 3 << "D" << true << false;
        QTest::newRow("numbered G") << 3 << "G" << false << true;
        QTest::newRow("numbered Z") << 3 << "Z" << false << true;
        QTest::newRow("numbered R") << 3 << "R" << false << true;
    }
    void aceptarHabilitado()
    {
        QFETCH(int, estado);
        QFETCH(QString, tipo);
        QFETCH(bool, restaura);
        QTEST(norva::ui::ds::aceptarHabilitado(estado, tipo, restaura), "habilitado");
    }

    // A text counts as a date only if all positions of dd/mm/yyyy are filled with digits and the
    // day exists. So 29/02/2024 is read, as 2024 is a leap year, while 31/02/2024 gives nothing. A
    // space in place of a leading zero is refused too.
    void fechaDeMascara_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("fecha"); // invalid: no date
        QTest::newRow("date") << "15/03/2024" << QDate(2024, 3, 15);
        QTest::newRow("first of 2000") << "01/01/2000" << QDate(2000, 1, 1);
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("empty mask") << "__/__/____" << QDate();
        QTest::newRow("one blank position") << "15/03/202_" << QDate();
        QTest::newRow("space for a digit") << " 5/03/2024" << QDate();
        QTest::newRow("no such day") << "31/02/2024" << QDate();
        QTest::newRow("month 13") << "01/13/2024" << QDate();
        QTest::newRow("year first") << "2024/03/15" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void fechaDeMascara()
    {
        QFETCH(QString, texto);
        QFETCH(QDate, fecha);
        const std::optional<QDate> leida = norva::ui::ds::fechaDeMascara(texto);
        // An invalid QDate in the row stands for an empty optional, so presence is compared first.
        // The value is read only when there is one, since dereferencing an empty optional is
        // undefined behaviour.
        QCOMPARE(leida.has_value(), fecha.isValid());
        if (leida)
            QCOMPARE(*leida, fecha);
    }

    // The stored text is cut by position into day, month and year and joined with slashes, without
    // checking that it is a date. A single blank, which copioEncabezado stores for an empty mask,
    // has no day or month part, and the blank ends up as the year: "// ".
    void mascaraDeYyyymmdd_data()
    {
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<QString>("mostrada");
        QTest::newRow("date") << "20240315" << "15/03/2024";
        QTest::newRow("one blank") << " " << "// ";
        QTest::newRow("empty") << "" << "//";
    }
    void mascaraDeYyyymmdd()
    {
        QFETCH(QString, guardada);
        QTEST(norva::ui::ds::mascaraDeYyyymmdd(guardada), "mostrada");
    }

    // Each check in its order: the row breaks one thing (or two, where the
    // order decides) of a header that otherwise passes.
    void controloEncabezado_data()
    {
        // Holds the change to apply, not a finished form. The test builds a fresh valid pair for
        // each row and runs this on it, so rows cannot affect one another.
        QTest::addColumn<Preparo>("preparo");
        QTest::addColumn<QStringList>("mensajes"); // empty: accepted
        QTest::addColumn<QString>("foco");

        // Taking the callable as a Preparo converts each lambda to the exact column type.
        // Streaming a bare lambda into the row would not match the declared column.
        const auto fila = [](const char *nombre, Preparo p, const QStringList &m, const QString &foco) {
            QTest::newRow(nombre) << p << m << foco;
        };
        // An empty list means that the header is accepted. In that case the focus is not compared,
        // so ninguno matters only in the refused rows that name no field, steps 11 and 14.
        const QStringList ok;
        const QString ninguno;
        // The limit comes from the table definition, so the rows follow the column if its width
        // changes. A name of exactly this length passes and one character more is refused.
        const int anchoDcl = norva::model::tablas::ancho(norva::model::tablas::ds000001, "NombreDcl");

        // The baseline for the table. If this row fails, the valid pair itself is broken and the
        // refusals below no longer prove what their names say.
        fila("passes", [](EncabezadoForm &, ContenidoDs &) {}, ok, ninguno);
        fila("1 no number", [](EncabezadoForm &f, ContenidoDs &) { f.numero.clear(); },
             {"Debe indicar Numero Interno de la DS"}, "numero");
        // Breaks steps 1 and 11 together. Only the message of step 1 is expected, which pins both
        // the order and the stop at the first failing step.
        fila("1 before 11", [](EncabezadoForm &f, ContenidoDs &c) { f.numero.clear(); c.lineas = 0; },
             {"Debe indicar Numero Interno de la DS"}, "numero");
        fila("2 number taken", [](EncabezadoForm &f, ContenidoDs &) { f.numero = tomado; },
             {"Numero Interno de DS ya existe"}, "numero");
        fila("3 no declarant", [](EncabezadoForm &f, ContenidoDs &) { f.declarante.clear(); },
             {"Debe indicar el Declarante"}, "declarante");
        fila("3 declarant longer than its column",
             [=](EncabezadoForm &f, ContenidoDs &) { f.declarante = QString(anchoDcl + 1, QLatin1Char('D')); },
             {QStringLiteral("El nombre del Declarante no puede tener mas de %1 caracteres").arg(anchoDcl)},
             "declarante");
        fila("3 declarant as wide as its column",
             [=](EncabezadoForm &f, ContenidoDs &) { f.declarante = QString(anchoDcl, QLatin1Char('D')); }, ok, ninguno);
        // The length check belongs to step 3, so it has to win over the empty type of step 4.
        // Moving it further down would change the message here.
        fila("3 long declarant before 4",
             [=](EncabezadoForm &f, ContenidoDs &) {
                 f.declarante = QString(anchoDcl + 1, QLatin1Char('D'));
                 f.tipo.clear();
             },
             {QStringLiteral("El nombre del Declarante no puede tener mas de %1 caracteres").arg(anchoDcl)},
             "declarante");
        fila("4 no type", [](EncabezadoForm &f, ContenidoDs &) { f.tipo.clear(); },
             {"Debe indicar el Tipo de Operacion"}, "tipo");
        fila("5 no office", [](EncabezadoForm &f, ContenidoDs &) { f.aduanaElegida = false; },
             {"Debe indicar la aduana"}, "aduanas");
        fila("6 no carrier", [](EncabezadoForm &f, ContenidoDs &) { f.transportistaElegido = false; },
             {QStringLiteral("Debe indicar el responsable del traslado de la mercadería.")}, "transportistas");
        fila("7 no manifest",
             [](EncabezadoForm &f, ContenidoDs &) {
                 conManifiesto(f);
                 f.manifiesto.clear();
             },
             {"Debe indicar el Manifiesto de Salida."}, "manifiesto");
        fila("7 manifest panel hidden", [](EncabezadoForm &f, ContenidoDs &) { f.manifiesto.clear(); }, ok, ninguno);
        fila("8 empty date", [](EncabezadoForm &f, ContenidoDs &) { conManifiesto(f, QStringLiteral("__/__/____")); },
             {"Error en la Fecha de Manifiesto de Salida."}, "fecha_manif");
        // Unlike the empty mask, only one position is open here. A half-typed date must be refused
        // and not read as some shorter year.
        fila("8 blank left in the date",
             [](EncabezadoForm &f, ContenidoDs &) { conManifiesto(f, QStringLiteral("01/01/20_0")); },
             {"Error en la Fecha de Manifiesto de Salida."}, "fecha_manif");
        fila("8 no such day", [](EncabezadoForm &f, ContenidoDs &) { conManifiesto(f, QStringLiteral("30/02/2024")); },
             {"Error en la Fecha de Manifiesto de Salida."}, "fecha_manif");
        // Steps 8 and 9 give different messages: this is a real date, but too early. Together with
        // the next row it fixes the limit, with 01/01/2000 the first day accepted.
        fila("9 31/12/1999", [](EncabezadoForm &f, ContenidoDs &) { conManifiesto(f, QStringLiteral("31/12/1999")); },
             {"Fecha de Manifiesto de Salida invalida"}, "fecha_manif");
        fila("9 01/01/2000", [](EncabezadoForm &f, ContenidoDs &) { conManifiesto(f, QStringLiteral("01/01/2000")); },
             ok, ninguno);
        fila("10 no warehouse", [](EncabezadoForm &f, ContenidoDs &) { f.depositoElegido = false; },
             {QStringLiteral("Debe indicar el Depósito Destino.")}, "depositos");
        // A hidden panel turns its check off, so a choice the user cannot see or make does not
        // block the header. Rows 7 and 15 test the same rule for the manifest and the stock
        // movements.
        fila("10 warehouse panel hidden",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.depoVisible = false;
                 f.depositoElegido = false;
             },
             ok, ninguno);
        fila("11 no lines", [](EncabezadoForm &f, ContenidoDs &c) { c.lineas = 0; },
             {"La DS debe tener por lo menos una linea"}, ninguno);
        // Only the code changes to A, while the type text stays TRASLADO, so the plate rules must
        // go by the code. Three blanks count as no plate, which gives the message of step 12 and
        // not the format error of step 13.
        fila("12 A without tractor",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("A");
                 f.mtractor = QStringLiteral("   ");
             },
             {"Si el tipo de DS es D.S.T. ANEXO, debe especificar la matricula del tractor"}, "mtractor");
        fila("13 A lower-case tractor",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("A");
                 f.mtractor = QStringLiteral("sbc1234");
             },
             {"El formato de la matricula del tractor no es correcto."}, "mtractor");
        fila("13 A tractor with a hyphen",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("A");
                 f.mtractor = QStringLiteral("SBC-1234");
             },
             {"El formato de la matricula del tractor no es correcto."}, "mtractor");
        // Ñ is a capital letter in Unicode, so a check based on QChar::isUpper would let it
        // through. The plate may hold only A to Z and digits.
        fila("13 A tractor with a capital outside A-Z",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("A");
                 f.mtractor = QStringLiteral("SBÑ1234");
             },
             {"El formato de la matricula del tractor no es correcto."}, "mtractor");
        // Blanks around the plate are ignored by the check, so this one is judged as SBC1234.
        // Blanks inside it are not covered by these rows.
        fila("13 A tractor in capitals and digits, blanks around",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("A");
                 f.mtractor = QStringLiteral(" SBC1234 ");
             },
             ok, ninguno);
        fila("13 other types keep any tractor",
             [](EncabezadoForm &f, ContenidoDs &) { f.mtractor = QStringLiteral("sbc-1"); }, ok, ninguno);
        // Step 14 reports all the containers at fault, in list order, and does not stop at the
        // first. A null size and a size of two blanks both count as undefined, and BBBU2222222
        // with size 20 is left out of the messages.
        fila("14 two containers without size",
             [](EncabezadoForm &f, ContenidoDs &c) {
                 c.contenedores = {{QStringLiteral("AAAU1111111"), QString()},
                                   {QStringLiteral("BBBU2222222"), QStringLiteral("20")},
                                   {QStringLiteral("CCCU3333333"), QStringLiteral("  ")}};
                 c.depositosStock = {912}; // step 15 would fail too
             },
             {"Contenedor AAAU1111111 no tiene definido el tipo", "Contenedor CCCU3333333 no tiene definido el tipo"},
             ninguno);
        // One message per matching movement, repeated as it is: of 912, 45 and 912 two match the
        // destination 912, so the same text is expected twice.
        fila("15 two stock movements in the destination",
             [](EncabezadoForm &f, ContenidoDs &c) { c.depositosStock = {912, 45, 912}; },
             {"Deposito destino no puede coincidir con el de los Mov. de Stock",
              "Deposito destino no puede coincidir con el de los Mov. de Stock"},
             "depositos");
        fila("15 warehouse panel hidden",
             [](EncabezadoForm &f, ContenidoDs &c) {
                 f.depoVisible = false;
                 c.depositosStock = {912};
             },
             ok, ninguno);
    }
    void controloEncabezado()
    {
        QFETCH(Preparo, preparo);
        QFETCH(QStringList, mensajes);
        QFETCH(QString, foco);
        // The damage is applied after both valid structs are built, and before the call, so the
        // row's change is the only difference from the passing case.
        EncabezadoForm f = formularioValido();
        ContenidoDs c = contenidoValido();
        preparo(f, c);
        // Records what the check asks the lookup. The comparison at the end is exact, so a header
        // with a number must be looked up once and only once, even when a later step refuses it.
        QStringList preguntados;
        const auto existe = [&](const QString &numero) {
            preguntados << numero;
            return numero == tomado;
        };
        const std::optional<Rechazo> r = norva::ui::ds::controloEncabezado(f, c, existe);
        QCOMPARE(r.has_value(), !mensajes.isEmpty());
        if (r) {
            QCOMPARE(r->mensajes, mensajes);
            QCOMPARE(r->foco, foco);
        }
        // The number is looked up only when there is one.
        QCOMPARE(preguntados, f.numero.isEmpty() ? QStringList() : QStringList{f.numero});
    }

    // Builds a document with containers, lines and associations, and checks what is drawn from it
    // for the header checks. Lines are counted even when they have no associations, and a
    // container's blank size is passed on untouched, leaving it to step 14 to judge.
    void contenidoDe()
    {
        ds_cabezal &ds = *m_ds;
        ds.Id = 8;
        for (const auto &[numero, tamano] : {std::pair{"ABCU1234567", "40"}, std::pair{"DEFU7654321", " "}}) {
            norva::model::ds_contenedor *k = ds.contenedores.Add();
            k->Numero = QLatin1String(numero);
            k->Tamano = QLatin1String(tamano);
        }
        // Line 1: a manifest association in warehouse 912 and two stock ones;
        // line 2 none; line 3 a stock one whose code is no number.
        const QList<QList<std::pair<int, QString>>> lineas = {
            {{0, QStringLiteral("0912")}, {1, QStringLiteral("0912")}, {1, QStringLiteral("45")}},
            {},
            {{1, QStringLiteral("X1")}, {1, QStringLiteral("7")}},
        };
        for (const auto &asociaciones : lineas) {
            norva::model::ds_linea *l = ds.lineas.Add();
            for (const auto &[tipo, depo] : asociaciones) {
                norva::model::ds_asociacion *a = l->asociaciones.add();
                a->tipo = tipo;
                a->cod_depo = depo;
            }
        }
        const ContenidoDs c = norva::ui::ds::contenidoDe(ds);
        QCOMPARE(c.id, 8);
        QCOMPARE(c.lineas, 3);
        QCOMPARE(c.contenedores.size(), 2);
        QCOMPARE(c.contenedores[1].numero, QStringLiteral("DEFU7654321"));
        QCOMPARE(c.contenedores[1].tamano, QStringLiteral(" "));
        QCOMPARE(c.depositosStock, (QList<int>{912, 45, 7}));
    }

    // Two results with slightly different limits on the numbering date, counted in days from
    // dia_cero. The record type is M for a stored document from value 10 on, while the state
    // becomes 1 only above 10, so value 10 itself gives M with state 0.
    void tipoRegistroYEstado_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QDate>("numerado");
        QTest::addColumn<int>("estadoAntes");
        QTest::addColumn<QString>("tpoRgC");
        QTest::addColumn<int>("estado");
        const QDate cero = ds_cabezal::dia_cero();
        QTest::newRow("new DS") << 0 << cero << 0 << "A" << 0;
        // Id 0 keeps the record type at A whatever the date is, but the state still follows the
        // date alone and becomes 1.
        QTest::newRow("new DS holding a numbering date") << 0 << QDate(2024, 3, 20) << 0 << "A" << 1;
        QTest::newRow("stored, never numbered") << 5 << cero << 0 << "A" << 0;
        // The state is worked out afresh and the earlier one is dropped: an error state of 4 goes
        // back to 0 here.
        QTest::newRow("stored, never numbered, errors before") << 5 << cero << 4 << "A" << 0;
        QTest::newRow("date value 9") << 5 << cero.addDays(9) << 3 << "A" << 0;
        // Written as a calendar date to pin the count from outside: 09/01/1900 is ten days after
        // 30/12/1899, so the row also depends on dia_cero being that day.
        QTest::newRow("date value 10 exactly") << 5 << QDate(1900, 1, 9) << 3 << "M" << 0;
        QTest::newRow("date value 11") << 5 << cero.addDays(11) << 3 << "M" << 1;
        QTest::newRow("numbered") << 5 << QDate(2024, 3, 20) << 3 << "M" << 1;
    }
    void tipoRegistroYEstado()
    {
        QFETCH(int, id);
        QFETCH(QDate, numerado);
        QFETCH(int, estadoAntes);
        ds_cabezal &ds = *m_ds;
        ds.Id = id;
        ds.numerado = numerado;
        ds.estado = estadoAntes;
        // An empty optional means that the whole copy went through, and a value would be the
        // refusal. The expected fields are set by this call, so it has to come before the
        // comparisons.
        QVERIFY(!copioEncabezado(formularioValido(), ds));
        QTEST(ds.TpoRgC, "tpoRgC");
        QTEST(ds.estado, "estado");
    }

    // Which texts end up in the warehouse, manifest and date fields. A shown warehouse panel gives
    // the code as plain decimal text. With it hidden, type E gets 3000 and the other types tried
    // get a single blank.
    void copiaDelManifiestoYDeposito_data()
    {
        QTest::addColumn<Preparo>("preparo");
        QTest::addColumn<QString>("depDest");
        QTest::addColumn<QString>("manDes");
        QTest::addColumn<QString>("fechaManDes");
        const auto fila = [](const char *nombre, Preparo p, const char *dep, const char *man, const char *fecha) {
            QTest::newRow(nombre) << p << QString::fromLatin1(dep) << QString::fromLatin1(man)
                                  << QString::fromLatin1(fecha);
        };
        // The manifest edit may hold text while its panel is hidden.
        fila("warehouse, manifest hidden",
             [](EncabezadoForm &f, ContenidoDs &) { f.manifiesto = QStringLiteral("OCULTO"); }, "912", "OCULTO", " ");
        fila("warehouse code as decimal text", [](EncabezadoForm &f, ContenidoDs &) { f.depositoCodigo = 7; }, "7", "",
             " ");
        fila("warehouse and manifest", [](EncabezadoForm &f, ContenidoDs &) { conManifiesto(f); }, "912", "M1234567",
             "20240315");
        fila("modification M",
             [](EncabezadoForm &f, ContenidoDs &) {
                 conManifiesto(f);
                 f.tipomodificacionCodigo = QStringLiteral("M");
             },
             "912", "M1234567", "20240315");
        fila("modification E",
             [](EncabezadoForm &f, ContenidoDs &) {
                 conManifiesto(f);
                 f.tipomodificacionCodigo = QStringLiteral("E");
             },
             "912", "M1234567", "20240315");
        // The manifest and its date are blanked only in this combination: type D, warehouse shown,
        // and a modification type that is neither empty, M nor E. The last two rows change one
        // condition each, by hiding the warehouse or using type G, and the manifest is copied
        // again.
        fila("other modification type",
             [](EncabezadoForm &f, ContenidoDs &) {
                 conManifiesto(f);
                 f.tipomodificacionCodigo = QStringLiteral("X");
             },
             "912", " ", " ");
        // E is the operation type here, not the modification type of the row above with the same
        // letter. The two codes live in separate fields and have separate effects.
        fila("no warehouse panel, E",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("E");
                 f.depoVisible = false;
             },
             "3000", "", " ");
        fila("no warehouse panel, T",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("T");
                 f.depoVisible = false;
                 conManifiesto(f);
             },
             " ", "M1234567", "20240315");
        fila("no warehouse panel, other modification type",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.depoVisible = false;
                 conManifiesto(f);
                 f.tipomodificacionCodigo = QStringLiteral("X");
             },
             " ", "M1234567", "20240315");
        fila("G, other modification type",
             [](EncabezadoForm &f, ContenidoDs &) {
                 f.tipoCodigo = QStringLiteral("G");
                 conManifiesto(f);
                 f.tipomodificacionCodigo = QStringLiteral("X");
             },
             "912", "M1234567", "20240315");
    }
    void copiaDelManifiestoYDeposito()
    {
        QFETCH(Preparo, preparo);
        EncabezadoForm f = formularioValido();
        // Needed only because a Preparo takes both structs. The copy works from the form alone, so
        // its content plays no part.
        ContenidoDs c;
        preparo(f, c);
        ds_cabezal &ds = *m_ds;
        QVERIFY(!copioEncabezado(f, ds));
        QTEST(ds.DepDest, "depDest");
        QTEST(ds.ManDes, "manDes");
        QTEST(ds.FechaManDes, "fechaManDes");
    }

    void copiaDeTodosLosCampos()
    {
        EncabezadoForm f = formularioValido();
        conManifiesto(f);
        f.tipomodificacionCodigo = QStringLiteral("M");
        f.mtractor = QStringLiteral("SBC1234");
        f.msemi = QStringLiteral("SBD 5678");
        f.mzorra = QStringLiteral("Z1");
        f.empresaDestino = QStringLiteral("DEPOSITO NORTE");
        f.viaTransporteCodigo = 7;
        // The transaction id is trimmed at both ends but stays text, so its leading zeros survive.
        // The plates are copied as typed, including the blank inside SBD 5678.
        f.idTransaccion = QStringLiteral("  0042000017 ");
        ds_cabezal &ds = *m_ds;
        QVERIFY(!copioEncabezado(f, ds));
        QCOMPARE(ds.numero, f.numero);
        QCOMPARE(ds.NombreDcl, f.declarante);
        QCOMPARE(ds.Cliente, f.cliente);
        QCOMPARE(ds.CodAdu, 1);
        QCOMPARE(ds.TpoTmt, QStringLiteral("D"));
        QCOMPARE(ds.Transportista, f.transportista);
        QCOMPARE(ds.tipomodificacion, QStringLiteral("M"));
        QCOMPARE(ds.MatTractor, f.mtractor);
        QCOMPARE(ds.MatSemi, f.msemi);
        QCOMPARE(ds.MatZorra, f.mzorra);
        QCOMPARE(ds.empresa_destinataria, f.empresaDestino);
        QCOMPARE(ds.viaTransporte, 7);
        QCOMPARE(ds.idtransaccion, QStringLiteral("0042000017"));

        // No modification type selected leaves it empty.
        f.tipomodificacionCodigo.clear();
        // The header still holds M from the first copy, so this second one shows that an empty
        // selection overwrites the old value and does not just leave the field alone.
        QVERIFY(!copioEncabezado(f, ds));
        QCOMPARE(ds.tipomodificacion, QString());
    }

    // A bulk DS without a manifest is refused after the fields before the
    // check were copied; the later ones stay as they were.
    void granelSinManifiesto_data()
    {
        QTest::addColumn<QString>("manifiesto");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }
    void granelSinManifiesto()
    {
        QFETCH(QString, manifiesto);
        ds_cabezal &ds = *m_ds;
        // Id, numbering date and state are chosen so that a completed copy would set the state to
        // 1. Finding 3 afterwards shows that the copy stopped before that step.
        ds.Id = 5;
        ds.numerado = QDate(2024, 3, 20);
        ds.estado = 3;
        ds.MatTractor = QStringLiteral("ANTES");
        ds.viaTransporte = 6;
        ds.idtransaccion = QStringLiteral("T-ANTES");
        EncabezadoForm f = formularioValido();
        f.tipoCodigo = QStringLiteral("G");
        // Fills in the panel and a valid date first, so that the manifest cleared on the next line
        // is the only reason for the refusal.
        conManifiesto(f);
        f.manifiesto = manifiesto;
        f.mtractor = QStringLiteral("DESPUES");
        f.viaTransporteCodigo = 7;
        f.idTransaccion = QStringLiteral("T-DESPUES");

        const std::optional<Rechazo> r = copioEncabezado(f, ds);
        QVERIFY(r);
        QCOMPARE(r->mensajes, QStringList{QStringLiteral("Debe indicar el Manifiesto de Salida.")});
        QCOMPARE(r->foco, QStringLiteral("manifiesto"));
        QCOMPARE(ds.numero, f.numero);
        QCOMPARE(ds.TpoTmt, QStringLiteral("G"));
        QCOMPARE(ds.DepDest, QStringLiteral("912"));
        // The manifest is stored before it is judged, and stored as typed, so three blanks are
        // still three blanks. After a refusal the header is partly changed, and a caller must not
        // treat it as untouched.
        QCOMPARE(ds.ManDes, manifiesto);
        QCOMPARE(ds.FechaManDes, QStringLiteral("20240315"));
        // The record type is set before the manifest check and the state after it, so a refused
        // copy leaves the new M next to the old state 3.
        QCOMPARE(ds.TpoRgC, QStringLiteral("M"));
        QCOMPARE(ds.estado, 3);
        QCOMPARE(ds.MatTractor, QStringLiteral("ANTES"));
        QCOMPARE(ds.viaTransporte, 6);
        QCOMPARE(ds.idtransaccion, QStringLiteral("T-ANTES"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included below it.
// Without that include the meta-object code would not be compiled with the class and linking would
// fail.
NORVA_DB_TEST_MAIN(DsChecksTest)
#include "ds_checks_test.moc"
