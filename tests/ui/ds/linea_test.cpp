/*
 * Checks how a DS line, its cargo associations and their container links are entered, first with
 * plain form structs passed to the accept functions, then through the dialogs driven by clicks,
 * keys and scripted answers. An accept function either returns a Rechazo with message and control
 * name and leaves the model alone, or returns nothing and has written the model. The dialogs work
 * on the model objects themselves, so tests look at the line after each click. One DS from m_base
 * serves the whole run; a test that needs it blanks it first with dsConUnaLinea or Inicializar. A
 * modal dialog's script is queued before the click that opens it, because that click returns only
 * once the dialog has closed.
 */
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"


#include <model/catalogs/bultos.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <ui/ds/ds_formagregarcont.h>
#include <ui/ds/ds_formasocmanif.h>
#include <ui/ds/ds_formasocstock.h>
#include <ui/ds/ds_formcontenedor.h>
#include <ui/ds/ds_formlinea.h>
#include <ui/ds/linea_checks.h>
#include <ui/shared_objects.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QLocale>

#include <memory>

using norva::test::como;
using norva::test::control;
using norva::test::elijo;

using namespace norva;
using norva::test::PresenterCall;
using norva::ui::Rechazo;
using norva::ui::rechazo;

namespace {

// dsConUnaLinea puts exactly these two containers into the DS. Tests count on that: with both
// linked to an association, "Agregar" has no candidate left, and after deleting an association the
// DS must still hold 2.
const QString kCont1 = QStringLiteral("MSCU-123456-7");
const QString kCont2 = QStringLiteral("TGHU-765432-1");

// Every value of a line and of its associations and links, one per entry, to
// compare a line before and after.
QStringList valores(const model::ds_linea &l)
{
    // QString::number writes a floating value with six significant digits, so 340.25 stays
    // "340.25" but 1234.567 becomes "1234.57". A change beyond the sixth digit would go unseen in
    // a comparison of two lists. A field added to the line must be added here too, or the refusal
    // and cancel tests will not notice when it changes.
    QStringList v{l.PuerEmb,
                  l.PuerDestino,
                  l.PuerDescarga,
                  l.Marcas,
                  l.Descripcion,
                  l.TpoBul,
                  QString::number(l.CntBul),
                  QString::number(l.PesBru),
                  QString::number(l.DTDCons),
                  l.NDCons,
                  l.NbCons,
                  l.TipoReg,
                  QString::number(l.estado),
                  l.ncm,
                  QString::number(l.valor),
                  QString::number(l.moneda),
                  QString::number(l.PaisDestino)};
    // The entry with the index keeps the associations apart. Swapping two associations, or moving
    // a link from one to the next, gives another list even when the set of values is the same.
    for (int j = 0; j < l.asociaciones.Count(); ++j) {
        const model::ds_asociacion &a = *l.asociaciones.getitem(j);
        v << QStringLiteral("asociacion %1").arg(j) << QString::number(a.tipo_transporte)
          << QString::number(a.tipo_manifiesto) << a.numero_manif << a.cod_recinto << a.arribo << a.numero_conoc
          << QString::number(a.numero_linea) << a.cod_depo << QString::number(a.ano_mov) << QString::number(a.nro_stock)
          << QString::number(a.cant_bultos) << QString::number(a.bruto) << a.tipo_reg << QString::number(a.tipo)
          << QString::number(a.estado);
        // Links follow directly after their own association, so the list also records which
        // association holds each link and in what order.
        for (int k = 0; k < a.contenedores.Count(); ++k) {
            const model::ds_contenedor_asoc &c = *a.contenedores.getitem(k);
            v << c.numero << QString::number(c.cant_bultos) << QString::number(c.peso_bruto) << c.tipo_reg
              << QString::number(c.estado);
        }
    }
    return v;
}

// Adds a manifest association to the line and returns it, so a caller can set further fields on
// it. Only number, packages and weight vary. The mark tipo_reg stays as add() left it; tests that
// look at the mark set it themselves.
model::ds_asociacion *manifiesto(model::ds_linea &l, const QString &numero, double bultos, double bruto)
{
    model::ds_asociacion *a = l.asociaciones.add();
    a->tipo = 0;
    // In modificarAsociaciones the manifest dialog shows this transport 6 as "CARRETERO" and the
    // manifest kind 1 as "EGRESO".
    a->tipo_transporte = 6;
    a->tipo_manifiesto = 1;
    a->numero_manif = numero;
    a->cod_recinto = QStringLiteral("1402");
    // The model holds the date as year, month, day without separators, while the dialog shows and
    // reads day first: "20240315" appears as "15/03/2024".
    a->arribo = QStringLiteral("20240315");
    a->numero_conoc = QStringLiteral("AB12");
    a->numero_linea = 7;
    a->cant_bultos = bultos;
    a->bruto = bruto;
    return a;
}

// Adds a stock association, the other kind: tipo 1 instead of 0, identified by warehouse, year and
// stock number. The manifest fields stay as add() left them, not as the single blanks that
// aceptoStock writes there.
model::ds_asociacion *stock(model::ds_linea &l, const QString &depo, double numero, double bultos, double bruto)
{
    model::ds_asociacion *a = l.asociaciones.add();
    a->tipo = 1;
    a->cod_depo = depo;
    a->ano_mov = 2024;
    a->nro_stock = numero;
    a->cant_bultos = bultos;
    a->bruto = bruto;
    return a;
}

// Links a container number to an association without looking it up in the DS.
// modificarAsociaciones uses this to link a number the DS does not hold. Without a mark the link
// has an empty tipo_reg, which the container list shows as "Sin Operacion".
model::ds_contenedor_asoc *vinculo(model::ds_asociacion &a, const QString &numero, const QString &marca = QString())
{
    model::ds_contenedor_asoc *v = a.contenedores.add();
    v->numero = numero;
    v->tipo_reg = marca;
    return v;
}

// A form that passes each check of aceptoLinea. A test spoils one field and can then be sure that
// the refusal comes from that field. The blanks before the amount and the 13 character ncm are
// there on purpose: lineaWrites checks that they end up as 1500.75 and "8708.99.90".
ui::ds::LineaForm lineaValida()
{
    ui::ds::LineaForm f;
    f.bultos = QStringLiteral("10");
    f.bruto = QStringLiteral("250.5");
    f.tipoBulto = QStringLiteral("CAJAS");
    f.consignatario = QStringLiteral("IMPORTADORA SUR");
    f.marcas = QStringLiteral("S/M");
    f.descripcion = QStringLiteral("REPUESTOS");
    f.embarque = QStringLiteral("UY MVD");
    f.destino = QStringLiteral("BR RIG");
    f.descarga = QStringLiteral("BR POA");
    f.pais = QStringLiteral("BRASIL");
    f.ncm = QStringLiteral("8708.99.90.00");
    f.valor = QStringLiteral("  1500.75");
    f.moneda = QStringLiteral("DOLAR");
    f.asociaciones = 1;
    return f;
}

// Catalogue lookups with fixed answers, so the checks run without the database catalogues. Each
// answer can be told from its input: a place "UY MVD" comes back as "<UY MVD>", so a line that
// holds the brackets proves that the lookup was used.
ui::ds::CatalogosLinea catalogosDePrueba()
{
    ui::ds::CatalogosLinea c;
    // An unknown kind gives an empty code, and aceptoLinea takes that as no kind declared. The row
    // with "BOLSAS" relies on it.
    c.codigoBulto = [](const QString &n) { return n == QLatin1String("CAJAS") ? QStringLiteral("CJ") : QString(); };
    // Without a hit the answer is nullopt, not an empty consignee. aceptoLinea then stores the
    // typed name and leaves the document type and number of the line as they were.
    c.consignatario = [](const QString &n) -> std::optional<ui::ds::ConsignatarioHallado> {
        if (n != QLatin1String("IMPORTADORA SUR"))
            return std::nullopt;
        return ui::ds::ConsignatarioHallado{2, QStringLiteral("210000000019"), QStringLiteral("IMPORTADORA SUR SA")};
    };
    c.codigoLugar = [](const QString &t) { return QStringLiteral("<%1>").arg(t); };
    c.codigoPais = [](const QString &) { return 76; };
    c.codigoMoneda = [](const QString &) { return 2225; };
    return c;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and feeds a slot from the one of the
// same name ending in _data, once per row. The slots share the DS, the catalogues and the database
// of m_base, so a test must not count on what an earlier one left in the DS.
class LineaTest : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase and released in cleanupTestCase. The three accessors below dereference
    // it, so they are valid only between those two, which covers the test slots but not the
    // constructor or destructor of this class.
    std::unique_ptr<test::UiBase> m_base;

    ui::ObjetosCompartidos &o() { return m_base->objetos(); }
    model::ds_cabezal &ds() { return *o().ds_cabezal; }
    const ui::ds::CatalogosDs &catalogos() { return m_base->catalogosDs(); }

    // A blank DS of the operation type at the office, with two containers.
    model::ds_linea &dsConUnaLinea(const QString &tipo, int aduana)
    {
        // The DS is the same object for the whole run. Without this the containers and lines of
        // the previous test would still be in it and the counts below would be wrong. It also
        // means that a DS number must be set after calling this method, as quitoVinculoManif does.
        ds().Inicializar();
        ds().TpoTmt = tipo;
        ds().CodAdu = aduana;
        // The containers carry no mark of their own. That is why quitoVinculoManif can expect an
        // empty mark on a container that was kept, and "B" only where the removal marked it.
        for (const QString &numero : {kCont1, kCont2}) {
            model::ds_contenedor *c = ds().contenedores.Add();
            c->Numero = numero;
            c->Tamano = QStringLiteral("20");
        }
        model::ds_linea &l = *ds().lineas.Add();
        l.Descripcion = QStringLiteral("REPUESTOS");
        l.Marcas = QStringLiteral("S/M");
        // Without associations the dialog shows these two values as "12.000" and "340.250". With
        // associations it shows their sums instead, so the numbers are chosen not to match any sum
        // used in the tests.
        l.CntBul = 12;
        l.PesBru = 340.25;
        // The first kind of the catalogue, so that the combo finds it and "Aceptar" gets past the
        // kind check. lineaTipoYCodigoDeBulto relies on it being item 0 and picks items 1 and 2,
        // so that each choice is a real change.
        l.TpoBul = o().bultos->datos().get_item(0).codigo;
        // A name the consignee combo does not list. The dialog must show it and give it back
        // unchanged, which lineaCargoForm and lineaOk check.
        l.NbCons = QStringLiteral("CONSIGNATARIO LIBRE");
        l.PuerEmb = QStringLiteral("UY MVD");
        l.valor = 1234.5;
        // Starts as "A" so that a rewrite is visible: accepting with alta false turns it into "M",
        // while a refusal must leave the "A".
        l.TipoReg = QStringLiteral("A");
        return l;
    }

    // Builds the dialog on the line itself, not on a copy, and fills the controls. It neither
    // shows nor runs the dialog; tests about focus, visibility or mouse positions call show()
    // themselves. The line must outlive the returned dialog. With alta true an accepted line gets
    // the mark "A", otherwise "M".
    std::unique_ptr<ui::Tds_frmlinea> abroLinea(model::ds_linea &l, bool alta = false)
    {
        auto d = std::make_unique<ui::Tds_frmlinea>(ds(), l, alta, catalogos(), *o().consignatario, *o().lugares);
        d->cargo_form();
        return d;
    }

    // Leaves exactly one row both selected and current, whichever of the two a command goes by.
    // Clearing first matters because an earlier row could otherwise stay selected. Rows count from
    // 0 and the row must exist: topLevelItem gives a null pointer beyond the end. Callers select
    // again before each command that needs a row, and do not count on the selection surviving the
    // last one.
    static void eligoFila(QTreeWidget *lista, int fila)
    {
        lista->clearSelection();
        lista->topLevelItem(fila)->setSelected(true);
        lista->setCurrentItem(lista->topLevelItem(fila));
    }

    // Fills the manifest dialog with an acceptable association.
    void llenoManifiesto(ui::Tds_formmanif &m, const QString &numero)
    {
        control<QComboBox>(m, "tipo_manif")->setCurrentIndex(0);
        control<QComboBox>(m, "tipo_trans")->setCurrentIndex(control<QComboBox>(m, "tipo_trans")->findText(QStringLiteral("CARRETERO")));
        control<QLineEdit>(m, "nro_manif")->setText(numero);
        // The date edit shows its separators itself, so only the eight digits are typed. The
        // cursor has to stand at the start first, or the digits would fall into the wrong places;
        // from position 0 they read 05/03/2025.
        control<QLineEdit>(m, "fecha")->setFocus();
        control<QLineEdit>(m, "fecha")->setCursorPosition(0);
        QTest::keyClicks(control<QLineEdit>(m, "fecha"), QStringLiteral("05032025"));
        // Typed in small letters on purpose: the stored number is "BL9Z", so the edit has to raise
        // the letters.
        QTest::keyClicks(control<QLineEdit>(m, "nro_conoc"), QStringLiteral("bl9z"));
        QTest::keyClicks(control<QLineEdit>(m, "linea"), QStringLiteral("3"));
        control<QComboBox>(m, "dep_entr")->setCurrentIndex(control<QComboBox>(m, "dep_entr")->findData(test::semilla::depositoCatorceB));
        QTest::keyClicks(control<QLineEdit>(m, "bultos"), QStringLiteral("4"));
        QTest::keyClicks(control<QLineEdit>(m, "bruto"), QStringLiteral("120.5"));
    }

private Q_SLOTS:
    // Runs once before the first test. The place and the warehouse are added here and not in a
    // test, because several tests need them and the DS they blank does not hold them.
    void initTestCase()
    {
        m_base = std::make_unique<test::UiBase>(QStringLiteral("LINEA"));
        // What the tests select beyond the shared seed: the place reference the
        // office 14 rule selects and a warehouse 123 of that office.
        o().lugares->alta_referencia(QStringLiteral("UY NVP"), QStringLiteral("UY NVP"), QStringLiteral("NUEVA PALMIRA"));
        // The stock dialog must find this warehouse by code and by name:
        // stockNuevaTomaDepositoDelPrimero expects "DEPOSITO CIENTO VEINTITRES" for code 123, and
        // lineaConAmbasAsociaciones picks it from the code combo. It belongs to office 14, the
        // office both tests use.
        test::exec(m_base->conn(),
                   QStringLiteral("insert into DUA00014 (codigo,nombre,aduana,facturacion,desglose,depo_zf) "
                                  "values (123,'DEPOSITO CIENTO VEINTITRES',14,0,0,0)"));
    }

    void cleanupTestCase() { m_base.reset(); }

    // The place of shipment the line dialog puts over the line's own.
    void embarqueDeOficina_data()
    {
        QTest::addColumn<int>("aduana");
        QTest::addColumn<QString>("embarque"); // empty: the line's own stays
        QTest::newRow("office 14") << 14 << "UY NVP";
        QTest::newRow("Montevideo") << 1 << "";
        QTest::newRow("no office") << 0 << "";
    }
    void embarqueDeOficina()
    {
        QFETCH(int, aduana);
        QFETCH(QString, embarque);
        // An empty column is turned into an optional without a value. A function that answered an
        // empty text for office 1 would fail here, since an optional holding "" differs from one
        // holding nothing; the empty text would blank the place of the line.
        QCOMPARE(ui::ds::embarqueDeOficina(aduana),
                 embarque.isEmpty() ? std::optional<QString>() : std::optional<QString>(embarque));
    }

    // "Desde Stock" starts the new association in the first one's warehouse.
    void agregoAsociacionStock_data()
    {
        QTest::addColumn<QString>("primera"); // the first association: "stock", "manifiesto" or none
        QTest::addColumn<QString>("deposito");
        QTest::newRow("first of the line: its own, empty") << "" << "";
        QTest::newRow("after a stock association") << "stock" << "123";
        QTest::newRow("after a manifest association") << "manifiesto" << " ";
    }
    // The warehouse comes from the association at index 0 whatever its kind. After a manifest
    // association that is the single blank which aceptoManif writes into cod_depo, so the new
    // association starts with a blank and no warehouse.
    void agregoAsociacionStock()
    {
        QFETCH(QString, primera);
        QFETCH(QString, deposito);
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        if (primera == QLatin1String("stock"))
            stock(l, QStringLiteral("123"), 9, 1, 1);
        else if (primera == QLatin1String("manifiesto"))
            manifiesto(l, QStringLiteral("777"), 1, 1)->cod_depo = QStringLiteral(" ");
        // The count before the call is also the index the new association must have: with one
        // association present, it has to be added at index 1, behind the others, and be the object
        // that was returned.
        const int antes = l.asociaciones.Count();
        model::ds_asociacion *a = ui::ds::agregoAsociacionStock(l);
        QCOMPARE(l.asociaciones.Count(), antes + 1);
        QCOMPARE(l.asociaciones.getitem(antes), a);
        QCOMPARE(a->tipo_reg, QStringLiteral("A"));
        QCOMPARE(a->cod_depo, deposito);
    }

    // The seals a container dialog leaves replace the container's own.
    void reemplazoPrecintos_data()
    {
        QTest::addColumn<QStringList>("textos");
        QTest::addColumn<QStringList>("precintos");
        // The edits of the dialog keep their places, so a gap in the middle is normal input. "P1",
        // "", "P3", "" gives two seals, "P1" and "P3", and no empty seal between them.
        QTest::newRow("blanks skipped, order kept") << QStringList{"P1", "", "P3", ""} << QStringList{"P1", "P3"};
        QTest::newRow("all blank: none left") << QStringList{"", "", "", ""} << QStringList{};
        QTest::newRow("four") << QStringList{"A", "B", "C", "D"} << QStringList{"A", "B", "C", "D"};
    }
    void reemplazoPrecintos()
    {
        QFETCH(QStringList, textos);
        QFETCH(QStringList, precintos);
        model::ds_contenedor c;
        // The old seals carry the mark "M" and state 3. If the function reused them and only
        // changed the text, the checks for "A" and 0 below would catch it.
        for (const QString &viejo : {QStringLiteral("VIEJO1"), QStringLiteral("VIEJO2")}) {
            model::ds_precinto *p = c.precintos.add();
            p->precinto = viejo;
            p->tipo_reg = QStringLiteral("M");
            p->estado = 3;
        }
        ui::ds::reemplazoPrecintos(c, textos);
        // When all texts are blank the loop runs zero times and checks nothing; the comparison of
        // the lists after it is what proves that the old seals are gone.
        QStringList leidos;
        for (int i = 0; i < c.precintos.Count(); ++i) {
            const model::ds_precinto &p = *c.precintos.getitem(i);
            leidos << p.precinto;
            QCOMPARE(p.tipo_reg, QStringLiteral("A"));
            QCOMPARE(p.estado, 0);
        }
        QCOMPARE(leidos, precintos);
    }

    // ---- the decisions, without a window ----

    void lineaChecks_data()
    {
        // A row names one field of the valid form and the text to put into it; an empty field name
        // leaves the form valid. An empty message means the form must be accepted. An empty focus
        // means the refusal names no control, as with packages and weight, whose edits are
        // disabled for a type D line.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("llevaAsociacion");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");

        const QString bultos = QStringLiteral("Cantidad de Bultos incorrecta");
        QTest::newRow("valid") << QString() << QString() << true << QString() << QString();
        QTest::newRow("packages 0") << "bultos" << "0" << true << bultos << QString();
        QTest::newRow("packages negative") << "bultos" << "-2" << true << bultos << QString();
        // The comma ends the number, so "0,5" reads as 0 and is refused. By the same rule "1,5"
        // would be taken as 1.
        QTest::newRow("packages with decimal comma") << "bultos" << "0,5" << true << bultos << QString();
        QTest::newRow("packages after blanks") << "bultos" << "   3.5" << true << QString() << QString();
        QTest::newRow("packages with text") << "bultos" << "abc" << true << bultos << QString();
        QTest::newRow("packages 1e400") << "bultos" << "1e400" << true << bultos << QString();
        QTest::newRow("packages in exponent form") << "bultos" << "5E2" << true << bultos << QString();
        QTest::newRow("packages inf") << "bultos" << "inf" << true << bultos << QString();
        QTest::newRow("packages nan") << "bultos" << "nan" << true << bultos << QString();
        // Text after the number is ignored, so this is accepted as 12 packages. "abc" in the row
        // above has no number at the start, reads as 0 and is refused.
        QTest::newRow("packages with their unit") << "bultos" << "12 cajas" << true << QString() << QString();
        // 400 nines are only digits, but the value is beyond the largest double, about 1.8e308.
        // The reading gives 0 for it, and a weight of 0 is refused.
        QTest::newRow("weight of 400 digits") << "bruto" << QString(400, u'9') << true << "Peso bruto incorrecto"
                                              << QString();
        QTest::newRow("weight infinity") << "bruto" << "Infinity" << true << "Peso bruto incorrecto" << QString();
        QTest::newRow("weight 0") << "bruto" << "0.000" << true << "Peso bruto incorrecto" << QString();
        QTest::newRow("unknown package kind") << "tipoBulto" << "BOLSAS" << true << "Debe declarar tipo de bulto"
                                              << "tipo_bulto";
        // Three blanks count as no marks, so the check looks at the text without its outer blanks.
        QTest::newRow("marks blank") << "marcas" << "   " << true << "Debe declarar las marcas y numeros" << "marcas";
        QTest::newRow("description empty") << "descripcion" << "" << true << "Debe declarar descripcion de mercaderia"
                                            << "descripcion";
        QTest::newRow("D without associations") << "asociaciones" << "0" << true
                                                << "Debe declarar Asociaciones de cargas a afectar" << "descripcion";
        // llevaAsociacion is false for the types that can do without associations. The same form
        // with 0 associations that the row above refuses is then accepted.
        QTest::newRow("Z without associations") << "asociaciones" << "0" << false << QString() << QString();
    }

    // The first failing check answers; a refusal writes nothing into the line.
    void lineaChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(bool, llevaAsociacion);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);

