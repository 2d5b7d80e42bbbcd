/*
 * Checks, field by field and against stored files, the XML text that ds_cabezal::DAE_Ms builds for
 * a declaration. Functions in the anonymous namespace fill a header in memory; a test then either
 * stores and reloads it and compares the whole message with an expected.xml, or changes a few
 * fields of the small declaration and picks single tags out of the text. The tests share the two
 * counters in the configds table, the namespace and mail settings, the fixed clock and the default
 * locale. Building a message can move the counters and rewrite the header, so init() resets the
 * shared state before each test row and the order of calls within a test matters.
 */
#include "ds_fixture.h"
#include "support/fixed_clock.h"
#include "support/test_main.h"

#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>

#include <common/settings.h>
#include <common/text_routines.h>
#include <common/xml/xml_handles.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <limits>
#include <memory>
#include <optional>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;
using norva::common::WriteIniSetting;

namespace {

const QString kNamespace = QStringLiteral("urn:norva:test:dae");
const QString kRuc = QStringLiteral("211234560018");
// Heads the transaction number that the message draws, so the expected texts in
// transactionNumberIsDrawnOnce depend on it.
const QString kLugar = QStringLiteral("0123");
const QString kCorreo = QStringLiteral("avisos@agencia.com.uy");

void setNamespace(const QString &uri)
{
    // Section and key come from the constants of ds_mensaje, so a rename there reaches the tests
    // without an edit here.
    WriteIniSetting(QString(), QLatin1String(ds_mensaje::seccionNamespace), QLatin1String(ds_mensaje::claveNamespace),
                    uri);
}

void setCorreo(const QString &correo)
{
    WriteIniSetting(QStringLiteral("NORVA.INI"), QStringLiteral("VAN"), QStringLiteral("CORREO"), correo);
}

QStringList lineas(const QString &mensaje)
{
    // A text that ends in CR LF splits into one empty piece too many: "a\r\nb\r\n" gives "a", "b"
    // and "". Only that last piece is dropped, so empty lines elsewhere still count. A lone LF
    // does not split.
    QStringList l = mensaje.split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The values of every line "<name>value</name>", in order.
QStringList valores(const QString &mensaje, const QString &nombre)
{
    // The match is on the whole line with the bare tag, so an element with attributes, or one
    // whose value runs over a line break, is not found. An element that is present but empty
    // yields an empty string and a missing one yields no entry; destinationCountry relies on that
    // difference.
    const QString abre = u'<' + nombre + u'>';
    const QString cierra = QStringLiteral("</") + nombre + u'>';
    QStringList result;
    for (const QString &l : lineas(mensaje)) {
        // Both ends are tested because a block such as CONTENEDOR also opens with the bare tag on
        // a line of its own, and that line holds no value.
        if (l.startsWith(abre) && l.endsWith(cierra))
            result << l.mid(abre.size(), l.size() - abre.size() - cierra.size());
    }
    return result;
}

// A small DS in memory: one line of operation D with one manifest association
// linked to its one container.
void dsMinimo(ds_cabezal &c)
{
    // The header starts from Inicializar() and gets no ds, no send number and no transaction
    // number, so a message built from it draws both numbers. Tests that need a numbered
    // declaration set those fields afterwards.
    c.Inicializar();
    c.numero = QStringLiteral("MIN-1");
    c.NombreDcl = QStringLiteral("Agencia");
    c.TpoTmt = QStringLiteral("D");
    c.TpoRgC = QStringLiteral("A");
    c.CodAdu = 1;
    ds_contenedor *k = c.contenedores.Add();
    k->Numero = QStringLiteral("ABCU1234567");
    k->Tamano = QStringLiteral("40HC");
    k->tipo_reg = QStringLiteral("A");
    ds_linea *l = c.lineas.Add();
    l->TipoReg = QStringLiteral("A");
    l->CntBul = 10;
    l->PesBru = 100;
    ds_asociacion *a = l->asociaciones.add();
    a->tipo_reg = QStringLiteral("A");
    ds_contenedor_asoc *link = a->contenedores.add();
    // The link repeats the number of the container above. A written link whose number is not among
    // the containers of the header makes the message throw MessageError.
    link->numero = k->Numero;
    link->tipo_reg = QStringLiteral("A");
}

// A transfer never numbered: lines (one without record type), manifest and
// stock associations, container links of every letter, containers with
// seals, documents; texts with markup and characters outside ISO-8859-1.
void dsTraslado(ds_cabezal &c)
{
    c.Inicializar();
    c.numero = QStringLiteral("TR-0001");
    c.NombreDcl = QStringLiteral("Agencia P\u00e9rez");
    c.CodAdu = 1;
    c.TpoTmt = QStringLiteral("D");
    c.Transportista = QStringLiteral("Transportes \u00d1and\u00fa & Hijos");
    c.TpoRgC = QStringLiteral("A");
    c.DepDest = QStringLiteral("12");
    c.ManDes = QStringLiteral("MS&00042");
    c.FechaManDes = QStringLiteral("20240307");
    c.MatTractor = QStringLiteral(" STP 1234 ");
    c.MatSemi = QStringLiteral("SRE<99>");
    c.empresa_destinataria = QStringLiteral("Dep\u00f3sito Norte S.A.");
    c.fechaIngresado = QDate(2024, 5, 6);

    // One row for each container, with its seals. The record types differ on purpose, A, B and
    // none, so that the stored file covers the three cases.
    struct Cont
    {
        const char *numero;
        const char *tamano;
        const char *tipo;
        QStringList precintos;
    };
    const Cont conts[] = {{"ABCU1234567", "40HC", "A", {"AB-123 456", "nc"}},
                          {"DEFU7654321", "20DV", "B", {"000999"}},
                          {"GHIU1111110", "40HC", "", {"X1"}}};
    for (const Cont &x : conts) {
        ds_contenedor *k = c.contenedores.Add();
        k->Numero = QString::fromLatin1(x.numero);
        k->Tamano = QString::fromLatin1(x.tamano);
        k->tipo_reg = QString::fromLatin1(x.tipo);
        for (const QString &p : x.precintos) {
            ds_precinto *s = k->precintos.add();
            s->precinto = p;
            // The seal takes the record type of its container, so the seal of the third container
            // has none either.
            s->tipo_reg = k->tipo_reg;
        }
    }
    // The record type is the only thing that varies between links; packages and weight are the
    // same fixed 1 and 2 everywhere. Each number passed must be one of the three containers above.
    auto link = [](ds_asociacion *a, const char *numero, const char *tipo) {
        ds_contenedor_asoc *k = a->contenedores.add();
        k->numero = QString::fromLatin1(numero);
        k->tipo_reg = QString::fromLatin1(tipo);
        k->cant_bultos = 1;
        k->peso_bruto = 2;
    };

    ds_linea *l = c.lineas.Add();
    l->TipoReg = QStringLiteral("A");
    l->PuerEmb = QStringLiteral("UY MVD");
    l->PuerDestino = QStringLiteral("AR BUE");
    l->PuerDescarga = QStringLiteral("AR ROS");
    l->Marcas = QStringLiteral("  S/M & N\u00ba 1\r\n");
    l->Descripcion = QStringLiteral("Caf\u00e9 en grano <org\u00e1nico> 5 \u20ac");
    l->TpoBul = QStringLiteral("BG");
    // The two associations below share out these amounts: 6 + 4 = 10 packages and 912.3 + 608.2 =
    // 1520.5 of weight. Change them together to keep the declaration consistent.
    l->CntBul = 10;
    l->PesBru = 1520.5;
    l->DTDCons = 4;
    l->NDCons = QStringLiteral("217788990012");
    l->NbCons = QStringLiteral("O'Neill \"Uno\" Ltda.");
    l->ncm = QStringLiteral("0901.11.10");
    l->valor = 1234.5;
    l->moneda = 2;
    l->PaisDestino = 32;
    ds_asociacion *a = l->asociaciones.add();
    a->tipo = 0;
    a->tipo_transporte = 1;
    a->tipo_manifiesto = 0;
    a->numero_manif = QStringLiteral("M&123");
    a->cod_recinto = QStringLiteral("0912");
    a->arribo = QStringLiteral("20240301");
    a->numero_conoc = QStringLiteral("BL<7>-2024");
    a->numero_linea = 3;
    a->cant_bultos = 6;
    a->bruto = 912.3;
    a->tipo_reg = QStringLiteral("A");
    link(a, "ABCU1234567", "A");
    link(a, "GHIU1111110", "");
    link(a, "DEFU7654321", "M");
    a = l->asociaciones.add();
    a->tipo = 1;
    a->numero_manif = QStringLiteral("IGNORAR");
    a->cod_depo = QStringLiteral("D01");
    a->ano_mov = 2023;
    a->nro_stock = 1234567;
    a->cant_bultos = 4;
    a->bruto = 608.2;
    a->tipo_reg = QStringLiteral("M");

    l = c.lineas.Add();
    // Without a record type the line is left out of the message, yet it keeps its place in the
    // count: the line added after it is written as number 0003, not 0002.
    l->TipoReg = QString();
    l->Marcas = QStringLiteral("NO VA");
    l->CntBul = 5;
    l->PesBru = 100;

    l = c.lineas.Add();
    l->TipoReg = QStringLiteral("M");
    l->PuerEmb = QStringLiteral("UY MVD");
    l->PuerDestino = QStringLiteral("BR RIG");
    l->Marcas = QStringLiteral("SIN MARCAS");
    l->Descripcion = QStringLiteral("Repuestos \U0001F600 \u03a9");
    l->TpoBul = QStringLiteral("CT");
    l->CntBul = 2.5;
    l->PesBru = 40.75;
    l->DTDCons = 2;
    l->NDCons = QStringLiteral("12345678");
    l->NbCons = QStringLiteral("\u00d1and\u00fa Hermanos");
    // A line whose state is not 0 is written but stays out of the header totals, so these 2.5
    // packages and 40.75 of weight must not appear in them.
    l->estado = 1;
    l->ncm = QStringLiteral("8708.99");
    a = l->asociaciones.add();
    a->tipo = 0;
    a->tipo_transporte = 12;
    a->tipo_manifiesto = 1;
    a->numero_manif = QStringLiteral("M77");
    a->cod_recinto = QStringLiteral("0001");
    a->arribo = QStringLiteral("20240215");
    a->numero_conoc = QStringLiteral("CONOC 9");
    a->numero_linea = 12;
    a->cant_bultos = 2.5;
    a->bruto = 40.75;
    a->tipo_reg = QStringLiteral("M");
    link(a, "ABCU1234567", "B");
    link(a, "DEFU7654321", "A");

    ds_documento *d = c.documentos.add();
    d->linea = 1;
    d->CodigoDocumento = QStringLiteral("F01");
    d->NumeroDocumento = QStringLiteral("FAC-1&2");
    d->NumeroImagen = 7;
    d->TipoReg = QStringLiteral("A");
    d = c.documentos.add();
    d->linea = 0;
    d->CodigoDocumento = QStringLiteral("C02");
    d->NumeroDocumento = QStringLiteral("CRT 55");
    d->NumeroImagen = 0;
    d->TipoReg = QStringLiteral("M");
}

// A D.S.E. numbered and changed: its send number and transaction number are kept.
void dsDse(ds_cabezal &c)
{
    c.Inicializar();
    c.numero = QStringLiteral("DSE-77");
    c.NombreDcl = QStringLiteral("Agencia");
    // A ds other than 0 marks the declaration as numbered. The message then keeps AnoEnv and
    // NroEnv as they are instead of drawing from the counter, and the year here differs from that
    // of the fixed clock so that a wrongly renewed one would show.
    c.ds = 4711;
    c.numerado = QDate(2024, 4, 2);
    c.estado = 1;
    c.AnoEnv = 2023;
    c.NroEnv = 98;
    c.CodAdu = 12;
    c.TpoTmt = QStringLiteral("S");
    c.Transportista = QStringLiteral("Fletes del Sur");
    c.TpoRgC = QStringLiteral("M");
    // A single blank counts as one character when the code is padded to four, so it goes out as
    // "000 ", as the blank warehouse row of headerFields shows.
    c.DepDest = QStringLiteral(" ");
    c.ManDes = QString();
    c.FechaManDes = QString();
    c.MatTractor = QStringLiteral("ABC 1234");
    c.empresa_destinataria = QStringLiteral("Frigor\u00edfico Este");
    c.idtransaccion = QStringLiteral("0123000000012");
    c.fechaIngresado = QDate(2024, 4, 1);

    ds_contenedor *k = c.contenedores.Add();
    k->Numero = QStringLiteral("MSCU0000001");
    k->Tamano = QStringLiteral("20DV");
    k->tipo_reg = QStringLiteral("M");
    k->precintos.add()->precinto = QStringLiteral("SEAL-0042");
    k = c.contenedores.Add();
    k->Numero = QStringLiteral("MSCU0000002");
    k->Tamano = QStringLiteral("20DV");

    ds_linea *l = c.lineas.Add();
    l->TipoReg = QStringLiteral("M");
    l->PuerEmb = QStringLiteral("UY MVD");
    l->PuerDestino = QStringLiteral("CL SAI");
    l->PuerDescarga = QStringLiteral("CL VAP");
    l->Marcas = QStringLiteral("DSE");
    l->Descripcion = QStringLiteral("Carne congelada");
    l->TpoBul = QStringLiteral("CJ");
    l->CntBul = 120;
    l->PesBru = 2400.125;
    l->DTDCons = 4;
    l->NDCons = QStringLiteral("210011220019");
    l->NbCons = QStringLiteral("Frigor\u00edfico Este");
    l->ncm = QStringLiteral("0202.30");
    l->valor = 250;
    l->moneda = 225;
    l->PaisDestino = 76;
    ds_asociacion *a = l->asociaciones.add();
    a->tipo = 1;
    a->cod_depo = QStringLiteral("0045");
    a->ano_mov = 2024;
    a->nro_stock = 98765;
    a->cant_bultos = 120;
    a->bruto = 2400.125;
    a->tipo_reg = QStringLiteral("M");
    ds_contenedor_asoc *link = a->contenedores.add();
    link->numero = QStringLiteral("MSCU0000001");
    link->tipo_reg = QStringLiteral("A");
}

// A numbered re-shipment whose message only changes the exit manifest.
void dsModificacion(ds_cabezal &c)
{
    c.Inicializar();
    c.numero = QStringLiteral("RE-815");
    c.NombreDcl = QStringLiteral("Agencia");
    c.ds = 815;
    c.numerado = QDate(2024, 2, 1);
    c.estado = 1;
    c.AnoEnv = 2024;
    c.NroEnv = 7;
    c.CodAdu = 1;
    c.TpoTmt = QStringLiteral("R");
    c.Transportista = QStringLiteral("Transportes \u00d1and\u00fa & Hijos");
    c.TpoRgC = QStringLiteral("M");
    c.DepDest = QStringLiteral("0912");
    c.ManDes = QStringLiteral("24010077");
    c.FechaManDes = QStringLiteral("20240430");
    c.MatTractor = QStringLiteral("STP 1234");
    c.MatSemi = QStringLiteral("SRE 99");
    c.MatZorra = QStringLiteral("ZZ 1");
    c.empresa_destinataria = QStringLiteral("Nadie");
    // Type M cuts the message down to the header. Containers, lines and documents are still filled
    // in below, because their absence from the text only proves something if the header has them.
    c.tipomodificacion = QStringLiteral("M");
    c.fechaIngresado = QDate(2024, 1, 30);

    ds_contenedor *k = c.contenedores.Add();
    k->Numero = QStringLiteral("TCLU9999999");
    k->Tamano = QStringLiteral("40HC");
    k->tipo_reg = QStringLiteral("M");
    ds_linea *l = c.lineas.Add();
    l->TipoReg = QStringLiteral("M");
    l->Descripcion = QStringLiteral("Maquinaria");
    l->CntBul = 1;
    l->PesBru = 3500;
    ds_asociacion *a = l->asociaciones.add();
    a->tipo_reg = QStringLiteral("M");
    ds_contenedor_asoc *link = a->contenedores.add();
    link->numero = k->Numero;
    link->tipo_reg = QStringLiteral("M");
    ds_documento *d = c.documentos.add();
    d->CodigoDocumento = QStringLiteral("F01");
    d->NumeroDocumento = QStringLiteral("1");
    d->TipoReg = QStringLiteral("A");
}

// A pasted description, plate and name carrying control characters, which
// XML cannot hold.
void dsControles(ds_cabezal &c)
{
    // dsMinimo must come first: it starts with Inicializar() and sets the number, and it adds the
    // line that GetItem(0) fetches below.
    dsMinimo(c);
    c.numero = QStringLiteral("CTL-1");
    c.MatTractor = QStringLiteral("\u0001STP\u001B 1234\u0002");
    c.MatSemi = QStringLiteral("SRE\u000B 99");
    ds_linea *l = c.lineas.GetItem(0);
    l->Marcas = QStringLiteral("S/M\u0008");
    // The tab is the one control character here that XML allows, so it has to survive between
    // "motores" and "(12)" while the others vanish.
    l->Descripcion = QStringLiteral("Repuestos\u0007 para\u000C motores\t(12)\u0001");
    l->NbCons = QStringLiteral("Frigor\u00edfico\u0010 Este");
    l->NDCons = QStringLiteral("2100\u001F11");
}

QByteArray leer(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// Runs the message tests over one database connection that lasts for the whole run, while the
// tables, catalogs, counters and settings are renewed before each test row. The members stand in
// order of dependence: they are destroyed in reverse, so the catalogs and the configuration go
// before the connection they were built on.
class DsMensajeTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;
    std::unique_ptr<config_ds> m_config;
    std::unique_ptr<empresa_transportista> m_transportistas;
    std::unique_ptr<consignatario> m_consignatarios;
    std::unique_ptr<ds_declarantes> m_declarantes;
    // Optional because the clock is not fixed until initTestCase() runs; from there it stays fixed
    // until this object is destroyed.
    std::optional<ScopedFixedClock> m_clock;

    // Dereferences the four pointers, so it may only be called after init() has filled them.
    ds_mensaje_fuentes fuentes() { return {*m_config, *m_transportistas, *m_consignatarios, *m_declarantes}; }

    // Takes the header by non-const reference because building the message changes it: an
    // unnumbered declaration gets a send number, an empty transaction number is filled in, and the
    // warehouse and manifest date are normalised. A second call on the same header is therefore
    // not a plain repeat of the first.
    QString mensaje(ds_cabezal &c) { return c.DAE_Ms(4, kRuc, kLugar, fuentes()); }

    void contadores(int envio, int mensaje)
    {
        // Sets the next numbers to be handed out, not the last ones used: with 123 stored, the
        // first draw gives 123 and leaves 124. An update adds no row, so configds must already
        // hold one.
        ejecutar(*m_db,
                 QStringLiteral("update configds set nro_envio=%1, nro_mensaje=%2 where 1=1").arg(envio).arg(mensaje));
    }
    int contador(const char *columna)
    {
        // Reads the table directly and not through m_config, so a test sees what was really
        // stored.
        return entero(*m_db, QStringLiteral("select %1 from configds").arg(QLatin1String(columna)));
    }

    // Stores the DS and loads it into a fresh header, as the send dialog finds it.
    std::unique_ptr<ds_cabezal> guardadoYCargado(void (*llenar)(ds_cabezal &))
    {
        ds_cabezal a(*m_db);
        llenar(a);
        a.Salvo();
        // A second header object is used so that a field which is not stored, or not read back, is
        // missing from the message and shows in the comparison.
        auto b = std::make_unique<ds_cabezal>(*m_db);
        // A failed load gives a null pointer, which the caller has to check before it uses the
        // header.
        if (!b->Cargo(a.Id))
            return {};
        return b;
    }

    // Compares bytes first and goes line by line only to report the first difference. QFAIL
    // returns from this function alone, so the calling test goes on unless it asks
    // QTest::currentTestFailed() itself.
    void compararConArchivo(const QString &caso, const QString &texto)
    {
        const QString carpeta = QStringLiteral(NORVA_TEST_DATA_DIR "/ds_message/") + caso;
        const QByteArray esperado = leer(carpeta + QStringLiteral("/expected.xml"));
        const QByteArray obtenido = texto.toUtf8();
        if (obtenido != esperado) {
            // Left for review next to the test's temporary folder.
            const QString salida = QDir::temp().filePath(QStringLiteral("ds_message_%1_%2.xml")
                                                             .arg(caso, TestEnvironment::instance().engineName()));
            QFile f(salida);
            if (f.open(QIODevice::WriteOnly))
                f.write(obtenido);
            const QStringList e = lineas(QString::fromUtf8(esperado));
            const QStringList o = lineas(texto);
            // Runs to the longer of the two lists. value(i) gives an empty string past the end, so
            // a surplus line on either side is reported like any other difference.
            for (int i = 0; i < std::max(e.size(), o.size()); ++i) {
                if (e.value(i) != o.value(i)) {
                    QFAIL(qPrintable(QStringLiteral("%1: line %2 is \"%3\", expected \"%4\" (output in %5)")
                                         .arg(caso)
                                         .arg(i + 1)
                                         .arg(o.value(i), e.value(i), salida)));
                }
            }
            // Reached when the bytes differ but the split lines do not, for example when only the
            // CR LF after the last line is missing.
            QFAIL(qPrintable(caso + QStringLiteral(": the line ends differ (output in ") + salida + u')'));
        }
    }

private Q_SLOTS:
    // Runs once, before the first init(), which needs both the connection and the clock to exist.
    void initTestCase()
    {
        m_db = TestEnvironment::instance().connect();
        m_clock.emplace(QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)));
    }

