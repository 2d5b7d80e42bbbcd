/*
 * Tests the DS browser dialog by working its controls as a user would and checking the rows, the
 * window title and the choice it returns. Each test starts with an empty table, usually stores its
 * DSs with guardo(), opens the dialog with abro() and reaches the controls by object name. The
 * database and the fixed clock are shared by the whole run, while rows and ids are renewed by
 * init(). Ids recorded in m_ids while storing are later compared with what the dialog hands back.
 * The export test reads the written workbook with leoPlanilla().
 */
#include "support/fixed_clock.h"
#include "support/recording_opener.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/desktop_services.h>
#include <common/text_routines.h>
#include <common/widgets/list_view_ex.h>
#include <common/zip/zip_buffer.h>
#include <model/ds_cabezal.h>
#include <ui/browse/ds_formleer.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

using namespace norva;
using common::TListItemEx;
using common::TListViewEx;
using test::PresenterCall;

namespace {

// Today for every test: the browser's default range ends here.
const QDate kHoy(2026, 3, 15);

// One DS to store. The test data fills it by position, as in {"OP-200", "Z", 3, 5, 112}, so the
// order of the fields matters; fields left out keep their defaults.
struct Ds
{
    QString numero;
    QString tipo = QStringLiteral("D");
    // The states used here and the filter that lists them: 0 "DS EN ARMADO", 3 "DS NUMERADAS", 4
    // "DS CON ERRORES", 5 "DS ENVIADAS A DNA", 7 "DST CUMPLIDAS".
    int estado = 0;
    int diasAtras = 0; // entry date: today minus this
    int ds = 0;
    QString mandes = QStringLiteral("M1");
};

// The first sheet of a written workbook: each cell by reference ("A1"), with
// its kind ("s" text, "n" number), its value (texts resolved) and its number format.
struct Celda
{
    QString tipo;
    QString valor;
    QString formato;
};

// Reads the shared texts and the styles before the sheet, because cells refer to both by index
// only.
QHash<QString, Celda> leoPlanilla(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(ruta));
    QHash<QString, QByteArray> partes;
    for (const common::ZipEntry &e : common::unzipEntries(f.readAll(), qint64(64) << 20))
        partes.insert(e.name, e.content);

    // A text's index is its position in this list, so the reader counts on one t element per
    // shared string.
    QStringList textos;
    for (QXmlStreamReader x(partes.value(QStringLiteral("xl/sharedStrings.xml"))); !x.atEnd();) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t")
            textos << x.readElementText();
    }
    // Formats 0 and 49 are built into the workbook format and need no numFmt element, so they are
    // entered by hand; the others are added from styles.xml.
    QHash<int, QString> formatos{{0, QString()}, {49, QStringLiteral("@")}};
    QList<int> estilos;
    // xf elements also occur outside cellXfs, but a cell's style index counts only those inside
    // it. Taking the others in would shift the indexes.
    bool enCeldas = false;
    for (QXmlStreamReader x(partes.value(QStringLiteral("xl/styles.xml"))); !x.atEnd();) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"cellXfs")
            enCeldas = true;
        else if (x.isEndElement() && x.name() == u"cellXfs")
            enCeldas = false;
        else if (x.isStartElement() && x.name() == u"numFmt")
            formatos.insert(x.attributes().value("numFmtId").toInt(), x.attributes().value("formatCode").toString());
        else if (x.isStartElement() && x.name() == u"xf" && enCeldas)
            estilos << x.attributes().value("numFmtId").toInt();
    }
    QHash<QString, Celda> celdas;
    // The value element carries no reference of its own, so the cell it belongs to is remembered
    // from the enclosing c element.
    QString ref;
    for (QXmlStreamReader x(partes.value(QStringLiteral("xl/worksheets/sheet1.xml"))); !x.atEnd();) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            Celda &c = celdas[ref];
            // A cell without a type attribute is a number by the format's rules.
            c.tipo = x.attributes().hasAttribute("t") ? x.attributes().value("t").toString() : QStringLiteral("n");
            // Two lookups: the cell's style index gives a format id, and that gives the format
            // code. A cell without a style attribute reads as index 0.
            c.formato = formatos.value(estilos.value(x.attributes().value("s").toInt()));
        } else if (x.name() == u"v") {
            Celda &c = celdas[ref];
            const QString v = x.readElementText();
            // For a text cell the value is an index: "3" stands for the fourth shared text. Other
            // values are taken as written.
            c.valor = c.tipo == u"s" ? textos.value(v.toInt()) : v;
        }
    }
    return celdas;
}

