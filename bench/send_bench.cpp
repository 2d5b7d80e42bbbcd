// Sending 20 DSs of 50 lines each to the fake relay (one kept-alive
// connection) through the send run, as the send dialog does: each DS looked
// up by its number and loaded, its message written, parsed, signed, its
// numbers stored, posted as "MS" and its answer read and applied, the answer
// errors saved at the end. Timed interleaved with its floor, the same work
// with the libraries alone: each DS's id selected by number and its rows read
// with plain unixODBC (one select per table, in one transaction), its message
// built as a libxml2 tree from those rows and signed in process by xmlsec with
// the key loaded, its numbers stored by one update, the message posted with
// plain libcurl on one easy handle, the answer parsed by libxml2, the rows
// written back (one delete and one prepared insert per table, in one
// transaction), and the errors saved by one delete and one insert per DS in
// one transaction. Before the timing, the floor's message must be the path's.
#include "ds_grande.h"
#include "ds_crudo.h"
#include "interleaved.h"
#include "piso_firma.h"
#include "sqlite_bench_environment.h"

#include "fakes/fake_http_server.h"
#include "fakes/fake_relay.h"
#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"

#include <common/settings.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/reference_data.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>
#include <ui/send/envio_ds.h>
#include <ui/shared_objects.h>

#include <curl/curl.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace norva;
using namespace norva::bench;