    // QtTest calls this before each test function and again before each row of its data, so no
    // test sees numbers drawn or settings changed by another. The schema comes first because the
    // catalogs and the configuration work on its tables.
    void init()
    {
        crearEsquemaDs(*m_db);
        m_transportistas = std::make_unique<empresa_transportista>(*m_db);
        m_transportistas->Crear_Tablas();
        m_consignatarios = std::make_unique<consignatario>(*m_db);
        m_consignatarios->crear_tabla();
        m_config = std::make_unique<config_ds>(*m_db);
        m_declarantes = std::make_unique<ds_declarantes>(*m_config, QStringLiteral("NORVA"));

        // The same name as Transportista in dsTraslado and dsModificacion. The carrier of dsDse is
        // not entered, so the stored files cover a name that is in the catalog and one that is
        // not.
        m_transportistas->nombre = QStringLiteral("Transportes \u00d1and\u00fa & Hijos");
        m_transportistas->ruc = QStringLiteral("214455660011");
        m_transportistas->salvo();
        // The names match empresa_destinataria in dsTraslado and dsDse, while "Nadie" in
        // dsModificacion has no entry. Both tuples must deduce to the same type, since the loop
        // runs over a braced list: keep the int, the plain literal and the u"" literal in each.
        for (const auto &[tipo, codigo, nombre] : {std::tuple{2, "DN-4455", u"Dep\u00f3sito Norte S.A."},
                                                   std::tuple{4, "210011220019", u"Frigor\u00edfico Este"}}) {
            m_consignatarios->tipo_doc = tipo;
            m_consignatarios->nro_doc = QString::fromLatin1(codigo);
            m_consignatarios->nombre = QString::fromUtf16(nombre);
            m_consignatarios->salvo();
        }
        m_consignatarios->inicializo();

        // Many expected values rest on these two: the first send number is 123 and the first
        // transaction number ends in 57.
        contadores(123, 57);
        // Settings are written again for each row because namespaceIsEscapedAndRequired leaves the
        // namespace empty and goldenFiles can leave the mail address empty.
        setNamespace(kNamespace);
        setCorreo(kCorreo);
        m_clock->set(QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)));
    }

    // lineNumbers switches the default locale to German. Restoring it here and not at the end of
    // that test also works when a check fails halfway and the test returns early.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The text in the first column is both the folder of the expected.xml and the key by which
    // goldenFiles() picks the filling function.
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("conCorreo");
        QTest::addColumn<int>("via");
        QTest::newRow("traslado") << "traslado" << true << 0;
        QTest::newRow("dse") << "dse" << false << 3;
        QTest::newRow("modificacion_m") << "modificacion_m" << true << 0;
        QTest::newRow("controles") << "controles" << false << 0;
    }
    void goldenFiles()
    {
        QFETCH(QString, caso);
        QFETCH(bool, conCorreo);
        QFETCH(int, via);
        setCorreo(conCorreo ? kCorreo : QString());
        // Any name not listed falls through to dsModificacion, so a new row needs its own branch
        // here as well as its folder.
        void (*llenar)(ds_cabezal &) = caso == QLatin1String("traslado")    ? dsTraslado
                                       : caso == QLatin1String("dse")       ? dsDse
                                       : caso == QLatin1String("controles") ? dsControles
                                                                            : dsModificacion;
        auto c = guardadoYCargado(llenar);
        QVERIFY(c);
        // Set on the loaded header, because the filling functions leave it alone and the load
        // would come after anything they did.
        c->viaTransporte = via;
        const QString texto = mensaje(*c);
        compararConArchivo(caso, texto);
        // Without this return a mismatch would go on to parse the stored file and could add a
        // second failure that hides the first.
        if (QTest::currentTestFailed())
            return;
        // The message equals the stored file at this point, so parsing the file also shows that
        // the message is well-formed.
        const QByteArray archivo =
            leer(QStringLiteral(NORVA_TEST_DATA_DIR "/ds_message/") + caso + QStringLiteral("/expected.xml"));
        auto doc = norva::common::parseXml(archivo, caso);
        QVERIFY(doc);
        QCOMPARE(norva::common::fromXmlChar(xmlDocGetRootElement(doc.get())->name), QStringLiteral("DAE"));
        // Whatever encoding the text travels in, ISO-8859-1 can carry it.
        for (QChar ch : texto)
            QVERIFY2(ch.unicode() <= 0xFF, qPrintable(caso));
    }

    void unnumberedDsDrawsTheSendNumber()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        // Set to M so that the A expected below can only come from the rule that an unnumbered
        // declaration goes out as a new record.
        c.TpoRgC = QStringLiteral("M");
        const QString m = mensaje(c);
        QCOMPARE(valores(m, QStringLiteral("ANO_ENVIO")), QStringList{QStringLiteral("2024")});
        // The send number is right-aligned in 25 characters: 22 blanks and the three digits of
        // 123. The year comes from the fixed clock.
        QCOMPARE(valores(m, QStringLiteral("NRO_ENVIO")), QStringList{QString(22, u' ') + QStringLiteral("123")});
        // The header's record type, not the lines' (also TIPO_REGISTRO).
        QCOMPARE(valores(m, QStringLiteral("TIPO_REGISTRO")).first(), QStringLiteral("A"));
        QCOMPARE(c.NroEnv, 123);
        QCOMPARE(c.AnoEnv, 2024);
        QCOMPARE(contador("nro_envio"), 124);

        // Every message of an unnumbered DS draws again.
        mensaje(c);
        QCOMPARE(c.NroEnv, 124);
        QCOMPARE(contador("nro_envio"), 125);
    }

    void numberedDsKeepsItsSendNumber()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        c.ds = 55;
        // Neither this year nor the number 9 could come from the clock or the counter, so finding
        // them in the message proves that they were kept.
        c.AnoEnv = 2022;
        c.NroEnv = 9;
        c.TpoRgC = QStringLiteral("B");
        c.idtransaccion = QStringLiteral("X1");
        const QString m = mensaje(c);
        QCOMPARE(valores(m, QStringLiteral("ANO_ENVIO")), QStringList{QStringLiteral("2022")});
        QCOMPARE(valores(m, QStringLiteral("NRO_ENVIO")), QStringList{QString(24, u' ') + QStringLiteral("9")});
        QCOMPARE(valores(m, QStringLiteral("TIPO_REGISTRO")).first(), QStringLiteral("B"));
        QCOMPARE(valores(m, QStringLiteral("NroTransaccion")), QStringList{QStringLiteral("X1")});
        // Neither counter moves: the send number is kept because ds is set, and the transaction
        // number because idtransaccion already has a value.
        QCOMPARE(contador("nro_envio"), 123);
        QCOMPARE(contador("nro_mensaje"), 57);
    }

    void transactionNumberIsDrawnOnce()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        const QString m = mensaje(c);
        // The number is the place 0123 followed by the counter in ten digits: 57 becomes
        // 0000000057, which makes 14 characters in all.
        QCOMPARE(valores(m, QStringLiteral("NroTransaccion")), QStringList{QStringLiteral("01230000000057")});
        QCOMPARE(c.idtransaccion, QStringLiteral("01230000000057"));
        QCOMPARE(contador("nro_mensaje"), 58);
        // The transaction number now sits in the header and is used again, so its counter stays at
        // 58. The send number does not work that way: an unnumbered declaration draws a new one
        // for each message.
        const QString otra = mensaje(c);
        QCOMPARE(valores(otra, QStringLiteral("NroTransaccion")), QStringList{QStringLiteral("01230000000057")});
        QCOMPARE(contador("nro_mensaje"), 58);
    }

    void headerFields_data()
    {
        QTest::addColumn<int>("codAdu");
        QTest::addColumn<QString>("depDest");
        QTest::addColumn<QString>("fechaManDes");
        QTest::addColumn<QString>("aduana");
        QTest::addColumn<QString>("deposito");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("fechaGuardada");
        // Customs codes are filled with zeros to three characters and warehouses to four: 1 gives
        // 001 and 12 gives 0012. Longer values are not cut, as the last row shows. The stored date
        // has year, month and day run together, while the message writes day/month/year.
        QTest::newRow("short values padded")
            << 1 << "12" << "20240307" << "001" << "0012" << "07/03/2024" << "20240307";
        QTest::newRow("blank warehouse") << 12 << " " << "" << "012" << "000 " << "" << "";
        QTest::newRow("long values kept") << 1234 << "12345" << " 20231231 " << "1234" << "12345" << "31/12/2023"
                                          << "20231231";
    }
    void headerFields()
    {
        QFETCH(int, codAdu);
        QFETCH(QString, depDest);
        QFETCH(QString, fechaManDes);
        ds_cabezal c(*m_db);
        dsMinimo(c);
        c.CodAdu = codAdu;
        c.DepDest = depDest;
        c.FechaManDes = fechaManDes;
        const QString m = mensaje(c);
        QTEST(valores(m, QStringLiteral("ADUANA")).value(0), "aduana");
        // QTEST compares with the data column named in its second argument, so those names must
        // match the addColumn() calls exactly.
        QTEST(valores(m, QStringLiteral("DEPOSITO_DESTINO")).value(0), "deposito");
        QTEST(valores(m, QStringLiteral("FECHA_MANIFIESTO_SALIDA")).value(0), "fecha");
        // The header keeps the normalised values for the caller to store.
        QTEST(c.DepDest, "deposito");
        QTEST(c.FechaManDes, "fechaGuardada");
    }

    void lineNumbers_data()
    {
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("bultos");
        QTest::addColumn<QStringList>("moneda");
        QTest::addColumn<QStringList>("valorFactura");
        // Packages take 15 characters with three decimals and values 13 with two: nine blanks plus
        // "10.000", six blanks plus "1234.50". The currency is filled to three digits.
        QTest::newRow("ten packages, value") << 10.0 << 1234.5 << QString(9, u' ') + "10.000" << QStringList{"022"}
                                             << QStringList{QString(6, u' ') + "1234.50"};
        // With a value of 0 neither the currency nor the value is written at all, hence the empty
        // lists, although the test does set a currency.
        QTest::newRow("value 0") << 0.25 << 0.0 << QString(10, u' ') + "0.250" << QStringList() << QStringList();
        QTest::newRow("rounded value") << 1e6 << 0.005 << "    1000000.000" << QStringList{"022"}
                                       << QStringList{"         0.01"};
        // Half away from zero, on the decimal typed: 10.125 is exact in
        // binary (half to even gives 10.12), 2.0005 lies just below its tie.
        QTest::newRow("ties round up") << 2.0005 << 10.125 << QString(10, u' ') + "2.001" << QStringList{"022"}
                                       << QStringList{QString(8, u' ') + "10.13"};
        // 1.005 is stored as slightly less than 1.005, so rounding the binary value would give
        // 1.00. The expected 1.01 needs rounding on the shortest decimal text of the number.
        QTest::newRow("typed tie below in binary") << 1.0005 << 1.005 << QString(10, u' ') + "1.001"
                                                   << QStringList{"022"} << QStringList{QString(9, u' ') + "1.01"};
    }
    void lineNumbers()
    {
        QFETCH(double, cantidad);
        QFETCH(double, valor);
        // A locale with a decimal comma must not reach the message.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ds_cabezal c(*m_db);
        dsMinimo(c);
        ds_linea *l = c.lineas.GetItem(0);
        l->CntBul = cantidad;
        l->valor = valor;
        l->moneda = 22;
        const QString m = mensaje(c);
        // The header total first, then the line.
        QTEST(valores(m, QStringLiteral("CANTIDAD_BULTOS")).value(1), "bultos");
        // The declaration has a single line, so the header total equals the amount of that line
        // and one column serves both checks.
        QTEST(valores(m, QStringLiteral("CANTIDAD_BULTOS")).value(0), "bultos");
        QTEST(valores(m, QStringLiteral("MONEDA_FACTURA")), "moneda");
        QTEST(valores(m, QStringLiteral("VALOR_FACTURA")), "valorFactura");
    }

    // The formatter of the message and of the lists.
    void amountsRoundHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("texto");
        QTest::newRow("tie") << 10.125 << 13 << 2 << "        10.13";
        QTest::newRow("negative tie") << -10.125 << 13 << 2 << "       -10.13";
        QTest::newRow("typed tie") << 1.005 << 0 << 2 << "1.01";
        // Half to even would give 2 here. Without decimals the point is left out as well.
        QTest::newRow("no decimals") << 2.5 << 15 << 0 << QString(14, u' ') + "3";
        // The sum is 0.30000000000000004 in binary; the excess must not reach the third decimal.
        QTest::newRow("sum of lines") << 0.1 + 0.2 << 15 << 3 << QString(10, u' ') + "0.300";
        // The width is a minimum: the ten characters are kept whole although only five were asked
        // for.
        QTest::newRow("wider than the width") << 1234567.125 << 5 << 2 << "1234567.13";
    }
    void amountsRoundHalfAwayFromZero()
    {
        QFETCH(double, valor);
        QFETCH(int, ancho);
        QFETCH(int, decimales);
        QTEST(ds_mensaje::F(valor, ancho, decimales), "texto");
    }

    // Whole numbers right-aligned in blanks, for the message and the lists.
    void wholeNumbersRightAligned_data()
    {
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<QString>("texto");
        // The casts are needed because the type streamed into a row must be the type of its
        // column, and a plain literal is an int.
        QTest::newRow("zero") << qint64(0) << 8 << "       0";
        QTest::newRow("negative") << qint64(-42) << 6 << "   -42";
        QTest::newRow("exactly the width") << qint64(1234) << 4 << "1234";
        QTest::newRow("wider than the width") << qint64(1234567) << 4 << "1234567";
        QTest::newRow("no width") << qint64(7) << 0 << "7";
        // The smallest value has no positive counterpart in 64 bits, so a formatter that negated
        // it first would overflow. Its 20 characters leave one blank in a width of 21.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << 21 << " -9223372036854775808";
    }
    void wholeNumbersRightAligned()
    {
        QFETCH(qint64, valor);
        QFETCH(int, ancho);
        QTEST(ds_mensaje::R(valor, ancho), "texto");
    }

    void totalsSkipLinesNotInStateZero()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        ds_linea *l = c.lineas.Add();
        l->TipoReg = QStringLiteral("A");
        l->CntBul = 5.5;
        l->PesBru = 7;
        // Only this state keeps the line out: the totals stay at 10 and 100, not 15.5 and 107. The
        // amounts are checked both from the header's own methods and in the message, which should
        // agree.
        l->estado = 1;
        QCOMPARE(c.doy_total_bultos(), 10.0);
        QCOMPARE(c.doy_total_peso(), 100.0);
        const QString m = mensaje(c);
        QCOMPARE(valores(m, QStringLiteral("CANTIDAD_BULTOS")).value(0), QStringLiteral("         10.000"));
        QCOMPARE(valores(m, QStringLiteral("PESO_BRUTO")).value(0), QStringLiteral("        100.000"));
    }

    void modificationTypes_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("conLineas");
        QTest::addColumn<int>("contenedores");
        QTest::newRow("none") << "" << true << 1;
        // Type M drops lines, documents and containers. Type E keeps lines and documents and drops
        // only the containers, whose enclosing tags remain with nothing between them.
        QTest::newRow("M") << "M" << false << 0;
        QTest::newRow("E") << "E" << true << 0;
    }
    void modificationTypes()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, conLineas);
        QFETCH(int, contenedores);
        ds_cabezal c(*m_db);
        dsMinimo(c);
        // dsMinimo has no document. One is added so that the DOCUMENTOS block has something to
        // show in the rows that expect it.
        c.documentos.add()->CodigoDocumento = QStringLiteral("F01");
        c.tipomodificacion = tipo;
        const QStringList l = lineas(mensaje(c));
        QCOMPARE(l.contains(QStringLiteral("<LINEAS>")), conLineas);
        QCOMPARE(l.contains(QStringLiteral("<DOCUMENTOS>")), conLineas);
        // Counts only lines that consist of the bare opening tag, that is, container blocks. The
        // links inside an association write their number on the same line as the tag and are not
        // counted.
        QCOMPARE(l.count(QStringLiteral("<CONTENEDOR>")), contenedores);
        if (tipo == QLatin1String("M")) {
            QCOMPARE(l.mid(l.size() - 3),
                     (QStringList{"<TIPO_MODIFICACION>M</TIPO_MODIFICACION>", "</Objeto>", "</DAE>"}));
        } else if (tipo == QLatin1String("E")) {
            const int i = int(l.indexOf(QStringLiteral("<CONTENEDORES>")));
            QCOMPARE(l.value(i + 1), QStringLiteral("</CONTENEDORES>"));
        } else {
            QVERIFY(!l.contains(QStringLiteral("<TIPO_MODIFICACION></TIPO_MODIFICACION>")));
        }
    }

    void linesWithoutRecordTypeAreSkippedButCounted()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        // The first of three lines loses its record type. The other two keep the numbers of their
        // positions, 0002 and 0003, so a number in the message still points to the same line of
        // the declaration.
        c.lineas.GetItem(0)->TipoReg.clear();
        for (const char *tipo : {"A", "B"}) {
            ds_linea *l = c.lineas.Add();
            l->TipoReg = QString::fromLatin1(tipo);
        }
        QCOMPARE(valores(mensaje(c), QStringLiteral("NRO_LINEA")),
                 (QStringList{QStringLiteral("0002"), QStringLiteral("0003")}));
    }

    void containerLinks()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        // The containers must exist before the links below name them, or the message would be
        // refused.
        for (const char *numero : {"DEFU7654321", "GHIU1111110"}) {
            ds_contenedor *k = c.contenedores.Add();
            k->Numero = QString::fromLatin1(numero);
            k->tipo_reg = QStringLiteral("A");
        }
        ds_contenedores_asoc &links = c.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores;
        // The three links cover three outcomes: M is written without a TIPO_REGISTRO, an empty
        // type is not written, and B is written with its record type.
        links.getitem(0)->tipo_reg = QStringLiteral("M");
        links.add()->numero = QStringLiteral("DEFU7654321"); // no record type: not written
        ds_contenedor_asoc *b = links.add();
        b->numero = QStringLiteral("GHIU1111110");
        b->tipo_reg = QStringLiteral("B");
        const QStringList l = lineas(mensaje(c));
        const int desde = int(l.indexOf(QStringLiteral("<CONTENEDOR_ASOCIACION>")));
        const int hasta = int(l.indexOf(QStringLiteral("</CONTENEDOR_ASOCIACION>")));
        QCOMPARE(l.mid(desde, hasta - desde + 1),
                 (QStringList{"<CONTENEDOR_ASOCIACION>", "<CONT_ASOC>", "<CONTENEDOR>ABCU1234567</CONTENEDOR>",
                              "</CONT_ASOC>", "<CONT_ASOC>", "<CONTENEDOR>GHIU1111110</CONTENEDOR>",
                              "<TIPO_REGISTRO>B</TIPO_REGISTRO>", "</CONT_ASOC>", "</CONTENEDOR_ASOCIACION>"}));
        // A link marked B makes every association of the line carry no goods.
        QCOMPARE(valores(mensaje(c), QStringLiteral("CANTIDAD_BULTOS")).mid(2), QStringList{QStringLiteral("0")});
    }

    void associationWithoutLinks()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        c.lineas.GetItem(0)->asociaciones.getitem(0)->contenedores.Clear();
        // With no links the element opens and closes on one line, unlike an association with
        // links, where each tag has its own line, and unlike the empty CONTENEDORES of a type E
        // modification, which takes two lines.
        QVERIFY(lineas(mensaje(c)).contains(QStringLiteral("<CONTENEDOR_ASOCIACION></CONTENEDOR_ASOCIACION>")));
    }

    void destinationCountry_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::addColumn<int>("pais");
        QTest::addColumn<QStringList>("paisDestino");
        QTest::addColumn<QStringList>("puertoDescarga");
        // A list with one empty string means that the tag is written without a value, and an empty
        // list that the tag is missing. For D and S a country leaves both tags empty; for T the
        // country goes out in three digits together with the port.
        QTest::newRow("D with a country") << "D" << 76 << QStringList{""} << QStringList{""};
        QTest::newRow("R without country") << "R" << 0 << QStringList() << QStringList{"AR ROS"};
        QTest::newRow("T with a country") << "T" << 76 << QStringList{"076"} << QStringList{"AR ROS"};
        QTest::newRow("S with a country") << "S" << 76 << QStringList{""} << QStringList{""};
    }
    void destinationCountry()
    {
        QFETCH(QString, operacion);
        QFETCH(int, pais);
        ds_cabezal c(*m_db);
        dsMinimo(c);
        c.TpoTmt = operacion;
        c.lineas.GetItem(0)->PaisDestino = pais;
        c.lineas.GetItem(0)->PuerDescarga = QStringLiteral("AR ROS");
        const QString m = mensaje(c);
        QTEST(valores(m, QStringLiteral("PAIS_DESTINO")), "paisDestino");
        QTEST(valores(m, QStringLiteral("PUERTO_DESCARGA")), "puertoDescarga");
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("limpio");  // marks, description, consignee name
        QTest::addColumn<QString>("escapado"); // every other text value
        QTest::newRow("markup") << "a&b<c>\"d\"'e'" << "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;"
                                << "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;";
        QTest::newRow("blanks kept but for the cleaned") << "  x\ty  " << "x\ty" << "  x\ty  ";
        // Line breaks are removed, not turned into blanks, so the two letters join. The third
        // column is left empty because escaping() does not compare it when the text has a line
        // feed.
        QTest::newRow("line breaks") << " a\r\nb\n" << "ab" << "";
        QTest::newRow("latin-1 stays")
            << "\u00d1and\u00fa \u00ba" << "\u00d1and\u00fa \u00ba" << "\u00d1and\u00fa \u00ba";
        // Characters above U+00FF go out as decimal references: the euro sign U+20AC is 8364 and
        // the omega U+03A9 is 937.
        QTest::newRow("beyond latin-1") << "5 \u20ac \u03a9" << "5 &#8364; &#937;" << "5 &#8364; &#937;";
        // The two halves of the pair must be joined into one code point, U+1F600 or 128512, before
        // the reference is written; a reference to a single half is not valid XML.
        QTest::newRow("surrogate pair") << "a\U0001F600b" << "a&#128512;b" << "a&#128512;b";
        // A half without its partner stands for no character, so it is replaced by U+FFFD, which
        // is 65533.
        QTest::newRow("half a pair") << QString(QChar(0xD83D)) + "x" << "&#65533;x" << "&#65533;x";
        // Text that already looks like an entity is escaped again, so that a reader gets back
        // exactly the characters typed.
        QTest::newRow("entity-like text") << "&amp;" << "&amp;amp;" << "&amp;amp;";
        // XML cannot hold them, not even as references.
        QTest::newRow("controls dropped")
            << QStringLiteral("a\u0001b\u000Bc\u001Fd\uFFFEe\uFFFF") + QChar(0) + u'f' << "abcdef" << "abcdef";
        // Controls have to go before the ends are trimmed: here the blank after the first control
        // becomes the leading one only once that control is gone. Trimming first would leave " x".
        QTest::newRow("controls at the ends") << QStringLiteral("\u0002 x\u0008 ") << "x" << " x ";
        QTest::newRow("no-break space is no blank") << QStringLiteral("\u00A0x\u00A0") << QStringLiteral("\u00A0x\u00A0")
                                                    << QStringLiteral("\u00A0x\u00A0");
    }
    void escaping()
    {
        QFETCH(QString, texto);
        ds_cabezal c(*m_db);
        dsMinimo(c);
        ds_linea *l = c.lineas.GetItem(0);
        // The first three fields are cleaned at the ends and of line breaks, the others only
        // escaped; the plate in MatSemi is escaped and trimmed.
        l->Marcas = texto;
        l->Descripcion = texto;
        l->NbCons = texto;
        l->NDCons = texto;
        c.ManDes = texto;
        c.MatSemi = texto;
        c.lineas.GetItem(0)->asociaciones.getitem(0)->numero_manif = texto;
        const QString m = mensaje(c);
        QTEST(valores(m, QStringLiteral("MARCAS_NUMEROS")).value(0), "limpio");
        QTEST(valores(m, QStringLiteral("MERCADERIA")).value(0), "limpio");
        QTEST(valores(m, QStringLiteral("NOMBRE_CONSIGNATARIO")).value(0), "limpio");
        // Elsewhere a line break is a character of the value and splits the line.
        if (!texto.contains(u'\n')) {
            QTEST(valores(m, QStringLiteral("NRO_DOC_CONSIGNATARIO")).value(0), "escapado");
            QTEST(valores(m, QStringLiteral("MANIFIESTO")).value(0), "escapado");
            QTEST(valores(m, QStringLiteral("MANIFIESTO_DESTINO")).value(0), "escapado");
            // Plates are trimmed, and escaped like the rest.
            QFETCH(QString, escapado);
            QCOMPARE(valores(m, QStringLiteral("MATRICULA_REMOLQUE")).value(0), norva::common::TrimControls(escapado));
        }
        // Runs for all rows, including the one with line breaks, so each kind of text leaves the
        // message as a whole well-formed.
        QVERIFY(norva::common::parseXml(m.toUtf8()));
    }

    void namespaceIsEscapedAndRequired()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        setNamespace(QStringLiteral("urn:a&b"));
        // This first message also moves the counters, to 124 and 58, which are the values that the
        // refused attempt below must leave in place.
        QVERIFY(mensaje(c).startsWith(QStringLiteral("<DAE xmlns=\"urn:a&amp;b\">\r\n")));

        setNamespace(QString());
        // Prepared so that any early change would show: an empty transaction number would be
        // filled in, and the warehouse "1" would become "0001".
        c.idtransaccion.clear();
        c.DepDest = QStringLiteral("1");
        try {
            mensaje(c);
            QFAIL("a message was written without namespace");
        } catch (const MessageError &e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(QStringLiteral("NAMESPACE")), e.what());
        }
        // Refused before anything was drawn or changed.
        QCOMPARE(contador("nro_envio"), 124);
        QCOMPARE(contador("nro_mensaje"), 58);
        QCOMPARE(c.idtransaccion, QString());
        QCOMPARE(c.DepDest, QStringLiteral("1"));
    }

    void linkToAMissingContainerIsAnError()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        c.lineas.Add()->TipoReg = QStringLiteral("A");
        ds_contenedor_asoc *link = c.lineas.GetItem(1)->asociaciones.add()->contenedores.add();
        link->numero = QStringLiteral("ZZZU0000000");
        link->tipo_reg = QStringLiteral("A");
        try {
            mensaje(c);
            QFAIL("a message was written with a link to a missing container");
        } catch (const MessageError &e) {
            const QString texto = QString::fromUtf8(e.what());
            QVERIFY2(texto.contains(QStringLiteral("ZZZU0000000")) && texto.contains(QStringLiteral("l\u00ednea 2")),
                     e.what());
        }
        // The links are checked before anything is drawn, so a refused message does not use up a
        // send number and leaves the header as it was.
        QCOMPARE(contador("nro_envio"), 123);
        QCOMPARE(c.NroEnv, 0);

        // A link the message leaves out (no record type, or a modification
        // of type M) does not stop it.
        link->tipo_reg.clear();
        mensaje(c);
        // The link is made faulty again on purpose: what lets this last message through must be
        // type M, which leaves the lines out, and not the empty record type of the step before.
        link->tipo_reg = QStringLiteral("A");
        c.tipomodificacion = QStringLiteral("M");
        mensaje(c);
    }

    void sealsFollowTheSealRule()
    {
        ds_cabezal c(*m_db);
        dsMinimo(c);
        // The three seals cover separators inside the text, blanks around it, and a number longer
        // than 15 characters.
        for (const char *p : {"AB-123 456", " nc ", "1234567890123456789"})
            c.contenedores.GetItem(0)->precintos.add()->precinto = QString::fromLatin1(p);
        // The rule depends on the current day, and the two clock settings stand on either side of
        // the change. Before it, "AB-123 456" loses only its hyphen and blank; after it, only the
        // digits 123456 remain, and "nc" is written as "NC". Under both, the 19 digits are cut to
        // the last 15.
        m_clock->set(QDateTime(QDate(2023, 6, 11), QTime(9, 0)));
        QCOMPARE(valores(mensaje(c), QStringLiteral("PRECINTOID")),
                 (QStringList{"AB123456", "nc", "567890123456789"}));
        m_clock->set(QDateTime(QDate(2023, 6, 12), QTime(9, 0)));
        QCOMPARE(valores(mensaje(c), QStringLiteral("PRECINTOID")), (QStringList{"123456", "NC", "567890123456789"}));
    }

    void everyLineEndsWithCrLf()
    {
        ds_cabezal c(*m_db);
        dsTraslado(c);
        const QString m = mensaje(c);
        QVERIFY(m.endsWith(QStringLiteral("</DAE>\r\n")));
        // If the line feeds, the carriage returns and the CR LF pairs are equal in number, no CR
        // or LF stands alone. dsTraslado is used because its marks end in a line break, which must
        // not get through.
        QCOMPARE(m.count(u'\n'), m.count(QStringLiteral("\r\n")));
        QCOMPARE(m.count(u'\r'), m.count(QStringLiteral("\r\n")));
        QVERIFY(!m.contains(QStringLiteral("<?xml")));
        QCOMPARE(m.count(u'\n'), lineas(m).size());
    }
};

// The .moc file is included below the class because a Q_OBJECT class defined in a .cpp has its
// meta-object code generated from this source, and that code needs the full class definition
// before it.
NORVA_DB_TEST_MAIN(DsMensajeTest)
#include "ds_mensaje_test.moc"