// The texts come in list order from top to bottom, so comparing them checks the sorting as well as
// the selection of rows.
QStringList captions(const TListViewEx *lista)
{
    QStringList texts;
    for (int i = 0; i < lista->ItemCount(); ++i)
        texts << lista->Item(i)->Caption();
    return texts;
}

// Returns the first match, or null when the caption is not listed; most callers use the result
// without a check, so they must ask for a row the dialog shows.
TListItemEx *filaDe(const TListViewEx *lista, const QString &caption)
{
    for (int i = 0; i < lista->ItemCount(); ++i) {
        if (lista->Item(i)->Caption() == caption)
            return lista->Item(i);
    }
    return nullptr;
}

// The row's whole rectangle must lie inside the viewport: a row cut off at the edge counts as not
// seen.
bool seVe(TListViewEx *lista, QTreeWidgetItem *item)
{
    return lista->viewport()->rect().contains(lista->visualItemRect(item));
}

} // namespace

// QtTest calls init() before each test and before each row of a _data function, so data rows do
// not see one another's DSs.
class DsFormleerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void opensWithTheLast30Days();
    void oneOperationType();
    void filters_data();
    void filters();
    void datesAndEditsWaitForARefresh();
    void limitAndTodas();
    void numSearchWhileTyping();
    void nroDsSearchSelectsTheEqualNumber();
    void okWithoutSelectionStaysOpen();
    void escapeCancels();
    void choosing_data();
    void choosing();
    void choosingAfterTab_data();
    void choosingAfterTab();
    void idTravelsWithTheRowOnSort();
    void unwiredHandlers_data();
    void unwiredHandlers();
    void nroDsNotANumberListsNothing();
    void exportKeepsTextsAndDates();
    void everyControlHasAName();

private:
    // Stores the DSs through the model; their ids by internal number.
    void guardo(const QList<Ds> &dss);
    std::unique_ptr<ui::Tdsleer_oper> abro(const QString &tipoOper = QString());
    template<typename T>
    static T *control(QWidget &dialogo, const char *nombre)
    {
        // A missing control ends the run at once. The QVERIFY macros cannot be used here, since
        // they return without a value and this function must return a pointer.
        T *w = dialogo.findChild<T *>(QLatin1String(nombre));
        if (!w)
            qFatal("no control %s", nombre);
        return w;
    }
    static void elijo(QComboBox *combo, const QString &texto);
    static void clic(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<test::ScopedFixedClock> m_reloj;
    // Filled by guardo(). Looking up a number that was not stored gives 0, which is also what
    // codigo holds when nothing was chosen, so expected values must use stored numbers.
    QHash<QString, int> m_ids;
};

void DsFormleerTest::initTestCase()
{
    common::YyyymmddToDate(QString()); // the start's short date format, "dd/MM/yyyy"
    // Fixed before any dialog exists, so that the default dates it works out agree with kHoy.
    m_reloj = std::make_unique<test::ScopedFixedClock>(QDateTime(kHoy, QTime(10, 0)));
    m_base = std::make_unique<test::UiBase>(QStringLiteral("NAVEGADOR"));
}

void DsFormleerTest::cleanupTestCase()
{
    // Released here and not left to the destructor: the main function destroys the test object
    // only after env.close() has dropped the databases.
    m_base.reset();
    m_reloj.reset();
}

void DsFormleerTest::init()
{
    // The rows and the ids are cleared together, so m_ids describes just what the current test
    // stored.
    test::exec(m_base->conn(), QStringLiteral("delete from ds000001"));
    m_ids.clear();
}

void DsFormleerTest::guardo(const QList<Ds> &dss)
{
    model::ds_cabezal c(m_base->conn());
    for (const Ds &d : dss) {
        // One model object serves all the rows, so it is reset each time to keep values of the
        // previous DS out of the next.
        c.Inicializar();
        c.Id = 0;
        c.numero = d.numero;
        c.TpoTmt = d.tipo;
        c.estado = d.estado;
        c.ds = d.ds;
        c.ManDes = d.mandes;
        // Counting back from 15 March 2026, 30 gives 13 February, 31 gives 12 February and -1
        // gives tomorrow, 16 March.
        c.fechaIngresado = kHoy.addDays(-d.diasAtras);
        c.Salvo();
        // Read after Salvo(), once the DS is stored; the tests expect this value in StateIndex()
        // and codigo.
        m_ids.insert(d.numero, c.Id);
    }
}

