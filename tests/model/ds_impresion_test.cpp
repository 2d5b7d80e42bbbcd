/*
 * Checks the HTML page that a DS prints to: the value of each template variable, the choice of
 * templates, missing templates, the escaping of texts and the opening of the result. initTestCase
 * prepares the database, the customs catalogs and a set of test templates, then prints one saved
 * and reloaded DS and parses the page into m_pagina, which the rows of pagina read. The other
 * tests print headers built in memory, with the test templates when values are read back by name
 * and with the program's own when the real page matters. Recorders stand in for the message
 * presenter and the desktop opener, so the tests can see what was reported or opened.
 */
#include "ds_fixture.h"
#include "support/recording_opener.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <model/catalogs/aduanas.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/reference_data.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/ds_impresion.h>

#include <common/cp1252.h>
#include <common/desktop_services.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

namespace {

// Holds double quotes, an ampersand and angle brackets but no single quote, since
// catalogosAduaneros puts it between single quotes in an SQL statement. Its escaped twin below is
// what the page must show, and the two have to change together.
const QString kHostil = QStringLiteral("DEPOSITO \"NORTE\" & <SUR>");
const QString kHostilEscapado = QStringLiteral("DEPOSITO &quot;NORTE&quot; &amp; &lt;SUR&gt;");

// The customs tables the print names codes from, with a warehouse whose name
// holds markup characters.
void catalogosAduaneros(DBConn &db)
{
    // The codes are those dsCompleto uses: customs office 7, warehouses 101 and 912, transport
    // type 1 and container sizes 22G1 and 45G1. Changing one here means changing the DS and the
    // expected names as well.
    execAll(db, {"create table DUA00002 (codigo integer, nombre varchar(40), desde varchar(8), hasta varchar(8), "
                 "amparo integer)",
                 "insert into DUA00002 values (7, 'AEROPUERTO', '20000101', '99991231', 1)",
                 "create table DUA00014 (codigo integer, nombre varchar(60), aduana integer, facturacion integer, "
                 "desglose integer, depo_zf integer)",
                 "insert into DUA00014 values (101, 'DEPOSITO PUERTO', 1, 0, 0, 0)",
                 "create table DUA00003 (codigo integer, nombre varchar(40), costo integer, terr integer)",
                 "insert into DUA00003 values (1, 'MARITIMO', 1, 0)",
                 "create table CARGA022 (codigo varchar(4), nombre varchar(40), frio varchar(1), Largo integer, "
                 "Tara double precision, teus integer)",
                 "insert into CARGA022 values ('22G1', '20 PIES', 'F', 20, 2200, 1)",
                 "insert into CARGA022 values ('45G1', '40 PIES HC', 'F', 40, 3900, 2)"});
    exec(db, QStringLiteral("insert into DUA00014 values (912, '%1', 7, 0, 0, 0)").arg(kHostil));
}

// Templates that put every variable as "name=value" in a tab-separated row,
// one row kind per template, so the test reads back what was set.
void plantillasDePrueba(const QString &dir)
{
    // Builds a row from its kind and, after a tab for each variable, the name, an equals sign and
    // the marker to be replaced. An unfilled marker thus stays visible as the value of its own
    // name.
    const auto fila = [](const char *tipo, const QStringList &variables) {
        QString s = QLatin1String(tipo);
        for (const QString &v : variables)
            s += u'\t' + v + QStringLiteral("=<#") + v + u'>';
        return s;
    };
    // Each header variable gets a P row of its own. Rows end in CR LF because leoPagina splits the
    // page on exactly that pair.
    QString pagina;
    for (const char *v : {"body", "Numero", "Fecha", "declarante", "cTO", "TipoOper", "cod_adu", "aduana", "cod_Tr",
                          "transportista", "NombreDestino", "Destino"})
        pagina += fila("P", {QLatin1String(v)}) + QStringLiteral("\r\n");
    // The lines have to come before the containers: leoPagina collects the text of association
    // blocks only until it meets the first container row.
    pagina += QStringLiteral("<#lineas>\r\n<#contenedores>\r\n");
    const QMap<QString, QString> archivos = {
        {QStringLiteral("DS.Cabezal.html"), pagina},
        // The caption row names two of these in capitals, the line rows in small letters.
        {QStringLiteral("DS.Lineas.html"),
         fila("L", {"lin", "Mercaderia", "Marcas", "cant_bultos", "tipo_bul", "peso", "consignatario", "Embarque",
                    "Destino", "valor", "Moneda"})
             + QStringLiteral("\r\n<#asociaciones>\r\n")},
        {QStringLiteral("DS.Asociacion.Manif.html"),
         fila("M", {"tipo_manif", "tipo_transp", "Numero", "fecha", "conoc", "linea", "recinto", "cant_bultos",
                    "peso"})},
        {QStringLiteral("DS.Asociacion.Stock.html"),
         fila("S", {"deposito", "nom_deposito", "ano_mov", "stock", "cant_bultos", "peso"})},
        {QStringLiteral("DS.Contenedores.html"),
         fila("C", {"numero", "tamano", "precinto1", "precinto2", "precinto3"})},
    };
    // A failed open makes QVERIFY return from this helper only, while initTestCase goes on with
    // the failure recorded. The folder must already exist, as QFile does not create it.
    for (auto it = archivos.cbegin(); it != archivos.cend(); ++it) {
        QFile f(dir + u'/' + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value().toLatin1());
    }
}

// The page of the test templates as "P.name", "L1.name", "L1.M2.name",
// "L2.S0.name", "C1.name" (row 0 is the caption row), plus "L1.filas" (how
// many manifest and stock rows the line has) and "L1.bloque" (the rest of
// its association block).
QMap<QString, QString> leoPagina(const QString &content)
{
    // One pass over the rows, with counters for the current line, its manifest and stock rows and
    // the containers. linea and contenedor start at -1 so that the first row of each kind, the
    // caption, gets number 0 and real entries start at 1.
    QMap<QString, QString> v;
    int linea = -1;
    int contenedor = -1;
    int manif = 0;
    int stock = 0;
    QStringList bloque;
    // Stores the totals of the line that has just ended. It runs when the next L row appears and
    // once more after the last row, and does nothing before the first line.
    const auto cierroLinea = [&] {
        if (linea < 0)
            return;
        const QString l = QStringLiteral("L%1.").arg(linea);
        v[l + QStringLiteral("filas")] = QStringLiteral("M%1 S%2").arg(manif).arg(stock);
        v[l + QStringLiteral("bloque")] = bloque.join(u'|');
    };
    for (const QString &renglon : content.split(QStringLiteral("\r\n"))) {
        const QStringList campos = renglon.split(u'\t');
        const QString tipo = campos.first();
        QString prefijo;
        if (tipo == u"P") {
            prefijo = QStringLiteral("P.");
        } else if (tipo == u"L") {
            // The previous line is closed before linea moves on and the counters restart; in
            // another order its totals would be filed under the new line or lost.
            cierroLinea();
            ++linea;
            manif = stock = 0;
            bloque.clear();
            prefijo = QStringLiteral("L%1.").arg(linea);
        } else if (tipo == u"M") {
            // The counter goes up after use, so the caption is M0 and the associations follow from
            // M1. A caption with two associations leaves the count at 3, hence the expected M3 S0.
            prefijo = QStringLiteral("L%1.M%2.").arg(linea).arg(manif++);
        } else if (tipo == u"S") {
            prefijo = QStringLiteral("L%1.S%2.").arg(linea).arg(stock++);
        } else if (tipo == u"C") {
            prefijo = QStringLiteral("C%1.").arg(++contenedor);
        } else {
            // Rows of no known kind belong to the association block of the current line. Blank
            // rows are skipped, so a line without associations ends with an empty bloque, and text
            // from the first container row onwards is ignored.
            if (contenedor < 0 && !renglon.isEmpty())
                bloque << renglon;
            continue;
        }
        for (const QString &campo : campos.mid(1)) {
            // Cut at the first equals sign only: the value of body contains more of them in its
            // attributes and has to stay whole.
            const qsizetype igual = campo.indexOf(u'=');
            v[prefijo + campo.left(igual)] = campo.mid(igual + 1);
        }
    }
    cierroLinea();
    return v;
}

// The names of the elements of a page, opening and closing, in order.
QStringList elementos(const QString &html)
{
    // Matches an opening angle bracket followed by an optional slash and a name that starts with a
    // letter or an exclamation mark. Attributes are left out and names are put in small letters,
    // so two pages compare by structure alone. A text with a raw b element would add b and /b to
    // the list, whereas a template marker is not matched because of its hash sign.
    static const QRegularExpression etiqueta(QStringLiteral("<\\s*(/?\\s*[A-Za-z!][^\\s>/]*)"));
    QStringList nombres;
    for (auto it = etiqueta.globalMatch(html); it.hasNext();)
        nombres << it.next().captured(1).toLower();
    return nombres;
}

// Adds an association to the line and returns a pointer to it, so the caller can fill in the rest.
// tipo is 0 for a manifest bill line and 1 for a stock entry.
ds_asociacion *asociacion(ds_linea &l, int tipo)
{
    ds_asociacion *a = l.asociaciones.add();
    a->tipo = tipo;
    a->tipo_reg = QStringLiteral("A");
    return a;
}

// Three lines: the first with a manifest association and a stock entry (the
// manifest template serves both), the second with a stock entry first, the
// third without associations; two containers, one with four seals, one with one.
void dsCompleto(ds_cabezal &c)
{
    c.Inicializar();
    c.numero = QStringLiteral("IMP-1");
    // Printed with zeros in front, as 000042.
    c.ds = 42;
    c.numerado = QDate(2024, 3, 15);
    c.NombreDcl = QStringLiteral("Agencia P\u00e9rez & Hijos");
    c.TpoTmt = QStringLiteral("D");
    c.CodAdu = 7;
    c.Transportista = QStringLiteral("Camiones O'Neill");
    c.TpoRgC = QStringLiteral("A");
    c.DepDest = QStringLiteral("912");
    c.ManDes = QStringLiteral("MS-1");
    c.FechaManDes = QStringLiteral("20240307");

    ds_linea *l = c.lineas.Add();
    l->Descripcion = QStringLiteral("Tornillos");
    l->Marcas = QStringLiteral("S/M");
    l->CntBul = 10.5;
    l->TpoBul = QStringLiteral("CT");
    // Four decimals where the page shows three, to make the print round: 1234.568 is expected.
    l->PesBru = 1234.5675;
    l->NbCons = QStringLiteral("Ferreter\u00eda Sur");
    l->PuerEmb = QStringLiteral("UYMVD");
    l->PuerDestino = QStringLiteral("BRRIG");
    l->valor = 1500.5;
    l->moneda = 902;
    l->TipoReg = QStringLiteral("A");
    ds_asociacion *a = asociacion(*l, 0);
    a->tipo_transporte = 1;
    a->tipo_manifiesto = 0;
    a->numero_manif = QStringLiteral("M-100");
    a->arribo = QStringLiteral("20240301");
    a->numero_conoc = QStringLiteral("BL-7");
    a->numero_linea = 3;
    a->cod_recinto = QStringLiteral("0123");
    a->cant_bultos = 5.25;
    a->bruto = 600.125;
    // This stock entry comes second, so it is printed with the manifest template chosen by the
    // first association. tipo_manifiesto 1 is what the row shows, as EGRESO, and the unset
    // transport type gives a blank.
    a = asociacion(*l, 1);
    a->tipo_manifiesto = 1;
    a->cod_depo = QStringLiteral("101");
    a->cant_bultos = 1;
    a->bruto = 2;

    l = c.lineas.Add();
    l->Descripcion = QStringLiteral("Arandelas");
    l->CntBul = 3;
    // In binary floating point this sum is 0.30000000000000004, which must print as 0.300. The
    // line has no valor or moneda, and both must come out blank.
    l->PesBru = 0.1 + 0.2;
    l->TipoReg = QStringLiteral("A");
    a = asociacion(*l, 1);
    a->cod_depo = QStringLiteral("101");
    a->ano_mov = 2023;
    a->nro_stock = 1234567;
    a->cant_bultos = 2;
    // Rounding to three decimals carries through every digit and gives 100.000.
    a->bruto = 99.9999;
    // The mirror case of the first line: a manifest association printed with the stock template.
    // It shows warehouse 912 with year and stock 0, and its M-200 has no place in that row.
    a = asociacion(*l, 0);
    a->numero_manif = QStringLiteral("M-200");
    a->cod_depo = QStringLiteral("912");

    l = c.lineas.Add();
    l->Descripcion = QStringLiteral("Sin asociar");
    l->TipoReg = QStringLiteral("A");

    ds_contenedor *k = c.contenedores.Add();
    k->Numero = QStringLiteral("ABCU1234567");
    k->Tamano = QStringLiteral("22G1");
    k->tipo_reg = QStringLiteral("A");
    // One seal more than the three places of the container template; P4 must not reach the page.
    for (const char *p : {"P1", "P2", "P3", "P4"})
        k->precintos.add()->precinto = QLatin1String(p);
    k = c.contenedores.Add();
    k->Numero = QStringLiteral("DEFU7654321");
    k->Tamano = QStringLiteral("45G1");
    k->tipo_reg = QStringLiteral("A");
    k->precintos.add()->precinto = QStringLiteral("S-9");
}

// A DS of one line with one association and one container, every text
// field set to texto (the date-like and code fields too).
void dsDeTexto(ds_cabezal &c, const QString &texto)
{
    c.Inicializar();
    c.NombreDcl = texto;
    // With R the page shows ManDes and FechaManDes as the destination. With D it would show the
    // warehouse, and those two texts would not be tested.
    c.TpoTmt = QStringLiteral("R");
    c.Transportista = texto;
    c.ManDes = texto;
    c.FechaManDes = texto;
    ds_linea *l = c.lineas.Add();
    l->Descripcion = texto;
    l->Marcas = texto;
    l->TpoBul = texto;
    l->NbCons = texto;
    l->PuerEmb = texto;
    l->PuerDestino = texto;
    // A tipo 0 association uses the manifest template, which has no place for cod_depo. Four of
    // the five texts set here are therefore printed.
    ds_asociacion *a = asociacion(*l, 0);
    a->numero_manif = texto;
    a->arribo = texto;
    a->numero_conoc = texto;
    a->cod_recinto = texto;
    a->cod_depo = texto;
    ds_contenedor *k = c.contenedores.Add();
    k->Numero = texto;
    k->Tamano = texto;
    k->precintos.add()->precinto = texto;
}

// Installs a recording desktop opener for the life of the object.
class OpenerGrabador
{
public:
    OpenerGrabador()
        : m_opener(std::make_shared<RecordingOpener>())
        , m_previo(norva::common::setDesktopOpener(m_opener))
    {
    }
    // Puts back what setDesktopOpener returned on installation. As a destructor it also runs when
    // a failed check returns early from the test, so the recorder does not stay installed for the
    // next one.
    ~OpenerGrabador() { norva::common::setDesktopOpener(m_previo); }
    RecordingOpener *operator->() const { return m_opener.get(); }

private:
    // Has to be declared before m_previo. Members are initialised in declaration order, and the
    // initialiser of m_previo already passes m_opener on.
    std::shared_ptr<RecordingOpener> m_opener;
    std::shared_ptr<norva::common::DesktopOpener> m_previo;
};

} // namespace

