/*
 * Drives the window that edits a DS the way a user would: it triggers menu actions and buttons,
 * answers the modal dialogs from a script, and then checks the DS in memory, the lists on screen,
 * the database, the outgoing message or the exported workbook. One fixture lives for the whole
 * run, so the window tests share a single DS and reset it before building their own lines,
 * containers and documents. Answers to dialogs have to be queued before the action that opens
 * them, because that action returns once the dialog has closed. The delete and paste rules are
 * also exercised directly, without a window.
 */
#include "model/ds_fixture.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_opener.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"


#include <common/desktop_services.h>
#include <common/http/curl_global.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <common/zip/zip_buffer.h>
#include <model/catalogs/bultos.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_mensaje.h>
#include <ui/ds/ds_comandos.h>
#include <ui/ds/ds_formDoc.h>
#include <ui/ds/ds_formagregarcont.h>
#include <ui/ds/ds_formasocmanif.h>
#include <ui/ds/ds_formasocstock.h>
#include <ui/ds/ds_formcontenedor.h>
#include <ui/ds/ds_formerrores.h>
#include <ui/ds/ds_formlinea.h>
#include <ui/ds/ds_ppal.h>
#include <ui/ds/frmSelPais.h>
#include <ui/shared_objects.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>

using norva::test::control;
using norva::test::como;
using norva::test::elijo;

using namespace norva;
using norva::test::PresenterCall;

namespace {

// These names tie the stored catalog rows to the tests: a combo in which a test picks the customer
// or the transporter offers them because initTestCase() saved them first.
const QString declarante = QStringLiteral("DESPACHANTE EJEMPLO");
const QString cliente = QStringLiteral("IMPORTADORA ALFA");
const QString transportista = QStringLiteral("TRANSPORTES DEL SUR");
// The consignee that the paste tests expect to be found. It is stored with document type 2 and the
// number below, so a pasted line naming it must come back with both.
const QString conocido = QStringLiteral("IMPORTADORA SUR SA");
const QString docConocido = QStringLiteral("210000000019");

// Commands are looked up by object name because their visible texts repeat: "Agregar", "Modificar"
// and "Eliminar" appear in more than one menu.
QAction *accion(QWidget &w, const char *nombre) { return control<QAction>(w, nombre); }
common::TListViewEx *lista(QWidget &w, const char *nombre) { return control<common::TListViewEx>(w, nombre); }

// Replaces the selection with the given rows. Clearing first matters because the commands act on
// the selected rows, and an earlier step may have left others chosen. The flag is set on the items
// without mouse events; seleccionConElRaton() covers real clicks. Each index must be an existing
// row, since the item is used without a check.
void eligoFilas(common::TListViewEx *l, const QList<int> &filas)
{
    l->clearSelection();
    for (const int f : filas)
        l->Item(f)->setSelected(true);
}

// Captions come in menu order, so a comparison also notices a command that moved. A submenu shows
// up through its own action, which is why the lines menu has "Modificar" twice. A separator is an
// action too and would add an empty text.
QStringList textos(const QMenu *menu)
{
    QStringList t;
    for (const QAction *a : menu->actions())
        t << a->text();
    return t;
}

// The lines of a DAE message: number, goods and mark, in message order.
QStringList lineasDelMensaje(const QString &mensaje)
{
    // The lazy gaps keep a match within one line of the message: a greedy one would run from the
    // first number to the last mark and swallow the lines between. The dot has to match newlines
    // as well, in case the elements sit on separate text lines. The three elements must come in
    // this order; a line lacking one would borrow it from the next.
    static const QRegularExpression re(
        QStringLiteral("<NRO_LINEA>(\\d+)</NRO_LINEA>.*?<MERCADERIA>(.*?)</MERCADERIA>.*?"
                       "<TIPO_REGISTRO>(.*?)</TIPO_REGISTRO>"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList l;
    // Matches do not overlap and are taken from the start, so a line numbered 0002 with goods DOS
    // and mark B becomes the entry "0002 DOS B".
    for (auto it = re.globalMatch(mensaje); it.hasNext();) {
        const auto m = it.next();
        // The three captures go through one arg() call. Chained calls would treat a "%1" inside
        // the goods text as a place still to be filled.
        l << QStringLiteral("%1 %2 %3").arg(m.captured(1), m.captured(2), m.captured(3));
    }
    return l;
}

// The first sheet of a written workbook: its name and its cells by reference.
struct Hoja
{
    QString nombre;
    // A cell that is absent from the sheet has no entry here, so value() gives an empty text for
    // it.
    QHash<QString, QString> valores;   // shared strings resolved
    QHash<QString, QString> tipos;     // "s" text, "n" number
    // Reached through two tables: the cell's style index picks a cell format, and that format's id
    // picks the code.
    QHash<QString, QString> formatos;  // number format code
    QHash<int, double> anchos;         // column (from 1) to width

    // Unzips the workbook and parses four of its parts. The order matters: shared strings and
    // styles have to be loaded before the sheet, because cells refer to both by index. A part that
    // is absent is parsed as empty input and leaves its table empty, so the comparisons in the
    // test are what notice it.
    explicit Hoja(const QString &path)
    {
        QFile f(path);
        // qFatal() ends the whole program. A constructor has no result to return, and going on
        // would compare nothing but empty cells.
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QHash<QString, QByteArray> partes;
        // Entries are kept by their path inside the zip, so the parts can be read in the order the
        // parsing needs, whatever order they were stored in.
        for (const common::ZipEntry &e : common::unzipEntries(f.readAll(), qint64(64) << 20))
            partes.insert(e.name, e.content);
        QStringList cadenas;
        // The position of a string in this list is the index that cells use, so nothing may be
        // skipped or added. That holds for plain strings with one "t" element each; a rich text
        // entry has several and would shift the indexes after it.
        for (QXmlStreamReader x(partes.value("xl/sharedStrings.xml")); !x.atEnd();) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t")
                cadenas << x.readElementText();
        }
        // The styles part declares custom formats, while built-in ones are known by id alone, so
        // those needed here are seeded: 1 is "0" and 49 is "@". Id 0, the general format, has no
        // code. A built-in id outside this table resolves to an empty code.
        QHash<int, QString> fmts{{0, QString()}, {1, QStringLiteral("0")}, {49, QStringLiteral("@")}};
        QList<int> xfs;
        // "xf" elements also occur under cellStyleXfs. A cell's style index counts those inside
        // cellXfs, so the flag keeps the others from shifting the list.
        bool enXfs = false;
        for (QXmlStreamReader x(partes.value("xl/styles.xml")); !x.atEnd();) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"cellXfs")
                enXfs = true;
            else if (x.isEndElement() && x.name() == u"cellXfs")
                enXfs = false;
            else if (x.isStartElement() && x.name() == u"numFmt")
                fmts.insert(x.attributes().value("numFmtId").toInt(), x.attributes().value("formatCode").toString());
            else if (x.isStartElement() && x.name() == u"xf" && enXfs)
                xfs << x.attributes().value("numFmtId").toInt();
        }
        // The isEmpty() test makes the first sheet win; without it the name would end up being
        // that of the last one listed.
        for (QXmlStreamReader x(partes.value("xl/workbook.xml")); !x.atEnd();) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet" && nombre.isEmpty())
                nombre = x.attributes().value("name").toString();
        }
        // Remembers the cell being read, because a "v" element carries just the value and belongs
        // to the last "c" opened before it.
        QString ref;
        for (QXmlStreamReader x(partes.value("xl/worksheets/sheet1.xml")); !x.atEnd();) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"col") {
                // A "col" element can span several columns, and its width is kept under the first
                // of them: one covering columns 2 to 5 gives key 2 alone.
                anchos[x.attributes().value("min").toInt()] = x.attributes().value("width").toDouble();
            } else if (x.isStartElement() && x.name() == u"c") {
                ref = x.attributes().value("r").toString();
                // The format lets a number cell omit its type, so the default is written out as
                // "n". It has to be recorded before the "v" element arrives, as it decides how the
                // value is read.
                tipos[ref] = x.attributes().hasAttribute("t") ? x.attributes().value("t").toString()
                                                              : QStringLiteral("n");
                // A cell without an "s" attribute reads as style 0 and takes the first cell
                // format. An index past the list falls back to format id 0.
                formatos[ref] = fmts.value(xfs.value(x.attributes().value("s").toInt()));
            } else if (x.isStartElement() && x.name() == u"v") {
                const QString v = x.readElementText();
                // For a text cell the stored value is an index, so "3" means the fourth shared
                // string. Other cells keep the raw text of the file, which is why numbers are
                // compared with a decimal point.
                valores[ref] = tipos[ref] == u"s" ? cadenas.value(v.toInt()) : v;
            }
        }
    }

    // Gives row n from column A onwards; the default of eleven fits the headings of the export.
    // The letter is counted from "A", so index 5 of row 2 reads "F2", and up to 26 columns work.
    // An absent cell still takes its place as an empty text, so later columns do not shift.
    QStringList fila(int n, int columnas = 11) const
    {
        QStringList f;
        for (int c = 0; c < columnas; ++c)
            f << valores.value(QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(n));
        return f;
    }
};

} // namespace

// Qt Test runs the slots in order of declaration, each "_data" slot feeding the one of the same
// name. What a slot leaves in the shared DS, the catalogs or the settings is seen by the next one,
// so each window test has to start from dsNueva().
class DsComandosTest : public QObject
{
    Q_OBJECT

private:
    // Gives access to the connection, the shared objects and new windows. It exists from
    // initTestCase() to cleanupTestCase(), and the helpers below may be used just between those
    // two.
    std::unique_ptr<test::UiBase> m_base;