// Opens the browser as the program does: built on the shared model objects, loaded by
// cargo_form(), then shown. An empty type offers all operations, while a code such as "Z"
// restricts the dialog to that one.
std::unique_ptr<ui::Tdsleer_oper> DsFormleerTest::abro(const QString &tipoOper)
{
    auto dialogo = std::make_unique<ui::Tdsleer_oper>(*m_base->objetos().ds_cabezal,
                                                      *m_base->objetos().ds_tipos_operacion);
    dialogo->cargo_form(tipoOper);
    dialogo->show();
    // Row positions and mouse clicks depend on the final layout, so the window should be on screen
    // before a test goes on.
    if (!QTest::qWaitForWindowExposed(dialogo.get()))
        qWarning("the browser was not exposed");
    return dialogo;
}

void DsFormleerTest::elijo(QComboBox *combo, const QString &texto)
{
    // What a user's pick does: the selection changes, then the box reports it.
    const int i = combo->findText(texto);
    // A failure here leaves only this helper; the calling test goes on and is still reported as
    // failed.
    QVERIFY2(i >= 0, qPrintable(texto));
    // Qt sends activated() only for a user's choice, not for setCurrentIndex(), and the dialog
    // refreshes on the former, so the signal is emitted by hand.
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}

// The range, the count in the caption and the order of the rows, over DSs on
// both sides of each end of the range.
static const QList<Ds> kJuego = {
    {QStringLiteral("OP-100"), QStringLiteral("D"), 0, 1, 0},
    {QStringLiteral("OP-200"), QStringLiteral("Z"), 3, 5, 112},
    {QStringLiteral("OP-300"), QStringLiteral("D"), 4, 10, 12},
    {QStringLiteral("OP-400"), QStringLiteral("Z"), 5, 30, 0},
    {QStringLiteral("OP-500"), QStringLiteral("D"), 7, 0, 0},
    {QStringLiteral("XY-600"), QStringLiteral("D"), 3, 31, 4711},
    {QStringLiteral("XY-700"), QStringLiteral("D"), 0, -1, 0},
};

void DsFormleerTest::opensWithTheLast30Days()
{
    // Both ends of the range belong to it: OP-500 from today and OP-400 from 30 days ago are
    // listed, while XY-600 at 31 days and XY-700 from tomorrow are left out.
    guardo(kJuego);
    auto d = abro();
    QCOMPARE(control<QDateEdit>(*d, "Desde")->date(), kHoy.addDays(-30));
    QCOMPARE(control<QDateEdit>(*d, "Hasta")->date(), kHoy);
    QCOMPARE(control<QComboBox>(*d, "tipo")->currentText(), QStringLiteral("TODAS LAS OPERACIONES"));
    QCOMPARE(control<QComboBox>(*d, "filtro")->currentText(), QStringLiteral("TODAS LAS DS"));
    // The five states and the choice for all of them.
    QCOMPARE(control<QComboBox>(*d, "filtro")->count(), 6);
    const TListViewEx *lista = control<TListViewEx>(*d, "lista");
    // The rows come in the reverse of the order they were stored in, not by entry date: OP-400, 30
    // days old, stands above OP-100, one day old.
    QCOMPARE(captions(lista), (QStringList{"OP-500", "OP-400", "OP-300", "OP-200", "OP-100"}));
    QCOMPARE(d->windowTitle(), QStringLiteral("Leer Operacion (5)"));
    // Each row keeps its DS id and shows its state's picture.
    const TListItemEx *fila = filaDe(lista, QStringLiteral("OP-300"));
    QCOMPARE(fila->StateIndex(), m_ids.value(QStringLiteral("OP-300")));
    // The picture's index equals the estado stored for OP-300.
    QCOMPARE(fila->ImageIndex(), 4);
    QVERIFY(!fila->icon(0).isNull());
    test::guardoPantalla(d.get(), QStringLiteral("browser"));
}

void DsFormleerTest::oneOperationType()
{
    guardo(kJuego);
    auto d = abro(QStringLiteral("Z"));
    const QComboBox *tipo = control<QComboBox>(*d, "tipo");
    // With the type given by the caller, the box does not even offer the choice for all
    // operations.
    QCOMPARE(tipo->count(), 1);
    QCOMPARE(tipo->currentText(), QStringLiteral("D.S.T."));
    QCOMPARE(captions(control<TListViewEx>(*d, "lista")), (QStringList{"OP-400", "OP-200"}));
}