// Qt Test runs initTestCase once before the tests, and each _data slot just before the test of the
// same name to supply its rows. The class has Q_OBJECT inside a .cpp file, which is why the
// generated moc code is included at the end.
class DsImpresionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pagina_data();
    void pagina();
    void cabezal_data();
    void cabezal();
    void carpeta_data();
    void carpeta();
    void faltaPlantilla_data();
    void faltaPlantilla();
    void textoHostil();
    void plantillasDelPrograma();
    void ver_data();
    void ver();

private:
    QString imprimo(const ds_cabezal &c, const QString &dir, bool mostrar = false);
    QString plantillas() const { return m_temp.path() + QStringLiteral("/plantillas"); }
    static QString plantillasDelProgramaDir() { return referenceDataDir() + QStringLiteral("/html"); }

    // Declared ahead of the catalogs, which are built on this connection. Members are destroyed in
    // reverse order, so the connection outlives them; m_fuentes, made from the catalogs, comes
    // after them for the same reason.
    std::unique_ptr<DBConn> m_db;
    std::unique_ptr<ds_tipos_operacion> m_tipos;
    std::unique_ptr<aduanas> m_aduanas;
    std::unique_ptr<deposito> m_depositos;
    std::unique_ptr<Tmonedas> m_monedas;
    std::unique_ptr<tipo_transp> m_transportes;
    std::unique_ptr<TTipo_contenedor> m_contenedores;
    std::unique_ptr<ds_impresion_fuentes> m_fuentes;
    QTemporaryDir m_temp;
    // Filled once by initTestCase and only read by pagina, so all its rows check the same print.
    QMap<QString, QString> m_pagina;
};

