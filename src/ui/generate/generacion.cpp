/*
 * Builds the lines of a DS from the answers of two lookup services, one for stock movements and
 * one for manifest bill lines, and also reads and checks the rows those runs start from.
 * generarStock and generarManifiesto reset the DS, then request and process one row at a time,
 * collecting one text per row that is empty on success. proceso_xml and procesoXmlManif refuse a
 * row before they add anything, then fill a line, its association and its containers. On the way
 * they also store new consignees and places in the catalogs of Fuentes. generacionCompleta judges
 * the collected texts.
 */
#include "generacion.h"

#include <common/combo_items.h>
#include <common/customs_rules.h>
#include <common/nth_field.h>
#include <common/number_format.h>
#include <common/text_routines.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_element.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/tablas.h>
#include <ui/consulta_servicio.h>
#include <ui/guardo.h>

#include <QDate>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

namespace norva::ui::generate {

namespace {

using common::XmlElement;
namespace tablas = model::tablas;

// A value element's text; empty when the element is missing.
QString texto(const XmlElement *padre, QStringView nombre)
{
    const XmlElement *hijo = padre ? padre->child(nombre) : nullptr;
    return hijo ? hijo->text : QString();
}

QString recortado(const XmlElement *padre, QStringView nombre)
{
    return texto(padre, nombre).trimmed();
}

// The text of an element that holds text only; nothing when it is missing,
// empty or holds elements.
std::optional<QString> textoSimple(const XmlElement *padre, QStringView nombre)
{
    const XmlElement *hijo = padre ? padre->child(nombre) : nullptr;
    // Text made only of blanks still passes here, so agregoSellos trims it and tests it again.
    if (!hijo || !hijo->children.isEmpty() || hijo->text.isEmpty())
        return std::nullopt;
    return hijo->text;
}

bool anulado(const XmlElement *padre, QStringView nombre)
{
    // Case and surrounding blanks do not matter; a missing element counts as not annulled.
    return recortado(padre, nombre).toUpper() == QLatin1String("ANU");
}

// A real written with "."; missing or empty is vacio, text that is no number is nothing.
std::optional<double> real(const XmlElement *padre, QStringView nombre, std::optional<double> vacio = 0.0)
{
    const QString valor = recortado(padre, nombre);
    // vacio lets a caller tell a missing figure from a zero: proceso_xml passes nullopt for
    // TOTAL_BULTO, so a missing total is an XML error, while a missing PESO simply counts as 0.
    if (valor.isEmpty())
        return vacio;
    bool ok = false;
    const double numero = valor.toDouble(&ok);
    if (!ok || !std::isfinite(numero))
        return std::nullopt;
    return numero;
}

std::optional<int> entero(const XmlElement *padre, QStringView nombre)
{
    const QString valor = recortado(padre, nombre);
    // Missing or empty counts as 0; text such as "12.5" or a number too large for int gives
    // nothing, which the callers report as an XML error.
    if (valor.isEmpty())
        return 0;
    bool ok = false;
    const int numero = valor.toInt(&ok);
    return ok ? std::optional<int>(numero) : std::nullopt;
}

// Values from an answer are cut to their columns, so the DS saves on every engine.
QString cabe(const tablas::Tabla &tabla, const char *columna, const QString &valor)
{
    return tablas::cortado(tabla, columna, valor);
}

QString puertoPorDefecto(int codAdu)
{
    if (codAdu == 14)
        return QStringLiteral("UY NVP");
    if (codAdu == 1)
        return QStringLiteral("UY MVD");
    // Other offices have no default, so callers must cope with an empty port.
    return QString();
}

// Records a place code read from an answer in the user's place references.
void registroLugar(const Fuentes &fuentes, const QString &codigo)
{
    if (codigo.isEmpty())
        return;
    // A code has the form "UY MVD": positions 0 and 1 give "UY", position 2 is the separator and
    // is skipped, and positions 3 to 5 give "MVD".
    const QString nombre = fuentes.lugares.doy_nombre(codigo.mid(0, 2), codigo.mid(3, 3));
    fuentes.lugares.alta_referencia(codigo, codigo, nombre);
}

// The ports of a new line: from the answer's ORIGEN_DEST when it gives a port
// of loading, else the office's default port and the row's own places.
void puertos(model::ds_linea &linea, const XmlElement *origenDest, int codAdu, const QString &destino,
             const QString &descarga, const Fuentes &fuentes)
{
    const QString defecto = puertoPorDefecto(codAdu);
    // Reads linea.PuerDestino at the moment of the call, so it must run after each assignment of
    // the destination.
    auto paisDestino = [&] {
        linea.PaisDestino = fuentes.paises.doy_codigo_por_Codigo_Pais(linea.PuerDestino.left(2));
    };
    if (origenDest) {
        const QString emb = recortado(origenDest, u"DESCARGA");
        registroLugar(fuentes, emb);
        linea.PuerEmb = emb.isEmpty() ? defecto : emb;
        linea.PuerDestino = recortado(origenDest, u"DESTINO_FINAL");
        registroLugar(fuentes, linea.PuerDestino);
        linea.PuerDescarga = descarga;
        paisDestino();
    }
    // Reached without ORIGEN_DEST, and also when that element gives no port and the office has no
    // default. The row's own places then replace what was taken from the answer.
    if (linea.PuerEmb.isEmpty()) {
        linea.PuerEmb = defecto;
        linea.PuerDestino = destino.isEmpty() ? defecto : destino;
        linea.PuerDescarga = descarga.isEmpty() ? defecto : descarga;
        paisDestino();
    }
}

void agregoSellos(model::ds_contenedor &contenedor, const XmlElement &fila, QStringView uno, QStringView dos)
{
    for (QStringView nombre : {uno, dos}) {
        const std::optional<QString> sello = textoSimple(&fila, nombre);
        // A seal that is missing, nested or blank adds no entry, so a container may end with none,
        // one or two.
        if (sello && !sello->trimmed().isEmpty()) {
            model::ds_precinto *p = contenedor.precintos.add();
            p->precinto = sello->trimmed();
            p->tipo_reg = QStringLiteral("A");
            p->estado = 0;
        }
    }
}

model::ds_contenedor *agregoContenedor(model::ds_cabezal &ds, const QString &numero, const QString &tamano)
{
    model::ds_contenedor *c = ds.contenedores.Add();
    // The number is cut to its column here as well as in the callers, which need the cut form
    // earlier to look for duplicates.
    c->Numero = cabe(tablas::ds000005, "Numero", numero);
    c->Tamano = tamano;
    c->tipo_reg = QStringLiteral("A");
    c->estado = 0;
    return c;
}

void vinculo(model::ds_asociacion &asociacion, const QString &numero, double peso)
{
    model::ds_contenedor_asoc *v = asociacion.contenedores.add();
    // The link names the container by its number, so it must equal the Numero stored in
    // ds.contenedores.
    v->numero = numero;
    v->cant_bultos = 0;
    v->peso_bruto = peso;
    v->tipo_reg = QStringLiteral("A");
    v->estado = 0;
}

QString descripcion(const QString &texto)
{
    // The cut comes before the trim: blanks at the start count towards the 85 characters, and a
    // blank left at the end by the cut is removed.
    return texto.left(85).trimmed();
}

std::optional<XmlElement> leo(const QByteArray &s)
{
    try {
        return common::parseXmlElement(s);
    } catch (const common::XmlError &) {
        // Only a parse error becomes an empty result; any other exception passes on to the caller.
        return std::nullopt;
    }
}

} // namespace

QString codigoLugar(const QString &codigo)
{
    const QString c = codigo.trimmed();
    // Puts in the separator that registroLugar expects: "UYMVD" becomes "UY MVD". A code already
    // written that way has six characters and is only trimmed, like codes of any other length.
    if (c.size() == 5)
        return c.left(2) + QLatin1Char(' ') + c.mid(2);
    return c;
}

QString codigoDeposito(int codigo)
{
    // Fills with zeros up to four digits, so 12 gives "0012"; a longer code is not shortened.
    return QString::number(codigo).rightJustified(4, QLatin1Char('0'));
}

bool anoValido(const QString &ano)
{
    bool ok = false;
    const int valor = ano.trimmed().toInt(&ok);
    // Both limits are included: 1999 passes and 1998 does not. Empty text fails the conversion and
    // is refused too.
    return ok && valor >= 1999 && valor <= 9999;
}

bool stockValido(const QString &stock)
{
    bool ok = false;
    const double valor = stock.trimmed().toDouble(&ok);
    return ok && std::isfinite(valor) && valor > 0;
}

std::optional<Rechazo> controloMovimiento(const MovimientoOk &f)
{
    // The first failed check decides the message. The second argument of each refusal is the name
    // of a field in the Tds_nuevo_mov form, so a field renamed there must be renamed here.
    if (!f.depositoElegido)
        return rechazo(QStringLiteral("Debe indicar Deposito de Carga"), QStringLiteral("deposito"));
    if (!stockValido(f.stock))
        return rechazo(QStringLiteral("Debe indicar numero de Stock del deposito"), QStringLiteral("nro_stock"));
    if (!anoValido(f.ano))
        return rechazo(QStringLiteral("Año del movimiento incorrecto"), QStringLiteral("ano_mov"));
    return std::nullopt;
}

std::optional<Rechazo> controloManifiesto(const ManifiestoOk &f)
{
    if (f.manifiesto.trimmed().isEmpty())
        return rechazo(QStringLiteral("Debe indicar numero de Manifiesto"), QStringLiteral("nro_manif"));
    if (f.tipoTransporte == 0)
        return rechazo(QStringLiteral("Debe seleccionar tipo de transporte"), QStringLiteral("tipo_trans"));
    // The format is strict: "05/03/2024" passes, while "5/3/2024" and an impossible day such as
    // "31/02/2024" are refused.
    if (!QDate::fromString(f.fecha, QStringLiteral("dd/MM/yyyy")).isValid())
        return rechazo(QStringLiteral("Fecha de Manifiesto invalida"), QStringLiteral("fecha"));
    if (f.conoc.trimmed().isEmpty())
        return rechazo(QStringLiteral("Debe indicar numero de Conocimiento"), QStringLiteral("nro_conoc"));
    bool lineaOk = false;
    // Text that is no number and the number 0 get the same refusal, since neither names a line.
    if (const int linea = f.linea.trimmed().toInt(&lineaOk); !lineaOk || linea == 0)
        return rechazo(QStringLiteral("Debe indicar numero de Linea"), QStringLiteral("linea"));
    if (f.deposito == 0)
        return rechazo(QStringLiteral("Debe indicar el codigo de Deposito"), QStringLiteral("dep_entr"));
    return std::nullopt;
}

QString proceso_xml(const QByteArray &s, model::ds_cabezal &ds, const Fuentes &fuentes,
                    const QString &cod_depo, const QString &nro_stock, const QString &ano_mov,
                    const QString &destino, const QString &descarga, const QStringList &listaContenedores)
{
    // Opens each message of this function, so that the user can tell which row it belongs to. An
    // empty result means that the line was added.
    const QString cual = QStringLiteral("Deposito: ") + cod_depo + QStringLiteral(" Stock: ") + nro_stock
                         + QStringLiteral(" Año: ") + ano_mov;
    const QString noExiste = cual + QStringLiteral(", No existe.");
    const QString errorXml = QStringLiteral("Error en XML: ") + noExiste;

    const std::optional<XmlElement> xml = leo(s);
    if (!xml)
        return errorXml;
    const XmlElement &raiz = *xml;
    // An answer that parses but has nothing inside means the movement is unknown, which is told
    // apart from one that cannot be parsed.
    if (raiz.childNodes == 0)
        return noExiste;
    const std::optional<double> total = real(&raiz, u"TOTAL_BULTO", std::nullopt);
    if (!total)
        return errorXml;
    if (*total == 0)
        return noExiste;
    const std::optional<double> usados = real(&raiz, u"USADOS");
    // Tested before the numbers are judged, so an annulled movement is reported as annulled even
    // when one of its other figures cannot be read.
    if (anulado(&raiz, u"ESTADO"))
        return cual + QStringLiteral(", Esta ANULADO.");
    // Every number is read before anything is added, so a bad one adds nothing.
    const std::optional<double> peso = real(&raiz, u"PESO");
    const std::optional<double> movimiento = real(&raiz, u"MOVIMIENTO");
    const std::optional<int> ano = entero(&raiz, u"ANO_MOV");
    if (!usados || !peso || !movimiento || !ano)
        return errorXml;
    // Negative figures could still give a positive balance, as -5 less -10 is 5, so the sign of
    // the total is tested as well.
    const double saldo = *total - *usados;
    // No balance left, or a total that gives no proportion: no line.
    if (saldo <= 0 || *total < 0)
        return cual + QStringLiteral(", No tiene saldo.");

    // The line belongs to ds from here on, and each return below reports success; a new check that
    // refuses the row must go above.
    model::ds_linea &linea = *ds.lineas.Add();
    puertos(linea, raiz.child(u"ORIGEN_DEST"), ds.CodAdu, destino, descarga, fuentes);
    linea.Marcas = QStringLiteral("S/M - S/N");
    linea.Descripcion = descripcion(textoSimple(&raiz, u"DESCRIPCION").value_or(QStringLiteral("Mercaderias")));
    linea.TpoBul = cabe(tablas::ds000002, "TpoBul", recortado(&raiz, u"TIPO_BULTO"));
    linea.CntBul = saldo;
    // The weight is shared out by packages: with 100 in total, 40 used and a weight of 500, the
    // balance is 60 and the line weighs 60 * 500 / 100 = 300. The total cannot be zero here, as
    // that case has returned.
    linea.PesBru = saldo * *peso / *total;

    common::ComboItems declarantes;
    fuentes.declarantes.cargo_combo(declarantes);
    // The consignee is filled in only when there is exactly one declarant; with none or several
    // there is no single choice to make.
    if (declarantes.count() == 1) {
        const QString nombre = declarantes.item(0).text.left(30);
        linea.NbCons = nombre;
        linea.NDCons = fuentes.declarantes.doy_ruc(nombre);
        linea.DTDCons = 4;
        model::consignatario &consignatario = fuentes.consignatarios;
        // cargo_numero works on the catalog object shared through fuentes. When the document is
        // known, the catalog's name replaces the declarant's; otherwise a new consignee is stored,
        // after a reset so that no field of the one loaded before remains.
        if (consignatario.cargo_numero(4, linea.NDCons)) {
            linea.NbCons = consignatario.nombre;
        } else {
            consignatario.inicializo();
            consignatario.nombre = nombre;
            consignatario.tipo_doc = 4;
            consignatario.nro_doc = linea.NDCons;
            consignatario.TipoDocumento = 4;
            consignatario.NumeroDocumento = linea.NDCons;
            consignatario.salvo();
        }
    }
    linea.TipoReg = QStringLiteral("A");
    linea.estado = 0;

    // The association says which stock movement the line draws on, and repeats the line's packages
    // and weight.
    model::ds_asociacion &asociacion = *linea.asociaciones.add();
    asociacion.cod_depo = cabe(tablas::ds000004, "cod_depo", recortado(&raiz, u"DEPOSITO"));
    asociacion.nro_stock = *movimiento;
    asociacion.ano_mov = *ano;
    asociacion.cant_bultos = linea.CntBul;
    asociacion.bruto = linea.PesBru;
    asociacion.tipo_reg = QStringLiteral("A");
    asociacion.tipo = 1;
    asociacion.estado = 0;

    if (const XmlElement *contenedores = raiz.child(u"CONTENEDORES")) {
        for (const XmlElement &fila : contenedores->children) {
            // Cut before it is compared, because the DS holds cut numbers; comparing the full text
            // could miss a container already there.
            const QString numero = cabe(tablas::ds000005, "Numero", recortado(&fila, u"NUMERO"));
            if (numero.isEmpty())
                continue; // a container without a number cannot be named in the DS
            // A container brought by an earlier row is not added twice. An empty listaContenedores
            // lets all through; otherwise only the numbers in it.
            if (!ds.contenedores.esta_contenedor(numero)
                && (listaContenedores.isEmpty() || listaContenedores.contains(numero))) {
                model::ds_contenedor *c = agregoContenedor(ds, numero, recortado(&fila, u"TIPO"));
                agregoSellos(*c, fila, u"PRECINTO1", u"PRECINTO2");
            }
            // Only containers present in ds are linked, so one left out by the list gets no link,
            // and a number repeated in the answer is linked once. A tare that cannot be read
            // counts as 0, because the line has already been added.
            if (!asociacion.contenedores.existe(numero) && ds.contenedores.esta_contenedor(numero))
                vinculo(asociacion, ds.contenedores.doy_item(numero)->Numero, real(&fila, u"TARA").value_or(0));
        }
    }

    bool ok = false;
    const int deposito = recortado(&raiz, u"DEPOSITO").toInt(&ok);
    // Done last, so the default port above was chosen with the office held before this row. A
    // DEPOSITO that is no number leaves the office as it was.
    if (ok)
        ds.CodAdu = fuentes.depositos.doy_aduana(deposito);
    return QString();
}

QString procesoXmlManif(const QByteArray &resultado, model::ds_cabezal &ds, const Fuentes &fuentes,
                          const QString &Manif, const QString &Arribo, const QString &Conoc, const QString &Linea,
                          const QString &Cod_Depo, const QString &destino, const QString &descarga)
{
    Q_UNUSED(Cod_Depo);
    // Opens each message of the function. Arribo comes as yyyyMMdd, the form the service is asked
    // with, and is turned back for the user.
    const QString cual = QStringLiteral("Manifiesto: ") + Manif + QStringLiteral(" Arribo: ")
                         + common::FormatYyyymmdd(Arribo, QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Conoc: ")
                         + Conoc + QStringLiteral(" Linea: ") + Linea;
    const QString noExiste = cual + QStringLiteral(", No existe.");

    const std::optional<XmlElement> xml = leo(resultado);
    if (!xml)
        return QStringLiteral("Error en XML: ") + noExiste;
    const XmlElement &raiz = *xml;
    // The answer is walked from the manifest to the bill and then to its line. Each level is
    // checked before the next is read, so the message names the outermost level that is missing or
    // annulled.
    const XmlElement *manifiesto = raiz.child(u"FILA_MANIFIESTO");
    if (raiz.childNodes == 0 || !manifiesto || manifiesto->childNodes == 0)
        return noExiste;
    if (anulado(manifiesto, u"CGMICEst"))
        return cual + QStringLiteral(",Manifiesto esta ANULADO.");
    const XmlElement *conocimiento = manifiesto->child(u"CONOCIMIENTO");
    const XmlElement *filaConoc = conocimiento ? conocimiento->child(u"FILA_CONOCIMIENTO") : nullptr;
    if (!filaConoc)
        return cual + QStringLiteral(", Conocimiento No existe.");
    if (anulado(filaConoc, u"CGConEst"))
        return cual + QStringLiteral(", Conocimiento esta ANULADO.");
    const XmlElement *lineaConoc = filaConoc->child(u"LINEA_CONOCIMIENTO");
    const XmlElement *filaLinea = lineaConoc ? lineaConoc->child(u"FILA_LINEA_CONOCIMIENTO") : nullptr;
    if (!filaLinea)
        return cual + QStringLiteral(", Linea No existe.");

    // Unlike in proceso_xml, a missing total counts as 0 here and ends in the message about the
    // balance, not in an XML error.
    const std::optional<double> total = real(filaLinea, u"CGLinTotBul");
    const std::optional<double> usados = real(filaLinea, u"CGLinBulUsa");
    const std::optional<double> peso = real(filaLinea, u"CGLinPesBru");
    const std::optional<int> tipoTrans = entero(manifiesto, u"CGTpoTrans");
    const std::optional<int> tipoMic = entero(manifiesto, u"CGTpoMic");
    const std::optional<int> nroLin = entero(filaLinea, u"CGNroLin");
    const std::optional<int> codDoc = entero(filaConoc, u"CGCodDoc");
    // All numbers are checked before the line is added, so a bad one leaves ds as it was.
    if (!total || !usados || !peso || !tipoTrans || !tipoMic || !nroLin || !codDoc)
        return QStringLiteral("Error en XML: ") + noExiste;
    const double saldo = *total - *usados;
    // No balance left, or a total that gives no proportion: no line.
    if (saldo <= 0 || *total <= 0)
        return cual + QStringLiteral(", No tiene saldo.");
    // Comes after the balance, so an annulled line with nothing left is reported for its balance.
    if (anulado(filaLinea, u"CGLinEst"))
        return cual + QStringLiteral(", Linea esta ANULADA.");

    model::ds_linea &linea = *ds.lineas.Add();
    puertos(linea, manifiesto->child(u"ORIGEN_DEST"), ds.CodAdu, destino, descarga, fuentes);
    // The loading port and destination that puertos() chose are replaced by those of the bill; the
    // unloading place it set stays.
    linea.PuerEmb = recortado(filaConoc, u"CGPtoEmbar");
    registroLugar(fuentes, linea.PuerEmb);
    // A destination given in the row wins over the one in the bill.
    linea.PuerDestino = destino.isEmpty() ? recortado(filaConoc, u"CGDestFMer") : destino;
    registroLugar(fuentes, linea.PuerDestino);
    linea.Marcas = QStringLiteral("S/M - S/N");
    linea.Descripcion = descripcion(texto(filaLinea, u"CGDesc"));
    linea.TpoBul = cabe(tablas::ds000002, "TpoBul", recortado(filaLinea, u"CGLinTipBul"));
    linea.CntBul = saldo;
    // The same proportion as in proceso_xml: with 80 in total, 20 used and a weight of 400, the
    // balance of 60 weighs 300. The total is above zero here, so the division is sound.
    linea.PesBru = saldo * *peso / *total;

    // Without a document number the consignee is not touched at all.
    if (const std::optional<QString> documento = textoSimple(filaConoc, u"CGConConsig")) {
        linea.NDCons = documento->left(12).trimmed();
        linea.DTDCons = *codDoc;
        model::consignatario &consignatario = fuentes.consignatarios;
        const std::optional<QString> razon = textoSimple(filaConoc, u"CGRSocConsig");
        // The catalog comes first: a known document takes the stored name, and the answer's name
        // is used only to store a new consignee.
        if (consignatario.cargo_numero(linea.DTDCons, linea.NDCons)) {
            linea.NbCons = consignatario.nombre;
        } else if (razon) {
            consignatario.inicializo();
            consignatario.nombre = razon->left(30).trimmed();
            consignatario.tipo_doc = linea.DTDCons;
            consignatario.nro_doc = linea.NDCons;
            consignatario.TipoDocumento = linea.DTDCons;
            consignatario.NumeroDocumento = linea.NDCons;
            consignatario.salvo();
            // Taken from the stored consignee, so the line carries the same cut and trimmed name
            // as the catalog.
            linea.NbCons = consignatario.nombre;
        } else {
            // Neither in the catalog nor in the answer: no name, never one left from before.
            linea.NbCons.clear();
        }
    }
    linea.TipoReg = QStringLiteral("A");
    linea.estado = 0;

    // This association points to a manifest line, so the stock fields get neutral values and tipo
    // is 0, where proceso_xml sets 1.
    model::ds_asociacion &asociacion = *linea.asociaciones.add();
    asociacion.tipo_transporte = *tipoTrans;
    asociacion.tipo_manifiesto = *tipoMic;
    asociacion.numero_manif = cabe(tablas::ds000004, "numero_manif", recortado(manifiesto, u"CGNroMic"));
    asociacion.cod_recinto = cabe(tablas::ds000004, "cod_recinto", recortado(manifiesto, u"RGDepId"));
    asociacion.arribo = cabe(tablas::ds000004, "arribo", recortado(manifiesto, u"CGFchArr"));
    asociacion.numero_conoc = cabe(tablas::ds000004, "numero_conoc", recortado(filaConoc, u"CGNroConDNA"));
    asociacion.numero_linea = *nroLin;
    asociacion.cod_depo = QStringLiteral(" ");
    asociacion.ano_mov = 0;
    asociacion.nro_stock = 0;
    asociacion.cant_bultos = linea.CntBul;
    asociacion.bruto = linea.PesBru;
    asociacion.tipo_reg = QStringLiteral("A");
    asociacion.tipo = 0;
    asociacion.estado = 0;

    // This list under the root describes the containers and their seals, and the one under the
    // line names those that carry it. The first must be processed before the second, which links
    // only containers already in ds.
    if (const XmlElement *contenedores = raiz.child(u"CONTENEDOR")) {
        for (const XmlElement &fila : contenedores->children) {
            const QString numero = cabe(tablas::ds000005, "Numero", recortado(&fila, u"CGNroConte"));
            if (numero.isEmpty() || ds.contenedores.esta_contenedor(numero))
                continue;
            model::ds_contenedor *c = agregoContenedor(ds, numero, recortado(&fila, u"CGCodTamId"));
            agregoSellos(*c, fila, u"CGConPrec1", u"CGConPrec2");
        }
    }
    if (const XmlElement *enLinea = filaLinea->child(u"LINEA_CONTENEDORES")) {
        for (const XmlElement &fila : enLinea->children) {
            const QString numero = cabe(tablas::ds000005, "Numero", recortado(&fila, u"CGNroConLin"));
            // Numbers that ds does not hold are skipped, and a repeated one is linked once.
            if (!numero.isEmpty() && ds.contenedores.esta_contenedor(numero) && !asociacion.contenedores.existe(numero))
                vinculo(asociacion, numero, 0);
        }
    }

    ds.TpoTmt = QStringLiteral("T");
    bool ok = false;
    // Uses the value already cut to its column; a text that is no number leaves the office
    // unchanged.
    const int recinto = asociacion.cod_recinto.toInt(&ok);
    if (ok)
        ds.CodAdu = fuentes.depositos.doy_aduana(recinto);
    return QString();
}

namespace {

int porcentaje(int hechos, int total)
{
    // Whole division rounds down, so three rows give 33, 66 and 100. With no rows the work counts
    // as finished.
    return total > 0 ? hechos * 100 / total : 100;
}

PedidoServicio pido(const Pedido &pedido, const QString &url)
{
    // The caller's function is used when one was given, such as the dialogs' pidoSinBloquear;
    // otherwise pidoServicio makes the request.
    return pedido ? pedido(url) : pidoServicio(url);
}

// The error of one row, after its consignee and places are stored: a
// consignee or place another workstation holds fails the row in the
// program's words, and the run goes on.
QString procesoFila(const QString &cual, const std::function<QString()> &proceso)
{
    QString error;
    QString palabras;
    // Two kinds of failure stay apart: error holds what the answer itself was refused for, and
    // palabras what guardo reports when storing fails.
    if (!guardo([&] { error = proceso(); }, &palabras))
        return cual + QStringLiteral(", ") + palabras;
    return error;
}

} // namespace

QStringList generarStock(model::ds_cabezal &ds, const Fuentes &fuentes, const QList<Movimiento> &movimientos,
                          int codAdu, const QStringList &listaContenedores, const Avance &avance,
                          const Pedido &pedido)
{
    // A repeated run starts again, so lines are never added twice.
    ds.Inicializar();
    // Set after the reset, so Inicializar() cannot undo it. The first row's default port depends
    // on it.
    ds.CodAdu = codAdu;
    // Gets exactly one entry for each movement, empty on success, so entry i belongs to row i.
    QStringList errores;
    for (int i = 0; i < movimientos.size(); ++i) {
        const Movimiento &m = movimientos.at(i);
        const QString depo = codigoDeposito(fuentes.depositos.doy_codigo(m.deposito));
        bool stockOk = false;
        const double stock = m.stock.trimmed().toDouble(&stockOk);
        bool anoOk = false;
        const int ano = m.ano.trimmed().toInt(&anoOk);
        // The number is rewritten without decimals for the request; text that cannot be read is
        // kept as typed, so the message shows what the user entered.
        const QString nro = stockOk ? common::formatFixed(stock, 0) : m.stock.trimmed();
        // Filled up to four digits, so 25 is sent as "0025".
        const QString anoTexto = anoOk ? QString::number(ano).rightJustified(4, QLatin1Char('0')) : m.ano.trimmed();
        const QString cual = QStringLiteral("Deposito: ") + depo + QStringLiteral(" Stock: ") + nro
                             + QStringLiteral(" Año: ") + anoTexto;
        // A row whose stock or year is no number is refused without asking the service.
        if (!stockOk || !anoOk) {
            errores << cual + QStringLiteral(", No existe.");
        } else {
            const PedidoServicio respuesta = pido(pedido, common::MovStockServiceUrl(depo, nro, anoTexto));
            // Any status other than 200 fails only this row, and the loop goes on with the next.
            if (respuesta.estado != 200)
                errores << cual + QStringLiteral(", Error de Conexion");
            else
                errores << procesoFila(cual, [&] {
                    // The lambda holds references to variables of this turn of the loop, which is
                    // sound because procesoFila runs it before it returns.
                    return proceso_xml(respuesta.cuerpo, ds, fuentes, depo, nro, anoTexto, m.destino, m.descarga,
                                       listaContenedores);
                });
        }
        // Called after failed rows too, so the progress always reaches 100; avance may be empty.
        if (avance)
            avance(porcentaje(i + 1, int(movimientos.size())));
    }
    return errores;
}

QStringList generarManifiesto(model::ds_cabezal &ds, const Fuentes &fuentes, const QList<FilaManifiesto> &filas,
                               const Avance &avance, const Pedido &pedido)
{
    // As in generarStock, the reset makes a repeated run start again; errores below gets one entry
    // for each row here too.
    ds.Inicializar();
    QStringList errores;
    for (int i = 0; i < filas.size(); ++i) {
        const FilaManifiesto &f = filas.at(i);
        const QString transporte = QString::number(fuentes.transportes.doy_codigo(f.tipoTransporte));
        const QDate fecha = QDate::fromString(f.arribo.trimmed(), QStringLiteral("dd/MM/yyyy"));
        // The service is asked with the date turned round: "05/03/2024" becomes "20240305".
        const QString arribo = fecha.isValid() ? fecha.toString(QStringLiteral("yyyyMMdd")) : QString();
        const int codigo = fuentes.depositos.doy_codigo(f.deposito);
        const QString depo = codigoDeposito(codigo);
        // A row with an unreadable date is not sent; its message shows the date as it was typed.
        if (!fecha.isValid()) {
            errores << QStringLiteral("Manifiesto: ") + f.manifiesto + QStringLiteral(" Arribo: ") + f.arribo
                           + QStringLiteral(" Conoc: ") + f.conoc + QStringLiteral(" Linea: ") + f.linea
                           + QStringLiteral(", Fecha de Manifiesto invalida");
        } else {
            const PedidoServicio respuesta =
                pido(pedido, common::ConocServiceUrl(f.manifiesto, depo, arribo, f.conoc, f.linea, transporte));
            const QString cual = QStringLiteral("Manifiesto: ") + f.manifiesto + QStringLiteral(" Arribo: ")
                                 + fecha.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Conoc: ") + f.conoc
                                 + QStringLiteral(" Linea: ") + f.linea;
            if (respuesta.estado != 200)
                errores << cual + QStringLiteral(", Error de Conexion");
            else
                errores << procesoFila(cual, [&] {
                    return procesoXmlManif(respuesta.cuerpo, ds, fuentes, f.manifiesto, arribo, f.conoc, f.linea,
                                           depo, f.destino, f.descarga);
                });
        }
        if (avance)
            avance(porcentaje(i + 1, int(filas.size())));
        // Runs for refused rows as well, and replaces the office procesoXmlManif took from the
        // answer. The next row's default port is chosen with it, and after the run the DS holds
        // the office of the last row's warehouse.
        ds.CodAdu = fuentes.depositos.doy_aduana(codigo);
    }
    return errores;
}

bool generacionCompleta(const QStringList &errores, const model::ds_cabezal &ds)
{
    for (const QString &e : errores)
        if (!e.isEmpty())
            return false;
    // A run that added no line is not complete, even without errors, so the dialog stays open.
    return ds.lineas.Count() > 0;
}

Pegado pegoMovimientos(const QString &texto, const model::deposito &depositos)
{
    Pegado pegado;
    QString sinDeposito;
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        // Removes the "\\r" of Windows line ends. It also removes tabs at the end, so empty last
        // cells disappear and campo() below has to answer them as empty.
        linea = linea.trimmed();
        if (linea.isEmpty())
            continue;
        const QStringList campos = linea.split(QLatin1Char('\t'));
        // Fields are counted from 1: warehouse code, stock, year, destination and unloading place.
        auto campo = [&campos](int n) { return n <= campos.size() ? campos.at(n - 1) : QString(); };
        const QString codigo = campo(1).trimmed();
        bool ok = false;
        const int cod = codigo.toInt(&ok);
        const QString nombre = ok ? depositos.doy_nombre(cod) : QString();
        if (nombre.isEmpty()) {
            // Only the first unknown warehouse is kept for the message; rows with other unknown
            // ones are left out as well.
            if (sinDeposito.isEmpty())
                sinDeposito = QStringLiteral("No se encontro Deposito ") + codigo;
            continue;
        }
        // The row keeps the warehouse's name, not its code, because the list shows names and
        // generarStock looks the code up again.
        Movimiento m{nombre, campo(2).trimmed(), campo(3).trimmed(), codigoLugar(campo(4)), campo(5)};
        if (!stockValido(m.stock)) {
            pegado.mensajes << QStringLiteral("Numero de Stock incorrecto: ") + linea;
            continue;
        }
        if (!anoValido(m.ano)) {
            pegado.mensajes << QStringLiteral("Año del movimiento incorrecto: ") + linea;
            continue;
        }
        pegado.movimientos << m;
    }
    // Put first although it is known only after the loop, so it comes before the messages about
    // single rows.
    if (!sinDeposito.isEmpty())
        pegado.mensajes.prepend(sinDeposito);
    return pegado;
}

Pegado pegoManifiestos(const QString &texto, const model::deposito &depositos,
                        const model::tipo_transp &transportes)
{
    Pegado pegado;
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        linea = linea.trimmed();
        if (linea.isEmpty())
            continue;
        // Fields are counted from 1: manifest, transport type code, date, bill, line, warehouse
        // code, destination and unloading place. The manifest comes first here, while the list
        // shows the transport type first.
        auto campo = [&linea](int n) { return common::NthField(linea, n, QLatin1Char('\t'), true); };
        // A row without a transport type is passed over with no message.
        if (campo(2).isEmpty())
            continue;
        FilaManifiesto f;
        // The codes for transport and warehouse become names here, and generarManifiesto turns the
        // names back into codes.
        f.tipoTransporte = transportes.doy_nombre(campo(2).toInt());
        f.manifiesto = campo(1);
        f.arribo = campo(3);
        f.conoc = campo(4);
        f.linea = campo(5);
        f.deposito = depositos.doy_nombre(campo(6).toInt());
        f.destino = campo(7);
        f.descarga = campo(8);
        if (!QDate::fromString(f.arribo, QStringLiteral("dd/MM/yyyy")).isValid()) {
            pegado.mensajes << QStringLiteral("Fecha de Manifiesto invalida: ") + linea;
            continue;
        }
        bool ok = false;
        // toInt runs first and sets ok; text that is no number gives 0 and is refused together
        // with zero and negative numbers.
        if (f.linea.toInt(&ok) <= 0 || !ok) {
            pegado.mensajes << QStringLiteral("Debe indicar numero de Linea: ") + linea;
            continue;
        }
        pegado.filas << f;
    }
    return pegado;
}

} // namespace norva::ui::generate