    ui::ObjetosCompartidos &o() { return m_base->objetos(); }
    // The window edits this very object, so the effect of a command can be checked here without
    // saving first.
    model::ds_cabezal &ds() { return *o().ds_cabezal; }

    // A blank DS of the transfer type at office 14.
    void dsNueva()
    {
        // Clearing comes first: it removes what the previous test left and would also remove the
        // type and office if it ran after them. The office is needed to add lines, as
        // altaCancelada() shows.
        ds().Inicializar();
        ds().TpoTmt = QStringLiteral("D");
        ds().CodAdu = test::semilla::aduanaCatorce;
    }

    // Appends a line with enough data for the lists, the message and the export, and returns a
    // reference into the DS so that a test can adjust single fields. The reference stays usable
    // when more lines are added, as exportoExcel() relies on, but not after its line is deleted.
    // Tests that depend on the mark pass their own.
    model::ds_linea &agregoLinea(const QString &descripcion, const QString &marca = QStringLiteral("M"))
    {
        model::ds_linea &l = *ds().lineas.Add();
        l.Descripcion = descripcion;
        l.Marcas = QStringLiteral("S/M");
        l.CntBul = 10;
        // Takes the first package type the catalog holds instead of a fixed code, so the line
        // stays valid whichever types are loaded. The catalog must not be empty.
        l.TpoBul = o().bultos->datos().get_item(0).codigo;
        l.PesBru = 100;
        l.NbCons = cliente;
        l.PuerEmb = QStringLiteral("UY NVP");
        l.TipoReg = marca;
        return l;
    }

    // One manifest association of the line linked to each container.
    void asocio(model::ds_linea &l, const QStringList &contenedores)
    {
        // An empty list is allowed and gives an association without containers, the starting point
        // of asignarNuevoATodas() and of one case in asignarATodas().
        model::ds_asociacion &a = *l.asociaciones.add();
        // 0 is the manifest kind and 1 the stock kind, as the read-back in
        // dsCompletaPorLosDialogos() shows.
        a.tipo = 0;
        a.numero_manif = QStringLiteral("00001111");
        // The association copies the line's mark as it is now, so the line has to be marked before
        // this helper is called.
        a.tipo_reg = l.TipoReg;
        for (const QString &numero : contenedores)
            ui::ds::agregoVinculo(a, numero, 1, 1);
    }

    // Adds a container with one seal derived from its number: "AAAA-000001-1" gets "P-AAAA", the
    // text that modificoContenedor() looks for in the dialog. Call it before cargo_form(), which
    // fills the container list from the DS.
    void contenedor(const QString &numero)
    {
        ui::ds::agregoContenedor(ds(), numero, QStringLiteral("22G1"), {QStringLiteral("P-") + numero.left(4)});
    }

    // Numbers are returned in link order, so a comparison also checks position: a container added
    // by a command is expected at the end.
    static QStringList contenedoresDe(const model::ds_asociacion &a)
    {
        QStringList l;
        for (int k = 0; k < a.contenedores.Count(); ++k)
            l << a.contenedores.getitem(k)->numero;
        return l;
    }

    // The manifest dialog filled with an acceptable association.
    static void llenoManifiesto(ui::Tds_formmanif &m, const QString &numero, const QString &conoc)
    {
        control<QComboBox>(m, "tipo_manif")->setCurrentIndex(0);
        // findText() gives -1 when the text is not offered, which clears the combo instead of
        // stopping here; the trouble then shows when the dialog is accepted.
        control<QComboBox>(m, "tipo_trans")->setCurrentIndex(control<QComboBox>(m, "tipo_trans")->findText(QStringLiteral("CARRETERO")));
        control<QLineEdit>(m, "nro_manif")->setText(numero);
        control<QLineEdit>(m, "fecha")->setFocus();
        // Keys go in at the cursor, so the cursor is put at the start before typing. The date is
        // entered as eight digits without separators.
        control<QLineEdit>(m, "fecha")->setCursorPosition(0);
        QTest::keyClicks(control<QLineEdit>(m, "fecha"), QStringLiteral("05032025"));
        // Typing sends real key events, so masks, validators and handlers of textEdited run as
        // they do for a user; setText() would pass them by.
        QTest::keyClicks(control<QLineEdit>(m, "nro_conoc"), conoc);
        QTest::keyClicks(control<QLineEdit>(m, "linea"), QStringLiteral("3"));
        control<QComboBox>(m, "dep_entr")->setCurrentIndex(control<QComboBox>(m, "dep_entr")->findData(test::semilla::depositoCatorceB));
        QTest::keyClicks(control<QLineEdit>(m, "bultos"), QStringLiteral("4"));
        QTest::keyClicks(control<QLineEdit>(m, "bruto"), QStringLiteral("120.5"));
    }

    // The new-container dialog filled: number typed, size chosen, seals.
    static void llenoContenedor(ui::Tds_frmcontenedor &c, const QString &tecleado, const QStringList &precintos)
    {
        // The number is typed in lower case and without dashes, as a user might: "csqu3054383" has
        // to end up as "CSQU-305438-3". The cursor is put at the start so that the typed text
        // begins there.
        control<QLineEdit>(c, "edtnumero")->setFocus();
        control<QLineEdit>(c, "edtnumero")->setCursorPosition(0);
        QTest::keyClicks(control<QLineEdit>(c, "edtnumero"), tecleado);
        control<QComboBox>(c, "tamano")->setCurrentIndex(control<QComboBox>(c, "tamano")->findText(QStringLiteral("40 PIES HIGH CUBE")));
        // Seals are placed by position, so a blank entry leaves its field blank: a blank followed
        // by "P2" fills the second field alone. The list may hold up to four; a fifth would index
        // past the array.
        QLineEdit *const edits[] = {control<QLineEdit>(c, "precinto1"), control<QLineEdit>(c, "precinto2"), control<QLineEdit>(c, "precinto3"), control<QLineEdit>(c, "precinto4")};
        for (int i = 0; i < precintos.size(); ++i)
            edits[i]->setText(precintos.at(i));
    }

    // Fills the fields of the line itself. The associations are left to each test, which opens
    // their dialogs through the actions of this one, so this has to run while the line dialog is
    // open.
    static void llenoLinea(ui::Tds_frmlinea &d, const QString &descripcion, const QString &bulto)
    {
        QTest::keyClicks(control<QLineEdit>(d, "descripcion"), descripcion);
        QTest::keyClicks(control<QLineEdit>(d, "marcas"), QStringLiteral("S/M"));
        elijo(control<QComboBox>(d, "tipo_bulto"), bulto);
        // Consignee and destination are entered as free text instead of being picked from the
        // list, so the dialog has to accept a name typed by hand.
        control<QComboBox>(d, "consignatario")->setEditText(QStringLiteral("CLIENTE NUEVO"));
        control<QComboBox>(d, "puerto_destino")->setEditText(QStringLiteral("UY MVD"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the other slots. The fixture comes first because o() and the connection
        // are reached through it, and the rows stored next have to exist before a window loads its
        // combos.
        m_base = std::make_unique<test::UiBase>(QStringLiteral("DSCOMANDOS"));
        o().lugares->alta_referencia(QStringLiteral("UY NVP"), QStringLiteral("UY NVP"), QStringLiteral("NUEVA PALMIRA"));
        // Deposit 123 is the one chosen in the stock dialog by dsCompletaPorLosDialogos(). It
        // belongs to office 14, the office dsNueva() gives the DS.
        test::exec(m_base->conn(),
                   QStringLiteral("insert into DUA00014 (codigo,nombre,aduana,facturacion,desglose,depo_zf) "
                                  "values (123,'DEPOSITO CIENTO VEINTITRES',14,0,0,0)"));
        // The name is set between the load and the save: set earlier, it could be overwritten by
        // what is loaded.
        o().config_ds->cargo();
        o().config_ds->nombre = declarante;
        o().config_ds->salvo();
        o().consignatario->inicializo();
        o().consignatario->nombre = cliente;
        o().consignatario->tipo_doc = 4;
        o().consignatario->nro_doc = QStringLiteral("2101");
        o().consignatario->salvo();
        // The same object is used for both consignees. Clearing it in between keeps the second
        // from carrying over data of the first and being saved on top of it.
        o().consignatario->inicializo();
        o().consignatario->nombre = conocido;
        o().consignatario->tipo_doc = 2;
        o().consignatario->nro_doc = docConocido;
        o().consignatario->salvo();
        o().empresa_transportista->nombre = transportista;
        o().empresa_transportista->salvo();
        // These settings are written empty so that the windows start the same way whatever was
        // stored before the run.
        common::WriteIniSetting(QStringLiteral("NORVA.INI"), QStringLiteral("SETUP"), QStringLiteral("ADUANA"),
                                QString());
        for (const char *clip : {"CLIPMSCLIENTE", "CLIPMSDECLARANTE", "CLIPMSTRANSPORTISTA"})
            common::WriteUserSetting(QLatin1String(clip), QString());
        // The section and key names are taken from ds_mensaje, so this setup follows them if they
        // change. The setting has to be in place before eliminoLineaYMensaje() writes a message.
        common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                                QLatin1String(model::ds_mensaje::claveNamespace), QStringLiteral("urn:norva:test:dae"));
    }

    void cleanupTestCase() { m_base.reset(); }

    // "Eliminar DS" without the main window: what is asked and what is left
    // stored, per number and state.
    void eliminoDs_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QString>("rechazo");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<QString>("queda"); // the stored mark, empty when deleted
        const QString pendiente = QStringLiteral("No se puede eliminar una DS pendiente de respuesta");
        // State 5 is refused whatever the number is, as 555 and 0 show here. In the other states
        // the number decides: 0 and -1 count as unnumbered and the row is deleted, while 555 keeps
        // its row, which is marked "B".
        QTest::newRow("waiting for an answer") << 555 << 5 << true << pendiente << false << "A";
        QTest::newRow("unnumbered, waiting") << 0 << 5 << true << pendiente << false << "A";
        QTest::newRow("unnumbered: deleted") << 0 << 0 << true << "" << true << "";
        QTest::newRow("negative number: deleted") << -1 << 2 << true << "" << true << "";
        QTest::newRow("numbered: marked B") << 555 << 3 << true << "" << true << "B";
        // Declining leaves the stored row as it was, both mark "A" and state 3.
        QTest::newRow("numbered, No: kept") << 555 << 3 << false << "" << true << "A";
    }
    void eliminoDs()
    {
        QFETCH(int, numero);
        QFETCH(int, estado);
        QFETCH(bool, confirma);
        QFETCH(QString, rechazo);
        QFETCH(bool, pregunta);
        QFETCH(QString, queda);
        // A header of its own is used instead of ds(), so the shared DS takes no part in this
        // test.
        model::ds_cabezal c(m_base->conn());
        test::llenarDs(c, QStringLiteral("BAJA"));
        c.ds = numero;
        c.estado = estado;
        c.Salvo();
        QStringList preguntas;
        // The question is a callback, which lets the function run without a window. Each call is
        // recorded, so the check below covers the wording and also that nothing is asked when the
        // delete is refused outright.
        const std::optional<ui::Rechazo> r = ui::ds::eliminoDs(c, [&](const QString &texto) {
            preguntas << texto;
            return confirma;
        });
        // An empty result covers both a delete that went through and one the user declined; a text
        // comes back just for a refusal.
        QCOMPARE(r, rechazo.isEmpty() ? std::optional<ui::Rechazo>() : ui::rechazo(rechazo));
        // The question names the DS by its own reference "BAJA", even when it has the number 555.
        QCOMPARE(preguntas, pregunta ? QStringList{QStringLiteral("Confirma la eliminacion de la DS nro:BAJA")}
                                     : QStringList());
        // Loaded into a fresh object, so the checks see what the database holds and not what the
        // delete left in memory. The result of Cargo() tells whether the row is still there.
        model::ds_cabezal leida(m_base->conn());
        QCOMPARE(leida.Cargo(c.Id), !queda.isEmpty());
        if (queda.isEmpty())
            return;
        QCOMPARE(leida.TpoRgC, queda);
        // Marking as removed also resets the state: number 555 in state 3 reads back as "B" with
        // state 0, while the declined case still has 3.
        QCOMPARE(leida.estado, queda == QLatin1String("B") ? 0 : estado);
    }