void DsFormleerTest::filters_data()
{
    // The object name of the control to use, or "fechas", which stands for both date edits
    // together.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QStringList>("esperadas");
    // Without a date of their own, these rows run within the default range, so XY-600 and XY-700
    // stay out although their types and states would match.
    QTest::newRow("type DST") << "tipo" << "D.S.T." << QStringList{"OP-400", "OP-200"};
    QTest::newRow("type TRASLADO") << "tipo" << "TRASLADO" << QStringList{"OP-500", "OP-300", "OP-100"};
    QTest::newRow("every type") << "tipo" << "TODAS LAS OPERACIONES"
                                << QStringList{"OP-500", "OP-400", "OP-300", "OP-200", "OP-100"};
    QTest::newRow("being prepared") << "filtro" << "DS EN ARMADO" << QStringList{"OP-100"};
    QTest::newRow("numbered") << "filtro" << "DS NUMERADAS" << QStringList{"OP-200"};
    QTest::newRow("with errors") << "filtro" << "DS CON ERRORES" << QStringList{"OP-300"};
    QTest::newRow("sent") << "filtro" << "DS ENVIADAS A DNA" << QStringList{"OP-400"};
    QTest::newRow("DST fulfilled") << "filtro" << "DST CUMPLIDAS" << QStringList{"OP-500"};
    QTest::newRow("every state") << "filtro" << "TODAS LAS DS"
                                 << QStringList{"OP-500", "OP-400", "OP-300", "OP-200", "OP-100"};
    // For "fechas" the value is a number of days back, and both ends are set to that day: 31 is 12
    // February, -1 is 16 March.
    QTest::newRow("before the range") << "fechas" << "31" << QStringList{"XY-600"};
    QTest::newRow("after the range") << "fechas" << "-1" << QStringList{"XY-700"};
    // XY-600 lies outside the default range, so finding it shows that a DS number search ignores
    // the dates.
    QTest::newRow("DS number whatever the date") << "nro_ds" << "4711" << QStringList{"XY-600"};
    // OP-200 has number 112, which contains 12, and must not appear.
    QTest::newRow("DS number exactly") << "nro_ds" << "12" << QStringList{"OP-300"};
    // The text is taken from the middle of OP-300, so a search by beginning alone would miss it.
    QTest::newRow("internal number contains") << "num" << "P-3" << QStringList{"OP-300"};
    // Both XY rows are outside the default range: unlike the DS number, the internal number does
    // not lift the dates.
    QTest::newRow("internal number within the dates") << "num" << "XY" << QStringList{};
}

void DsFormleerTest::filters()
{
    QFETCH(QString, control);
    QFETCH(QString, valor);
    QFETCH(QStringList, esperadas);
    guardo(kJuego);
    auto d = abro();
    if (control == u"tipo" || control == u"filtro") {
        // The local variable control hides the member function, hence this->. A pick in a box
        // refreshes the list by itself, while the other branches need the search button.
        elijo(this->control<QComboBox>(*d, qPrintable(control)), valor);
    } else if (control == u"fechas") {
        // The sign turns days back into an offset: "-1" becomes addDays(1).
        this->control<QDateEdit>(*d, "Desde")->setDate(kHoy.addDays(-valor.toInt()));
        this->control<QDateEdit>(*d, "Hasta")->setDate(kHoy.addDays(-valor.toInt()));
        clic(this->control<QPushButton>(*d, "btnBuscar"));
    } else {
        QTest::keyClicks(this->control<QLineEdit>(*d, qPrintable(control)), valor);
        clic(this->control<QPushButton>(*d, "btnBuscar"));
    }
    QCOMPARE(captions(this->control<TListViewEx>(*d, "lista")), esperadas);
    QCOMPARE(d->windowTitle(), QStringLiteral("Leer Operacion (%1)").arg(esperadas.size()));
}

void DsFormleerTest::datesAndEditsWaitForARefresh()
{
    guardo(kJuego);
    auto d = abro();
    const TListViewEx *lista = control<TListViewEx>(*d, "lista");
    // The wider range would let XY-600 in, so a refresh made too early would show in the row
    // count.
    control<QDateEdit>(*d, "Desde")->setDate(kHoy.addDays(-60));
    QTest::keyClicks(control<QLineEdit>(*d, "num"), QStringLiteral("XY"));
    QTest::keyClicks(control<QLineEdit>(*d, "nro_ds"), QStringLiteral("4711"));
    // Selections made by code are no user's pick.
    control<QComboBox>(*d, "filtro")->setCurrentIndex(0);
    control<QComboBox>(*d, "tipo")->setCurrentIndex(0);
    control<QCheckBox>(*d, "todas")->setChecked(true);
    QCOMPARE(lista->ItemCount(), 5);
    QCOMPARE(d->windowTitle(), QStringLiteral("Leer Operacion (5)"));

    // A DS number would set the dates aside, so it is cleared to let the final search depend on
    // the range and the internal number.
    control<QLineEdit>(*d, "nro_ds")->clear();
    control<QComboBox>(*d, "filtro")->setCurrentIndex(5);
    control<QComboBox>(*d, "tipo")->setCurrentIndex(control<QComboBox>(*d, "tipo")->count() - 1);
    clic(control<QPushButton>(*d, "btnBuscar"));
    // XY-600 now falls inside the range that starts 60 days back; XY-700 also contains "XY" but is
    // entered tomorrow, after the end date.
    QCOMPARE(captions(lista), (QStringList{"XY-600"}));
}