namespace {

// Size of a run on both sides: guardo_dss stores this many DSs, encolo_respuestas queues as many
// answers, and Envio checks that as many rows come back.
constexpr int kDss = 20;
// An upper limit: guardo_dss cuts the lines that llenar gives down to this count and adds none.
constexpr int kLineasPorDs = 50;
// The same number goes into the configuration, the certificate's subject, the name of the CERT
// setting and the IdDocumento of both messages, so changing it here keeps them in step.
const QString kRuc = QStringLiteral("211234560018");
const QString kDeclarante = QStringLiteral("AGENCIA BENCH");
const QString kLugar = QStringLiteral("0123");
// An answer with an error: each DS is saved in state 4, from which it is sent
// again, so every run sends the same DSs and saves each one.
const QByteArray kRespuesta = "<DAERespuesta><Respuestas><Respuesta><Tipo>S</Tipo><Codigo>E01</Codigo>"
                              "<Descripcion>Dato invalido</Descripcion><Ayuda>Revisar</Ayuda></Respuesta>"
                              "</Respuestas></DAERespuesta>";

// The objects below are built on this connection and the send run on the objects, so main releases
// them in the opposite order to their creation.
std::unique_ptr<common::DBConn> g_db;
std::unique_ptr<ui::ObjetosCompartidos> g_objetos;
std::unique_ptr<test::FakeRelay> g_relay;
// Filled by guardo_dss as each DS is saved. Both sides send the DSs in this order, and its first
// entry is the one comparoMensajes checks.
QStringList g_numeros;
QString g_keyFile;
QString g_certFile;

// Queues one answer per DS for a single run. Each side calls it at the start of its own timed
// call, so its cost weighs equally on both and a run finds as many answers as it makes posts.
void encolo_respuestas()
{
    for (int i = 0; i < kDss; ++i)
        g_relay->enqueue(test::ScriptedAnswer{200, kRespuesta, QStringLiteral("text/xml"), 0});
}

// The path's side of the timing. The send run is built once and kept between repetitions, so only
// the queueing of answers, the call to enviar and the check of its result are timed.
struct Envio
{
    explicit Envio(ui::ObjetosCompartidos &objetos) : envio(ui::fuentesEnvio(objetos)) {}
    void operator()()
    {
        encolo_respuestas();
        const auto filas = envio.enviar(kDeclarante, g_numeros);
        // The size is tested before last(), so last() is not reached on an empty list. The outcome
        // is read from the last DS only; ConError is the expected one, because kRespuesta carries
        // an error.
        if (!filas || filas->size() != kDss || filas->last().desenlace != ui::send::Desenlace::ConError)
            fallaBench("the send run did not send every DS");
    }
    ui::send::EnvioDs envio;
};

// The write callback of libcurl, which may hand over one body in several pieces: each is appended,
// so the string must be emptied before every post. Returning anything but tamano * n would make
// libcurl abort the transfer.
size_t guardoRespuesta(char *datos, size_t tamano, size_t n, void *destino)
{
    static_cast<std::string *>(destino)->append(datos, tamano * n);
    return tamano * n;
}

// Used for the floor's tree and written by main into the program's settings. Were the two to
// differ, the canonical texts would differ too and comparoMensajes would stop the bench.
const char *const kNamespace = "urn:norva:bench:dae";

// A row of the floor read by column name (names compared without case).
class Fila
{
public:
    // Keeps references to both the table and the row, so neither may be a temporary that dies
    // before the Fila, nor may the row vector be resized while it is in use.
    Fila(const TablaCruda &t, const std::vector<raw::Value> &fila)
        : m_tabla(t)
        , m_fila(fila)
    {}
    const raw::Value &valor(const char *nombre) const { return m_fila[columnaCruda(m_tabla, nombre)]; }
    QString texto(const char *nombre) const
    {
        const raw::Value &v = valor(nombre);
        return v.null ? QString() : raw::textoDe(v);
    }
    // Null reads as 0, so callers cannot tell it from a stored zero. A value fetched as a double
    // is cut toward zero: 2.9 gives 2.
    qint64 entero(const char *nombre) const
    {
        const raw::Value &v = valor(nombre);
        return v.null ? 0 : v.kind == raw::Value::Double ? qint64(v.real) : qint64(v.integer);
    }
    double real(const char *nombre) const
    {
        const raw::Value &v = valor(nombre);
        return v.null ? 0 : v.kind == raw::Value::Double ? v.real : double(v.integer);
    }

private:
    const TablaCruda &m_tabla;
    const std::vector<raw::Value> &m_fila;
};

// Strips every character up to and including the space at both ends, so tabs, line ends and other
// control characters go too, while a no-break space stays, unlike with QString::trimmed. In text
// made only of such characters, inicio reaches fin and the result is empty.
QString recortado(const QString &texto)
{
    qsizetype inicio = 0, fin = texto.size();
    while (inicio < fin && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    while (fin > inicio && texto.at(fin - 1).unicode() <= u' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

// Line ends are removed and not replaced, so "A\r\nB" becomes "AB". The trim comes last, to take
// away blanks that stood next to a removed line end.
QString sinSaltos(QString texto)
{
    texto.remove(QLatin1Char('\r'));
    texto.remove(QLatin1Char('\n'));
    return recortado(texto);
}

// Pads on the left with spaces and does not cut: 500 in a width of 25 gets 22 spaces before it,
// and a number wider than the field comes out whole.
QString derecha(qint64 valor, int ancho)
{
    return QString::number(valor).rightJustified(ancho, QLatin1Char(' '));
}

// Takes the padded text and turns its spaces into zeros: 1 in a width of 3 goes from "  1" to
// "001".
QString ceros(qint64 valor, int ancho)
{
    return derecha(valor, ancho).replace(QLatin1Char(' '), QLatin1Char('0'));
}

// Rounds to the given decimals, then pads on the left: 12.5 with width 15 and 3 decimals is
// "12.500" after nine spaces. With 0 decimals no point is written.
QString importe(double valor, int ancho, int decimales)
{
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.*f", decimales, valor);
    return QString::fromLatin1(texto).rightJustified(ancho, QLatin1Char(' '));
}

// The message as a libxml2 tree: each element on its own line, as the
// program writes its text, so both documents are the same tree.
class Arbol
{
public:
    // The root is made without a namespace because xmlNewNs needs a node to hang the declaration
    // on. Once declared, it is set on the root and later given to each child, so the whole tree
    // shares a single default namespace and no element has a prefix.
    Arbol()
        : m_doc(xmlNewDoc(BAD_CAST "1.0"))
    {
        xmlNodePtr raiz = xmlNewDocNode(m_doc, nullptr, BAD_CAST "DAE", nullptr);
        xmlDocSetRootElement(m_doc, raiz);
        m_ns = xmlNewNs(raiz, BAD_CAST kNamespace, nullptr);
        xmlSetNs(raiz, m_ns);
        salto(raiz);
    }
    // Frees the nodes and the namespace along with the document, so no node pointer got from abro
    // or raiz may be used afterwards. Copying is deleted because two copies would free the same
    // document.
    ~Arbol() { xmlFreeDoc(m_doc); }
    Arbol(const Arbol &) = delete;
    Arbol &operator=(const Arbol &) = delete;

    xmlDocPtr doc() const { return m_doc; }
    xmlNodePtr raiz() const { return xmlDocGetRootElement(m_doc); }

    // An element that holds others.
    xmlNodePtr abro(xmlNodePtr padre, const char *nombre)
    {
        // One line end goes inside the new element, after its start tag, and one behind it in the
        // parent. Children added later follow the inner one, so an element left without children
        // still holds a line end, which the canonical form keeps and the comparison sees.
        xmlNodePtr n = xmlNewChild(padre, m_ns, BAD_CAST nombre, nullptr);
        salto(n);
        salto(padre);
        return n;
    }
    void hoja(xmlNodePtr padre, const char *nombre, const QString &valor)
    {
        // The bytes need a name because constData must stay valid through the next call.
        // xmlNewTextChild takes them as plain text, so "&" and "<" in a description are escaped;
        // xmlNewChild would read "&" as the start of an entity. An empty value adds no text node
        // at all.
        const QByteArray texto = valor.toUtf8();
        xmlNewTextChild(padre, m_ns, BAD_CAST nombre, texto.isEmpty() ? nullptr : BAD_CAST texto.constData());
        salto(padre);
    }

private:
    static void salto(xmlNodePtr n) { xmlAddChild(n, xmlNewText(BAD_CAST "\n")); }

    xmlDocPtr m_doc;
    xmlNsPtr m_ns = nullptr;
};

// What the message of a DS looks up besides its rows.
struct Consultas
{
    // Both statements are built once on the floor's connection and bound again for each DS, so the
    // connection has to outlive them.
    explicit Consultas(raw::Connection &conn)
        : transportista(conn, "select ruc from DUA00062 where nombre = ?")
        , consignatario(conn, "select * from DUA00004 where nombre = ?")
    {}
    // Rows whose nombre equals the given one, with their columns left in cols. The value and its
    // length stay in locals until fetchAll returns, because ODBC reads bound parameters when the
    // statement runs and not when they are bound.
    std::vector<std::vector<raw::Value>> busco(raw::Statement &s, const QString &nombre, std::vector<raw::Column> *cols)
    {
        std::vector<raw::Value> param{raw::texto(nombre)};
        std::vector<SQLLEN> largos;
        s.bind(param, largos);
        return s.fetchAll(cols);
    }
    raw::Statement transportista;
    raw::Statement consignatario;
};

// The DS message written from the DS's rows with libxml2, as the program
// writes it for a numbered DS with its transaction number (no counter drawn).
void escriboMensaje(Arbol &a, const std::vector<TablaCruda> &tablas, Consultas &consultas, const QString &ruc,
                    const QString &fechaHora)
{
    // The DS must have its header row, as at(0) throws on an empty table. Below, the rows are
    // first placed by position and only then written, because the order of elements is part of
    // what comparoMensajes compares.
    const TablaCruda &tCab = tablaCruda(tablas, "ds000001");
    const Fila cab(tCab, tCab.filas.at(0));
    const TablaCruda &tLin = tablaCruda(tablas, "ds000002");
    const TablaCruda &tAso = tablaCruda(tablas, "ds000004");
    const TablaCruda &tVin = tablaCruda(tablas, "ds000006");
    const TablaCruda &tCon = tablaCruda(tablas, "ds000005");
    const TablaCruda &tPre = tablaCruda(tablas, "ds000007");
    const TablaCruda &tDoc = tablaCruda(tablas, "ds000011");

    // Lines by position, associations by line and position, links by
    // association and position, containers and their seals by position.
    std::vector<const std::vector<raw::Value> *> lineas(tLin.filas.size(), nullptr);
    // Rows may come in any order: NroLin 2, 0, 1 fill slots 2, 0 and 1. There are as many slots as
    // rows, so a NroLin outside that range is left out. A repeated one keeps its last row, and a
    // gap stays null for the loops below to skip.
    for (const auto &fila : tLin.filas) {
        const qint64 i = Fila(tLin, fila).entero("NroLin");
        if (i >= 0 && size_t(i) < lineas.size())
            lineas[size_t(i)] = &fila;
    }
    std::vector<std::vector<const std::vector<raw::Value> *>> asociaciones(lineas.size());
    for (const auto &fila : tAso.filas) {
        const Fila f(tAso, fila);
        const qint64 l = f.entero("LINEA"), o = f.entero("ORDEN");
        if (l < 0 || size_t(l) >= lineas.size() || o < 0)
            continue;
        auto &lista = asociaciones[size_t(l)];
        // These lists grow as needed, unlike the lines: ORDEN 3 arriving first makes four slots,
        // the first three null until their own rows come.
        if (lista.size() <= size_t(o))
            lista.resize(size_t(o) + 1, nullptr);
        lista[size_t(o)] = &fila;
    }
    // Sized after the associations are placed, so that vinculos[p][q] exists for every association
    // slot the writer visits. Moving this above the previous loop would leave the inner lists
    // empty, and each link would be dropped by the range test.
    std::vector<std::vector<std::vector<const std::vector<raw::Value> *>>> vinculos(lineas.size());
    for (size_t l = 0; l < lineas.size(); ++l)
        vinculos[l].resize(asociaciones[l].size());
    for (const auto &fila : tVin.filas) {
        const Fila f(tVin, fila);
        const qint64 l = f.entero("LINEA"), as = f.entero("LINEA_ASOC"), o = f.entero("ORDEN");
        // The tests run left to right: the line is checked before it indexes vinculos, and the
        // association before it indexes that line's lists. A link to a line or association without
        // a slot is skipped.
        if (l < 0 || size_t(l) >= lineas.size() || as < 0 || size_t(as) >= vinculos[size_t(l)].size() || o < 0)
            continue;
        auto &lista = vinculos[size_t(l)][size_t(as)];
        if (lista.size() <= size_t(o))
            lista.resize(size_t(o) + 1, nullptr);
        lista[size_t(o)] = &fila;
    }
    std::vector<const std::vector<raw::Value> *> contenedores;
    for (const auto &fila : tCon.filas) {
        const qint64 o = Fila(tCon, fila).entero("Orden");
        if (o < 0)
            continue;
        if (contenedores.size() <= size_t(o))
            contenedores.resize(size_t(o) + 1, nullptr);
        contenedores[size_t(o)] = &fila;
    }
    // One list of seals per container slot, so the containers must be placed first. A seal whose
    // ID_Contenedor has no slot is left out.
    std::vector<std::vector<const std::vector<raw::Value> *>> precintos(contenedores.size());
    for (const auto &fila : tPre.filas) {
        const Fila f(tPre, fila);
        const qint64 c = f.entero("ID_Contenedor"), o = f.entero("orden");
        if (c < 0 || size_t(c) >= precintos.size() || o < 0)
            continue;
        auto &lista = precintos[size_t(c)];
        if (lista.size() <= size_t(o))
            lista.resize(size_t(o) + 1, nullptr);
        lista[size_t(o)] = &fila;
    }
    // The key and the value are the same number: the table only tells whether a link's container
    // exists in this DS.
    QHash<QString, QString> numeros;
    for (const auto *fila : contenedores)
        if (fila)
            numeros.insert(Fila(tCon, *fila).texto("Numero"), Fila(tCon, *fila).texto("Numero"));

    xmlNodePtr dae = a.raiz();
    const QString tpoTmt = cab.texto("TpoTmt");
    const QString tpoRgC = cab.texto("TpoRgC");
    a.hoja(dae, "TipoDocumento", QStringLiteral("4"));
    a.hoja(dae, "IdDocumento", ruc);
    a.hoja(dae, "FechaHoraDocumentoElectronico", fechaHora);
    a.hoja(dae, "CodigoIntercambio", QStringLiteral("WS_MENSIMP"));
    a.hoja(dae, "NroTransaccion", cab.texto("idtransaccion"));
    xmlNodePtr objeto = a.abro(dae, "Objeto");
    a.hoja(objeto, "ANO_ENVIO", derecha(cab.entero("AnoEnv"), 4));
    a.hoja(objeto, "NRO_ENVIO", derecha(cab.entero("NroEnv"), 25));
    a.hoja(objeto, "ADUANA", ceros(cab.entero("CodAdu"), 3));
    a.hoja(objeto, "MODALIDAD", QStringLiteral("DS"));
    a.hoja(objeto, "TIPO_OPERACION", tpoTmt);
    a.hoja(objeto, "TIPO_DOC_TRANSPORTISTA", QStringLiteral("4"));
    std::vector<raw::Column> colsRuc;
    // Without a matching carrier, or with a null ruc, the element is still written, but empty. The
    // test for no rows comes first, so rucs[0][0] is read only when there is a row.
    const auto rucs = consultas.busco(consultas.transportista, cab.texto("Transportista"), &colsRuc);
    a.hoja(objeto, "NRO_DOC_TRANSPORTISTA", rucs.empty() || rucs[0][0].null ? QString() : raw::textoDe(rucs[0][0]));
    // Totals of the lines whose ESTADO is 0. The LINEAS part below chooses by tiporeg instead, so
    // a line can be written there and yet not count here.
    double bultos = 0, peso = 0;
    for (const auto *fila : lineas) {
        if (fila && Fila(tLin, *fila).entero("ESTADO") == 0) {
            bultos += Fila(tLin, *fila).real("CntBul");
            peso += Fila(tLin, *fila).real("PesBru");
        }
    }
    a.hoja(objeto, "CANTIDAD_BULTOS", importe(bultos, 15, 3));
    a.hoja(objeto, "PESO_BRUTO", importe(peso, 15, 3));
    a.hoja(objeto, "TIPO_REGISTRO", cab.entero("DS") == 0 ? QStringLiteral("A") : tpoRgC);
    // Filled with zeros up to four characters and never cut: "12" gives "0012", and an empty value
    // gives "0000".
    const QString depDes = cab.texto("DepDes");
    a.hoja(objeto, "DEPOSITO_DESTINO", depDes.size() >= 4 ? depDes : QString(4 - depDes.size(), QLatin1Char('0')) + depDes);
    a.hoja(objeto, "MANIFIESTO_DESTINO", cab.texto("ManDes"));
    // The stored text is year, month and day run together: "20241231" is cut into "31", "12" and
    // "2024" and written as 31/12/2024. An empty date stays empty, since otherwise only the two
    // slashes would be written.
    const QString f = recortado(cab.texto("FechaManDes"));
    a.hoja(objeto, "FECHA_MANIFIESTO_SALIDA",
           f.isEmpty() ? QString() : f.mid(6, 2) + QLatin1Char('/') + f.mid(4, 2) + QLatin1Char('/') + f.left(4));
    a.hoja(objeto, "MATRICULA_TRACTOR", recortado(cab.texto("MatTractor")));
    a.hoja(objeto, "MATRICULA_REMOLQUE", recortado(cab.texto("MatSemi")));
    a.hoja(objeto, "MATRICULA_ZORRA", recortado(cab.texto("MatZorra")));
    std::vector<raw::Column> colsCons;
    const auto destinos = consultas.busco(consultas.consignatario, cab.texto("empresa_destinataria"), &colsCons);
    // The four elements are present in both cases. Without a consignee of that name they are all
    // empty.
    if (destinos.empty()) {
        for (const char *e : {"TDOC_DESTINO", "NDOC_DESTINO", "NOMBRE_DESTINO", "DIR_DESTINO"})
            a.hoja(objeto, e, QString());
    } else {
        // Wraps the fetched rows and columns as a table so that Fila can read them by name. It is
        // a named local because d refers to it.
        const TablaCruda tDestino{"DUA00004", "", colsCons, destinos};
        const Fila d(tDestino, tDestino.filas[0]);
        a.hoja(objeto, "TDOC_DESTINO", QString::number(d.entero("TIPO")));
        a.hoja(objeto, "NDOC_DESTINO", d.texto("CODIGO"));
        a.hoja(objeto, "NOMBRE_DESTINO", d.entero("TIPO") == 4 ? QString() : d.texto("NOMBRE"));
        a.hoja(objeto, "DIR_DESTINO", QString());
    }
    if (tpoTmt == QLatin1String("S"))
        a.hoja(objeto, "VIA_TRANSPORTE", QString::number(cab.entero("viaTransporte")));
    const QString tipoModificacion = cab.texto("tipomodificacion");
    if (!tipoModificacion.isEmpty())
        a.hoja(objeto, "TIPO_MODIFICACION", tipoModificacion);
    // With "M" the message ends here, with no LINEAS, CONTENEDORES or DOCUMENTOS. Any other value,
    // empty included, writes all three.
    if (tipoModificacion != QLatin1String("M")) {
        const bool conPaisDestino = tpoTmt == QLatin1String("R") || tpoTmt == QLatin1String("T");
        xmlNodePtr xLineas = a.abro(objeto, "LINEAS");
        for (size_t p = 0; p < lineas.size(); ++p) {
            if (!lineas[p])
                continue;
            const Fila l(tLin, *lineas[p]);
            const QString tipoReg = l.texto("tiporeg");
            if (tipoReg.isEmpty())
                continue;
            // A single link with TIPO_REG "B", in any association of the line, marks the whole
            // line: every association of it then writes "0" as bultos and peso, without padding.
            // The line's own CANTIDAD_BULTOS and PESO_BRUTO keep their amounts.
            bool hayVinculos = false, hayBaja = false;
            for (const auto &lista : vinculos[p]) {
                for (const auto *v : lista) {
                    if (v) {
                        hayVinculos = true;
                        hayBaja = hayBaja || Fila(tVin, *v).texto("TIPO_REG") == QLatin1String("B");
                    }
                }
            }
            const bool baja = hayVinculos && hayBaja;
            xmlNodePtr xLinea = a.abro(xLineas, "LINEA");
            // Numbered by slot and not by how many were written, so skipped lines leave gaps: with
            // slot 1 skipped, slots 0 and 2 are written as "0001" and "0003".
            a.hoja(xLinea, "NRO_LINEA", ceros(qint64(p) + 1, 4));
            a.hoja(xLinea, "PUERTO_EMBARQUE", l.texto("PuerEmb"));
            a.hoja(xLinea, "PUERTO_DESTINO", l.texto("PuerDes"));
            a.hoja(xLinea, "MARCAS_NUMEROS", sinSaltos(l.texto("MARCAS")));
            a.hoja(xLinea, "MERCADERIA", sinSaltos(l.texto("Descripcion")));
            a.hoja(xLinea, "TIPO_BULTO", l.texto("TpoBul"));
            a.hoja(xLinea, "CANTIDAD_BULTOS", importe(l.real("CntBul"), 15, 3));
            a.hoja(xLinea, "PESO_BRUTO", importe(l.real("PesBru"), 15, 3));
            a.hoja(xLinea, "TIPO_DOC_CONSIGNATARIO", derecha(l.entero("DTDCons"), 3));
            a.hoja(xLinea, "NRO_DOC_CONSIGNATARIO", l.texto("NdCons"));
            a.hoja(xLinea, "NOMBRE_CONSIGNATARIO", sinSaltos(l.texto("NbCons")));
            a.hoja(xLinea, "TIPO_REGISTRO", tipoReg);
            a.hoja(xLinea, "YMDDPARARA", l.texto("YMDDPARARA"));
            // Currency and value go together: a line without a positive valor has neither element,
            // not even an empty one.
            if (l.real("valor") > 0) {
                a.hoja(xLinea, "MONEDA_FACTURA", ceros(l.entero("moneda"), 3));
                a.hoja(xLinea, "VALOR_FACTURA", importe(l.real("valor"), 13, 2));
            }
            // Outside operations "R" and "T" both elements are written empty. Within them
            // PAIS_DESTINO is left out altogether when there is no positive country, while
            // PUERTO_DESCARGA is written whatever it holds.
            if (!conPaisDestino) {
                a.hoja(xLinea, "PAIS_DESTINO", QString());
                a.hoja(xLinea, "PUERTO_DESCARGA", QString());
            } else {
                if (l.entero("paisdestino") > 0)
                    a.hoja(xLinea, "PAIS_DESTINO", ceros(l.entero("paisdestino"), 3));
                a.hoja(xLinea, "PUERTO_DESCARGA", l.texto("puertodescarga"));
            }
            xmlNodePtr xAsociaciones = a.abro(xLinea, "ASOCIACIONES");
            for (size_t q = 0; q < asociaciones[p].size(); ++q) {
                if (!asociaciones[p][q])
                    continue;
                const Fila as(tAso, *asociaciones[p][q]);
                xmlNodePtr xAso = a.abro(xAsociaciones, "ASOCIACION");
                a.hoja(xAso, "NRO_ASOCIACION", ceros(qint64(q) + 1, 2));
                a.hoja(xAso, "TIPO_REGISTRO", as.texto("TIPO_REG"));
                // Both branches write the same eleven elements in the same order. They differ in
                // which ones carry values: TIPO 1 fills the deposit and entry movement, the other
                // the transport and manifest, and the rest stay empty, except LINEA_CONOCIMIENTO,
                // which is "000" for TIPO 1.
                if (as.entero("TIPO") == 1) {
                    a.hoja(xAso, "DOC_CARGA", QStringLiteral("32"));
                    for (const char *e : {"TIPO_TRANSPORTE", "TIPO_MANIFIESTO", "MANIFIESTO", "RECINTO", "FECHA_ARRIBO",
                                          "CONOCIMIENTO"})
                        a.hoja(xAso, e, QString());
                    a.hoja(xAso, "LINEA_CONOCIMIENTO", QStringLiteral("000"));
                    a.hoja(xAso, "DEPOSITO", as.texto("COD_DEPO"));
                    a.hoja(xAso, "ANO_MOV_ENTRADA", derecha(as.entero("ANO_MOV"), 4));
                    // Read as a real and printed with no decimals, so 1234 comes out as "1234"
                    // after eleven spaces.
                    a.hoja(xAso, "NRO_MOV_ENTRADA", importe(as.real("NRO_STOCK"), 15, 0));
                } else {
                    a.hoja(xAso, "DOC_CARGA", QStringLiteral("30"));
                    a.hoja(xAso, "TIPO_TRANSPORTE", derecha(as.entero("TIPO_TRANSPORTE"), 3));
                    a.hoja(xAso, "TIPO_MANIFIESTO", derecha(as.entero("TIPO_MANIF"), 1));
                    a.hoja(xAso, "MANIFIESTO", as.texto("NUMERO_MANIF"));
                    a.hoja(xAso, "RECINTO", as.texto("COD_RECINTO"));
                    a.hoja(xAso, "FECHA_ARRIBO", as.texto("ARRIBO"));
                    a.hoja(xAso, "CONOCIMIENTO", as.texto("NUMERO_CONOC"));
                    a.hoja(xAso, "LINEA_CONOCIMIENTO", derecha(as.entero("NUMERO_LINEA"), 4));
                    for (const char *e : {"DEPOSITO", "ANO_MOV_ENTRADA", "NRO_MOV_ENTRADA"})
                        a.hoja(xAso, e, QString());
                }
                a.hoja(xAso, "CANTIDAD_BULTOS", baja ? QStringLiteral("0") : importe(as.real("CANT_BULTOS"), 15, 3));
                a.hoja(xAso, "PESO_BRUTO", baja ? QStringLiteral("0") : importe(as.real("BRUTO"), 15, 3));
                const auto &links = vinculos[p][q];
                // No link slots gives an empty leaf. If there are slots the element is opened as a
                // container, even when each link is then skipped, and so holds at least a line
                // end.
                if (links.empty()) {
                    a.hoja(xAso, "CONTENEDOR_ASOCIACION", QString());
                } else {
                    xmlNodePtr xCont = a.abro(xAso, "CONTENEDOR_ASOCIACION");
                    for (const auto *v : links) {
                        if (!v)
                            continue;
                        const Fila link(tVin, *v);
                        const QString tipo = link.texto("TIPO_REG");
                        if (tipo.isEmpty())
                            continue;
                        xmlNodePtr xLink = a.abro(xCont, "CONT_ASOC");
                        const auto numero = numeros.constFind(link.texto("contenedor"));
                        // The iterator is dereferenced right after this test, so it counts on
                        // fallaBench not returning.
                        if (numero == numeros.cend())
                            fallaBench("a link of the floor's DS names no container");
                        a.hoja(xLink, "CONTENEDOR", *numero);
                        // The type is written only for a "B" link; for the other types the element
                        // is absent.
                        if (tipo == QLatin1String("B"))
                            a.hoja(xLink, "TIPO_REGISTRO", QStringLiteral("B"));
                    }
                }
            }
        }
        xmlNodePtr xContenedores = a.abro(objeto, "CONTENEDORES");
        // CONTENEDORES is opened before this test, so a DS with tipomodificacion "E" still has the
        // element, with no container in it.
        if (tipoModificacion != QLatin1String("E")) {
            for (size_t c = 0; c < contenedores.size(); ++c) {
                if (!contenedores[c])
                    continue;
                const Fila k(tCon, *contenedores[c]);
                // The container's own TIPO_REG only decides whether it is written. The
                // TIPO_REGISTRO that goes out is the header's TpoRgC.
                if (k.texto("TIPO_REG").isEmpty())
                    continue;
                xmlNodePtr xK = a.abro(xContenedores, "CONTENEDOR");
                a.hoja(xK, "CONTENEDORID", k.texto("Numero"));
                a.hoja(xK, "TAMANO_CONTENEDOR", k.texto("Tamano"));
                a.hoja(xK, "TIPO_REGISTRO", tpoRgC);
                xmlNodePtr xPrecintos = a.abro(xK, "PRECINTOS");
                for (const auto *pr : precintos[c]) {
                    if (!pr)
                        continue;
                    // "nc" in either case becomes "NC". From any other seal only the digits 0 to 9
                    // are kept, and of those the last 15: "UY-0012345" gives "0012345". A seal
                    // without digits gives an empty PRECINTOID.
                    const QString sello = recortado(Fila(tPre, *pr).texto("precintoA"));
                    QString id;
                    if (sello.toUpper() == QLatin1String("NC"))
                        id = QStringLiteral("NC");
                    else
                        for (const QChar ch : sello)
                            if (ch >= u'0' && ch <= u'9')
                                id += ch;
                    a.hoja(a.abro(xPrecintos, "PRECINTO"), "PRECINTOID", id.right(15));
                }
            }
        }
        xmlNodePtr xDocumentos = a.abro(objeto, "DOCUMENTOS");
        // Documents are written in the order in which the rows were loaded; unlike the lines, they
        // are not placed by a position column.
        for (const auto &fila : tDoc.filas) {
            const Fila d(tDoc, fila);
            xmlNodePtr xD = a.abro(xDocumentos, "DOCUMENTO");
            a.hoja(xD, "YMDDDNLIN", ceros(d.entero("linea_ds"), 3));
            a.hoja(xD, "YMDDDCDOC", d.texto("coddocumento"));
            a.hoja(xD, "YMDDDNDOC", d.texto("numdocumnento"));
            a.hoja(xD, "YMDDDIMAID", QString::number(d.entero("imagen")));
            a.hoja(xD, "YMDDTPORGD", d.texto("tiporeg"));
        }
    }
}

// One error of the relay's answer, kept for the errors' save.
struct ErrorCrudo
{
    qint64 id = 0;
    QString codigo, descripcion, ayuda, tipo;
};

// Text of the first direct child with that name, its namespace ignored. The result is empty both
// when the child is absent and when it has no text. xmlNodeGetContent returns a copy owned by the
// caller, hence the xmlFree.
QString textoHijo(xmlNodePtr padre, const char *nombre)
{
    for (xmlNodePtr n = padre->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nombre)) {
            xmlChar *t = xmlNodeGetContent(n);
            const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(t)).trimmed();
            xmlFree(t);
            return texto;
        }
    }
    return QString();
}

// The relay's answer parsed by libxml2: the error of its first response
// whose type is "S", if any.
std::optional<ErrorCrudo> leoRespuestaCruda(const std::string &respuesta, qint64 id)
{
    // No encoding is given, so the parser takes it from the document itself, and XML_PARSE_NONET
    // keeps it from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(respuesta.data(), int(respuesta.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        fallaBench("the floor cannot parse the relay's answer");
    std::optional<ErrorCrudo> error;
    // The break below only leaves the inner loop; the !error test here ends the outer one, so the
    // first match stands. The error's strings are copies and stay valid after the document is
    // freed.
    for (xmlNodePtr r = xmlDocGetRootElement(doc)->children; r && !error; r = r->next) {
        if (r->type != XML_ELEMENT_NODE || !xmlStrEqual(r->name, BAD_CAST "Respuestas"))
            continue;
        for (xmlNodePtr x = r->children; x; x = x->next) {
            if (x->type == XML_ELEMENT_NODE && textoHijo(x, "Tipo") == QLatin1String("S")) {
                error = ErrorCrudo{id, textoHijo(x, "Codigo"), textoHijo(x, "Descripcion"), textoHijo(x, "Ayuda"),
                                   QStringLiteral("S")};
                break;
            }
        }
    }
    xmlFreeDoc(doc);
    return error;
}

// Canonical XML drops the XML declaration and writes an empty element as a start and an end tag,
// so differences in how two texts were written do not count. White space between elements is kept,
// which is why Arbol adds its line ends. The 0 leaves comments out.
QByteArray canonico(xmlDocPtr doc)
{
    xmlChar *texto = nullptr;
    const int largo = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &texto);
    QByteArray c(reinterpret_cast<const char *>(texto), largo);
    xmlFree(texto);
    return c;
}