void DsImpresionTest::initTestCase()
{
    // A locale with a decimal comma: the print writes its numbers with "." all the same.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Uruguay));
    QVERIFY(m_temp.isValid());
    // Set before the first print, so code that takes its temporary folder from TEMP writes into a
    // directory that QTemporaryDir removes at the end.
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    // The subfolder must exist before plantillasDePrueba opens files in it for writing.
    QVERIFY(QDir(m_temp.path()).mkpath(QStringLiteral("plantillas")));
    plantillasDePrueba(plantillas());

    // The order matters: crearEsquemaDs begins by dropping the tables, so the customs tables are
    // created after it. The catalogs come last, when their rows are already there to be read.
    m_db = TestEnvironment::instance().connect();
    crearEsquemaDs(*m_db);
    catalogosAduaneros(*m_db);
    m_tipos = std::make_unique<ds_tipos_operacion>(*m_db);
    m_aduanas = std::make_unique<aduanas>(*m_db);
    m_depositos = std::make_unique<deposito>(*m_db);
    m_monedas = std::make_unique<Tmonedas>(*m_db, false);
    m_transportes = std::make_unique<tipo_transp>(*m_db);
    m_contenedores = std::make_unique<TTipo_contenedor>(*m_db);
    // The initialisers are matched by position, so their order has to follow the one
    // ds_impresion_fuentes expects.
    m_fuentes.reset(new ds_impresion_fuentes{*m_tipos, *m_aduanas, *m_depositos, *m_monedas, *m_transportes,
                                              *m_contenedores});

    // The print works on the DS as the database gives it back.
    ds_cabezal guardado(*m_db);
    // Saved first, then loaded into a second header by the Id the first one holds after Salvo. If
    // the load fails, initTestCase ends there and Qt Test runs none of the tests.
    dsCompleto(guardado);
    guardado.Salvo();
    ds_cabezal cargado(*m_db);
    QVERIFY(cargado.Cargo(guardado.Id));
    m_pagina = leoPagina(imprimo(cargado, plantillas()));
}