void DsFormleerTest::limitAndTodas()
{
    QList<Ds> dss;
    // One DS more than the list shows by default. The numbers are padded to three digits, 1 giving
    // "DS-001", and all have today's date.
    for (int i = 1; i <= 101; ++i)
        dss.append({QStringLiteral("DS-%1").arg(i, 3, 10, QLatin1Char('0'))});
    guardo(dss);
    auto d = abro();
    const TListViewEx *lista = control<TListViewEx>(*d, "lista");
    QCOMPARE(lista->ItemCount(), 100);
    QCOMPARE(d->windowTitle(), QStringLiteral("Leer Operacion (100)"));
    QCOMPARE(lista->Item(0)->Caption(), QStringLiteral("DS-101"));
    // With DS-101 on top, the hundredth row is DS-002, and DS-001 is the one the limit cuts off.
    QCOMPARE(lista->Item(99)->Caption(), QStringLiteral("DS-002"));

    // The refill keeps the list's model consistent for its views.
    QAbstractItemModelTester revisor(lista->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A real click refills the list at once, where setChecked() in datesAndEditsWaitForARefresh()
    // does not.
    clic(control<QCheckBox>(*d, "todas"));
    QCOMPARE(lista->ItemCount(), 101);
    QCOMPARE(lista->Item(100)->Caption(), QStringLiteral("DS-001"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Leer Operacion (101)"));
}

void DsFormleerTest::numSearchWhileTyping()
{
    QList<Ds> dss;
    // Enough rows to need scrolling: DS-060 is on top and DS-002 is the last but one.
    for (int i = 1; i <= 60; ++i)
        dss.append({QStringLiteral("DS-%1").arg(i, 3, 10, QLatin1Char('0'))});
    guardo(dss);
    auto d = abro();
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    QLineEdit *num = control<QLineEdit>(*d, "num");
    QPushButton *ok = control<QPushButton>(*d, "OK");
    TListItemEx *buscada = filaDe(lista, QStringLiteral("DS-002"));
    // Makes sure the row starts out of sight; otherwise the check after typing would pass without
    // any scrolling.
    QVERIFY(!seVe(lista, buscada));

    QTest::keyClicks(num, QStringLiteral("ds-00"));
    // The first row from the top that begins so, letter case aside: DS-009.
    QVERIFY(seVe(lista, filaDe(lista, QStringLiteral("DS-009"))));
    // Appended to what is already typed, so the search text is now "ds-002".
    QTest::keyClick(num, Qt::Key_2);
    QVERIFY(seVe(lista, buscada));
    QVERIFY(ok->isEnabled());
    QCOMPARE(lista->ItemCount(), 60); // no refresh

    // No row begins so: nothing changes.
    QTest::keyClick(num, Qt::Key_X);
    QVERIFY(seVe(lista, buscada));
    QVERIFY(ok->isEnabled());

    // An empty text finds the first row and leaves nothing to accept.
    num->selectAll();
    QTest::keyClick(num, Qt::Key_Backspace);
    QVERIFY(seVe(lista, lista->Item(0)));
    QVERIFY(!ok->isEnabled());
}

void DsFormleerTest::nroDsSearchSelectsTheEqualNumber()
{
    QList<Ds> dss;
    // The DS numbers run from 1001 to 1040, so they all begin with 1 and none of them is equal to
    // 1 or 12.
    for (int i = 1; i <= 40; ++i)
        dss.append({QStringLiteral("DS-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("D"), 3, 0, 1000 + i});
    // 112 on the last row, after 12: only the equal number is selected.
    dss[0].ds = 112;
    dss[1].ds = 12;
    guardo(dss);
    auto d = abro();
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    QLineEdit *nroDs = control<QLineEdit>(*d, "nro_ds");
    // The edit has the focus first, so the later check shows that the match moved it to the list.
    nroDs->setFocus();

    QTest::keyClick(nroDs, Qt::Key_1);
    // "1" begins the numbers of nearly all the rows but equals none, so nothing is selected.
    QVERIFY(lista->selectedItems().isEmpty());
    QTest::keyClick(nroDs, Qt::Key_2);
    QCOMPARE(lista->selectedItems().size(), 1);
    const auto *elegida = static_cast<TListItemEx *>(lista->selectedItems().first());
    QCOMPARE(elegida->Caption(), QStringLiteral("DS-002"));
    QCOMPARE(d->focusWidget(), lista);
    // DS-001 is the last row, just below the match, so the list has scrolled down to its end.
    QVERIFY(seVe(lista, filaDe(lista, QStringLiteral("DS-001"))));
    QCOMPARE(lista->ItemCount(), 40); // no refresh
}

void DsFormleerTest::okWithoutSelectionStaysOpen()
{
    guardo(kJuego);
    auto d = abro();
    QSignalSpy fin(d.get(), &QDialog::finished);
    // No row was touched before this click. In choosingAfterTab() the same button accepts, because
    // Tab has already made a row current.
    clic(control<QPushButton>(*d, "OK"));
    QVERIFY(d->isVisible());
    QCOMPARE(fin.count(), 0);
    QCOMPARE(d->codigo, 0);
    QVERIFY(d->operacion.isEmpty());
}

void DsFormleerTest::escapeCancels()
{
    guardo(kJuego);
    auto d = abro();
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    // A row is selected on purpose: cancelling must leave codigo at 0 even then.
    lista->setCurrentItem(lista->Item(0));
    QTest::keyClick(lista, Qt::Key_Escape);
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    QCOMPARE(d->codigo, 0);
}

void DsFormleerTest::choosing_data()
{
    QTest::addColumn<QString>("como");
    // The four ways of accepting a row must all give the same result, so choosing() ends with one
    // common set of checks.
    QTest::newRow("Aceptar") << "aceptar";
    QTest::newRow("double-click") << "doble";
    QTest::newRow("Enter on the list") << "enter";
    QTest::newRow("Enter in an edit") << "enterEdit";
}

void DsFormleerTest::choosing()
{
    QFETCH(QString, como);
    guardo(kJuego);
    auto d = abro();
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    TListItemEx *fila = filaDe(lista, QStringLiteral("OP-300"));
    if (como == u"doble") {
        // The list's viewport receives the mouse events, and visualItemRect() gives positions in
        // its coordinates.
        const QPoint centro = lista->visualItemRect(fila).center();
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, centro);
    } else {
        // Besides making the row current, this selects it, as a click would.
        lista->setCurrentItem(fila);
        if (como == u"aceptar") {
            clic(control<QPushButton>(*d, "OK"));
        } else if (como == u"enter") {
            lista->setFocus();
            QTest::keyClick(lista, Qt::Key_Return);
        } else {
            // The key goes to the empty DS number edit, and the row selected in the list is still
            // the one accepted.
            QTest::keyClick(control<QLineEdit>(*d, "nro_ds"), Qt::Key_Return);
        }
    }
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
    // The dialog is hidden but not destroyed, so its result and its controls can still be read.
    QCOMPARE(d->codigo, m_ids.value(QStringLiteral("OP-300")));
    QCOMPARE(d->operacion, QStringLiteral("OP-300"));
    QCOMPARE(control<QLineEdit>(*d, "num")->text(), QStringLiteral("OP-300"));
}

void DsFormleerTest::choosingAfterTab_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("Enter") << "enter";
    QTest::newRow("keypad Enter") << "keypad";
    QTest::newRow("Aceptar clicked") << "aceptar";
    QTest::newRow("Tab to Aceptar, Space") << "espacio";
}

// Tab brings the focus to the list's first row without selecting it; the
// keyboard user chooses that row.
void DsFormleerTest::choosingAfterTab()
{
    QFETCH(QString, como);
    guardo(kJuego);
    auto d = abro();
    // Tab moves the focus as it does for a user only in the active window, so the test waits for
    // activation.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    // Each Tab goes to whichever control has the focus by then. The limit of 30 ends the loop
    // should the list never be reached.
    for (int i = 0; i < 30 && d->focusWidget() != lista; ++i)
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    QCOMPARE(d->focusWidget(), lista);
    QCOMPARE(lista->currentItem(), lista->Item(0));
    // Current but not selected is the state under test; if Tab selected the row, the cases below
    // would only repeat choosing().
    QVERIFY(lista->selectedItems().isEmpty());
    if (como == u"enter") {
        QTest::keyClick(lista, Qt::Key_Return);
    } else if (como == u"keypad") {
        // The keypad's Enter has a key code of its own, apart from Key_Return.
        QTest::keyClick(lista, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (como == u"aceptar") {
        clic(control<QPushButton>(*d, "OK"));
    } else {
        QTest::keyClick(lista, Qt::Key_Tab);
        // Aceptar must be the next stop after the list, or Space would go to another control.
        QCOMPARE(d->focusWidget(), control<QPushButton>(*d, "OK"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Space);
    }
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
    QCOMPARE(d->operacion, QStringLiteral("OP-500"));
    QCOMPARE(d->codigo, m_ids.value(QStringLiteral("OP-500")));
}

void DsFormleerTest::unwiredHandlers_data()
{
    QTest::addColumn<QString>("manejador");
    // The columns say whether a row is current beforehand, whether its number and id are taken
    // over, whether the dialog closes as accepted, and whether the OK button ends up enabled.
    QTest::addColumn<bool>("conFila");
    QTest::addColumn<bool>("copia");
    QTest::addColumn<bool>("acepta");
    QTest::addColumn<bool>("habilitaOk");
    // Only enables OK; the choice itself stays empty.
    QTest::newRow("Lista1Click") << "Lista1Click" << true << false << false << true;
    QTest::newRow("Lista1DblClick") << "Lista1DblClick" << true << true << true << false;
    // Takes the row over and enables OK, but leaves the dialog open.
    QTest::newRow("listaClick") << "listaClick" << true << true << false << true;
    // Without a current row, neither this handler nor listaClick changes anything.
    QTest::newRow("Lista1DblClick, no row") << "Lista1DblClick" << false << false << false << false;
    QTest::newRow("listaClick, no row") << "listaClick" << false << false << false << false;
}

// The published handlers no control is wired to, run as a caller would.
void DsFormleerTest::unwiredHandlers()
{
    QFETCH(QString, manejador);
    QFETCH(bool, conFila);
    QFETCH(bool, copia);
    QFETCH(bool, acepta);
    QFETCH(bool, habilitaOk);
    guardo(kJuego);
    auto d = abro();
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    if (conFila)
        lista->setCurrentItem(filaDe(lista, QStringLiteral("OP-300")));
    auto *ok = control<QPushButton>(*d, "OK");
    // Disabled first, so that finding it enabled at the end can only come from the handler.
    ok->setEnabled(false);
    QSignalSpy fin(d.get(), &QDialog::finished);
    // The handler is found by name at run time, and the call returns false when no such slot
    // exists, so this also checks that it is still published.
    QVERIFY(QMetaObject::invokeMethod(d.get(), manejador.toLatin1().constData()));
    QCOMPARE(d->operacion, copia ? QStringLiteral("OP-300") : QString());
    QCOMPARE(d->codigo, copia ? m_ids.value(QStringLiteral("OP-300")) : 0);
    QCOMPARE(control<QLineEdit>(*d, "num")->text(), copia ? QStringLiteral("OP-300") : QString());
    QCOMPARE(fin.count(), acepta ? 1 : 0);
    if (acepta)
        QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(ok->isEnabled(), habilitaOk);
}

void DsFormleerTest::idTravelsWithTheRowOnSort()
{
    guardo(kJuego);
    auto d = abro();
    TListViewEx *lista = control<TListViewEx>(*d, "lista");
    // The click goes to section 2, "Numero DS", 10 pixels in from its left edge and at half the
    // header's height.
    QHeaderView *cabecera = lista->header();
    // "Numero DS" sorts as numbers: 0, 0, 0, 12, 112.
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                      QPoint(cabecera->sectionViewportPosition(2) + 10, cabecera->height() / 2));
    // Sorted as text, "112" would come before "12" and these two rows would change places.
    QCOMPARE(lista->Item(3)->Caption(), QStringLiteral("OP-300"));
    QCOMPARE(lista->Item(4)->Caption(), QStringLiteral("OP-200"));
    for (int i = 0; i < lista->ItemCount(); ++i)
        QCOMPARE(lista->Item(i)->StateIndex(), m_ids.value(lista->Item(i)->Caption()));

    // Chosen by position after the sort: an id left behind at its old place would give codigo the
    // id of another DS.
    lista->setCurrentItem(lista->Item(4));
    clic(control<QPushButton>(*d, "OK"));
    QCOMPARE(d->codigo, m_ids.value(QStringLiteral("OP-200")));
    QCOMPARE(d->operacion, QStringLiteral("OP-200"));
}

void DsFormleerTest::nroDsNotANumberListsNothing()
{
    guardo(kJuego);
    // Stands in for the message windows during the test, so a database error or a warning would be
    // recorded in calls().
    test::ScopedRecordingPresenter mensajes;
    auto d = abro();
    const TListViewEx *lista = control<TListViewEx>(*d, "lista");
    QCOMPARE(lista->ItemCount(), 5);
    // Without its table the list's select would fail: none runs.
    common::DBConn &db = m_base->conn();
    test::exec(db, QStringLiteral("alter table ds000001 rename to ds000001_aparte"));
    // "12" alone is the number of OP-300, so reading just the leading digits would list a row. The
    // keys are sent to the edit itself, so a focus change while typing does not divert the last
    // one.
    QTest::keyClicks(control<QLineEdit>(*d, "nro_ds"), QStringLiteral("12a"));
    clic(control<QPushButton>(*d, "btnBuscar"));
    // Renamed back ahead of the checks: a failed check leaves the function at once, and the next
    // init() would find no table to empty.
    test::exec(db, QStringLiteral("alter table ds000001_aparte rename to ds000001"));
    QCOMPARE(lista->ItemCount(), 0);
    QCOMPARE(d->windowTitle(), QStringLiteral("Leer Operacion (0)"));
    QVERIFY(mensajes->calls().isEmpty());
}

void DsFormleerTest::exportKeepsTextsAndDates()
{
    // Values that a number cell would spoil: leading zeros would vanish, and 20 digits are more
    // than a spreadsheet's floating-point number can hold exactly.
    guardo({{QStringLiteral("000123"), QStringLiteral("D"), 3, 2, 4711, QStringLiteral("0042")},
            {QStringLiteral("12345678901234567890"), QStringLiteral("Z"), 0, 3, 0, QStringLiteral("98765")}});
    auto opener = std::make_shared<test::RecordingOpener>();
    // The recording opener keeps the path and starts no spreadsheet program; the previous opener
    // is put back as soon as the export has run.
    const auto anterior = common::setDesktopOpener(opener);
    auto d = abro();
    QMenu *pop = control<QMenu>(*d, "pop");
    QCOMPARE(pop->actions().size(), 1);
    QCOMPARE(pop->actions().first()->text(), QStringLiteral("Excel"));
    pop->actions().first()->trigger();
    common::setDesktopOpener(anterior);
    QCOMPARE(opener->opened.size(), 1);

    const QHash<QString, Celda> celdas = leoPlanilla(opener->opened.first());
    // The cells are already in memory, so the exported file can go before the checks, which may
    // leave the function early.
    QFile::remove(opener->opened.first());
    const QStringList cabecera{"Operacion", "Tipo operacion", "Numero DS", "Manif. Destino", "Fecha Ingresado"};
    // The column letter is counted from A: j = 0 reads A1 and j = 4 reads E1.
    for (int j = 0; j < cabecera.size(); ++j)
        QCOMPARE(celdas.value(QChar('A' + j) + QStringLiteral("1")).valor, cabecera.at(j));
    // Newest first: the long number on row 2, the leading zeros on row 3.
    QCOMPARE(celdas.value("A2").tipo, QStringLiteral("s"));
    QCOMPARE(celdas.value("A2").valor, QStringLiteral("12345678901234567890"));
    QCOMPARE(celdas.value("A3").tipo, QStringLiteral("s"));
    QCOMPARE(celdas.value("A3").valor, QStringLiteral("000123"));
    QCOMPARE(celdas.value("B3").valor, QStringLiteral("TRASLADO"));
    // The DS number is exported as text too, although the list sorts it as a number.
    QCOMPARE(celdas.value("C3").tipo, QStringLiteral("s"));
    QCOMPARE(celdas.value("C3").valor, QStringLiteral("4711"));
    QCOMPARE(celdas.value("D3").tipo, QStringLiteral("s"));
    QCOMPARE(celdas.value("D3").valor, QStringLiteral("0042"));
    QCOMPARE(celdas.value("D2").tipo, QStringLiteral("s"));
    QCOMPARE(celdas.value("D2").valor, QStringLiteral("98765"));
    // The entry date is a date cell: a day number shown day/month/year.
    const Celda fecha = celdas.value("E3");
    QCOMPARE(fecha.tipo, QStringLiteral("n"));
    // Spreadsheet dates count days from 30 December 1899. The DS was entered two days before
    // today, on 13 March 2026, which is day 46094.
    QCOMPARE(fecha.valor, QString::number(QDate(1899, 12, 30).daysTo(kHoy.addDays(-2))));
    // Letter case has no meaning in the day, month and year codes, so it is levelled before
    // comparing.
    QCOMPARE(fecha.formato.toLower(), QStringLiteral("dd/mm/yyyy"));
}

void DsFormleerTest::everyControlHasAName()
{
    // No DSs are stored for this test, since only the dialog's controls matter and not its rows.
    auto d = abro();
    QCOMPARE(test::sinNombreAccesible(d.get()), QStringList());
}

// Builds the main function with a QApplication and a database; the engine is taken from the first
// argument. The moc output is included after it because the test class is declared in a .cpp file
// and its meta-object code must be compiled along with it.
NORVA_DB_WIDGET_TEST_MAIN(DsFormleerTest)
#include "ds_formleer_test.moc"