        // Starts from a fresh valid form for each row, so only the named field can cause the
        // refusal.
        ui::ds::LineaForm f = lineaValida();
        if (campo == QLatin1String("bultos"))
            f.bultos = valor;
        else if (campo == QLatin1String("bruto"))
            f.bruto = valor;
        else if (campo == QLatin1String("tipoBulto"))
            f.tipoBulto = valor;
        else if (campo == QLatin1String("marcas"))
            f.marcas = valor;
        else if (campo == QLatin1String("descripcion"))
            f.descripcion = valor;
        else if (campo == QLatin1String("asociaciones"))
            f.asociaciones = valor.toInt();

        // The line is marked "A" and holds values other than those of the form. Anything written
        // before a refusal would therefore show up in the comparison with antes.
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        const QStringList antes = valores(l);
        const std::optional<Rechazo> no = ui::ds::aceptoLinea(f, llevaAsociacion, false, catalogosDePrueba(), l);
        if (mensaje.isEmpty()) {
            // The message is built only if there is a refusal to read; with an accepted form the
            // optional is empty.
            QVERIFY2(!no, qPrintable(no ? no->mensajes.join(u'\n') : QString()));
            QCOMPARE(l.TipoReg, QStringLiteral("M"));
        } else {
            // QVERIFY leaves the test when it fails, so the lines below can dereference the
            // refusal.
            QVERIFY(no);
            QCOMPARE(no->mensajes, QStringList{mensaje});
            QCOMPARE(no->foco, foco);
            QCOMPARE(valores(l), antes);
        }
    }

    // Checks run in the dialog's order: the first of two faults answers.
    void lineaChecksOrder()
    {
        // Two faults at once: empty marks and a weight of -1. The weight is checked before the
        // marks, so only its message comes back, without a control to focus. Reordering the checks
        // in aceptoLinea would change the answer.
        ui::ds::LineaForm f = lineaValida();
        f.marcas.clear();
        f.bruto = QStringLiteral("-1");
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        QCOMPARE(ui::ds::aceptoLinea(f, true, true, catalogosDePrueba(), l),
                 std::optional<Rechazo>(rechazo(QStringLiteral("Peso bruto incorrecto"))));
    }

    void lineaWrites_data()
    {
        QTest::addColumn<bool>("alta");
        QTest::addColumn<QString>("consignatario");
        QTest::addColumn<int>("tipoDoc");
        QTest::addColumn<QString>("nroDoc");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("marca");

        // The two rows differ in both the consignee and alta. A known name brings type, number and
        // full name from the lookup, while "OTRO" keeps the 5 and "X1" the line had before and
        // takes the typed name.
        QTest::newRow("new line, known consignee")
            << true << "IMPORTADORA SUR" << 2 << "210000000019" << "IMPORTADORA SUR SA" << "A";
        QTest::newRow("numbered line, typed consignee") << false << "OTRO" << 5 << "X1" << "OTRO" << "M";
    }

    void lineaWrites()
    {
        QFETCH(bool, alta);
        QFETCH(QString, consignatario);
        QFETCH(int, tipoDoc);
        QFETCH(QString, nroDoc);
        QFETCH(QString, nombre);
        QFETCH(QString, marca);

        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        // A document set beforehand. For the unknown consignee it has to survive; for the known
        // one it has to be replaced by 2 and "210000000019".
        l.DTDCons = 5;
        l.NDCons = QStringLiteral("X1");
        ui::ds::LineaForm f = lineaValida();
        f.consignatario = consignatario;
        QVERIFY(!ui::ds::aceptoLinea(f, true, alta, catalogosDePrueba(), l));
        QCOMPARE(l.CntBul, 10.0);
        QCOMPARE(l.PesBru, 250.5);
        QCOMPARE(l.TpoBul, QStringLiteral("CJ"));
        QCOMPARE(l.DTDCons, tipoDoc);
        QCOMPARE(l.NDCons, nroDoc);
        QCOMPARE(l.NbCons, nombre);
        QCOMPARE(l.Marcas, QStringLiteral("S/M"));
        QCOMPARE(l.Descripcion, QStringLiteral("REPUESTOS"));
        QCOMPARE(l.PuerEmb, QStringLiteral("<UY MVD>"));
        QCOMPARE(l.PuerDestino, QStringLiteral("<BR RIG>"));
        QCOMPARE(l.PuerDescarga, QStringLiteral("<BR POA>"));
        QCOMPARE(l.PaisDestino, 76);
        // The form holds "8708.99.90.00". The model takes ten characters, points included, so the
        // last three are cut off.
        QCOMPARE(l.ncm, QStringLiteral("8708.99.90"));
        QCOMPARE(l.valor, 1500.75);
        QCOMPARE(l.moneda, 2225);
        QCOMPARE(l.TipoReg, marca);
    }

    // Rows work as in lineaChecks_data, but here each refusal names a control, the one the dialog
    // then focuses. An empty message again means accepted.
    void manifChecks_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");

        QTest::newRow("valid") << QString() << QString() << QString() << QString();
        QTest::newRow("no manifest kind") << "tipoManif" << "-1" << "Debe seleccionar tipo de Manifiesto" << "tipo_manif";
        QTest::newRow("no manifest number") << "nroManif" << "" << "Debe indicar numero de Manifiesto" << "nro_manif";
        // The underscores are what the date edit shows for places not yet typed. A date counts
        // only when it is complete and exists in the calendar, so 31/02/2024 is refused like a
        // blank one.
        QTest::newRow("date left blank") << "fecha" << "__/__/____" << "Fecha de Manifiesto invalida" << "fecha";
        QTest::newRow("date half typed") << "fecha" << "12/03/2_____" << "Fecha de Manifiesto invalida" << "fecha";
        QTest::newRow("no such day") << "fecha" << "31/02/2024" << "Fecha de Manifiesto invalida" << "fecha";
        QTest::newRow("no bill") << "nroConoc" << "" << "Debe indicar numero de Conocimiento" << "nro_conoc";
        QTest::newRow("bill line 0") << "linea" << "0" << "Debe indicar numero de Linea" << "linea";
        QTest::newRow("bill line blank") << "linea" << "" << "Debe indicar numero de Linea" << "linea";
        QTest::newRow("packages 0") << "bultos" << "0" << "Cantidad de Bultos incorrecta" << "bultos";
        QTest::newRow("weight 0") << "bruto" << "0" << "Peso Bruto incorrecto" << "bruto";
        // Read up to the comma, "0,75" is 0 and is refused, although the user meant a positive
        // weight.
        QTest::newRow("weight with decimal comma") << "bruto" << "0,75" << "Peso Bruto incorrecto" << "bruto";
        QTest::newRow("packages 1e400") << "bultos" << "1e400" << "Cantidad de Bultos incorrecta" << "bultos";
        QTest::newRow("weight inf") << "bruto" << "inf" << "Peso Bruto incorrecto" << "bruto";
        QTest::newRow("bill line in exponent form") << "linea" << "1e3" << "Debe indicar numero de Linea" << "linea";
    }

    // A refusal leaves the association as it was; an acceptance writes every field.
    void manifChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);

        // Valid values for each field, chosen to differ from those of the association below, so a
        // field that was not written is noticed.
        ui::ds::ManifForm f;
        f.tipoManif = 1;
        f.tipoTransporte = 6;
        f.nroManif = QStringLiteral("00012345");
        f.fecha = QStringLiteral("05/03/2025");
        f.nroConoc = QStringLiteral("BL9Z");
        f.linea = QStringLiteral("3");
        f.recinto = 1402;
        f.bultos = QStringLiteral(" 4");
        f.bruto = QStringLiteral("120.5");
        if (campo == QLatin1String("tipoManif"))
            f.tipoManif = valor.toInt();
        else if (campo == QLatin1String("nroManif"))
            f.nroManif = valor;
        else if (campo == QLatin1String("fecha"))
            f.fecha = valor;
        else if (campo == QLatin1String("nroConoc"))
            f.nroConoc = valor;
        else if (campo == QLatin1String("linea"))
            f.linea = valor;
        else if (campo == QLatin1String("bultos"))
            f.bultos = valor;
        else if (campo == QLatin1String("bruto"))
            f.bruto = valor;

        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        // The association starts as a stock one. Accepting the manifest form must therefore also
        // change the kind and wipe warehouse, year and stock number, which the checks for " ", 0
        // and 0.0 below confirm.
        model::ds_asociacion &a = *stock(l, QStringLiteral("123"), 9, 1, 1);
        a.tipo_reg = QStringLiteral("A");
        const QStringList antes = valores(l);
        const std::optional<Rechazo> no = ui::ds::aceptoManif(f, a);
        if (!mensaje.isEmpty()) {
            // Message and control are compared together, then the whole line. Leaving here keeps
            // the checks for an accepted form from running on a refused one.
            QCOMPARE(no, std::optional<Rechazo>(rechazo(mensaje, foco)));
            QCOMPARE(valores(l), antes);
            return;
        }
        QVERIFY(!no);
        QCOMPARE(a.tipo_transporte, 6);
        QCOMPARE(a.tipo_manifiesto, 1);
        QCOMPARE(a.numero_manif, QStringLiteral("00012345"));
        QCOMPARE(a.cod_recinto, QStringLiteral("1402"));
        // 05/03/2025 is read day first, so it must be stored as March 5, "20250305".
        QCOMPARE(a.arribo, QStringLiteral("20250305"));
        QCOMPARE(a.numero_conoc, QStringLiteral("BL9Z"));
        QCOMPARE(a.numero_linea, 3);
        QCOMPARE(a.cod_depo, QStringLiteral(" "));
        QCOMPARE(a.ano_mov, 0);
        QCOMPARE(a.nro_stock, 0.0);
        QCOMPARE(a.tipo, 0);
        QCOMPARE(a.cant_bultos, 4.0);
        QCOMPARE(a.bruto, 120.5);
        QCOMPARE(a.tipo_reg, QStringLiteral("A")); // no link marked "B"
    }

    void stockChecks_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");

        // The fields are checked in the order of the rows: warehouse, stock number, year,
        // packages, weight. stockDialogo meets the first and the third of these refusals in the
        // dialog.
        QTest::newRow("valid") << QString() << QString() << QString() << QString();
        QTest::newRow("no warehouse") << "depo" << "" << "Debe indicar Deposito de Carga" << "depo";
        QTest::newRow("stock number 0") << "nroStock" << "0" << "Debe indicar numero de Stock del deposito"
                                        << "nro_stock";
        QTest::newRow("stock number negative") << "nroStock" << "-15" << "Debe indicar numero de Stock del deposito"
                                               << "nro_stock";
        // The year edit shows underscores for digits not typed yet. All four digits are needed:
        // "20__" is refused and not read as the year 20.
        QTest::newRow("year blank") << "anoMov" << "____" << "Debe indicar año del mov. de stock" << "ano_mov";
        QTest::newRow("year half typed") << "anoMov" << "20__" << "Debe indicar año del mov. de stock" << "ano_mov";
        QTest::newRow("packages 0") << "bultos" << "" << "Cantidad de Bultos incorrecta" << "bultos";
        QTest::newRow("weight negative") << "bruto" << "-1" << "Peso Bruto incorrecto" << "bruto";
        QTest::newRow("stock number 1e400") << "nroStock" << "1e400" << "Debe indicar numero de Stock del deposito"
                                            << "nro_stock";
        QTest::newRow("packages nan") << "bultos" << "nan" << "Cantidad de Bultos incorrecta" << "bultos";
        QTest::newRow("weight 1E+999") << "bruto" << "1E+999" << "Peso Bruto incorrecto" << "bruto";
    }

    void stockChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);

        ui::ds::StockForm f;
        f.depoElegido = true;
        // The warehouse code is always set; depoElegido alone decides whether it counts. The row
        // "no warehouse" switches off that flag and keeps 1401, which must still be refused.
        f.depo = 1401;
        // Right aligned text as the dialog shows it. It has to read back as 555.
        f.nroStock = QStringLiteral("            555");
        f.anoMov = QStringLiteral("2023");
        f.bultos = QStringLiteral("8");
        f.bruto = QStringLiteral("99.125");
        if (campo == QLatin1String("depo"))
            f.depoElegido = false;
        else if (campo == QLatin1String("nroStock"))
            f.nroStock = valor;
        else if (campo == QLatin1String("anoMov"))
            f.anoMov = valor;
        else if (campo == QLatin1String("bultos"))
            f.bultos = valor;
        else if (campo == QLatin1String("bruto"))
            f.bruto = valor;

        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        // The reverse of manifChecks: a manifest association is turned into a stock one, so the
        // manifest fields must be wiped. Texts become a single blank, not an empty text, and
        // numbers become 0.
        model::ds_asociacion &a = *manifiesto(l, QStringLiteral("777"), 1, 1);
        // One link marked "B" is enough to mark the whole association "M" when it is accepted.
        // manifChecks has no such link, and there the mark stays "A".
        vinculo(a, kCont1, QStringLiteral("B"));
        const QStringList antes = valores(l);
        const std::optional<Rechazo> no = ui::ds::aceptoStock(f, a);
        if (!mensaje.isEmpty()) {
            QCOMPARE(no, std::optional<Rechazo>(rechazo(mensaje, foco)));
            QCOMPARE(valores(l), antes);
            return;
        }
        QVERIFY(!no);
        QCOMPARE(a.tipo_transporte, 0);
        QCOMPARE(a.tipo_manifiesto, 0);
        QCOMPARE(a.numero_manif, QStringLiteral(" "));
        QCOMPARE(a.cod_recinto, QStringLiteral(" "));
        QCOMPARE(a.arribo, QStringLiteral(" "));
        QCOMPARE(a.numero_conoc, QStringLiteral(" "));
        QCOMPARE(a.numero_linea, 0);
        QCOMPARE(a.cod_depo, QStringLiteral("1401"));
        QCOMPARE(a.ano_mov, 2023);
        QCOMPARE(a.nro_stock, 555.0);
        QCOMPARE(a.tipo, 1);
        QCOMPARE(a.cant_bultos, 8.0);
        QCOMPARE(a.bruto, 99.125);
        QCOMPARE(a.tipo_reg, QStringLiteral("M")); // a link is marked "B"
    }

    // Words for the mark of an association. The container lists in the association dialogs use
    // others: there "B" reads "Baja" and an empty mark "Sin Operacion", so this function must not
    // be used for them.
    void textos_data()
    {
        QTest::addColumn<QString>("marca");
        QTest::addColumn<QString>("accion");
        QTest::newRow("A") << "A" << "Alta";
        QTest::newRow("M") << "M" << "Modificación";
        QTest::newRow("B") << "B" << "Sin Operación";
        QTest::newRow("none") << "" << "Sin Operación";
    }

    void textos()
    {
        QFETCH(QString, marca);
        QFETCH(QString, accion);
        QCOMPARE(ui::ds::textoAccion(marca), accion);
    }

    // Blanks, a sign, digits and one "." make a number; what follows them is
    // ignored, an exponent or a value that is not finite gives none (0).
    void numeroLeido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("numero");
        // The rows fix where reading stops and what counts as no number. 0 stands for "no number",
        // so a caller cannot tell a typed 0 from unreadable text; the checks refuse both where a
        // positive value is needed.
        QTest::newRow("plain") << "12.5" << 12.5;
        QTest::newRow("sign and blanks") << "   +3" << 3.0;
        QTest::newRow("no integer part") << "-.25" << -0.25;
        QTest::newRow("point at the end") << "12." << 12.0;
        QTest::newRow("second point ends it") << "1.2.3" << 1.2;
        QTest::newRow("unit after it") << "7 bultos" << 7.0;
        // The blank ends the number before the e is seen, so this is 7 followed by text. Likewise
        // in "7each" no digit follows the e, so it is no exponent. Only an e with digits after it,
        // with or without a sign, makes the whole text invalid.
        QTest::newRow("a word with e after a blank") << "7 e5" << 7.0;
        QTest::newRow("e without digits after it") << "7each" << 7.0;
        QTest::newRow("exponent") << "1e400" << 0.0;
        QTest::newRow("exponent with sign") << "2.5E-3" << 0.0;
        QTest::newRow("inf") << "inf" << 0.0;
        QTest::newRow("negative infinity") << "-Infinity" << 0.0;
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("400 digits") << QString(400, u'9') << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        // Arabic digits one and two. Only 0 to 9 count, even though Unicode classes these as
        // digits as well.
        QTest::newRow("other digits") << QStringLiteral("\u0661\u0662") << 0.0;
    }

    void numeroLeido()
    {
        QFETCH(QString, texto);
        QFETCH(double, numero);
        // Doubles are compared with a relative tolerance, which shrinks to nothing when the
        // expected value is 0. The rows with 0.0 therefore pass only for an exact zero.
        QCOMPARE(ui::ds::numeroDe(texto), numero);
    }

    // Amounts are shown with "." whatever the locale, and read back the same.
    void numerosConPunto()
    {
        // The default constructor takes the current default locale, so this has to come before
        // setDefault or there would be nothing to go back to.
        const QLocale anterior;
        // German writes a decimal comma and groups thousands with a point, so any formatting that
        // followed the locale would turn 1234.5 into a text that numeroDe reads wrongly.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // numeroAncho pads on the left to 15 characters: 8 blanks and the 7 of "1234.50", or 12
        // blanks and "555". The second argument is the number of decimals. numeroCorto does not
        // pad.
        QCOMPARE(ui::ds::numeroAncho(1234.5, 2), QStringLiteral("        1234.50"));
        QCOMPARE(ui::ds::numeroAncho(555, 0), QStringLiteral("            555"));
        QCOMPARE(ui::ds::numeroCorto(12.0625, 3), QStringLiteral("12.063"));
        QCOMPARE(ui::ds::numeroDe(QStringLiteral("  -12.5kg")), -12.5);
        QCOMPARE(ui::ds::numeroDe(QStringLiteral("1,5")), 1.0);

        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        auto d = abroLinea(l);
        // The same locale, now through the dialog: the amount uses the wide form with two
        // decimals, the line's own weight the short form with three.
        QCOMPARE(control<QLineEdit>(*d, "valor")->text(), QStringLiteral("        1234.50"));
        QCOMPARE(control<QLineEdit>(*d, "bruto")->text(), QStringLiteral("340.250"));
        // The default locale belongs to the whole process; left in German it would reach the tests
        // that follow.
        QLocale::setDefault(anterior);
    }

    // Marking a container in one association marks it in every line.
    void marcaEnTodasLasLineas()
    {
        // Three links: kCont1 in two lines, and kCont2 beside the first of them. Marking kCont1
        // must reach the link of the other line, though only the own link is passed in, and must
        // leave kCont2 alone.
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        model::ds_asociacion &a = *manifiesto(l, QStringLiteral("1"), 1, 1);
        model::ds_contenedor_asoc *propio = vinculo(a, kCont1, QStringLiteral("A"));
        vinculo(a, kCont2, QStringLiteral("A"));
        model::ds_linea &otra = *ds().lineas.Add();
        model::ds_asociacion &b = *stock(otra, QStringLiteral("101"), 5, 1, 1);
        vinculo(b, kCont1, QStringLiteral("A"));
        ui::ds::marcoContenedor(ds(), *propio, QStringLiteral("B"));
        QCOMPARE(propio->tipo_reg, QStringLiteral("B"));
        QCOMPARE(b.contenedores.getitem(0)->tipo_reg, QStringLiteral("B"));
        QCOMPARE(a.contenedores.getitem(1)->tipo_reg, QStringLiteral("A"));
    }

    // numerado is the number of the DS, 0 meaning that it has none yet. Without a number an unused
    // container is removed for good; with one it stays in the DS marked "B". A container another
    // line uses stays without any mark.
    void quitoVinculoManif_data()
    {
        QTest::addColumn<bool>("otraLineaLoUsa");
        QTest::addColumn<int>("numerado");
        QTest::addColumn<bool>("quedaEnDs");
        QTest::addColumn<QString>("marcaContenedor");
        QTest::newRow("used by another line") << true << 0 << true << "";
        QTest::newRow("used only here") << false << 0 << false << "";
        QTest::newRow("used only here, numbered DS") << false << 4711 << true << "B";
    }

    // The manifest dialog's "Eliminar": the container leaves the DS only when
    // no other association uses it; the link leaves the association.
    void quitoVinculoManif()
    {
        QFETCH(bool, otraLineaLoUsa);
        QFETCH(int, numerado);
        QFETCH(bool, quedaEnDs);
        QFETCH(QString, marcaContenedor);

        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        // Set after dsConUnaLinea, which blanks the DS.
        ds().ds = numerado;
        model::ds_asociacion &a = *manifiesto(l, QStringLiteral("1"), 1, 1);
        model::ds_contenedor_asoc *v = vinculo(a, kCont1);
        // A second link that must survive, so the test sees that only the given link goes and the
        // rest of the association stays.
        vinculo(a, kCont2);
        if (otraLineaLoUsa)
            vinculo(*manifiesto(*ds().lineas.Add(), QStringLiteral("2"), 1, 1), kCont1);
        ui::ds::quitoVinculoManif(ds(), a, v);
        QCOMPARE(a.contenedores.Count(), 1);
        QCOMPARE(a.contenedores.getitem(0)->numero, kCont2);
        const model::ds_contenedor *c = ds().contenedores.doy_item(kCont1);
        // Compares presence first and reads the mark only if the container is there, because
        // doy_item gives a null pointer for a number the DS does not hold.
        QCOMPARE(c != nullptr, quedaEnDs);
        if (c)
            QCOMPARE(c->tipo_reg, marcaContenedor);
    }

    // The answers are given in the order of the lines. Without a DS number a confirmed link is
    // removed; with one it stays and is marked "B". A refused link keeps its "A", and the question
    // for the next link still comes.
    void quitoVinculosStock_data()
    {
        QTest::addColumn<int>("numerado");
        QTest::addColumn<QList<bool>>("respuestas");
        QTest::addColumn<QStringList>("quedan");   // links to kCont1 left, as line:mark
        QTest::newRow("unnumbered, both confirmed") << 0 << QList<bool>{true, true} << QStringList{};
        QTest::newRow("unnumbered, second refused") << 0 << QList<bool>{true, false} << QStringList{"1:A"};
        QTest::newRow("numbered, both confirmed") << 88 << QList<bool>{true, true} << QStringList{"0:B", "1:B"};
        QTest::newRow("numbered, first refused") << 88 << QList<bool>{false, true} << QStringList{"0:A", "1:B"};
    }

    // The stock dialog's "Eliminar" asks for every link to the container in
    // the DS; the container itself stays.
    void quitoVinculosStock()
    {
        QFETCH(int, numerado);
        QFETCH(QList<bool>, respuestas);
        QFETCH(QStringList, quedan);

        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        ds().ds = numerado;
        vinculo(*stock(l, QStringLiteral("101"), 1, 1, 1), kCont1, QStringLiteral("A"));
        model::ds_asociacion &otra = *stock(*ds().lineas.Add(), QStringLiteral("101"), 2, 1, 1);
        // A link to the other container stands before the one to remove, so the function has to go
        // by number and not take the first link of the association.
        vinculo(otra, kCont2, QStringLiteral("A"));
        vinculo(otra, kCont1, QStringLiteral("A"));
        int preguntas = 0;
        // QList::value gives false beyond the end of the list. An unexpected third question would
        // be refused quietly, but the counter would show 3 and the next check would fail.
        ui::ds::quitoVinculosStock(ds(), kCont1, [&] { return respuestas.value(preguntas++); });
        QCOMPARE(preguntas, 2);
        QStringList hay;
        for (int i = 0; i < ds().lineas.Count(); ++i) {
            // Both lines have one association each, so index 0 is enough. The entry joins line
            // index and mark: "1:B" is a link in the second line marked "B".
            const model::ds_asociacion &a = *ds().lineas.GetItem(i)->asociaciones.getitem(0);
            for (int k = 0; k < a.contenedores.Count(); ++k) {
                if (a.contenedores.getitem(k)->numero == kCont1)
                    hay << QStringLiteral("%1:%2").arg(i).arg(a.contenedores.getitem(k)->tipo_reg);
            }
        }
        QCOMPARE(hay, quedan);
        QCOMPARE(otra.contenedores.getitem(0)->numero, kCont2);
        QVERIFY(ds().contenedores.doy_item(kCont1));
    }

    // ---- the windows ----

    void lineaMuestraSumas_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("conAsociaciones");
        QTest::addColumn<bool>("editables");
        QTest::addColumn<QString>("bultos");
        QTest::addColumn<QString>("bruto");
        // The sums are 3 + 4.5 = 7.5 packages and 100 + 50.25 = 150.25 of weight, in the wide form
        // of 15 characters. Without associations the line's own 12 and 340.25 appear in the short
        // form. Type D keeps the edits disabled even then.
        QTest::newRow("D shows the sums") << "D" << true << false << "          7.500" << "        150.250";
        QTest::newRow("Z with associations") << "Z" << true << true << "          7.500" << "        150.250";
        QTest::newRow("G without associations") << "G" << false << true << "12.000" << "340.250";
        QTest::newRow("S") << "S" << false << true << "12.000" << "340.250";
        QTest::newRow("D without associations") << "D" << false << false << "12.000" << "340.250";
    }

    // Package and weight edits are typed in only for Z, G and S; with
    // associations they show the sums, and the list shows one row each.
    void lineaMuestraSumas()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, conAsociaciones);
        QFETCH(bool, editables);
        QFETCH(QString, bultos);
        QFETCH(QString, bruto);

        model::ds_linea &l = dsConUnaLinea(tipo, 1);
        if (conAsociaciones) {
            // The rows of the list are checked below in this order, so the manifest must be added
            // before the stock association. Each has its own mark, to show that the third column
            // comes from the association and not from the line.
            manifiesto(l, QStringLiteral("00001234"), 3, 100)->tipo_reg = QStringLiteral("M");
            stock(l, QStringLiteral("101"), 987, 4.5, 50.25)->tipo_reg = QStringLiteral("A");
        }
        auto d = abroLinea(l);
        QCOMPARE(control<QLineEdit>(*d, "bultos")->isEnabled(), editables);
        QCOMPARE(control<QLineEdit>(*d, "bruto")->isEnabled(), editables);
        QCOMPARE(control<QLineEdit>(*d, "bultos")->text(), bultos);
        QCOMPARE(control<QLineEdit>(*d, "bruto")->text(), bruto);
        QCOMPARE(control<QTreeWidget>(*d, "asociaciones")->topLevelItemCount(), l.asociaciones.Count());
        if (conAsociaciones) {
            const QTreeWidgetItem *m = control<QTreeWidget>(*d, "asociaciones")->topLevelItem(0);
            const QTreeWidgetItem *s = control<QTreeWidget>(*d, "asociaciones")->topLevelItem(1);
            QCOMPARE(QStringList({m->text(0), m->text(1), m->text(2)}),
                     QStringList({"MANIFIESTO", "00001234", "Modificación"}));
            QCOMPARE(QStringList({s->text(0), s->text(1), s->text(2)}),
                     QStringList({"MOV. STOCK", "            987", "Alta"}));
        }
    }

    // The controls show the line; a consignee and a place the combos do not
    // list are shown as stored, so opening and accepting keeps them.
    void lineaCargoForm()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        // The code is looked up by name, not written as a number, so the test follows whatever the
        // country catalogue holds.
        l.PaisDestino = o().TPaises->doy_codigo(QStringLiteral("BRASIL"));
        l.moneda = 76;
        l.ncm = QStringLiteral("8708999000");
        auto d = abroLinea(l);
        QCOMPARE(control<QLineEdit>(*d, "descripcion")->text(), l.Descripcion);
        QCOMPARE(control<QLineEdit>(*d, "marcas")->text(), l.Marcas);
        QCOMPARE(control<QComboBox>(*d, "tipo_bulto")->currentText(), o().bultos->doy_nombre(l.TpoBul));
        QCOMPARE(control<QComboBox>(*d, "cod_bulto")->currentText(), l.TpoBul);
        QCOMPARE(control<QComboBox>(*d, "consignatario")->currentText(), QStringLiteral("CONSIGNATARIO LIBRE"));
        QCOMPARE(control<QComboBox>(*d, "puerto_embarque")->currentText(), QStringLiteral("UY MVD"));
        QCOMPARE(control<QComboBox>(*d, "pais_destino")->currentText(), o().TPaises->doy_nombre(l.PaisDestino));
        QCOMPARE(control<QComboBox>(*d, "moneda")->currentText(), QStringLiteral("REAL BRASILERO"));
        QCOMPARE(control<QLineEdit>(*d, "ncm")->text(), QStringLiteral("8708999000"));
        // These limits cut what a user types. lineaConAmbasAsociaciones types 14 digits into ncm
        // and gets the first 10 stored.
        QCOMPARE(control<QLineEdit>(*d, "descripcion")->maxLength(), 85);
        QCOMPARE(control<QLineEdit>(*d, "marcas")->maxLength(), 60);
        QCOMPARE(control<QLineEdit>(*d, "ncm")->maxLength(), 10);
        for (QPushButton *b : {control<QPushButton>(*d, "btnEmbarque"), control<QPushButton>(*d, "btnDestino"), control<QPushButton>(*d, "btnDescarga")})
            QVERIFY(b->isEnabled());
        QVERIFY(control<QPushButton>(*d, "BitBtn1")->isDefault());
    }

    void lineaNuevoLugar_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("elegido"); // 0 shipment, 1 destination, 2 unloading
        QTest::newRow("Embarque") << "btnEmbarque" << 0;
        QTest::newRow("Destino") << "btnDestino" << 1;
        QTest::newRow("Descarga") << "btnDescarga" << 2;
    }

    // "Nuevo" beside a place defines a reference; its combo selects it, the
    // other two keep what they showed; a cancelled dialog changes nothing.
    void lineaNuevoLugar()
    {
        QFETCH(QString, boton);
        QFETCH(int, elegido);
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        // Shipment and destination start with the same place and unloading with none. A mix-up of
        // the combos would show whichever button is pressed.
        l.PuerEmb = QStringLiteral("UY MVD");
        l.PuerDestino = QStringLiteral("UY MVD");
        auto d = abroLinea(l);
        QComboBox *const lugares[] = {control<QComboBox>(*d, "puerto_embarque"), control<QComboBox>(*d, "puerto_destino"), control<QComboBox>(*d, "puerto_descarga")};
        QStringList antes;
        for (QComboBox *c : lugares)
            antes << c->currentText();
        test::ScopedModalScript script;
        QString codigo;
        // The first dialog is cancelled, the second filled in and accepted. Both answers are
        // queued before the first click, since the click does not return while its dialog is open.
        // The code is copied out because the checks need it after the dialog has closed.
        script->thenReject().then([&](QDialog &dialogo) {
            auto *pais = dialogo.findChild<QComboBox *>(QStringLiteral("pais"));
            elijo(pais, QStringLiteral("URUGUAY"));
            auto *lugar = dialogo.findChild<QComboBox *>(QStringLiteral("lugares"));
            elijo(lugar, QStringLiteral("MONTEVIDEO"));
            codigo = dialogo.findChild<QLineEdit *>(QStringLiteral("codigo"))->text();
            dialogo.accept();
        });
        auto *nuevo = d->findChild<QPushButton *>(boton);
        nuevo->click();
        // After the cancelled dialog all three combos must still show what they did, the one
        // beside the button included.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lugares[i]->currentText(), antes[i]);
        nuevo->click();
        // Shows that each click opened one dialog, and that it was the place dialog both times.
        QCOMPARE(script->shown(), (QStringList{QStringLiteral("Tlugar"), QStringLiteral("Tlugar")}));
        QVERIFY(!codigo.isEmpty());
        for (int i = 0; i < 3; ++i) {
            // The new reference is offered in all three combos, but only the one beside the
            // pressed button switches to it.
            QVERIFY(lugares[i]->findText(codigo) >= 0);
            QCOMPARE(lugares[i]->currentText(), i == elegido ? codigo : antes[i]);
        }
    }

    // Choosing a kind name selects its code and the other way round.
    void lineaTipoYCodigoDeBulto()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        auto d = abroLinea(l);
        // Items 1 and 2 and not 0, because the line already shows item 0 and choosing it again
        // would change nothing.
        const model::Tdato &otro = o().bultos->datos().get_item(1);
        elijo(control<QComboBox>(*d, "tipo_bulto"), otro.nombre);
        QCOMPARE(control<QComboBox>(*d, "cod_bulto")->currentText(), o().bultos->doy_codigo(otro.nombre));
        const QString codigo = o().bultos->datos().get_item(2).codigo;
        elijo(control<QComboBox>(*d, "cod_bulto"), codigo);
        QCOMPARE(control<QComboBox>(*d, "tipo_bulto")->currentText(), o().bultos->doy_nombre(codigo));
    }

    void lineaOk_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");
        QTest::newRow("D without associations") << "D" << "Debe declarar Asociaciones de cargas a afectar"
                                                << "descripcion";
        QTest::newRow("Z without associations") << "Z" << QString() << QString();
    }

    // The dialog's "Aceptar": the refusal message, the focus, and the dialog staying open.
    void lineaOk()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);

        test::ScopedRecordingPresenter presenter;
        model::ds_linea &l = dsConUnaLinea(tipo, 1);
        auto d = abroLinea(l, true);
        // Focus and visibility are checked below and mean nothing for a dialog that is not shown.
        d->show();
        // Puts the focus somewhere other than the expected control, so that finding it on
        // "descripcion" proves that the refusal moved it.
        control<QLineEdit>(*d, "marcas")->setFocus();
        QTest::mouseClick(control<QPushButton>(*d, "BitBtn1"), Qt::LeftButton);
        if (mensaje.isEmpty()) {
            QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList());
            QCOMPARE(d->result(), int(QDialog::Accepted));
            // The dialog was opened with alta true, so the accepted line is marked as new.
            QCOMPARE(l.TipoReg, QStringLiteral("A"));
            QCOMPARE(l.CntBul, 12.0);
            // A consignee and a place the combos do not list come back as they were.
            QCOMPARE(l.NbCons, QStringLiteral("CONSIGNATARIO LIBRE"));
            QCOMPARE(l.PuerEmb, QStringLiteral("UY MVD"));
        } else {
            QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList{mensaje});
            QVERIFY(d->isVisible());
            QCOMPARE(d->focusWidget()->objectName(), foco);
        }
    }

    // Typed as a user types: a count in exponent form is refused and the line
    // keeps its count; an invoice value too large to be finite is stored as 0.
    void lineaNumerosTecleados()
    {
        // Type Z, because only there can the packages edit be typed in. The text goes through the
        // edit and so also shows what the edit lets the user enter, unlike lineaChecks, which
        // fills the form struct directly.
        test::ScopedRecordingPresenter presenter;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        auto d = abroLinea(l, true);
        d->show();
        test::tipeo(control<QLineEdit>(*d, "bultos"), QStringLiteral("1e400"));
        QTest::mouseClick(control<QPushButton>(*d, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("Cantidad de Bultos incorrecta")});
        QVERIFY(d->isVisible());
        // The refused text must not have reached the line: it keeps the 12 from dsConUnaLinea.
        QCOMPARE(l.CntBul, 12.0);

        test::tipeo(control<QLineEdit>(*d, "bultos"), QStringLiteral("3"));
        // 320 nines exceed the range of a double, so the value reads as 0. The amount has no check
        // of its own, so the line is accepted with 0 and without a message.
        test::tipeo(control<QLineEdit>(*d, "valor"), QString(320, u'9'));
        QTest::mouseClick(control<QPushButton>(*d, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(l.CntBul, 3.0);
        QCOMPARE(l.valor, 0.0);
    }

    // Double-clicking an empty marks edit writes "S/M - S/N"; a filled one stays.
    void marcasDobleClic()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        auto d = abroLinea(l);
        d->show();
        // The first double click meets the "S/M" of the line and must leave it. Only after clear()
        // may the second one write the default text.
        QTest::mouseDClick(control<QLineEdit>(*d, "marcas"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(*d, "marcas")->text(), QStringLiteral("S/M"));
        control<QLineEdit>(*d, "marcas")->clear();
        QTest::mouseDClick(control<QLineEdit>(*d, "marcas"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(*d, "marcas")->text(), QStringLiteral("S/M - S/N"));
    }

    void oficinaCatorce_data()
    {
        QTest::addColumn<int>("aduana");
        QTest::addColumn<QString>("embarque");
        QTest::newRow("office 14") << 14 << "UY NVP";
        QTest::newRow("office 1") << 1 << "UY MVD";
    }

    // With office 14 the shipment place shows "UY NVP", whatever the line held.
    void oficinaCatorce()
    {
        // dsConUnaLinea gives the line "UY MVD" for both offices. Office 14 must show "UY NVP"
        // over it, office 1 must show the line's own.
        QFETCH(int, aduana);
        QFETCH(QString, embarque);
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), aduana);
        auto d = abroLinea(l);
        QCOMPARE(control<QComboBox>(*d, "puerto_embarque")->currentText(), embarque);
        // Equal counts show that the office's place was picked from the list and not added to the
        // shipment combo as one more entry. The index check below confirms it: a text that is
        // merely typed in would leave the index at -1.
        QCOMPARE(control<QComboBox>(*d, "puerto_destino")->count(), control<QComboBox>(*d, "puerto_embarque")->count());
        if (aduana == 14)
            QVERIFY(control<QComboBox>(*d, "puerto_embarque")->currentIndex() >= 0);
    }

    // A new stock association starts at the warehouse of the line's first
    // association, with the focus on the stock number; cancelled, it goes.
    void stockNuevaTomaDepositoDelPrimero()
    {
        // The values are copied out of the dialog and compared after trigger() returns. A QCOMPARE
        // that fails inside the lambda leaves only the lambda, and the test would go on.
        test::ScopedModalScript script;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        stock(l, QStringLiteral("123"), 40, 1, 1);
        auto d = abroLinea(l);
        QString codigo, nombre, foco;
        script->then([&](QDialog &dlg) {
            auto &s = como<ui::Tds_frmstock>(dlg);
            codigo = control<QComboBox>(s, "coddepo")->currentText();
            nombre = control<QComboBox>(s, "depo")->currentText();
            foco = s.focusWidget() ? s.focusWidget()->objectName() : QString();
            dlg.reject();
        });
        control<QAction>(*d, "DesdeStock1")->trigger();
        QCOMPARE(codigo, QStringLiteral("123"));
        QCOMPARE(nombre, QStringLiteral("DEPOSITO CIENTO VEINTITRES"));
        QCOMPARE(foco, QStringLiteral("nro_stock"));
        // The association is added to the line before the dialog opens, so a cancelled dialog must
        // take it out again, both from the line and from the list.
        QCOMPARE(l.asociaciones.Count(), 1);
        QCOMPARE(control<QTreeWidget>(*d, "asociaciones")->topLevelItemCount(), 1);
    }

    // "Modificar" shows the association in its dialog; its OK writes it and
    // the line's list and sums follow.
    void modificarAsociaciones()
    {
        test::ScopedRecordingPresenter presenter;
        test::ScopedModalScript script;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        manifiesto(l, QStringLiteral("00004321"), 3, 100);
        // Two links but only one container of the DS. The dialog lists the link whose container
        // exists, so the row count read below is "1".
        vinculo(*l.asociaciones.getitem(0), kCont1, QStringLiteral("A"));
        vinculo(*l.asociaciones.getitem(0), QStringLiteral("XXXU-000000-0"), QStringLiteral("A")); // not in the DS
        stock(l, QStringLiteral("1401"), 555, 4.5, 50.25);
        auto d = abroLinea(l);

        QStringList manif;
        script->then([&](QDialog &dlg) {
            auto &m = como<ui::Tds_formmanif>(dlg);
            manif << control<QLineEdit>(m, "nro_manif")->text() << control<QLineEdit>(m, "nro_conoc")->text() << control<QComboBox>(m, "tipo_manif")->currentText()
                  << control<QComboBox>(m, "tipo_trans")->currentText() << control<QLineEdit>(m, "fecha")->displayText()
                  << control<QComboBox>(m, "dep_entr")->currentData().toString() << control<QLineEdit>(m, "linea")->text() << control<QLineEdit>(m, "bultos")->text()
                  << control<QLineEdit>(m, "bruto")->text() << QString::number(control<QTreeWidget>(m, "contenedores")->topLevelItemCount())
                  << control<QTreeWidget>(m, "contenedores")->topLevelItem(0)->text(1);
            // The first OK is refused because of the weight 0 and puts the focus on it. The
            // handler still has the same dialog open, corrects the weight to 101.5 and accepts.
            // Only this second value may reach the line.
            control<QLineEdit>(m, "bruto")->setText(QStringLiteral("0"));
            control<QPushButton>(m, "BitBtn1")->click(); // refused: stays open
            manif << m.focusWidget()->objectName();
            control<QLineEdit>(m, "bruto")->setText(QStringLiteral("101.5"));
            control<QPushButton>(m, "BitBtn1")->click();
        });
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Modificar1")->trigger();
        QCOMPARE(manif, QStringList({"00004321", "AB12", "EGRESO", "CARRETERO", "15/03/2024", "1402", "7",
                                     "          3.000", "        100.000", "1", "Alta", "bruto"}));
        QCOMPARE(l.asociaciones.getitem(0)->bruto, 101.5);
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList{QStringLiteral("Peso Bruto incorrecto")});

        QStringList stk;
        script->then([&](QDialog &dlg) {
            auto &s = como<ui::Tds_frmstock>(dlg);
            stk << control<QLineEdit>(s, "nro_stock")->text() << control<QComboBox>(s, "depo")->currentText() << control<QComboBox>(s, "coddepo")->currentText()
                << control<QLineEdit>(s, "ano_mov")->displayText() << control<QLineEdit>(s, "bultos")->text() << control<QLineEdit>(s, "bruto")->text();
            control<QLineEdit>(s, "bultos")->setText(QStringLiteral("6"));
            control<QPushButton>(s, "BitBtn1")->click();
        });
        // Shown only now, because the row is hit by position and a hidden list may not have laid
        // out its rows. The steps above trigger actions and need no geometry.
        d->show();
        const QPoint fila = control<QTreeWidget>(*d, "asociaciones")->visualItemRect(control<QTreeWidget>(*d, "asociaciones")->topLevelItem(1)).center();
        // Mouse events for a list go to its viewport, and visualItemRect is in viewport
        // coordinates. The double click has to open the same dialog as "Modificar".
        QTest::mouseClick(control<QTreeWidget>(*d, "asociaciones")->viewport(), Qt::LeftButton, {}, fila);
        QTest::mouseDClick(control<QTreeWidget>(*d, "asociaciones")->viewport(), Qt::LeftButton, {}, fila);
        QCOMPARE(stk, QStringList({"            555", "DEPOSITO RIO BRANCO NORTE", "1401", "2024", "          4.500",
                                   "         50.250"}));
        QCOMPARE(l.asociaciones.getitem(1)->cant_bultos, 6.0);
        // The sums follow both edits: 3 + 6 = 9 packages, and 101.5 + 50.25 = 151.75 of weight.
        QCOMPARE(control<QLineEdit>(*d, "bultos")->text(), QStringLiteral("          9.000"));
        QCOMPARE(control<QLineEdit>(*d, "bruto")->text(), QStringLiteral("        151.750"));
        // No handler is left over, so both dialogs did open. Without this a dialog that never
        // appeared could go unnoticed.
        QCOMPARE(script->pending(), 0);
    }

    // An association shown in its dialog and accepted as it is keeps what the dialog shows.
    void asociacionComoSeMuestra_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("manifiesto") << 0;
        QTest::newRow("stock") << 1;
    }

    // Passes an association through its form struct and back. Each value is formatted as text and
    // read again, so this fails if the two directions disagree, for instance in the date or in a
    // fraction such as 4.5.
    void asociacionComoSeMuestra()
    {
        QFETCH(int, tipo);
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        model::ds_asociacion &a = tipo == 0 ? *manifiesto(l, QStringLiteral("00004321"), 3, 100.5)
                                            : *stock(l, QStringLiteral("1401"), 555, 4.5, 50.25);
        // Compares only the fields of the own kind. Accepting also rewrites the fields of the
        // other kind with blanks and zeros, which the helpers did not set that way, so a
        // comparison of everything could fail without a real loss.
        const auto campos = [tipo](const model::ds_asociacion &x) {
            QStringList v{QString::number(x.tipo), QString::number(x.cant_bultos), QString::number(x.bruto)};
            if (tipo == 0)
                v << QString::number(x.tipo_transporte) << QString::number(x.tipo_manifiesto) << x.numero_manif
                  << x.cod_recinto << x.arribo << x.numero_conoc << QString::number(x.numero_linea);
            else
                v << x.cod_depo << QString::number(x.ano_mov) << QString::number(x.nro_stock);
            return v;
        };
        const QStringList antes = campos(a);
        const std::optional<Rechazo> no = tipo == 0 ? ui::ds::aceptoManif(ui::ds::manifDe(a), a)
                                                     : ui::ds::aceptoStock(ui::ds::stockDe(a), a);
        QVERIFY(!no);
        QCOMPARE(campos(a), antes);
    }

    // A container shown in its dialog keeps its number; OK takes the size and
    // the seals typed, an empty seal text left out.
    void contenedorComoSeMuestra()
    {
        dsConUnaLinea(QStringLiteral("D"), 1);
        // Only the DS is needed here, so the line that dsConUnaLinea returns is not used.
        // Container 0 is kCont1 of size "20".
        model::ds_contenedor &c = *ds().contenedores.GetItem(0);
        for (const QString &p : {QStringLiteral("P-1"), QStringLiteral("P-2")})
            c.precintos.add()->precinto = p;
        ui::ds::ContenedorEditado e = ui::ds::contenedorEditado(c);
        QCOMPARE(e.numero, kCont1);
        QCOMPARE(e.tamano, QStringLiteral("20"));
        QCOMPARE(e.precintos, (QStringList{"P-1", "P-2"}));
        e.tamano = QStringLiteral("42G1");
        // Four texts, as the dialog has four seal edits. The first is empty, so "P-9" has to move
        // up to index 0, and both old seals must go.
        e.precintos = {QString(), QStringLiteral("P-9"), QString(), QString()};
        ui::ds::modificoContenedor(c, e);
        QCOMPARE(c.Numero, kCont1);
        QCOMPARE(c.Tamano, QStringLiteral("42G1"));
        QCOMPARE(c.precintos.Count(), 1);
        QCOMPARE(c.precintos.getitem(0)->precinto, QStringLiteral("P-9"));
        QCOMPARE(c.precintos.getitem(0)->tipo_reg, QStringLiteral("A"));
    }

    // "Eliminar" takes the association from the line; its containers stay in the DS.
    void eliminarAsociacionConservaContenedores()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        // The container is used by this association alone. Deleting the association must still
        // keep it in the DS, unlike "Eliminar" inside the manifest dialog, which removes an unused
        // container from an unnumbered DS.
        vinculo(*manifiesto(l, QStringLiteral("1"), 3, 100), kCont1);
        stock(l, QStringLiteral("101"), 9, 2, 20);
        auto d = abroLinea(l);
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Eliminar1")->trigger();
        QCOMPARE(l.asociaciones.Count(), 1);
        // Kind 1 shows that the stock association is the one left; the shown sum falls from 5
        // packages to its own 2.
        QCOMPARE(l.asociaciones.getitem(0)->tipo, 1);
        QCOMPARE(control<QTreeWidget>(*d, "asociaciones")->topLevelItemCount(), 1);
        QCOMPARE(control<QLineEdit>(*d, "bultos")->text(), QStringLiteral("          2.000"));
        QVERIFY(ds().contenedores.doy_item(kCont1));
        QCOMPARE(ds().contenedores.Count(), 2);
    }

    // The mark commands change the association at once, without opening a dialog, and the row's
    // third column follows. The row is selected again before the second command.
    void marcarAsociacion()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        manifiesto(l, QStringLiteral("1"), 3, 100);
        auto d = abroLinea(l);
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Modificacin1")->trigger();
        QCOMPARE(l.asociaciones.getitem(0)->tipo_reg, QStringLiteral("M"));
        QCOMPARE(control<QTreeWidget>(*d, "asociaciones")->topLevelItem(0)->text(2), QStringLiteral("Modificación"));
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Alta1")->trigger();
        QCOMPARE(l.asociaciones.getitem(0)->tipo_reg, QStringLiteral("A"));
    }

    // Cancelling after a refused OK, and after association commands, leaves the
    // line with the values and associations it had when the dialog opened.
    void cancelarDejaLaLinea()
    {
        test::ScopedRecordingPresenter presenter;
        test::ScopedModalScript script;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        // A document the consignee lookup could overwrite, so the refusal and the cancel have to
        // show that it survives.
        l.DTDCons = 3;
        l.NDCons = QStringLiteral("12345");
        vinculo(*manifiesto(l, QStringLiteral("00000011"), 3, 100), kCont1, QStringLiteral("A"));
        l.asociaciones.getitem(0)->tipo_reg = QStringLiteral("A");
        // Taken before the dialog opens: this is the state that "Cancelar" must bring back.
        const QStringList antes = valores(l);
        auto d = abroLinea(l);

        control<QComboBox>(*d, "consignatario")->setEditText(QStringLiteral("OTRO CONSIGNATARIO"));
        control<QLineEdit>(*d, "marcas")->setText(QStringLiteral("NUEVAS MARCAS"));
        // The new consignee and marks would pass; only the empty description is refused. None of
        // the three may reach the line.
        control<QLineEdit>(*d, "descripcion")->clear();
        control<QPushButton>(*d, "BitBtn1")->click();
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("Debe declarar descripcion de mercaderia")});
        QCOMPARE(valores(l), antes);

        script->then([&](QDialog &dlg) {
            auto &m = como<ui::Tds_formmanif>(dlg);
            llenoManifiesto(m, QStringLiteral("00000022"));
            control<QPushButton>(m, "BitBtn1")->click();
        });
        control<QAction>(*d, "DesdeConocimiento1")->trigger();
        // The new association is in the line as soon as its dialog is accepted, without waiting
        // for "Aceptar" of the line dialog. Cancelling therefore has to undo it and cannot just
        // close.
        QCOMPARE(l.asociaciones.Count(), 2);
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Modificacin1")->trigger();
        script->then([&](QDialog &dlg) {
            auto &m = como<ui::Tds_formmanif>(dlg);
            control<QLineEdit>(m, "bultos")->setText(QStringLiteral("77"));
            control<QPushButton>(m, "BitBtn1")->click();
        });
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Modificar1")->trigger();
        // Makes sure that there is something to undo. If the commands had done nothing, the
        // comparison after the cancel would pass without proving anything.
        QVERIFY(valores(l) != antes);

        control<QPushButton>(*d, "BitBtn2")->click();
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(valores(l), antes);
    }

    void cancelarDevuelveLosContenedores_data()
    {
        QTest::addColumn<int>("numeroDs");
        QTest::newRow("numbered DS") << 4711;
        QTest::newRow("DS without number") << 0;
    }

    // The association commands mark and remove containers across the DS; a
    // Cancel of the line dialog puts back the DS's containers and the links of
    // both lines as they were when it opened.
    void cancelarDevuelveLosContenedores()
    {
        QFETCH(int, numeroDs);
        test::ScopedRecordingPresenter presenter;
        test::ScopedModalScript script;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        // Both cases are needed because the removal differs: with a number the unused kCont2 stays
        // in the DS marked "B", without one it leaves the DS. The cancel must undo either.
        ds().ds = numeroDs;
        // A seal on the first container, so that the restored containers are compared with their
        // seals and not just by number.
        ds().contenedores.GetItem(0)->precintos.add()->precinto = QStringLiteral("SELLO-1");
        model::ds_asociacion &propia = *manifiesto(l, QStringLiteral("00000011"), 3, 100);
        vinculo(propia, kCont1, QStringLiteral("A"));
        vinculo(propia, kCont2);
        model::ds_linea &otra = *ds().lineas.Add();
        otra.Descripcion = QStringLiteral("OTRA");
        model::ds_asociacion &ajena = *stock(otra, QStringLiteral("1401"), 55, 2, 20);
        vinculo(ajena, kCont1);
        // Lists each container with its seals, as valores does for a line. Containers belong to
        // the DS and not to a line, so valores alone would miss a lost or changed one.
        const auto contenedores = [this] {
            QStringList v;
            for (int i = 0; i < ds().contenedores.Count(); ++i) {
                const model::ds_contenedor &c = *ds().contenedores.GetItem(i);
                v << c.Numero << c.Tamano << c.tipo_reg << QString::number(c.estado);
                for (int k = 0; k < c.precintos.Count(); ++k)
                    v << c.precintos.getitem(k)->precinto << c.precintos.getitem(k)->tipo_reg;
            }
            return v;
        };
        const QStringList antes = valores(l);
        const QStringList antesOtra = valores(otra);
        const QStringList antesContenedores = contenedores();

        auto d = abroLinea(l, numeroDs == 0);
        // This handler presses "Nuevo" while its own dialog is open, and that opens the container
        // dialog inside it. The handler queued next answers that inner dialog, after which this
        // one goes on and presses OK. The two must be queued in this order.
        script->then([&](QDialog &dlg) {
            auto &m = como<ui::Tds_formmanif>(dlg);
            // Row 0 is kCont1, which the other line links too, so the mark "B" must reach that
            // link. Row 1 is kCont2, used only here, so "Eliminar" touches the DS itself.
            eligoFila(control<QTreeWidget>(m, "contenedores"), 0);
            control<QAction>(m, "Baja1")->trigger();
            eligoFila(control<QTreeWidget>(m, "contenedores"), 1);
            control<QAction>(m, "Eliminar1")->trigger();
            control<QAction>(m, "Nuevo1")->trigger();
            control<QPushButton>(m, "BitBtn1")->click();
        });
        script->then([](QDialog &dlg) {
            auto &c = como<ui::Tds_frmcontenedor>(dlg);
            control<QLineEdit>(c, "edtnumero")->setFocus();
            control<QLineEdit>(c, "edtnumero")->setCursorPosition(0);
            // The separators and the capitals come from the edit: the typed "csqu3054383" is
            // stored as "CSQU-305438-3".
            QTest::keyClicks(control<QLineEdit>(c, "edtnumero"), QStringLiteral("csqu3054383"));
            control<QComboBox>(c, "tamano")->setCurrentIndex(0);
            control<QLineEdit>(c, "precinto1")->setText(QStringLiteral("NUEVO-1"));
            control<QPushButton>(c, "OKBtn")->click();
        });
        eligoFila(control<QTreeWidget>(*d, "asociaciones"), 0);
        control<QAction>(*d, "Modificar1")->trigger();
        QCOMPARE(script->pending(), 0);
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList());
        // The commands reached the other line and the DS's containers.
        QCOMPARE(ajena.contenedores.getitem(0)->tipo_reg, QStringLiteral("B"));
        QVERIFY(ds().contenedores.doy_item(QStringLiteral("CSQU-305438-3")));
        QVERIFY(contenedores() != antesContenedores);

        QTest::mouseClick(control<QPushButton>(*d, "BitBtn2"), Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        // The lines are read again from l and otra. The references propia and ajena are not used
        // after the cancel, since a restore may put other objects in the place of the
        // associations.
        QCOMPARE(valores(l), antes);
        QCOMPARE(valores(otra), antesOtra);
        QCOMPARE(contenedores(), antesContenedores);
    }

    // A restored association keeps no link to a container that left the DS meanwhile.
    void copiaSinContenedoresQuitados()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        model::ds_asociacion &a = *manifiesto(l, QStringLiteral("1"), 3, 100);
        vinculo(a, kCont1, QStringLiteral("A"));
        vinculo(a, kCont2, QStringLiteral("A"));
        // The copy is taken while both containers exist and keeps both links.
        const ui::ds::CopiaLinea copia(l);
        ds().eliminar_contenedor(kCont1);
        // After this the reference a must not be used any more; the checks reach the restored
        // association through the line.
        l.asociaciones.Clear();
        // The containers of the DS are passed in so that each link can be looked up. kCont1 is
        // gone, so of the two copied links only the one to kCont2 comes back, while the
        // association's own values return in full.
        copia.restauro(l, ds().contenedores);
        QCOMPARE(l.asociaciones.Count(), 1);
        QCOMPARE(l.asociaciones.getitem(0)->numero_manif, QStringLiteral("1"));
        QCOMPARE(l.asociaciones.getitem(0)->contenedores.Count(), 1);
        QCOMPARE(l.asociaciones.getitem(0)->contenedores.getitem(0)->numero, kCont2);
    }

    // Escape cancels too, and restores the line.
    void escapeCancela()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("Z"), 1);
        const QStringList antes = valores(l);
        auto d = abroLinea(l);
        d->show();
        control<QLineEdit>(*d, "descripcion")->setText(QStringLiteral("OTRA"));
        control<QLineEdit>(*d, "descripcion")->setFocus();
        // The key goes to the edit, which does not handle Escape, so it travels up to the dialog,
        // and QDialog answers it by rejecting. The restore must therefore hang on the rejection
        // and not only on a click on the cancel button.
        QTest::keyClick(control<QLineEdit>(*d, "descripcion"), Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isVisible());
        QCOMPARE(valores(l), antes);
    }

    // The container list of an association dialog and its commands that need
    // no container dialog.
    void contenedoresDeLaAsociacion()
    {
        test::ScopedRecordingPresenter presenter;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        model::ds_asociacion &a = *manifiesto(l, QStringLiteral("1"), 3, 100);
        // kCont1 is linked here only, kCont2 also in the other line. "Eliminar" is tried on both
        // and must treat them differently.
        vinculo(a, kCont1, QStringLiteral("A"));
        vinculo(a, kCont2, QString());
        model::ds_asociacion &b = *stock(*ds().lineas.Add(), QStringLiteral("101"), 5, 1, 1);
        vinculo(b, kCont2, QStringLiteral("A"));

        // Built directly on the association without the line dialog, so cargo_form has to be
        // called here to fill the controls and the list.
        ui::Tds_formmanif m(ds(), a, catalogos());
        m.cargo_form();
        QCOMPARE(control<QTreeWidget>(m, "contenedores")->topLevelItemCount(), 2);
        QCOMPARE(control<QTreeWidget>(m, "contenedores")->topLevelItem(1)->text(1), QStringLiteral("Sin Operacion"));
        // Every DS container is already listed.
        control<QAction>(m, "Agregar2")->trigger();
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("No hay contenedores para agregar")});
        eligoFila(control<QTreeWidget>(m, "contenedores"), 1);
        control<QAction>(m, "Baja1")->trigger();
        QCOMPARE(control<QTreeWidget>(m, "contenedores")->topLevelItem(1)->text(1), QStringLiteral("Baja"));
        // The command was given in the dialog of one association, yet the link in the other line
        // changes as well.
        QCOMPARE(b.contenedores.getitem(0)->tipo_reg, QStringLiteral("B"));
        // kCont2 is also used by the other line: it stays in the DS.
        eligoFila(control<QTreeWidget>(m, "contenedores"), 1);
        control<QAction>(m, "Eliminar1")->trigger();
        QCOMPARE(a.contenedores.Count(), 1);
        QVERIFY(ds().contenedores.doy_item(kCont2));
        QCOMPARE(control<QTreeWidget>(m, "contenedores")->topLevelItemCount(), 1);
        // Removing row 1 left kCont1 as row 0. No other association uses it and the DS has no
        // number, so this time the container leaves the DS too.
        eligoFila(control<QTreeWidget>(m, "contenedores"), 0);
        control<QAction>(m, "Eliminar1")->trigger();
        QVERIFY(!ds().contenedores.doy_item(kCont1));

        ui::Tds_frmstock s(ds(), b, catalogos());
        s.cargo_form();
        QCOMPARE(control<QTreeWidget>(s, "contenedores")->topLevelItemCount(), 1);
        // The answer is queued first, because the question comes while trigger() is running. One
        // question is expected: the link to kCont2 in the manifest association was removed above,
        // so only this one is left.
        presenter->queueConfirm(true);
        eligoFila(control<QTreeWidget>(s, "contenedores"), 0);
        control<QAction>(s, "Eliminar1")->trigger();
        QCOMPARE(presenter->texts(PresenterCall::Kind::Confirm),
                 QStringList{QStringLiteral("¿Seguro/a quiere eliminar el contenedor?")});
        QCOMPARE(b.contenedores.Count(), 0);
        QCOMPARE(control<QTreeWidget>(s, "contenedores")->topLevelItemCount(), 0);
        QVERIFY(ds().contenedores.doy_item(kCont2));
    }

    // "Baja" in the stock dialog marks every row picked with Ctrl+click, not only the first.
    void stockBajaDeVariasFilas()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 1);
        model::ds_asociacion &b = *stock(l, QStringLiteral("101"), 5, 1, 1);
        vinculo(b, kCont1);
        vinculo(b, kCont2);
        ui::Tds_frmstock s(ds(), b, catalogos());
        s.cargo_form();
        s.show();
        // The clicks below go by position, so the window has to be on screen and laid out before
        // the row rectangles are read.
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        auto *lista = control<QTreeWidget>(s, "contenedores");
        QCOMPARE(lista->topLevelItemCount(), 2);
        // A plain click selects the first row alone; Ctrl adds the second without dropping the
        // first. Real clicks are used and not setSelected, so that the list's selection mode is
        // tested as well.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->topLevelItem(0)).center());
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          lista->visualItemRect(lista->topLevelItem(1)).center());
        control<QAction>(s, "Eliminado1")->trigger();
        QCOMPARE(b.contenedores.getitem(0)->tipo_reg, QStringLiteral("B"));
        QCOMPARE(b.contenedores.getitem(1)->tipo_reg, QStringLiteral("B"));
        QCOMPARE(lista->topLevelItem(0)->text(1), QStringLiteral("Baja"));
        QCOMPARE(lista->topLevelItem(1)->text(1), QStringLiteral("Baja"));
    }

    // The stock dialog's OK refusal focuses its control; the warehouse combos follow each other.
    void stockDialogo()
    {
        test::ScopedRecordingPresenter presenter;
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        // A blank association, as for a new one: the dialog offers the current year and selects no
        // warehouse.
        model::ds_asociacion &a = *l.asociaciones.add();
        ui::Tds_frmstock s(ds(), a, catalogos());
        s.cargo_form();
        s.show();
        QCOMPARE(control<QLineEdit>(s, "ano_mov")->displayText(), QString::number(QDate::currentDate().year()));
        QCOMPARE(control<QComboBox>(s, "depo")->currentIndex(), -1);
        control<QPushButton>(s, "BitBtn1")->click();
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList{QStringLiteral("Debe indicar Deposito de Carga")});
        QCOMPARE(s.focusWidget()->objectName(), QStringLiteral("depo"));
        // The code leads the name here, and two lines further the name leads the code. After both
        // the selection is 1401, which lets the next OK get past the warehouse check.
        elijo(control<QComboBox>(s, "coddepo"), QStringLiteral("1402"));
        QCOMPARE(control<QComboBox>(s, "depo")->currentText(), QStringLiteral("DEPOSITO RIO BRANCO SUR"));
        elijo(control<QComboBox>(s, "depo"), QStringLiteral("DEPOSITO RIO BRANCO NORTE"));
        QCOMPARE(control<QComboBox>(s, "coddepo")->currentText(), QStringLiteral("1401"));
        // Needed to reach the year check, because the stock number is checked before it. Packages
        // and weight may stay empty, as they come after the year.
        QTest::keyClicks(control<QLineEdit>(s, "nro_stock"), QStringLiteral("12"));
        control<QLineEdit>(s, "ano_mov")->setText(QStringLiteral("20"));
        control<QPushButton>(s, "BitBtn1")->click();
        // The presenter still holds the warehouse message from the first OK, so only the last one
        // is compared.
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error).last(), QStringLiteral("Debe indicar año del mov. de stock"));
        QCOMPARE(s.focusWidget()->objectName(), QStringLiteral("ano_mov"));
        // A dialog that has not been closed has the result 0, the same value as Rejected. This
        // shows that the refused OK did not accept it, not that it was cancelled.
        QCOMPARE(s.result(), int(QDialog::Rejected));
    }

    // A line with associations of both kinds, built through the dialogs.
    void lineaConAmbasAsociaciones()
    {
        test::ScopedModalScript script;
        test::ScopedRecordingPresenter presenter;
        // Blanks the DS by hand and not with dsConUnaLinea, whose two containers would be offered
        // by "Agregar". Here the container made on the way has to be the only candidate.
        ds().Inicializar();
        ds().TpoTmt = QStringLiteral("D");
        ds().CodAdu = test::semilla::aduanaCatorce;
        model::ds_linea &l = *ds().lineas.Add();
        auto d = abroLinea(l, true);

        QTest::keyClicks(control<QLineEdit>(*d, "descripcion"), QStringLiteral("CUBIERTAS"));
        QTest::keyClicks(control<QLineEdit>(*d, "marcas"), QStringLiteral("CUB-1"));
        const model::Tdato &bulto = o().bultos->datos().get_item(0);
        elijo(control<QComboBox>(*d, "tipo_bulto"), bulto.nombre);
        control<QComboBox>(*d, "consignatario")->setEditText(QStringLiteral("CLIENTE NUEVO"));
        control<QComboBox>(*d, "puerto_destino")->setEditText(QStringLiteral("UY MVD"));
        control<QComboBox>(*d, "pais_destino")->setCurrentIndex(control<QComboBox>(*d, "pais_destino")->findText(QStringLiteral("BRASIL")));
        // Fourteen digits are typed; the edit keeps ten, so "4011100000" is stored.
        QTest::keyClicks(control<QLineEdit>(*d, "ncm"), QStringLiteral("40111000001234"));
        // Cleared first, so that the typed amount is not mixed with the number shown for a new
        // line.
        control<QLineEdit>(*d, "valor")->clear();
        QTest::keyClicks(control<QLineEdit>(*d, "valor"), QStringLiteral("2500.4"));
        const QString moneda = QStringLiteral("REAL BRASILERO");
        control<QComboBox>(*d, "moneda")->setCurrentIndex(control<QComboBox>(*d, "moneda")->findText(moneda));

        // The manifest association gets a new container, the stock one takes it with "Agregar".
        const QString numero = QStringLiteral("CSQU-305438-3");
        // The queue follows the order in which the dialogs open: the manifest, then the container
        // dialog that "Nuevo" opens inside it. After trigger() returns, the stock dialog and the
        // "Agregar" dialog inside that are queued the same way.
        script->then([&](QDialog &dlg) {
            auto &m = como<ui::Tds_formmanif>(dlg);
            llenoManifiesto(m, QStringLiteral("00005555"));
            control<QAction>(m, "Nuevo1")->trigger();
            QCOMPARE(control<QTreeWidget>(m, "contenedores")->topLevelItemCount(), 1);
            QCOMPARE(control<QTreeWidget>(m, "contenedores")->topLevelItem(0)->text(0), numero);
            control<QPushButton>(m, "BitBtn1")->click();
        });
        script->then([&](QDialog &dlg) {
            auto &c = como<ui::Tds_frmcontenedor>(dlg);
            control<QLineEdit>(c, "edtnumero")->setFocus();
            control<QLineEdit>(c, "edtnumero")->setCursorPosition(0);
            QTest::keyClicks(control<QLineEdit>(c, "edtnumero"), QStringLiteral("csqu3054383"));
            control<QComboBox>(c, "tamano")->setCurrentIndex(control<QComboBox>(c, "tamano")->findText(QStringLiteral("40 PIES HIGH CUBE")));
            // Seals 1 and 3 are filled and 2 is left empty, so the container must end up with two
            // seals next to each other.
            control<QLineEdit>(c, "precinto1")->setText(QStringLiteral("SEAL001"));
            control<QLineEdit>(c, "precinto3")->setText(QStringLiteral("SEAL003"));
            control<QPushButton>(c, "OKBtn")->click();
        });
        control<QAction>(*d, "DesdeConocimiento1")->trigger();
        script->then([&](QDialog &dlg) {
            auto &s = como<ui::Tds_frmstock>(dlg);
            elijo(control<QComboBox>(s, "coddepo"), QStringLiteral("123"));
            QTest::keyClicks(control<QLineEdit>(s, "nro_stock"), QStringLiteral("3030"));
            control<QLineEdit>(s, "ano_mov")->setText(QStringLiteral("2025"));
            QTest::keyClicks(control<QLineEdit>(s, "bultos"), QStringLiteral("6"));
            QTest::keyClicks(control<QLineEdit>(s, "bruto"), QStringLiteral("79.5"));
            control<QAction>(s, "Agregar2")->trigger();
            QCOMPARE(control<QTreeWidget>(s, "contenedores")->topLevelItemCount(), 1);
            QCOMPARE(control<QTreeWidget>(s, "contenedores")->topLevelItem(0)->text(1), QStringLiteral("Alta"));
            control<QPushButton>(s, "BitBtn1")->click();
        });
        script->then([&](QDialog &dlg) {
            auto &a = como<ui::Tds_frmAgregarCont>(dlg);
            QCOMPARE(control<QComboBox>(a, "lista_cont")->currentText(), numero); // the only candidate
            control<QPushButton>(a, "BitBtn1")->click();
        });
        control<QAction>(*d, "DesdeStock1")->trigger();
        // Sums of both associations: 4 + 6 = 10 packages and 120.5 + 79.5 = 200 of weight.
        // "Aceptar" stores these shown sums as the line's count and weight.
        QCOMPARE(control<QLineEdit>(*d, "bultos")->text(), QStringLiteral("         10.000"));
        QCOMPARE(control<QLineEdit>(*d, "bruto")->text(), QStringLiteral("        200.000"));
        test::guardoPantalla(d.get(), QStringLiteral("linea"));
        control<QPushButton>(*d, "BitBtn1")->click();
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(script->pending(), 0);

        QCOMPARE(l.Descripcion, QStringLiteral("CUBIERTAS"));
        QCOMPARE(l.Marcas, QStringLiteral("CUB-1"));
        QCOMPARE(l.TpoBul, bulto.codigo);
        QCOMPARE(l.CntBul, 10.0);
        QCOMPARE(l.PesBru, 200.0);
        QCOMPARE(l.NbCons, QStringLiteral("CLIENTE NUEVO"));
        // Nobody chose a shipment place; it comes from the rule for office 14. Unloading was left
        // alone and is stored empty.
        QCOMPARE(l.PuerEmb, QStringLiteral("UY NVP"));
        QCOMPARE(l.PuerDestino, QStringLiteral("UY MVD"));
        QCOMPARE(l.PuerDescarga, QString());
        QCOMPARE(l.PaisDestino, o().TPaises->doy_codigo(QStringLiteral("BRASIL")));
        QCOMPARE(l.ncm, QStringLiteral("4011100000"));
        QCOMPARE(l.valor, 2500.4);
        QCOMPARE(l.moneda, 76);
        QCOMPARE(l.TipoReg, QStringLiteral("A"));
        QCOMPARE(l.asociaciones.Count(), 2);

        const model::ds_asociacion &m = *l.asociaciones.getitem(0);
        QCOMPARE(m.tipo, 0);
        QCOMPARE(m.tipo_reg, QStringLiteral("A"));
        QCOMPARE(m.tipo_manifiesto, 0);
        QCOMPARE(m.tipo_transporte, 6);
        QCOMPARE(m.numero_manif, QStringLiteral("00005555"));
        QCOMPARE(m.arribo, QStringLiteral("20250305"));
        QCOMPARE(m.numero_conoc, QStringLiteral("BL9Z"));
        QCOMPARE(m.numero_linea, 3);
        QCOMPARE(m.cod_recinto, QStringLiteral("1402"));
        QCOMPARE(m.cod_depo, QStringLiteral(" "));
        QCOMPARE(m.cant_bultos, 4.0);
        QCOMPARE(m.bruto, 120.5);

        const model::ds_asociacion &s = *l.asociaciones.getitem(1);
        QCOMPARE(s.tipo, 1);
        QCOMPARE(s.tipo_reg, QStringLiteral("A"));
        QCOMPARE(s.cod_depo, QStringLiteral("123"));
        QCOMPARE(s.nro_stock, 3030.0);
        QCOMPARE(s.ano_mov, 2025);
        QCOMPARE(s.numero_manif, QStringLiteral(" "));
        QCOMPARE(s.cant_bultos, 6.0);
        QCOMPARE(s.bruto, 79.5);

        QCOMPARE(script->shown(), QStringList({"Tds_formmanif", "Tds_frmcontenedor", "Tds_frmstock",
                                               "Tds_frmAgregarCont"}));
        // Both associations link the one container. The link takes number and mark only; its own
        // packages and weight stay 0 and are not filled from the association.
        for (const model::ds_asociacion *a : {&m, &s}) {
            QCOMPARE(a->contenedores.Count(), 1);
            const model::ds_contenedor_asoc &v = *a->contenedores.getitem(0);
            QCOMPARE(v.numero, numero);
            QCOMPARE(v.tipo_reg, QStringLiteral("A"));
            QCOMPARE(v.cant_bultos, 0.0);
            QCOMPARE(v.peso_bruto, 0.0);
        }
        QCOMPARE(ds().contenedores.Count(), 1);
        const model::ds_contenedor &c = *ds().contenedores.GetItem(0);
        QCOMPARE(c.Numero, numero);
        QCOMPARE(c.Tamano, QStringLiteral("45G1"));
        QCOMPARE(c.tipo_reg, QStringLiteral("A"));
        QCOMPARE(c.precintos.Count(), 2);
        QCOMPARE(c.precintos.getitem(0)->precinto, QStringLiteral("SEAL001"));
        QCOMPARE(c.precintos.getitem(1)->precinto, QStringLiteral("SEAL003"));
        QCOMPARE(c.precintos.getitem(1)->tipo_reg, QStringLiteral("A"));

        // Saved and read back, the line is the same.
        ds().Salvo();
        // A second header object, so that the values come from the database and not from the
        // memory of the DS just saved. It has to be loaded with the Id read after Salvo().
        model::ds_cabezal leida(m_base->conn());
        QVERIFY(leida.Cargo(ds().Id));
        QCOMPARE(leida.lineas.Count(), 1);
        QCOMPARE(valores(*leida.lineas.GetItem(0)), valores(l));
    }

    // Tab goes through the controls in reading order, in each dialog.
    void ordenDeTabulacion()
    {
        auto d = abroLinea(dsConUnaLinea(QStringLiteral("Z"), 1));
        // Added after the line dialog was opened, just to have something to build the two
        // association dialogs on. The tab order does not depend on the values shown.
        model::ds_asociacion &a = *ds().lineas.GetItem(0)->asociaciones.add();
        ui::Tds_formmanif m(ds(), a, catalogos());
        ui::Tds_frmstock s(ds(), a, catalogos());
        // Follows the focus chain once around, from the given control back to itself, and notes
        // the listed names where they first appear. The chain also holds inner widgets of combos
        // and lists, which are skipped. The start has to be the first expected name, since the
        // ring has no beginning of its own. A missing control shows as a shorter list.
        const auto cadena = [](QWidget *desde, const QStringList &nombres) {
            QStringList vistos;
            QWidget *w = desde;
            do {
                if (nombres.contains(w->objectName()) && !vistos.contains(w->objectName()))
                    vistos << w->objectName();
                w = w->nextInFocusChain();
            } while (w != desde);
            return vistos;
        };
        const QStringList linea{"descripcion", "marcas", "bultos", "bruto", "tipo_bulto", "cod_bulto", "consignatario",
                                "puerto_embarque", "puerto_destino", "puerto_descarga", "pais_destino", "ncm", "valor",
                                "moneda", "asociaciones", "BitBtn1", "BitBtn2"};
        QCOMPARE(cadena(control<QLineEdit>(*d, "descripcion"), linea), linea);
        const QStringList manif{"tipo_manif", "tipo_trans", "nro_manif", "fecha", "nro_conoc", "linea",
                                "dep_entr", "bultos", "bruto", "contenedores", "BitBtn1", "BitBtn2"};
        QCOMPARE(cadena(control<QComboBox>(m, "tipo_manif"), manif), manif);
        const QStringList stock{"depo", "coddepo", "nro_stock", "ano_mov", "bultos", "bruto", "contenedores",
                                "BitBtn1", "BitBtn2"};
        QCOMPARE(cadena(control<QComboBox>(s, "depo"), stock), stock);
    }

    // Every control of the three dialogs has a name a screen reader can say;
    // the pictures show them filled.
    void nombresAccesiblesYPantallas()
    {
        model::ds_linea &l = dsConUnaLinea(QStringLiteral("D"), 14);
        model::ds_asociacion &m = *manifiesto(l, QStringLiteral("00004321"), 3, 100);
        vinculo(m, kCont1, QStringLiteral("A"));
        model::ds_asociacion &s = *stock(l, QStringLiteral("1401"), 555, 4.5, 50.25);
        vinculo(s, kCont2, QStringLiteral("B"));
        auto d = abroLinea(l);
        QCOMPARE(test::sinNombreAccesible(d.get()), QStringList());

        ui::Tds_formmanif fm(ds(), m, catalogos());
        fm.cargo_form();
        // The association dialog is filled by hand here with the values of its association, so the
        // picture shows a filled form. Index 1 matches the manifest kind 1 of the helper.
        control<QComboBox>(fm, "tipo_manif")->setCurrentIndex(1);
        control<QComboBox>(fm, "tipo_trans")->setCurrentIndex(control<QComboBox>(fm, "tipo_trans")->findText(o().tipo_transp->doy_nombre(m.tipo_transporte)));
        control<QLineEdit>(fm, "nro_manif")->setText(m.numero_manif);
        control<QLineEdit>(fm, "fecha")->setText(QStringLiteral("15/03/2024"));
        control<QLineEdit>(fm, "nro_conoc")->setText(m.numero_conoc);
        control<QLineEdit>(fm, "linea")->setText(QStringLiteral("7"));
        fm.seleccionoRecinto(1402);
        control<QLineEdit>(fm, "bultos")->setText(ui::ds::numeroAncho(3, 3));
        control<QLineEdit>(fm, "bruto")->setText(ui::ds::numeroAncho(100, 3));
        QCOMPARE(test::sinNombreAccesible(&fm), QStringList());

        ui::Tds_frmstock fs(ds(), s, catalogos());
        fs.seleccionoDeposito(1401);
        control<QLineEdit>(fs, "nro_stock")->setText(ui::ds::numeroAncho(555, 0));
        control<QLineEdit>(fs, "ano_mov")->setText(QString::number(s.ano_mov));
        control<QLineEdit>(fs, "bultos")->setText(ui::ds::numeroAncho(4.5, 3));
        control<QLineEdit>(fs, "bruto")->setText(ui::ds::numeroAncho(50.25, 3));
        // Fills only the container list; the other controls were set above, and cargo_form is not
        // called for this dialog.
        fs.cargar_lista();
        QCOMPARE(test::sinNombreAccesible(&fs), QStringList());

        d->show();
        fm.show();
        fs.show();
        test::guardoPantalla(&fm, QStringLiteral("asoc_manif"));
        test::guardoPantalla(&fs, QStringLiteral("asoc_stock"));
    }
};

// Provides the main function for this class. The moc include below is needed because a class with
// Q_OBJECT is declared in a source file and not in a header; without it the link fails for lack of
// the meta-object.
NORVA_DB_WIDGET_TEST_MAIN(LineaTest)
#include "linea_test.moc"