QString DsImpresionTest::imprimo(const ds_cabezal &c, const QString &dir, bool mostrar)
{
    // Starts empty and stays so when the print stops at a missing template, which leaves the
    // caller's text alone. The fixed background folder is the one that P.body is expected to name.
    QString content;
    c.imprimo_ds(dir, QStringLiteral("/fondos/"), content, mostrar, *m_fuentes);
    return content;
}

void DsImpresionTest::pagina_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("esperado");
    // The variable doubles as the row's name, so a failure says at once which field of the page is
    // wrong.
    const auto fila = [](const char *variable, const QString &esperado) {
        QTest::newRow(variable) << QString::fromLatin1(variable) << esperado;
    };
    fila("P.body", QStringLiteral("<body style=\"font-family: Arial; font-size: 8 pt; line-height: 100%\" "
                                  "background=\"/fondos/fondo.gif\" bgproperties=\"fixed\">"));
    fila("P.Numero", QStringLiteral("000042"));
    fila("P.Fecha", QStringLiteral("15/03/2024"));
    fila("P.declarante", QStringLiteral("Agencia P\u00e9rez &amp; Hijos"));
    fila("P.cTO", QStringLiteral("D"));
    fila("P.TipoOper", QStringLiteral("TRASLADO"));
    // The office code is filled with zeros to three digits, and its name comes from the customs
    // table.
    fila("P.cod_adu", QStringLiteral("007"));
    fila("P.aduana", QStringLiteral("AEROPUERTO"));
    // Expected blank but still present: a marker that nobody filled would show up here as the
    // value instead.
    fila("P.cod_Tr", QString());
    fila("P.transportista", QStringLiteral("Camiones O&#39;Neill"));
    fila("P.NombreDestino", QStringLiteral("Deposito Destino"));
    fila("P.Destino", QStringLiteral("912 / ") + kHostilEscapado);

    fila("L0.lin", QStringLiteral("<b>Nro</b>"));
    fila("L0.Mercaderia", QStringLiteral("<b>Mercaderia</b>"));
    fila("L0.Marcas", QStringLiteral("<b>Marcas</b>"));
    fila("L0.cant_bultos", QStringLiteral("<b>Bultos</b>"));
    fila("L0.tipo_bul", QStringLiteral("<b>Tipo</b>"));
    fila("L0.peso", QStringLiteral("<b>Peso Bruto</b>"));
    fila("L0.consignatario", QStringLiteral("<b>Responsable Operacion</b>"));
    fila("L0.Embarque", QStringLiteral("<b>Embarque</b>"));
    fila("L0.Destino", QStringLiteral("<b>Destino</b>"));
    fila("L0.valor", QStringLiteral("<b>Valor</b>"));
    fila("L0.Moneda", QStringLiteral("<b>Moneda</b>"));
    // The caption row has a rule where the other lines have their associations, so it counts no
    // manifest or stock rows.
    fila("L0.bloque", QStringLiteral("<hr>"));
    fila("L0.filas", QStringLiteral("M0 S0"));

    fila("L1.lin", QStringLiteral("1"));
    fila("L1.Mercaderia", QStringLiteral("Tornillos"));
    fila("L1.Marcas", QStringLiteral("S/M"));
    // Packages and weights have three decimals and the value two, with a point in spite of the
    // locale set in initTestCase.
    fila("L1.cant_bultos", QStringLiteral("10.500"));
    fila("L1.tipo_bul", QStringLiteral("CT"));
    fila("L1.peso", QStringLiteral("1234.568"));
    fila("L1.consignatario", QStringLiteral("Ferreter\u00eda Sur"));
    fila("L1.Embarque", QStringLiteral("UYMVD"));
    fila("L1.Destino", QStringLiteral("BRRIG"));
    fila("L1.valor", QStringLiteral("1500.50"));
    fila("L1.Moneda", QStringLiteral("EURO"));
    // The first association is a manifest bill line: both rows take that template.
    fila("L1.filas", QStringLiteral("M3 S0"));
    fila("L1.M0.tipo_manif", QStringLiteral("<b>Tipo</b>"));
    fila("L1.M0.tipo_transp", QStringLiteral("<b>Tipo Transp.</b>"));
    fila("L1.M0.Numero", QStringLiteral("<b>Manifiesto</b>"));
    fila("L1.M0.fecha", QStringLiteral("<b>Fecha</b>"));
    fila("L1.M0.conoc", QStringLiteral("<b>Conoc.</b>"));
    fila("L1.M0.linea", QStringLiteral("<b>Linea</b>"));
    fila("L1.M0.recinto", QStringLiteral("<b>Recinto</b>"));
    fila("L1.M0.cant_bultos", QStringLiteral("<b>Bultos</b>"));
    fila("L1.M0.peso", QStringLiteral("<b>Peso bruto</b>"));
    fila("L1.M1.tipo_manif", QStringLiteral("INGRESO"));
    fila("L1.M1.tipo_transp", QStringLiteral("MARITIMO"));
    fila("L1.M1.Numero", QStringLiteral("M-100"));
    // The arrival date appears as it is stored, unlike P.Fecha, which is written as day, month and
    // year.
    fila("L1.M1.fecha", QStringLiteral("20240301"));
    fila("L1.M1.conoc", QStringLiteral("BL-7"));
    fila("L1.M1.linea", QStringLiteral("3"));
    fila("L1.M1.recinto", QStringLiteral("0123"));
    fila("L1.M1.cant_bultos", QStringLiteral("5.250"));
    fila("L1.M1.peso", QStringLiteral("600.125"));
    fila("L1.M2.tipo_manif", QStringLiteral("EGRESO"));
    fila("L1.M2.tipo_transp", QString());
    fila("L1.M2.linea", QStringLiteral("0"));
    fila("L1.M2.cant_bultos", QStringLiteral("1.000"));
    fila("L1.M2.peso", QStringLiteral("2.000"));

    fila("L2.lin", QStringLiteral("2"));
    fila("L2.peso", QStringLiteral("0.300"));
    // A value that was not set is left blank on the line, whereas the unset year and stock number
    // of L2.S2 are printed as 0.
    fila("L2.valor", QString());
    fila("L2.Moneda", QString());
    // The first association is a stock entry: both rows take that template.
    fila("L2.filas", QStringLiteral("M0 S3"));
    fila("L2.S0.deposito", QStringLiteral("<b>Deposito</b>"));
    fila("L2.S0.nom_deposito", QStringLiteral("<b>Nombre</b>"));
    fila("L2.S0.ano_mov", QStringLiteral("<b>A\u00f1o</b>"));
    fila("L2.S0.stock", QStringLiteral("<b>Movimiento</b>"));
    fila("L2.S0.cant_bultos", QStringLiteral("<b>Bultos</b>"));
    fila("L2.S0.peso", QStringLiteral("<b>Peso bruto</b>"));
    fila("L2.S1.deposito", QStringLiteral("101"));
    fila("L2.S1.nom_deposito", QStringLiteral("DEPOSITO PUERTO"));
    fila("L2.S1.ano_mov", QStringLiteral("2023"));
    fila("L2.S1.stock", QStringLiteral("1234567"));
    fila("L2.S1.cant_bultos", QStringLiteral("2.000"));
    fila("L2.S1.peso", QStringLiteral("100.000"));
    fila("L2.S2.deposito", QStringLiteral("912"));
    fila("L2.S2.nom_deposito", kHostilEscapado);
    fila("L2.S2.ano_mov", QStringLiteral("0"));
    fila("L2.S2.stock", QStringLiteral("0"));

    // No associations: an empty block, though the line before had some.
    fila("L3.lin", QStringLiteral("3"));
    fila("L3.filas", QStringLiteral("M0 S0"));
    fila("L3.bloque", QString());

    fila("C0.numero", QStringLiteral("<b>Numero</b>"));
    fila("C0.tamano", QStringLiteral("<b>Tama\u00f1o</b>"));
    fila("C0.precinto1", QStringLiteral("<b>Precinto</b>"));
    fila("C0.precinto2", QStringLiteral("<b>Precinto</b>"));
    fila("C0.precinto3", QStringLiteral("<b>Precinto</b>"));
    // Four seals: the first three.
    fila("C1.numero", QStringLiteral("ABCU1234567"));
    fila("C1.tamano", QStringLiteral("20 PIES"));
    fila("C1.precinto1", QStringLiteral("P1"));
    fila("C1.precinto2", QStringLiteral("P2"));
    fila("C1.precinto3", QStringLiteral("P3"));
    // One seal: the others blank.
    fila("C2.numero", QStringLiteral("DEFU7654321"));
    fila("C2.tamano", QStringLiteral("40 PIES HC"));
    fila("C2.precinto1", QStringLiteral("S-9"));
    fila("C2.precinto2", QString());
    fila("C2.precinto3", QString());
}