    // Runs after each test and each data row. The default locale is global to the process and two
    // tests change it; restoring it here works even when a check has returned early.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- the pasted rows, without a window ----

    void filaPegada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("leida");
        QTest::addColumn<QString>("descripcion");
        QTest::addColumn<double>("bultos");
        QTest::addColumn<double>("peso");
        QTest::addColumn<QString>("consignatario");
        QTest::addColumn<QString>("moneda");

        // Shows the field order: description, marks, packages, package type, weight, consignee,
        // shipment, destination, NCM, value and currency. The fields after the weight may be left
        // out, as the shorter rows below do, and then read as empty.
        QTest::newRow("tabs, point decimals")
            << "CAJAS\tS/M\t12.5\tCJ\t340.25\tCLIENTE\tUY NVP\tUY MVD\t1234567890\t100.5\tDOLAR" << true << "CAJAS"
            << 12.5 << 340.25 << "CLIENTE" << "DOLAR";
        // A heading has words where the numbers for packages and weight belong, so it drops out in
        // the same way as a data row with an unreadable weight.
        QTest::newRow("heading row") << "Descripcion\tMarcas\tBultos\tTipo\tPeso" << false << "" << 0.0 << 0.0 << ""
                                     << "";
        // Zero can be read as a number, but a row needs some packages to be taken.
        QTest::newRow("no packages") << "CAJAS\tS/M\t0\tCJ\t1" << false << "" << 0.0 << 0.0 << "" << "";
        // A tab inside quotes belongs to the text: the description keeps it, and the later fields
        // stay in their places.
        QTest::newRow("quotes keep the tab") << "\"CAJAS\tGRANDES\"\tS/M\t3\tCJ\t9" << true << "CAJAS\tGRANDES"
                                             << 3.0 << 9.0 << "" << "";
        QTest::newRow("bar separates") << "CAJAS|S/M|4|CJ|8|CLIENTE B" << true << "CAJAS" << 4.0 << 8.0
                                       << "CLIENTE B" << "";
        QTest::newRow("fields trimmed") << "  CAJAS \t S/M \t 2 \tCJ\t 1 \t CLIENTE " << true << "CAJAS" << 2.0 << 1.0
                                        << "CLIENTE" << "";
        // "1,5" is refused, not read as 1.5 or 15, and has to stay refused under the second locale
        // of the test, where the comma is the decimal sign.
        QTest::newRow("decimal comma is no number") << "CAJAS\tS/M\t1,5\tCJ\t1" << false << "" << 0.0 << 0.0 << ""
                                                    << "";
        QTest::newRow("weight not a number") << "CAJAS\tS/M\t2\tCJ\tpesado" << false << "" << 0.0 << 0.0 << ""
                                             << "";
    }

    // Which rows a paste takes and what it reads, also under a locale with a decimal comma.
    void filaPegada()
    {
        QFETCH(QString, texto);
        QFETCH(bool, leida);
        QFETCH(QString, descripcion);
        QFETCH(double, bultos);
        QFETCH(double, peso);
        QFETCH(QString, consignatario);
        QFETCH(QString, moneda);
        // Each row is read twice, with the C locale and with Spanish for Uruguay. Both passes must
        // agree, so "12.5" remains 12.5 packages in each.
        for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Spanish, QLocale::Uruguay)}) {
            QLocale::setDefault(locale);
            const std::optional<ui::ds::FilaPegada> f = ui::ds::leoFilaPegada(texto);
            QCOMPARE(f.has_value(), leida);
            // A row that was not taken has no fields to compare, and the line above has already
            // checked that this was expected.
            if (!f)
                continue;
            QCOMPARE(f->descripcion, descripcion);
            QCOMPARE(f->bultos, bultos);
            QCOMPARE(f->peso, peso);
            QCOMPARE(f->consignatario, consignatario);
            QCOMPARE(f->moneda, moneda);
        }
    }

    // Texts are cut to their columns; an unknown consignee keeps only its name.
    void filasPegadasAgregadas()
    {
        // The lines go into a list of their own, and the catalogs are passed as functions, so
        // cutting and lookup can be checked without catalog rows.
        model::ds_lineas lineas(m_base->conn());
        ui::ds::FilaPegada f;
        // The texts are longer than their columns on purpose: 100 characters must come back as 85,
        // both texts of 70 as 60, "CAJAS" as "CAJ" and the 12-digit code as its first 10 digits.
        f.descripcion = QString(100, u'D');
        f.marcas = QString(70, u'M');
        f.bultos = 1;
        f.tipoBulto = QStringLiteral("CAJAS");
        f.consignatario = QString(70, u'X');
        f.embarque = QStringLiteral("NUEVA PALMIRA");
        f.ncm = QStringLiteral("123456789012");
        f.moneda = QStringLiteral("DOLAR");
        ui::ds::FilaPegada g = f;
        g.consignatario = conocido;
        ui::ds::CatalogosPegado c;
        // Finds a single name. No result means the consignee is not in the table, and the line
        // then keeps the typed name with document type 0 and no number.
        c.consignatario = [](const QString &n) -> std::optional<ui::ds::ConsignatarioHallado> {
            if (n != conocido)
                return std::nullopt;
            return ui::ds::ConsignatarioHallado{2, docConocido, conocido};
        };
        // Builds its answer from the text it is given: "NUEVA PALMIRA" becomes "NUCOD". Finding
        // that in the line proves that the result of the lookup was stored, not the pasted name.
        c.codigoLugar = [](const QString &t) { return t.left(2) + QStringLiteral("COD"); };
        // The argument is ignored; the point is that the returned number reaches the line.
        c.codigoMoneda = [](const QString &) { return 2225; };
        ui::ds::agregoFilasPegadas(lineas, {f, g}, c);

        QCOMPARE(lineas.Count(), 2);
        const model::ds_linea &l = *lineas.GetItem(0);
        QCOMPARE(l.Descripcion, QString(85, u'D'));
        QCOMPARE(l.Marcas, QString(60, u'M'));
        QCOMPARE(l.TpoBul, QStringLiteral("CAJ"));
        QCOMPARE(l.NbCons, QString(60, u'X'));
        QCOMPARE(l.DTDCons, 0);
        QCOMPARE(l.NDCons, QString());
        QCOMPARE(l.PuerEmb, QStringLiteral("NUCOD"));
        QCOMPARE(l.ncm, QStringLiteral("1234567890"));
        QCOMPARE(l.moneda, 2225);
        // Pasted lines start with the mark of an addition and without associations, whatever the
        // row said.
        QCOMPARE(l.TipoReg, QStringLiteral("A"));
        QCOMPARE(l.asociaciones.Count(), 0);
        const model::ds_linea &m = *lineas.GetItem(1);
        QCOMPARE(m.DTDCons, 2);
        QCOMPARE(m.NDCons, docConocido);
        QCOMPARE(m.NbCons, conocido);
    }

    // ---- the window ----

    // The pop-up menus hold every command; the place commands wait for their dialog.
    void menus()
    {
        dsNueva();
        ui::TDS w = m_base->ventanaDs();
        // Fills the window from the shared DS, so the lines, containers and documents a test needs
        // have to be in the DS before this call or be followed by a refresh.
        w.cargo_form(false);
        QCOMPARE(textos(control<QMenu>(w, "PopupLineas")),
                 (QStringList{"Agregar", "Modificar", "Eliminar", "Pegar", "Modificar", "Marcar como"}));
        QCOMPARE(textos(control<QMenu>(w, "menuModificar")),
                 (QStringList{"Lugar de Descarga", "Lugar de Destino", "Pais de Destino"}));
        QCOMPARE(textos(control<QMenu>(w, "menuMarcarComo")),
                 (QStringList{QStringLiteral("Sin Operaci\u00f3n"), "Alta", "Baja", "Modificacion"}));
        QCOMPARE(textos(control<QMenu>(w, "popContenedores")),
                 (QStringList{"Asignar a Todas las Mercaderias", "Ver Asociaciones", "Modificar datos",
                              "Desasociar y Eliminar"}));
        QCOMPARE(textos(control<QMenu>(w, "popDocumentos")), (QStringList{"Agregar", "Modificar", "Eliminar"}));
        // These commands and the buttons below are enabled even on a blank DS. A refusal comes
        // when one is used, as barraInferior() checks.
        for (const char *nombre : {"PaisdeDescarga1", "LugardeDestino1"})
            QVERIFY(accion(w, nombre)->isEnabled());
        for (const char *boton : {"SpeedButton2", "SpeedButton1", "btnExcel", "boton_error"})
            QVERIFY(control<QPushButton>(w, boton)->isEnabled());
        QCOMPARE(test::sinNombreAccesible(&w), QStringList());
    }

    // A DS built through the dialogs, saved by "Aceptar" and read back whole.
    void dsCompletaPorLosDialogos()
    {
        // Each step queued here answers the next dialog that opens. A step may queue further steps
        // for the dialogs it opens itself, and these have to be in opening order.
        test::ScopedModalScript script;
        test::ScopedRecordingPresenter mensajes;
        dsNueva();
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        w.show();
        const QString bulto = o().bultos->datos().get_item(0).nombre;
        const QString cont1 = QStringLiteral("CSQU-305438-3");
        const QString cont2 = QStringLiteral("MSCU-123456-6");

        // Line 1: a manifest association with a new container, then a stock one that takes it.
        script->then([&](QDialog &dlg) {
            auto &d = como<ui::Tds_frmlinea>(dlg);
            llenoLinea(d, QStringLiteral("CUBIERTAS"), bulto);
            // Two answers are queued before the action: one for the manifest dialog and one for
            // the container dialog that "Nuevo1" opens from inside it. The first step is still
            // running while the second dialog is up, so its click on "BitBtn1" comes after the
            // container has been accepted.
            script->then([&](QDialog &m) {
                auto &manif = como<ui::Tds_formmanif>(m);
                llenoManifiesto(manif, QStringLiteral("00005555"), QStringLiteral("bl9z"));
                control<QAction>(manif, "Nuevo1")->trigger();
                control<QPushButton>(manif, "BitBtn1")->click();
            });
            script->then([&](QDialog &c) {
                auto &cont = como<ui::Tds_frmcontenedor>(c);
                llenoContenedor(cont, QStringLiteral("csqu3054383"), {QStringLiteral("SEAL001"), QStringLiteral("SEAL002")});
                control<QPushButton>(cont, "OKBtn")->click();
            });
            control<QAction>(d, "DesdeConocimiento1")->trigger();
            script->then([&](QDialog &s) {
                auto &stock = como<ui::Tds_frmstock>(s);
                // Chooses the deposit that initTestCase() inserted for office 14.
                elijo(control<QComboBox>(stock, "coddepo"), QStringLiteral("123"));
                QTest::keyClicks(control<QLineEdit>(stock, "nro_stock"), QStringLiteral("3030"));
                control<QLineEdit>(stock, "ano_mov")->setText(QStringLiteral("2025"));
                QTest::keyClicks(control<QLineEdit>(stock, "bultos"), QStringLiteral("6"));
                QTest::keyClicks(control<QLineEdit>(stock, "bruto"), QStringLiteral("79.5"));
                control<QAction>(stock, "Agregar2")->trigger();
                control<QPushButton>(stock, "BitBtn1")->click();
            });
            // Answers the dialog that "Agregar2" opens from within the stock one, so it is queued
            // after the stock step and before the trigger. Accepting it as it stands takes the
            // container that the manifest association brought in; the read-back finds the same
            // number in both associations.
            script->then([&](QDialog &a) { control<QPushButton>(a, "BitBtn1")->click(); });
            control<QAction>(d, "DesdeStock1")->trigger();
            control<QPushButton>(d, "BitBtn1")->click();
        });
        // The whole nest of dialogs above runs inside this call, which comes back once the line
        // dialog is closed.
        accion(w, "Agregar1")->trigger();
        // Errors are recorded instead of shown, so a refused entry appears here as a text.
        // Checking after each line tells which one was refused.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList());
        QCOMPARE(ds().lineas.Count(), 1);

        // Line 2: a manifest association with a second container.
        script->then([&](QDialog &dlg) {
            auto &d = como<ui::Tds_frmlinea>(dlg);
            llenoLinea(d, QStringLiteral("LLANTAS"), bulto);
            script->then([&](QDialog &m) {
                auto &manif = como<ui::Tds_formmanif>(m);
                llenoManifiesto(manif, QStringLiteral("00006666"), QStringLiteral("bl10"));
                control<QAction>(manif, "Nuevo1")->trigger();
                control<QPushButton>(manif, "BitBtn1")->click();
            });
            script->then([&](QDialog &c) {
                auto &cont = como<ui::Tds_frmcontenedor>(c);
                // Another number and a single seal, so the read-back can tell the containers of
                // the two lines apart.
                llenoContenedor(cont, QStringLiteral("mscu1234566"), {QStringLiteral("SEAL201")});
                control<QPushButton>(cont, "OKBtn")->click();
            });
            control<QAction>(d, "DesdeConocimiento1")->trigger();
            control<QPushButton>(d, "BitBtn1")->click();
        });
        accion(w, "Agregar1")->trigger();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList());

        // A document of line 2.
        script->then([&](QDialog &dlg) {
            auto &d = como<ui::TfrmDSDoc>(dlg);
            control<QComboBox>(d, "lineas")->setCurrentIndex(2);
            control<QComboBox>(d, "tipo")->setCurrentIndex(0);
            QTest::keyClicks(control<QLineEdit>(d, "numero"), QStringLiteral("F-100"));
            // Selecting the text first makes the typed 7 replace what the field holds instead of
            // being added to it.
            control<QLineEdit>(d, "imagen")->selectAll();
            QTest::keyClicks(control<QLineEdit>(d, "imagen"), QStringLiteral("7"));
            control<QPushButton>(d, "botonOk")->click();
        });
        accion(w, "Agregar2")->trigger();
        // Nothing pending and nothing unexpected mean together that the answers queued and the
        // dialogs opened matched one to one.
        QCOMPARE(script->pending(), 0);
        QCOMPARE(script->unexpected(), 0);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList());

        QCOMPARE(lista(w, "lineas")->ItemCount(), 2);
        QCOMPARE(lista(w, "contenedores")->ItemCount(), 2);
        // The first value after the caption is another column; what follows it has to be the two
        // seals and nothing more.
        QCOMPARE(lista(w, "contenedores")->Item(0)->SubItems().mid(1),
                 (QStringList{QStringLiteral("SEAL001"), QStringLiteral("SEAL002")}));
        QCOMPARE(lista(w, "documentos")->ItemCount(), 1);
        QCOMPARE(lista(w, "documentos")->Item(0)->Caption(), QStringLiteral("002"));

        w.findChild<QLineEdit *>(QStringLiteral("numero"))->setText(QStringLiteral("DS-COMPLETA"));
        elijo(w.findChild<QComboBox *>(QStringLiteral("cliente")), cliente);
        elijo(w.findChild<QComboBox *>(QStringLiteral("transportistas")), transportista);
        // The deposit is found by its code and then chosen by its text, because elijo() works with
        // the text of an entry.
        QComboBox *depositos = w.findChild<QComboBox *>(QStringLiteral("depositos"));
        elijo(depositos, depositos->itemText(depositos->findData(test::semilla::depositoCatorceA)));
        // A third line and the picture of the whole DS.
        agregoLinea(QStringLiteral("REPUESTOS"), QStringLiteral("A"));
        // The extra line went straight into the DS, so the list has to be refilled to show it. The
        // same applies after the delete below.
        w.listo_lineas();
        w.marcoLinea(0);
        // Lets pending layout and paint events run, so the picture shows the refreshed list.
        QCoreApplication::processEvents();
        test::guardoPantalla(&w, QStringLiteral("ds_completa"));
        // Index 2 is the line added for the picture. It has to go before saving, since the
        // read-back expects two lines.
        ds().lineas.Delete(2);
        w.listo_lineas();

        control<QPushButton>(w, "botonOk")->click();
        // The messages are joined into one text so that a failed save prints its reasons.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error).join(u'\n'), QString());
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // Loading by Id into a second object makes the checks below depend on what was stored, not
        // on the DS the window has been editing.
        model::ds_cabezal leida(m_base->conn());
        QVERIFY(leida.Cargo(ds().Id));
        QCOMPARE(leida.lineas.Count(), 2);
        QCOMPARE(leida.lineas.GetItem(0)->Descripcion, QStringLiteral("CUBIERTAS"));
        QCOMPARE(leida.lineas.GetItem(1)->Descripcion, QStringLiteral("LLANTAS"));
        const model::ds_asociaciones &a1 = leida.lineas.GetItem(0)->asociaciones;
        QCOMPARE(a1.Count(), 2);
        QCOMPARE(a1.getitem(0)->tipo, 0);
        QCOMPARE(a1.getitem(0)->numero_manif, QStringLiteral("00005555"));
        QCOMPARE(contenedoresDe(*a1.getitem(0)), QStringList{cont1});
        QCOMPARE(a1.getitem(1)->tipo, 1);
        // The stock number is a double and QCOMPARE() wants the same type on both sides, hence
        // 3030.0.
        QCOMPARE(a1.getitem(1)->nro_stock, 3030.0);
        QCOMPARE(contenedoresDe(*a1.getitem(1)), QStringList{cont1});
        const model::ds_asociaciones &a2 = leida.lineas.GetItem(1)->asociaciones;
        QCOMPARE(a2.Count(), 1);
        QCOMPARE(contenedoresDe(*a2.getitem(0)), QStringList{cont2});
        QCOMPARE(leida.contenedores.Count(), 2);
        const model::ds_contenedor &c1 = *leida.contenedores.doy_item(cont1);
        QCOMPARE(c1.precintos.Count(), 2);
        QCOMPARE(c1.precintos.getitem(1)->precinto, QStringLiteral("SEAL002"));
        // The size is stored as a code. The first check compares it with the DS in memory, the
        // second turns it back into the text chosen in the dialog.
        QCOMPARE(c1.Tamano, ds().contenedores.doy_item(cont1)->Tamano);
        QCOMPARE(o().TTipo_contenedor->doy_nombre(c1.Tamano), QStringLiteral("40 PIES HIGH CUBE"));
        QCOMPARE(leida.contenedores.doy_item(cont2)->precintos.Count(), 1);
        QCOMPARE(leida.documentos.Count(), 1);
        QCOMPARE(leida.documentos.getitem(0)->linea, 2);
        QCOMPARE(leida.documentos.getitem(0)->NumeroDocumento, QStringLiteral("F-100"));
        QCOMPARE(leida.documentos.getitem(0)->NumeroImagen, 7);
        QCOMPARE(leida.documentos.getitem(0)->TipoReg, QStringLiteral("A"));
    }

    // A cancelled new line or document leaves nothing behind; a line needs an office.
    void altaCancelada()
    {
        test::ScopedModalScript script;
        dsNueva();
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        // One refusal for each action below, used up in opening order; shown() confirms that the
        // line dialog came first and the document dialog second.
        script->thenReject().thenReject();
        accion(w, "Agregar1")->trigger();
        accion(w, "Agregar2")->trigger();
        QCOMPARE(script->shown(), (QStringList{"Tds_frmlinea", "TfrmDSDoc"}));
        QCOMPARE(ds().lineas.Count(), 0);
        QCOMPARE(ds().documentos.Count(), 0);

        // Without an office no line dialog opens.
        test::ScopedRecordingPresenter mensajes;
        // Index -1 leaves the office without a choice. The count of dialogs staying at 2 shows
        // that the command is refused before its dialog opens.
        w.findChild<QComboBox *>(QStringLiteral("aduanas"))->setCurrentIndex(-1);
        accion(w, "Agregar1")->trigger();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("debe Seleccionar la Aduana primero")});
        QCOMPARE(script->shown().size(), 2);
        QCOMPARE(ds().lineas.Count(), 0);
    }

    // "Pegar": a heading row, quotes, "|" and a consignee the table does not know.
    void pegar()
    {
        test::ScopedRecordingPresenter mensajes;
        dsNueva();
        agregoLinea(QStringLiteral("VIEJA"));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        // A heading, a tab row whose quoted description holds a tab, and a bar row that ends in
        // empty fields. The line breaks are mixed as well: two rows end in CR LF and the last in
        // LF.
        common::clipboard().setText(
            QStringLiteral("Descripcion\tMarcas\tBultos\tTipo\tPeso\tConsignatario\tEmbarque\tDestino\tNCM\tValor\tMoneda\r\n"
                           "\"VINO\tTINTO\"\tS/M\t12\tCJ\t340.5\t%1\tUY NVP\tUY MVD\t22042100\t1500.25\tREAL BRASILERO\r\n"
                           "ACEITE|A-1|3.5|BD|80|DESCONOCIDO SRL|||||\n")
                .arg(conocido));
        // Declining has to leave the old line in place.
        mensajes->queueConfirm(false);
        accion(w, "Pegar1")->trigger();
        QCOMPARE(ds().lineas.Count(), 1);

        // Accepting replaces "VIEJA": of the three pasted rows the heading drops out, so two lines
        // remain.
        mensajes->queueConfirm(true);
        accion(w, "Pegar1")->trigger();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Confirm),
                 (QStringList{QStringLiteral("\u00bfQuiere sobre escribir las lineas?"),
                              QStringLiteral("\u00bfQuiere sobre escribir las lineas?")}));
        // The closing message appears once although the command ran twice, since the declined
        // attempt stops before it.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Info), QStringList{QStringLiteral("Proceso finalizado")});
        QCOMPARE(ds().lineas.Count(), 2);
        const model::ds_linea &l = *ds().lineas.GetItem(0);
        QCOMPARE(l.Descripcion, QStringLiteral("VINO\tTINTO"));
        QCOMPARE(l.CntBul, 12.0);
        QCOMPARE(l.PesBru, 340.5);
        QCOMPARE(l.DTDCons, 2);
        QCOMPARE(l.NDCons, docConocido);
        QCOMPARE(l.NbCons, conocido);
        // The expected code is asked of the catalog, so the check proves that the paste went
        // through the lookup without fixing the code here. The currency below is checked in the
        // same way.
        QCOMPARE(l.PuerEmb, o().lugares->doy_cod_lugar(QStringLiteral("UY NVP")));
        QCOMPARE(l.ncm, QStringLiteral("22042100"));
        QCOMPARE(l.valor, 1500.25);
        QCOMPARE(l.moneda, o().Tmonedas->doy_codigo(QStringLiteral("REAL BRASILERO")));
        QCOMPARE(l.TipoReg, QStringLiteral("A"));
        const model::ds_linea &m = *ds().lineas.GetItem(1);
        QCOMPARE(m.Descripcion, QStringLiteral("ACEITE"));
        QCOMPARE(m.Marcas, QStringLiteral("A-1"));
        QCOMPARE(m.CntBul, 3.5);
        QCOMPARE(m.NbCons, QStringLiteral("DESCONOCIDO SRL"));
        QCOMPARE(m.DTDCons, 0);
        QCOMPARE(m.NDCons, QString());
        QCOMPARE(lista(w, "lineas")->ItemCount(), 2);
    }

    // A numbered DS keeps its lines: customs numbered them.
    void pegarEnNumeradaSeRechaza()
    {
        test::ScopedRecordingPresenter mensajes;
        dsNueva();
        // The number is set before the window is built, with one line present, so that a paste
        // would have something to replace.
        ds().ds = 4711;
        agregoLinea(QStringLiteral("VIEJA"));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        common::clipboard().setText(QStringLiteral("NUEVA\tS/M\t1\tCJ\t1\n"));
        accion(w, "Pegar1")->trigger();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("La DS ya fue numerada: no se pueden pegar lineas")});
        // No question may have been asked: the refusal comes before the confirmation.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Confirm), QStringList());
        QCOMPARE(ds().lineas.Count(), 1);
        QCOMPARE(ds().lineas.GetItem(0)->Descripcion, QStringLiteral("VIEJA"));
    }

    // Deleting a line whose container another line uses takes the container
    // from that line and from the DS.
    void eliminoLineaConContenedorCompartido()
    {
        dsNueva();
        contenedor(QStringLiteral("AAAA-000001-1"));
        contenedor(QStringLiteral("BBBB-000002-2"));
        // AAAA is linked to both lines and BBBB to the first alone. Deleting UNO has to take both
        // containers out of the DS, and with them the link that DOS had.
        asocio(agregoLinea(QStringLiteral("UNO"), QStringLiteral("A")),
               {QStringLiteral("AAAA-000001-1"), QStringLiteral("BBBB-000002-2")});
        asocio(agregoLinea(QStringLiteral("DOS"), QStringLiteral("A")), {QStringLiteral("AAAA-000001-1")});
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        eligoFilas(lista(w, "lineas"), {0});
        accion(w, "Eliminar1")->trigger();
        QCOMPARE(ds().lineas.Count(), 1);
        QCOMPARE(ds().lineas.GetItem(0)->Descripcion, QStringLiteral("DOS"));
        // The association of the remaining line survives; it is left without containers.
        QCOMPARE(contenedoresDe(*ds().lineas.GetItem(0)->asociaciones.getitem(0)), QStringList());
        QCOMPARE(ds().contenedores.Count(), 0);
        QCOMPARE(lista(w, "lineas")->ItemCount(), 1);
        QCOMPARE(lista(w, "contenedores")->ItemCount(), 0);
    }

    void eliminoLineaYMensaje_data()
    {
        QTest::addColumn<int>("numeroDs");
        QTest::addColumn<int>("borrada");
        QTest::addColumn<QString>("marcaBorrada");
        QTest::addColumn<QStringList>("despues");
        // In an unnumbered DS a line's number is just its position: with index 1 gone, TRES goes
        // from 0003 to 0002.
        QTest::newRow("unnumbered: the later lines move up")
            << 0 << 1 << "M" << QStringList{"0001 UNO M", "0002 TRES M"};
        // In a numbered DS the line marked "M" stays in the message with mark "B", so TRES keeps
        // number 0003.
        QTest::newRow("numbered: a known line goes as removed")
            << 4711 << 1 << "M" << QStringList{"0001 UNO M", "0002 DOS B", "0003 TRES M"};
        // A line still marked "A" is dropped even though the DS is numbered. It is the last one,
        // index 2, so no other number moves.
        QTest::newRow("numbered: a line never sent is removed")
            << 4711 << 2 << "A" << QStringList{"0001 UNO M", "0002 DOS M"};
    }

    // The message written before and after deleting a line.
    void eliminoLineaYMensaje()
    {
        QFETCH(int, numeroDs);
        QFETCH(int, borrada);
        QFETCH(QString, marcaBorrada);
        QFETCH(QStringList, despues);
        dsNueva();
        ds().numero = QStringLiteral("MSG-%1").arg(borrada);
        ds().NombreDcl = declarante;
        ds().Transportista = transportista;
        ds().DepDest = QString::number(test::semilla::depositoCatorceA);
        ds().ds = numeroDs;
        ds().idtransaccion = QStringLiteral("0123000001");
        const QStringList nombres{QStringLiteral("UNO"), QStringLiteral("DOS"), QStringLiteral("TRES")};
        // The line to be deleted takes the mark of the data row; the others keep "M".
        for (int i = 0; i < nombres.size(); ++i)
            agregoLinea(nombres.at(i), i == borrada ? marcaBorrada : QStringLiteral("M"));
        const model::ds_mensaje_fuentes fuentes{*o().config_ds, *o().empresa_transportista, *o().consignatario,
                                                *o().ds_declarantes};
        // Builds the expected entries in the form lineasDelMensaje() returns: position counted
        // from 1 and padded with zeros to four digits, so i = 1 with mark "M" gives "0002 DOS M".
        QStringList antes;
        for (int i = 0; i < nombres.size(); ++i)
            antes << QStringLiteral("%1 %2 %3").arg(i + 1, 4, 10, QLatin1Char('0')).arg(nombres.at(i),
                                                                                       i == borrada ? marcaBorrada
                                                                                                    : QStringLiteral("M"));
        // Checking the message before the delete makes sure that the three lines go out in order,
        // so a later difference comes from the command.
        QCOMPARE(lineasDelMensaje(ds().DAE_Ms(4, QStringLiteral("211234560018"), QStringLiteral("0123"), fuentes)),
                 antes);

        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        eligoFilas(lista(w, "lineas"), {borrada});
        accion(w, "Eliminar1")->trigger();
        // The same arguments as before, written from the DS in memory; nothing is saved in
        // between.
        QCOMPARE(lineasDelMensaje(ds().DAE_Ms(4, QStringLiteral("211234560018"), QStringLiteral("0123"), fuentes)),
                 despues);
    }

    // "Asignar a Todas las Mercaderias" adds the chosen container to each
    // association that lacks it and leaves the others as they were.
    void asignarATodas()
    {
        dsNueva();
        const QString x = QStringLiteral("XXXX-000001-1");
        const QString y = QStringLiteral("YYYY-000002-2");
        contenedor(x);
        contenedor(y);
        // Three starting cases: an association with x, one that already has y, and one without
        // containers. Giving y to all must append it to the first, leave the second with a single
        // y and give the third its first link.
        asocio(agregoLinea(QStringLiteral("UNO"), QStringLiteral("A")), {x});
        model::ds_linea &dos = agregoLinea(QStringLiteral("DOS"), QStringLiteral("A"));
        asocio(dos, {y});
        asocio(dos, {});
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        // Row 1 is y, because the list follows the order in which the containers were added.
        eligoFilas(lista(w, "contenedores"), {1});
        accion(w, "AsignaraTodaslasMercaderias1")->trigger();
        QCOMPARE(contenedoresDe(*ds().lineas.GetItem(0)->asociaciones.getitem(0)), (QStringList{x, y}));
        QCOMPARE(contenedoresDe(*dos.asociaciones.getitem(0)), QStringList{y});
        QCOMPARE(contenedoresDe(*dos.asociaciones.getitem(1)), QStringList{y});
        // The command asks for no amounts, so the link it creates carries 0 packages; mark "A"
        // makes it an addition.
        const model::ds_contenedor_asoc &nuevo = *ds().lineas.GetItem(0)->asociaciones.getitem(0)->contenedores.getitem(1);
        QCOMPARE(nuevo.tipo_reg, QStringLiteral("A"));
        QCOMPARE(nuevo.cant_bultos, 0.0);
        QCOMPARE(ds().contenedores.Count(), 2);
    }

    // Without a selected container the command adds a new one and gives it to every line.
    void asignarNuevoATodas()
    {
        test::ScopedModalScript script;
        dsNueva();
        asocio(agregoLinea(QStringLiteral("UNO"), QStringLiteral("A")), {});
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        // The container list is empty, so there is nothing to select and the command opens the
        // new-container dialog, answered by this step.
        script->then([&](QDialog &dlg) {
            auto &c = como<ui::Tds_frmcontenedor>(dlg);
            llenoContenedor(c, QStringLiteral("tghu7654320"), {QString(), QStringLiteral("P2")});
            control<QPushButton>(c, "OKBtn")->click();
        });
        accion(w, "AsignaraTodaslasMercaderias1")->trigger();
        QCOMPARE(ds().contenedores.Count(), 1);
        const model::ds_contenedor &c = *ds().contenedores.GetItem(0);
        QCOMPARE(c.Numero, QStringLiteral("TGHU-765432-0"));
        QCOMPARE(c.tipo_reg, QStringLiteral("A"));
        // The blank first field adds no seal, so "P2" moves up to index 0.
        QCOMPARE(c.precintos.Count(), 1);
        QCOMPARE(c.precintos.getitem(0)->precinto, QStringLiteral("P2"));
        QCOMPARE(contenedoresDe(*ds().lineas.GetItem(0)->asociaciones.getitem(0)), QStringList{c.Numero});
        QCOMPARE(lista(w, "contenedores")->ItemCount(), 1);
    }

    // "Modificar datos" shows the container and rebuilds its seals; its mark stays.
    void modificoContenedor()
    {
        test::ScopedModalScript script;
        dsNueva();
        contenedor(QStringLiteral("AAAA-000001-1"));
        // The mark is blanked so that the last checks can tell whether the change has set it.
        ds().contenedores.GetItem(0)->tipo_reg = QString();
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        eligoFilas(lista(w, "contenedores"), {0});
        script->then([&](QDialog &dlg) {
            auto &c = como<ui::Tds_frmcontenedor>(dlg);
            // The number is locked because the lines link to a container by its number. When a
            // check inside this step fails it returns from the step alone, and the click that
            // closes the dialog is not reached.
            QVERIFY(!control<QLineEdit>(c, "edtnumero")->isEnabled());
            QCOMPARE(c.numero(), QStringLiteral("AAAA-000001-1"));
            QCOMPARE(control<QLineEdit>(c, "precinto1")->text(), QStringLiteral("P-AAAA"));
            // Emptying field 1 and filling field 4 shows that the seals are rebuilt from the
            // fields: one seal remains at index 0, without gaps for the empty ones.
            control<QLineEdit>(c, "precinto1")->clear();
            control<QLineEdit>(c, "precinto4")->setText(QStringLiteral("NUEVO"));
            control<QPushButton>(c, "OKBtn")->click();
        });
        accion(w, "Modificardatos1")->trigger();
        const model::ds_contenedor &c = *ds().contenedores.GetItem(0);
        QCOMPARE(c.precintos.Count(), 1);
        QCOMPARE(c.precintos.getitem(0)->precinto, QStringLiteral("NUEVO"));
        QCOMPARE(c.tipo_reg, QString());
        QCOMPARE(lista(w, "contenedores")->Item(0)->SubItems().value(1), QStringLiteral("NUEVO"));
    }

    // "Pais de Destino" gives the chosen country to every selected line.
    void paisDeDestino()
    {
        test::ScopedModalScript script;
        dsNueva();
        for (const char *n : {"UNO", "DOS", "TRES"})
            agregoLinea(QLatin1String(n));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        eligoFilas(lista(w, "lineas"), {0, 2});
        script->then([](QDialog &dlg) {
            auto &p = como<ui::TFormSelPais>(dlg);
            control<QComboBox>(p, "paises")->setCurrentIndex(control<QComboBox>(p, "paises")->findText(QStringLiteral("BRASIL")));
            control<QPushButton>(p, "botonOk")->click();
        });
        accion(w, "PaisdeDestino1")->trigger();
        const int brasil = o().TPaises->doy_codigo(QStringLiteral("BRASIL"));
        // A code of 0 would equal the value of an untouched line, and the checks below would then
        // prove nothing.
        QVERIFY(brasil > 0);
        QCOMPARE(ds().lineas.GetItem(0)->PaisDestino, brasil);
        QCOMPARE(ds().lineas.GetItem(1)->PaisDestino, 0);
        QCOMPARE(ds().lineas.GetItem(2)->PaisDestino, brasil);
    }

    void lugarDeLasLineas_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::addColumn<bool>("descarga");
        // Despite its object name, this action sets a place, not a country: the field that changes
        // is PuerDescarga.
        QTest::newRow("Lugar de Descarga") << "PaisdeDescarga1" << true;
        QTest::newRow("Lugar de Destino") << "LugardeDestino1" << false;
    }

    // The place chosen in the places dialog goes to every selected line and
    // nowhere else; a cancelled dialog changes nothing.
    void lugarDeLasLineas()
    {
        QFETCH(QString, orden);
        QFETCH(bool, descarga);
        test::ScopedModalScript script;
        dsNueva();
        for (const char *n : {"UNO", "DOS", "TRES"})
            agregoLinea(QLatin1String(n));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        eligoFilas(lista(w, "lineas"), {0, 2});
        QString codigo;
        // Two answers for the two triggers below: the first dialog is cancelled and the second
        // filled in, so one run covers both outcomes.
        script->thenReject().then([&](QDialog &dlg) {
            auto *pais = dlg.findChild<QComboBox *>(QStringLiteral("pais"));
            elijo(pais, QStringLiteral("URUGUAY"));
            auto *lugar = dlg.findChild<QComboBox *>(QStringLiteral("lugares"));
            elijo(lugar, QStringLiteral("MONTEVIDEO"));
            // The code is read from the dialog before accepting, so the expected value comes from
            // the catalog and is not fixed here.
            codigo = dlg.findChild<QLineEdit *>(QStringLiteral("codigo"))->text();
            dlg.accept();
        });
        // Reads the field that the data row is about, which lets one body serve both commands.
        const auto lugarDe = [&](int i) {
            const model::ds_linea &l = *ds().lineas.GetItem(i);
            return descarga ? l.PuerDescarga : l.PuerDestino;
        };
        const QString antes = lugarDe(1);
        accion(w, orden.toLatin1().constData())->trigger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lugarDe(i), antes);
        accion(w, orden.toLatin1().constData())->trigger();
        // An empty code could match a line that was not changed, so it is ruled out before
        // comparing.
        QVERIFY(!codigo.isEmpty());
        QCOMPARE(lugarDe(0), codigo);
        QCOMPARE(lugarDe(1), antes);
        QCOMPARE(lugarDe(2), codigo);
        QCOMPARE(script->shown(), (QStringList{QStringLiteral("Tlugar"), QStringLiteral("Tlugar")}));
    }

    // "Ver Asociaciones" opens for the chosen container; "Desasociar y Eliminar"
    // takes each selected container from the lines and the DS.
    void desasociarYEliminar()
    {
        dsNueva();
        const QStringList numeros{QStringLiteral("AAAA-000001-1"), QStringLiteral("BBBB-000002-2"),
                                  QStringLiteral("CCCC-000003-3")};
        for (const QString &n : numeros)
            contenedor(n);
        asocio(agregoLinea(QStringLiteral("UNO"), QStringLiteral("A")), numeros);
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        test::ScopedModalScript script;
        // The single answer is for "Ver Asociaciones". None is queued for the removal below, which
        // is expected to run without a scripted dialog.
        script->thenAccept();
        eligoFilas(lista(w, "contenedores"), {1});
        accion(w, "VerAsociaciones1")->trigger();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("Taso_cont_lineas")});

        // Two rows at once, the first and the last: taking out the first shifts the others, so the
        // command must not go by row numbers that have moved. BBBB in the middle has to remain,
        // both linked and listed.
        eligoFilas(lista(w, "contenedores"), {0, 2});
        accion(w, "DesasociaryElminar1")->trigger();
        QCOMPARE(contenedoresDe(*ds().lineas.GetItem(0)->asociaciones.getitem(0)), QStringList{numeros.at(1)});
        QCOMPARE(ds().contenedores.Count(), 1);
        QCOMPARE(lista(w, "contenedores")->ItemCount(), 1);
        QCOMPARE(lista(w, "contenedores")->Item(0)->Caption(), numeros.at(1));
    }

    // A double click modifies the document; "Eliminar" removes the selected one.
    void documentos()
    {
        test::ScopedModalScript script;
        dsNueva();
        agregoLinea(QStringLiteral("UNO"));
        for (const char *numero : {"F-1", "F-2"}) {
            model::ds_documento &d = *ds().documentos.add();
            d.CodigoDocumento = QStringLiteral("1");
            d.NumeroDocumento = QLatin1String(numero);
        }
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        common::TListViewEx *docs = lista(w, "documentos");
        eligoFilas(docs, {1});
        script->then([](QDialog &dlg) {
            auto &d = como<ui::TfrmDSDoc>(dlg);
            QCOMPARE(control<QLineEdit>(d, "numero")->text(), QStringLiteral("F-2"));
            control<QLineEdit>(d, "numero")->setText(QStringLiteral("F-22"));
            control<QPushButton>(d, "botonOk")->click();
        });
        // The signal is emitted directly instead of double-clicking with the mouse, so the row is
        // selected beforehand, as a click would have done.
        Q_EMIT docs->itemDoubleClicked(docs->Item(1), 0);
        QCOMPARE(script->shown(), QStringList{QStringLiteral("TfrmDSDoc")});
        QCOMPARE(ds().documentos.getitem(1)->NumeroDocumento, QStringLiteral("F-22"));
        // The row on screen is checked besides the DS, since the document could change without the
        // list being refreshed.
        QCOMPARE(docs->Item(1)->SubItems().value(1), QStringLiteral("F-22"));
        eligoFilas(docs, {0});
        accion(w, "Eliminar2")->trigger();
        QCOMPARE(ds().documentos.Count(), 1);
        QCOMPARE(docs->ItemCount(), 1);
        // With the first document gone, the changed one moves up to row 0 and must still show its
        // new number.
        QCOMPARE(docs->Item(0)->SubItems().value(1), QStringLiteral("F-22"));
    }

    // A double click on a line opens it as new on an unnumbered DS; a cancel changes nothing.
    void dobleClicEnLinea()
    {
        test::ScopedModalScript script;
        dsNueva();
        agregoLinea(QStringLiteral("UNO"));
        agregoLinea(QStringLiteral("DOS"));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        common::TListViewEx *lineas = lista(w, "lineas");
        eligoFilas(lineas, {1});
        // Starts as false, so the check after the double click also fails if the dialog does not
        // open. The values are copied out here and compared once the dialog is closed.
        bool alta = false;
        QString descripcion;
        script->then([&](QDialog &dlg) {
            auto &d = como<ui::Tds_frmlinea>(dlg);
            alta = d.alta();
            descripcion = control<QLineEdit>(d, "descripcion")->text();
            d.reject();
        });
        Q_EMIT lineas->itemDoubleClicked(lineas->Item(1), 0);
        QVERIFY(alta);
        QCOMPARE(descripcion, QStringLiteral("DOS"));
        QCOMPARE(ds().lineas.Count(), 2);
    }

    void marcarComo_data()
    {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("letra");
        // "Sin Operación" is stored as an empty mark, while the other three commands store a
        // letter.
        QTest::newRow("Sin Operación") << "SinOperacin1" << "";
        QTest::newRow("Alta") << "Alta1" << "A";
        QTest::newRow("Baja") << "Baja1" << "B";
        QTest::newRow("Modificacion") << "Modificacion1" << "M";
    }

    // "Marcar como" marks the selected lines only.
    void marcarComo()
    {
        QFETCH(QString, accion);
        QFETCH(QString, letra);
        dsNueva();
        // "X" is a mark that none of these commands sets, so an untouched line cannot be mistaken
        // for a marked one.
        for (const char *n : {"UNO", "DOS", "TRES"})
            agregoLinea(QLatin1String(n), QStringLiteral("X"));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        eligoFilas(lista(w, "lineas"), {0, 2});
        // The fetched variable hides the helper function of the same name, so the action is looked
        // up through findChild().
        w.findChild<QAction *>(accion)->trigger();
        QCOMPARE(ds().lineas.GetItem(0)->TipoReg, letra);
        QCOMPARE(ds().lineas.GetItem(1)->TipoReg, QStringLiteral("X"));
        QCOMPARE(ds().lineas.GetItem(2)->TipoReg, letra);
    }

    void seleccionConElRaton_data()
    {
        QTest::addColumn<QStringList>("clics"); // row, after "^" with Ctrl, after "+" with Shift
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QList<int>>("alcanzadas");
        QTest::newRow("Ctrl+click, Marcar como Alta") << QStringList{"0", "^2"} << "Alta1" << QList<int>{0, 2};
        QTest::newRow("Shift+click, Lugar de Descarga")
            << QStringList{"1", "+3"} << "PaisdeDescarga1" << QList<int>{1, 2, 3};
        // The second Ctrl+click on row 1 takes it out again, which leaves 0 and 3.
        QTest::newRow("Ctrl+click takes a row out, Lugar de Destino")
            << QStringList{"0", "^1", "^3", "^1"} << "LugardeDestino1" << QList<int>{0, 3};
        // Shift extends the selection from 0 to 1, and the Ctrl+click then adds 3 without dropping
        // that range.
        QTest::newRow("Ctrl+click after Shift+click, Pais de Destino")
            << QStringList{"0", "+1", "^3"} << "PaisdeDestino1" << QList<int>{0, 1, 3};
        // Row 2 is already selected when it is clicked without a key; the click still has to drop
        // row 0.
        QTest::newRow("a plain click leaves one row, Marcar como Baja")
            << QStringList{"0", "^2", "2"} << "Baja1" << QList<int>{2};
    }

    // Lines are selected by clicking them as a user does, with Ctrl and Shift;
    // the line commands then reach every selected line, and the last line
    // clicked carries the mark.
    void seleccionConElRaton()
    {
        QFETCH(QStringList, clics);
        QFETCH(QString, orden);
        QFETCH(QList<int>, alcanzadas);
        test::ScopedModalScript script;
        dsNueva();
        for (const char *n : {"UNO", "DOS", "TRES", "CUATRO"})
            agregoLinea(QLatin1String(n), QStringLiteral("X"));
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        w.show();
        // Mouse events need a window that is on screen with its rows laid out, so the test waits
        // for it before taking row positions.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        common::TListViewEx *lineas = lista(w, "lineas");
        int ultima = -1;
        for (const QString &clic : clics) {
            Qt::KeyboardModifiers teclas;
            if (clic.startsWith(u'^'))
                teclas = Qt::ControlModifier;
            else if (clic.startsWith(u'+'))
                teclas = Qt::ShiftModifier;
            // The row is the last character of the entry, so "^2" and "2" both give 2. Rows in the
            // data therefore have to be single digits.
            ultima = clic.right(1).toInt();
            // The click goes to the viewport because visualItemRect() gives its rectangle in
            // viewport coordinates.
            QTest::mouseClick(lineas->viewport(), Qt::LeftButton, teclas,
                              lineas->visualItemRect(lineas->Item(ultima)).center());
        }
        QList<int> elegidas;
        for (int i = 0; i < lineas->ItemCount(); ++i) {
            if (lineas->Item(i)->isSelected())
                elegidas << i;
            // Image 1 is the mark and follows the last click, not the selection: after "0", "^1",
            // "^3", "^1" it sits on row 1, which is no longer selected.
            QCOMPARE(lineas->Item(i)->ImageIndex(), i == ultima ? 1 : 0);
        }
        QCOMPARE(elegidas, alcanzadas);

        // Holds, as text, what the command is expected to write. For the commands with a dialog it
        // is filled while the dialog is open, so it stays empty if none appears, and the check
        // after the trigger notices.
        QString valor;
        if (orden == QLatin1String("PaisdeDescarga1") || orden == QLatin1String("LugardeDestino1")) {
            script->then([&](QDialog &dlg) {
                auto *pais = dlg.findChild<QComboBox *>(QStringLiteral("pais"));
                elijo(pais, QStringLiteral("URUGUAY"));
                elijo(dlg.findChild<QComboBox *>(QStringLiteral("lugares")), QStringLiteral("MONTEVIDEO"));
                valor = dlg.findChild<QLineEdit *>(QStringLiteral("codigo"))->text();
                dlg.accept();
            });
        } else if (orden == QLatin1String("PaisdeDestino1")) {
            script->then([&](QDialog &dlg) {
                auto &p = como<ui::TFormSelPais>(dlg);
                elijo(control<QComboBox>(p, "paises"), QStringLiteral("BRASIL"));
                valor = QString::number(o().TPaises->doy_codigo(QStringLiteral("BRASIL")));
                control<QPushButton>(p, "botonOk")->click();
            });
        } else {
            valor = orden == QLatin1String("Alta1") ? QStringLiteral("A") : QStringLiteral("B");
        }
        accion(w, orden.toLatin1().constData())->trigger();
        QCOMPARE(script->pending(), 0);
        QCOMPARE(script->unexpected(), 0);
        QVERIFY(!valor.isEmpty());

        // Lines are collected by the new value and compared as a whole, so a line reached by
        // mistake shows up as well as one left out.
        QList<int> cambiadas;
        for (int i = 0; i < ds().lineas.Count(); ++i) {
            const model::ds_linea &l = *ds().lineas.GetItem(i);
            // Picks the field that this command writes; the country code is turned into text so
            // that the cases compare alike, and the last branch serves the marks.
            const QString actual = orden == QLatin1String("PaisdeDescarga1")   ? l.PuerDescarga
                                   : orden == QLatin1String("LugardeDestino1") ? l.PuerDestino
                                   : orden == QLatin1String("PaisdeDestino1")  ? QString::number(l.PaisDestino)
                                                                               : l.TipoReg;
            if (actual == valor)
                cambiadas << i;
        }
        QCOMPARE(cambiadas, alcanzadas);
    }

    // The export read back: sheet, headings, widths, list order, a 12-digit
    // consignee document shown whole, numbers with "." under any locale.
    void exportoExcel()
    {
        test::ScopedRecordingPresenter mensajes;
        auto abridor = std::make_shared<test::RecordingOpener>();
        // The opener is shared by the whole process, so the previous one is kept and put back
        // later. The recording one notes the path of the workbook instead of opening it.
        const auto anterior = common::setDesktopOpener(abridor);
        dsNueva();
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        control<QPushButton>(w, "btnExcel")->click();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList{QStringLiteral("La MS no tiene lineas")});
        QCOMPARE(abridor->opened, QStringList());

        // Values that are easily damaged on the way to a cell: fractions, a mark "007" that would
        // lose its zeros as a number, a document of 12 digits and, in the next line, a text
        // starting with "=".
        model::ds_linea &a = agregoLinea(QStringLiteral("PRIMERA"));
        a.CntBul = 12.5;
        a.PesBru = 1234.125;
        a.NDCons = docConocido;
        a.Marcas = QStringLiteral("007");
        a.valor = 1500.25;
        a.moneda = o().Tmonedas->doy_codigo(QStringLiteral("REAL BRASILERO"));
        agregoLinea(QStringLiteral("=SEGUNDA"));
        w.listo_lineas();
        // From here the decimal sign of the default locale is a comma. The list refilled after it
        // and the workbook must still use a point: 12.5 shows as "12.500", padded on the left.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Uruguay));
        w.listo_lineas();
        QCOMPARE(lista(w, "lineas")->Item(0)->SubItems().value(2), QStringLiteral("         12.500"));
        control<QPushButton>(w, "btnExcel")->click();
        // Put back as soon as the export has run, ahead of the checks below, since a failing check
        // returns from the test.
        common::setDesktopOpener(anterior);
        QCOMPARE(abridor->opened.size(), 1);

        const Hoja hoja(abridor->opened.first());
        QCOMPARE(hoja.nombre, QStringLiteral("Lineas MS"));
        QCOMPARE(hoja.fila(1), (QStringList{QStringLiteral("Descripci\u00f3n"), "Marcas", "Bultos", "Tipo Bulto", "Peso",
                                            "Consignatario", "Embarque", "Destino", "NCM", "Valor", "Moneda"}));
        // Widths are cut to whole numbers, so a fraction stored in the file does not matter.
        QCOMPARE(int(hoja.anchos.value(1)), 60);
        QCOMPARE(int(hoja.anchos.value(6)), 30);
        // The consignee column carries the document number, although the line also has a name.
        QCOMPARE(hoja.fila(2).mid(0, 6), (QStringList{"PRIMERA", "007", "12.5", a.TpoBul, "1234.125", docConocido}));
        QCOMPARE(hoja.fila(2).mid(9), (QStringList{"1500.25", "REAL BRASILERO"}));
        QCOMPARE(hoja.tipos.value("B2"), QStringLiteral("s"));
        // The document is a number cell with format "0", which shows all its digits; the general
        // format would turn a number of 12 digits into exponent form.
        QCOMPARE(hoja.tipos.value("F2"), QStringLiteral("n"));
        QCOMPARE(hoja.formatos.value("F2"), QStringLiteral("0"));
        QCOMPARE(hoja.tipos.value("A3"), QStringLiteral("s"));
        // The leading "=" is gone and the cell is of text type, so a spreadsheet program shows the
        // words and does not take them for a formula.
        QCOMPARE(hoja.valores.value("A3"), QStringLiteral("SEGUNDA"));
        QFile::remove(abridor->opened.first());
    }

    // Print and the checks refuse a DS without lines; "Errores" lists the answer errors.
    void barraInferior()
    {
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        dsNueva();
        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        control<QPushButton>(w, "SpeedButton1")->click();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("La DS debe tener por lo menos una linea")});
        // On a DS without lines the checks open no window of findings.
        control<QPushButton>(w, "SpeedButton2")->click();
        QCOMPARE(script->shown(), QStringList());

        // A lookup service that cannot be reached is a finding of the association's own window.
        const common::CurlGlobal curl;
        // Points the service at a port of this same machine where nothing is expected to answer,
        // so the lookup fails without leaving the machine.
        common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"),
                                QStringLiteral("https://127.0.0.1:9"));
        // An association of the stock kind, with its deposit, number and year filled in; the
        // failed lookup has to end up in the window of findings that the step below accepts.
        model::ds_asociacion &a = *agregoLinea(QStringLiteral("UNO")).asociaciones.add();
        a.tipo = 1;
        a.cod_depo = QStringLiteral("0012");
        a.nro_stock = 345;
        a.ano_mov = 2024;
        script->thenAccept();
        control<QPushButton>(w, "SpeedButton2")->click();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("Tdserrores")});

        dsNueva();
        ds().Id = 9999;
        ds().estado = 4;
        for (const char *texto : {"FALTA EL PESO", "REVISAR MARCAS"}) {
            model::ds_error &e = *ds().errores.add();
            e.descripcion = QLatin1String(texto);
            e.tipo_error = QStringLiteral("S");
        }
        // A second window is built because the DS was reset and given errors after the first was
        // loaded; its error button has to reflect the new state.
        ui::TDS conErrores = m_base->ventanaDs();
        conErrores.cargo_form(false);
        // The window is not shown in this test, so isVisible() would be false for the button in
        // any case. isHidden() tells whether the button itself was hidden.
        QVERIFY(!control<QPushButton>(conErrores, "boton_error")->isHidden());
        QStringList vistos;
        script->then([&](QDialog &dlg) {
            auto &e = como<ui::Tdserrores>(dlg);
            for (int i = 0; i < e.lista()->ItemCount(); ++i)
                vistos << e.lista()->Item(i)->SubItems().value(0);
            dlg.accept();
        });
        control<QPushButton>(conErrores, "boton_error")->click();
        QCOMPARE(vistos, (QStringList{"FALTA EL PESO", "REVISAR MARCAS"}));
        // The DS was given an Id by hand. Clearing it keeps that Id and the errors out of the
        // shared object once the test ends.
        ds().Inicializar();
    }
};

// The macro supplies main() for the test class. The moc file has to be included below because the
// class with Q_OBJECT is defined in a source file and not in a header.
NORVA_DB_WIDGET_TEST_MAIN(DsComandosTest)
#include "ds_comandos_test.moc"