// The canonical text of a message, its time of writing left out.
QByteArray sinFechaHora(QByteArray c)
{
    // The bare tag can be searched for because the canonical text writes it with neither prefix
    // nor attributes. Only what lies between the tags is removed, so a message lacking the element
    // still differs from one that has it.
    const QByteArray abre = "<FechaHoraDocumentoElectronico>";
    const qsizetype desde = c.indexOf(abre);
    const qsizetype hasta = c.indexOf("</FechaHoraDocumentoElectronico>");
    if (desde >= 0 && hasta > desde)
        c.remove(desde + abre.size(), hasta - desde - abre.size());
    return c;
}

// The floor's side of the timing. Connection, statements, key and curl handle are made once here,
// and operator() does only the work of a run. It reads g_keyFile, g_certFile and g_relay, so main
// must set those before building it.
struct PisoEnvio
{
    PisoEnvio(const std::string &alias)
        : conn(alias)
        , consultas(conn)
        , porNumero(conn, "select id from ds000001 where numero = ?")
        , numerosEnvio(conn, "update ds000001 set idtransaccion = ?, AnoEnv = ?, NroEnv = ? where id = ?")
        , borroErrores(conn, "delete from ds000012 where id_ds = ?")
        , insertoError(conn, "insert into ds000012 (id_ds, orden, CODIGOERROR, DESCRIPCION, AYUDA, TIPO_ERROR) "
                             "values (?, ?, ?, ?, ?, ?)")
    {
        key = claveCruda(g_keyFile, g_certFile);
        url = (g_relay->baseUrl() + QStringLiteral("/soap/asMS.exe")).toUtf8();
        curl = curl_easy_init();
        // A header name with nothing after the colon tells libcurl not to send that header.
        // Otherwise a larger post may announce itself with "Expect: 100-continue" and wait for the
        // server, which would add idle time to the floor.
        cabeceras = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabeceras);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardoRespuesta);
        // The handle keeps this address, so the object has to stay where it was built while the
        // handle is in use.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &respuesta);
        // An empty string turns proxies off even when the environment names one.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    ~PisoEnvio()
    {
        // The handle goes before the header list, since libcurl does not copy the list and only
        // refers to it.
        curl_easy_cleanup(curl);
        curl_slist_free_all(cabeceras);
        xmlSecKeyDestroy(key);
    }

    // Looks up the id by number within the timed run, as the path also does. A missing DS ends the
    // bench, so filas[0] is there to read.
    qint64 idDe(const QString &numero)
    {
        std::vector<raw::Value> param{raw::texto(numero)};
        std::vector<SQLLEN> largos;
        porNumero.bind(param, largos);
        const auto filas = porNumero.fetchAll();
        if (filas.empty())
            fallaBench("the floor cannot find a DS by its number");
        return filas[0][0].integer;
    }

    // The message of the DS stored under id, written from its rows.
    std::unique_ptr<Arbol> mensaje(const std::vector<TablaCruda> &filas)
    {
        auto arbol = std::make_unique<Arbol>();
        escriboMensaje(*arbol, filas, consultas, kRuc,
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
        return arbol;
    }

    void operator()()
    {
        encolo_respuestas();
        std::vector<ErrorCrudo> errores;
        for (const QString &numero : g_numeros) {
            const qint64 id = idDe(numero);
            std::vector<TablaCruda> filas = cargoCrudo(conn, int(id));
            const std::unique_ptr<Arbol> arbol = mensaje(filas);
            // The message's numbers stored before it leaves.
            const Fila cab(tablaCruda(filas, "ds000001"), tablaCruda(filas, "ds000001").filas.at(0));
            // In the order of the placeholders in numerosEnvio: the transaction number, the year,
            // the send number and, last, the id that picks the row.
            std::vector<raw::Value> numeros{raw::texto(cab.texto("idtransaccion")), raw::entero(cab.entero("AnoEnv")),
                                            raw::entero(cab.entero("NroEnv")), raw::entero(id)};
            std::vector<SQLLEN> largos;
            numerosEnvio.bind(numeros, largos);
            numerosEnvio.execute();

            // Declared outside the call because the signed text arrives as a view that does not
            // own its bytes. The callback converts it into a copy of its own, which the post below
            // then uses.
            QByteArray cuerpo;
            // The relay reads ISO-8859-1; the message holds nothing beyond it.
            if (!firmoDocumento(key, arbol->doc(),
                                [&cuerpo](QByteArrayView firmado) { cuerpo = QString::fromUtf8(firmado).toLatin1() + "\r\n"; }))
                fallaBench("xmlsec cannot sign");

            curl_mime *form = curl_mime_init(curl);
            curl_mimepart *campo = curl_mime_addpart(form);
            curl_mime_name(campo, "upload");
            curl_mime_data(campo, "Upload", CURL_ZERO_TERMINATED);
            curl_mimepart *archivo = curl_mime_addpart(form);
            curl_mime_name(archivo, "upload=Upload");
            curl_mime_filename(archivo, "MS.xml");
            curl_mime_data(archivo, cuerpo.constData(), size_t(cuerpo.size()));
            // Set anew for each post because each form is freed after its transfer. The form has
            // to last until curl_easy_perform returns, so the free stays below it.
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            // guardoRespuesta only appends; without this the answer of the previous DS would stand
            // before this one and the text would not parse.
            respuesta.clear();
            if (curl_easy_perform(curl) != CURLE_OK)
                fallaBench("the post failed");
            curl_mime_free(form);

            const std::optional<ErrorCrudo> error = leoRespuestaCruda(respuesta, id);
            if (!error)
                fallaBench("the floor read no error in the relay's answer");
            errores.push_back(*error);
            // Stored with errors, as the answer leaves it.
            for (TablaCruda &t : filas) {
                if (t.nombre == "ds000001") {
                    // The null mark is cleared along with setting the number, because a value
                    // marked null is read as null whatever its integer holds.
                    raw::Value &estado = t.filas.at(0)[columnaCruda(t, "estado")];
                    estado.null = false;
                    estado.integer = 4;
                }
            }
            salvoCrudo(conn, filas, int(id));
        }
        // The errors of the run, each DS's stored errors replaced by its own.
        conn.begin();
        // Deleting before inserting keeps repeated runs from piling up rows: each DS ends with a
        // single error, at orden 0. The 20 deletes and 20 inserts share one commit.
        for (const ErrorCrudo &e : errores) {
            std::vector<raw::Value> clave{raw::entero(e.id)};
            std::vector<SQLLEN> largoClave;
            borroErrores.bind(clave, largoClave);
            borroErrores.execute();
            std::vector<raw::Value> fila{raw::entero(e.id),          raw::entero(0),        raw::texto(e.codigo),
                                         raw::texto(e.descripcion), raw::texto(e.ayuda), raw::texto(e.tipo)};
            std::vector<SQLLEN> largos;
            insertoError.bind(fila, largos);
            insertoError.execute();
        }
        conn.commit();
    }

    // Must stay the first member: members are built in the order declared and destroyed in
    // reverse, so the statements below find the connection open at both ends.
    raw::Connection conn;
    Consultas consultas;
    raw::Statement porNumero;
    raw::Statement numerosEnvio;
    raw::Statement borroErrores;
    raw::Statement insertoError;
    xmlSecKeyPtr key = nullptr;
    QByteArray url;
    CURL *curl = nullptr;
    curl_slist *cabeceras = nullptr;
    std::string respuesta;
};