void DsImpresionTest::pagina()
{
    QFETCH(QString, variable);
    QFETCH(QString, esperado);
    // Checked first because QMap::value returns a null string for an absent key. That equals an
    // expected blank, so a row such as P.cod_Tr would pass even if the field had vanished from the
    // page.
    QVERIFY2(m_pagina.contains(variable), qPrintable(variable + QStringLiteral(" is not on the page")));
    QCOMPARE(m_pagina.value(variable), esperado);
}

void DsImpresionTest::cabezal_data()
{
    QTest::addColumn<int>("ds");
    QTest::addColumn<QString>("TpoTmt");
    QTest::addColumn<QString>("DepDest");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("fecha");
    QTest::addColumn<QString>("nombreDestino");
    QTest::addColumn<QString>("destino");
    // The blank date pattern reaches the page trimmed, as every value does.
    QTest::newRow("unnumbered") << 0 << "D" << "912" << "--" << "/  /" << "Deposito Destino"
                                << QStringLiteral("912 / ") + kHostilEscapado;
    QTest::newRow("numbered") << 7 << "D" << "912" << "000007" << "15/03/2024" << "Deposito Destino"
                              << QStringLiteral("912 / ") + kHostilEscapado;
    // The code is printed as the DS has it, zeros included, yet it finds warehouse 101.
    QTest::newRow("warehouse code with zeros") << 0 << "D" << "0101" << "--" << "/  /" << "Deposito Destino"
                                               << "0101 / DEPOSITO PUERTO";
    // With no name to show, the text after the slash is empty, and trimming takes the blank that
    // would follow it.
    QTest::newRow("no warehouse of that code") << 0 << "D" << "X1" << "--" << "/  /" << "Deposito Destino" << "X1 /";
    QTest::newRow("other operation: exit manifest") << 0 << "R" << "912" << "--" << "/  /" << "Manifiesto Salida"
                                                    << "MS&amp;1 / 20240307";
}