// The floor's message of the first DS against the path's, both in canonical
// form and without their time of writing: the floor must write the same tree.
void comparoMensajes(PisoEnvio &piso)
{
    model::ds_cabezal ds(*g_db);
    // Loads the DS from the database into an object of its own, so the shared one in g_objetos is
    // left alone.
    if (!ds.Cargo(ds.doy_id_por_numero(g_numeros.first())))
        fallaBench("the path cannot load the first DS");
    model::config_ds config(*g_db);
    model::empresa_transportista transportistas(*g_db);
    model::consignatario consignatarios(*g_db);
    model::ds_declarantes declarantes(config, QStringLiteral("NORVA"));
    // Takes the same kRuc as the floor and the namespace that main stored in the settings, so
    // those cannot be the source of a difference.
    const QByteArray texto =
        ds.DAE_Ms(4, kRuc, kLugar, {config, transportistas, consignatarios, declarantes}).toUtf8();
    xmlDocPtr doc = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        fallaBench("the path's message does not parse");
    const QByteArray camino = sinFechaHora(canonico(doc));
    xmlFreeDoc(doc);
    // Read through the floor's own connection, so the DSs must already have been saved, which main
    // does before building the floor.
    const std::vector<TablaCruda> filas = cargoCrudo(piso.conn, int(piso.idDe(g_numeros.first())));
    const QByteArray piso_ = sinFechaHora(canonico(piso.mensaje(filas)->doc()));
    if (camino != piso_) {
        // Finds the first byte that differs and prints 200 bytes of each text from 80 before it: a
        // difference at 500 shows bytes 420 to 619. Near the start, qMax keeps the position from
        // going below 0.
        qsizetype i = 0;
        while (i < camino.size() && i < piso_.size() && camino[i] == piso_[i])
            ++i;
        std::fprintf(stderr, "path:  ...%s\nfloor: ...%s\n", camino.mid(qMax<qsizetype>(0, i - 80), 200).constData(),
                     piso_.mid(qMax<qsizetype>(0, i - 80), 200).constData());
        fallaBench("the floor's message is not the path's");
    }
}

// The DSs: numbered and with a transaction number, so neither path draws a counter.
bool guardo_dss()
{
    // One shared object serves for all the DSs: llenar fills it again on each turn, and then the
    // fields that tell the DSs apart are set before Salvo.
    model::ds_cabezal &c = *g_objetos->ds_cabezal;
    for (int i = 0; i < kDss; ++i) {
        llenar(c);
        // Removes from the end, so the lines that remain keep their positions and leave no gaps.
        while (c.lineas.Count() > kLineasPorDs)
            c.lineas.Delete(c.lineas.Count() - 1);
        c.numero = QStringLiteral("BENCH-%1").arg(i + 1);
        c.NombreDcl = kDeclarante;
        c.CodAdu = 1;
        c.ds = 1000 + i;
        c.AnoEnv = 2026;
        c.NroEnv = 500 + i;
        c.estado = 1;
        c.TpoRgC = QStringLiteral("M");
        // The counter is filled with zeros to ten digits: the first DS gets "01230000000001" and
        // the last "01230000000020".
        c.idtransaccion = QStringLiteral("0123%1").arg(i + 1, 10, 10, QLatin1Char('0'));
        c.Salvo();
        g_numeros << c.numero;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    SqliteBenchEnvironment bench(argv[0]);
    if (!bench.ok())
        return 1;
    // Made before any XML, signing or transfer work and, being a local of main, destroyed after
    // the resets at the end.
    exchange::LibraryGuard libraries;
    test::ScopedPassPhrase prompt(QStringLiteral("bench"));
    // Keeps proxy settings of the machine from diverting the posts meant for the local relay.
    test::clearProxyEnvironment();
    g_db = bench.env().connect();
    // Starting without tables means that no DS of an earlier run can share a number with the ones
    // stored here, which idDe and the path's lookup both rely on.
    test::TestEnvironment::dropAllTables(*g_db);
    common::setProgramName(QStringLiteral("NORVA"));
    model::loadReferenceData(*g_db, model::referenceDataDir());
    g_objetos = ui::crear_objetos(*g_db, *g_db);
    ui::creo_esquema_ds(*g_objetos, *g_db);
    common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                            QLatin1String(model::ds_mensaje::claveNamespace), QString::fromLatin1(kNamespace));
    model::config_ds &config = *g_objetos->config_ds;
    // Loaded before it is changed, so the save writes these three fields and leaves the others as
    // they were.
    config.cargo();
    config.ruc = kRuc;
    config.nombre = kDeclarante;
    config.idlugar = kLugar;
    config.salvo();

    // The directory is deleted with this object, so it has to outlive the reading of the key files
    // by PisoEnvio.
    QTemporaryDir dir;
    test::TestPki pki;
    test::CertSpec spec;
    // The serial number is "RUC" followed by kRuc, tying the certificate to the same company
    // number as the configuration.
    spec.subject = {{"C", "UY"}, {"serialNumber", "RUC" + kRuc}, {"CN", "Bench"}};
    const test::TestCertificate cert = pki.issue(spec);
    const QString caFile = dir.filePath(QStringLiteral("ca.pem"));
    g_keyFile = dir.filePath(QStringLiteral("key.pem"));
    g_certFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString p12 = dir.filePath(QStringLiteral("bench.p12"));
    // The tests stop at the first file that cannot be written, and nothing is timed without the
    // complete set.
    if (!test::TestPki::writeFile(caFile, pki.authority().pem()) || !test::TestPki::writeFile(g_keyFile, cert.key.pem())
        || !test::TestPki::writeFile(g_certFile, cert.pem())
        || !test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "bench", "Bench", false))) {
        std::fprintf(stderr, "send_bench: cannot write the test key\n");
        return 1;
    }
    // The path signs with the certificate from the store, found through the CERT setting written
    // next; the floor loads the same key from the pem files.
    exchange::CertificateStore().importPkcs12(p12, QStringLiteral("bench"));
    common::WriteUserSetting(QStringLiteral("CERT") + kRuc, QStringLiteral("Bench"));
    // Needs caFile on disk. The server setting follows it because the address is known only once
    // the relay exists.
    g_relay = std::make_unique<test::FakeRelay>(caFile);
    common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"), g_relay->baseUrl());
    guardo_dss();

    {
        // The inner block ends both sides before the resets below, since camino was built on
        // *g_objetos. The messages are compared before anything is timed, so the figures stand for
        // the same work.
        Envio camino(*g_objetos);
        PisoEnvio piso(bench.env().alias().toStdString());
        comparoMensajes(piso);
        comparo({"send 20 DSs of 50 lines", [&] { piso(); }, [&] { camino(); }, 2.0}, repeticiones(9));
    }
    // The relay checked each post's signature.
    const QList<test::RelayRequest> posts = g_relay->requests();
    int malas = 0;
    for (const test::RelayRequest &r : posts)
        malas += r.signatureValid ? 0 : 1;
    std::printf("posts %lld, with a bad signature %d\n", static_cast<long long>(posts.size()), malas);
    // Released by hand, dependents first, while the environment and the library guard still exist;
    // as globals they would otherwise last beyond the end of main.
    g_relay.reset();
    g_objetos.reset();
    g_db.reset();
    return malas == 0 ? 0 : 1;
}