void DsImpresionTest::cabezal()
{
    QFETCH(int, ds);
    QFETCH(QString, TpoTmt);
    QFETCH(QString, DepDest);
    ds_cabezal c(*m_db);
    dsCompleto(c);
    // dsCompleto leaves numerado at 15 March 2024, and only the number changes here. The blank
    // date of the rows with ds 0 therefore follows from the number and not from a missing date.
    c.ds = ds;
    c.TpoTmt = TpoTmt;
    c.DepDest = DepDest;
    // The ampersand shows that the manifest is escaped in the destination. Only the row with R
    // prints it.
    c.ManDes = QStringLiteral("MS&1");
    const QMap<QString, QString> v = leoPagina(imprimo(c, plantillas()));
    // QTEST compares with the data column of the given name, so the expected values need no
    // QFETCH.
    QTEST(v.value(QStringLiteral("P.Numero")), "numero");
    QTEST(v.value(QStringLiteral("P.Fecha")), "fecha");
    QTEST(v.value(QStringLiteral("P.NombreDestino")), "nombreDestino");
    QTEST(v.value(QStringLiteral("P.Destino")), "destino");
}

void DsImpresionTest::carpeta_data()
{
    QTest::addColumn<QString>("sufijo");
    QTest::newRow("trailing slash") << "/";
    QTest::newRow("trailing backslash") << "\\";
}

void DsImpresionTest::carpeta()
{
    QFETCH(QString, sufijo);
    ScopedRecordingPresenter presenter;
    ds_cabezal c(*m_db);
    dsCompleto(c);
    const QString content = imprimo(c, plantillas() + sufijo);
    // Two prints that both failed would be equal as well. The absence of messages shows that the
    // templates were found, since a missing one is reported through the presenter.
    QVERIFY(presenter->calls().isEmpty());
    QCOMPARE(content, imprimo(c, plantillas()));
}

void DsImpresionTest::faltaPlantilla_data()
{
    QTest::addColumn<QStringList>("faltan");
    QTest::addColumn<QString>("reportado");
    QTest::addColumn<bool>("sinCarpeta");
    QTest::newRow("page") << QStringList{"DS.Cabezal.html"} << "DS.Cabezal.html" << false;
    QTest::newRow("lines") << QStringList{"DS.Lineas.html"} << "DS.Lineas.html" << false;
    QTest::newRow("containers") << QStringList{"DS.Contenedores.html"} << "DS.Contenedores.html" << false;
    QTest::newRow("lines and containers: lines first")
        << QStringList{"DS.Lineas.html", "DS.Contenedores.html"} << "DS.Lineas.html" << false;
    QTest::newRow("all three: page first")
        << QStringList{"DS.Cabezal.html", "DS.Lineas.html", "DS.Contenedores.html"} << "DS.Cabezal.html" << false;
    // No file is missing in this row. The empty folder name makes the print look for
    // /DS.Cabezal.html, and the message must name that path.
    QTest::newRow("no folder given") << QStringList() << "DS.Cabezal.html" << true;
}

void DsImpresionTest::faltaPlantilla()
{
    QFETCH(QStringList, faltan);
    QFETCH(QString, reportado);
    QFETCH(bool, sinCarpeta);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Copies the test templates except the ones listed, so the shared folder stays complete for
    // the other tests.
    for (const QString &nombre : QDir(plantillas()).entryList(QDir::Files)) {
        if (!faltan.contains(nombre))
            QVERIFY(QFile::copy(plantillas() + u'/' + nombre, dir.path() + u'/' + nombre));
    }
    const QString carpeta = sinCarpeta ? QString() : dir.path();

    ScopedRecordingPresenter presenter;
    OpenerGrabador opener;
    ds_cabezal c(*m_db);
    dsCompleto(c);
    // A known text beforehand, to prove that a failed print leaves the caller's variable
    // untouched. The call bypasses imprimo, which starts from an empty string and could not show
    // this.
    QString content = QStringLiteral("antes");
    c.imprimo_ds(carpeta, QString(), content, true, *m_fuentes);

    QCOMPARE(presenter->texts(PresenterCall::Kind::Error),
             QStringList{QStringLiteral("No se encontro archivo ") + carpeta + u'/' + reportado
                         + QStringLiteral(". \rVerifique el directorio html en la configuracion.")});
    // One message even when three templates are missing: the print stops at the first, in the
    // order page, lines, containers.
    QCOMPARE(presenter->calls().size(), 1);
    QCOMPARE(content, QStringLiteral("antes"));
    QVERIFY(opener->opened.isEmpty());
}

void DsImpresionTest::textoHostil()
{
    // Markup, a template marker, quotes and a letter the page's code page lacks.
    const QString hostil = QStringLiteral("<b>&x</b> \"dice\" 'l' <#contenedores> \u03a9");
    // The letter outside the code page becomes a decimal reference, as hexadecimal 3A9 is 937. The
    // marker must be escaped too, or a later replacement could take it for a place to put the
    // containers.
    const QString escapado =
        QStringLiteral("&lt;b&gt;&amp;x&lt;/b&gt; &quot;dice&quot; &#39;l&#39; &lt;#contenedores&gt; &#937;");
    // The same fields and templates with a plain text give the reference page, so any difference
    // between the two pages comes from the text alone.
    ds_cabezal limpio(*m_db);
    dsDeTexto(limpio, QStringLiteral("texto comun"));
    ds_cabezal sucio(*m_db);
    dsDeTexto(sucio, hostil);

    const QString base = imprimo(limpio, plantillasDelProgramaDir());
    const QString page = imprimo(sucio, plantillasDelProgramaDir());
    // Two empty pages would have equal element lists and make the next check pass without testing
    // anything.
    QVERIFY(!base.isEmpty());
    QCOMPARE(elementos(page), elementos(base));
    QVERIFY(!page.contains(QStringLiteral("<b>&x")));
    QVERIFY(!page.contains(QStringLiteral("\"dice\"")));
    QVERIFY(!page.contains(QStringLiteral("'l'")));
    // Each DS text shows escaped in its place: the declarant, the carrier, the
    // exit manifest and its date, six of the line, four of the association,
    // the container number and its seal.
    QCOMPARE(page.count(escapado), base.count(QStringLiteral("texto comun")));
    // The equality above would also hold if a text were missing from both pages, so the number is
    // fixed: 4 of the header, 6 of the line, 4 of the association and 2 of the container. The size
    // code and cod_depo were set as well but are not among them.
    QCOMPARE(page.count(escapado), 16);
}

void DsImpresionTest::plantillasDelPrograma()
{
    const QDir dir(plantillasDelProgramaDir());
    const QMap<QString, QStringList> variables = {
        {QStringLiteral("DS.Cabezal.html"),
         {"body", "Numero", "Fecha", "declarante", "cTO", "TipoOper", "cod_adu", "aduana", "cod_Tr", "transportista",
          "NombreDestino", "Destino", "lineas", "contenedores"}},
        {QStringLiteral("DS.Lineas.html"),
         {"lin", "Mercaderia", "Marcas", "cant_bultos", "tipo_bul", "peso", "consignatario", "Embarque", "Destino",
          "valor", "moneda", "asociaciones"}},
        {QStringLiteral("DS.Asociacion.Manif.html"),
         {"tipo_manif", "tipo_transp", "Numero", "fecha", "conoc", "linea", "recinto", "cant_bultos", "peso"}},
        {QStringLiteral("DS.Asociacion.Stock.html"),
         {"deposito", "nom_deposito", "ano_mov", "stock", "cant_bultos", "peso"}},
        {QStringLiteral("DS.Contenedores.html"), {"numero", "tamano", "precinto1", "precinto2", "precinto3"}},
    };
    // Looks for each marker without regard to case, since the templates and this list need not
    // spell a name alike. Latin-1 turns every byte into one character, so reading the file cannot
    // fail on accented letters.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        QFile f(dir.filePath(it.key()));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QString texto = QString::fromLatin1(f.readAll());
        for (const QString &v : it.value())
            QVERIFY2(texto.contains(QStringLiteral("<#") + v + u'>', Qt::CaseInsensitive),
                     qPrintable(it.key() + u' ' + v));
    }
    QFile fondo(dir.filePath(QStringLiteral("fondo.gif")));
    QVERIFY(fondo.open(QIODevice::ReadOnly));
    // The signature at the start of a GIF file; it tells an image from an empty or replaced file.
    QVERIFY(fondo.read(6) == "GIF89a");

    // Every marker is filled, and the values sit where the page shows them.
    ds_cabezal c(*m_db);
    dsCompleto(c);
    const QString page = imprimo(c, dir.path());
    QVERIFY(!page.contains(QStringLiteral("<#")));
    for (const char *valor : {"000042", "AEROPUERTO", "ABCU1234567", "P3", "M-100", "DEPOSITO PUERTO", "1500.50"})
        QVERIFY2(page.contains(QLatin1String(valor)), valor);
    // Searched with the brackets of the surrounding elements, because the bare letters could occur
    // elsewhere on the page.
    QVERIFY(!page.contains(QStringLiteral(">P4<")));
}

void DsImpresionTest::ver_data()
{
    QTest::addColumn<bool>("mostrar");
    QTest::newRow("View") << true;
    QTest::newRow("no View") << false;
}

void DsImpresionTest::ver()
{
    QFETCH(bool, mostrar);
    OpenerGrabador opener;
    ScopedRecordingPresenter presenter;
    ds_cabezal c(*m_db);
    // One letter that Windows-1252 has and one that it lacks: the first must stay as it is, the
    // second must become a numeric reference.
    dsDeTexto(c, QStringLiteral("Pe\u00f1a \u03a9"));
    const QString content = imprimo(c, plantillasDelProgramaDir(), mostrar);

    QVERIFY(content.contains(QStringLiteral("Pe\u00f1a &#937;")));
    QVERIFY(presenter->calls().isEmpty());
    // Without View the page still reaches the caller, but nothing may be opened, and there is no
    // file to examine.
    if (!mostrar) {
        QVERIFY(opener->opened.isEmpty());
        return;
    }
    // Opened once, the page the caller gets, in the page's code page.
    QCOMPARE(opener->opened.size(), 1);
    QVERIFY(opener->opened.first().endsWith(QStringLiteral(".HTML")));
    // The recorder only keeps the path, so the file is read here in place of a viewer. Decoding
    // its bytes can give back the same text only because letters outside the code page were
    // already turned into references.
    QFile f(opener->opened.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(norva::common::fromCp1252(f.readAll()), content);
}

NORVA_DB_TEST_MAIN(DsImpresionTest)

#include "ds_impresion_test.moc"
