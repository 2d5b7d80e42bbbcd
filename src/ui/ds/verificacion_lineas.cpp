/*
 * Looks up each association of a DS in the manifest or stock service and turns the answer into
 * rows for the errors window. validoLineas walks lines and associations in order and picks the
 * check by tipo. Each check builds a URL, gets either a root element or a failure text from
 * consulto, and appends rows as it reads the XML. A failed request, unreadable XML and an
 * unreadable count all end as rows too, so the caller handles a single kind of result.
 */
#include "verificacion_lineas.h"

#include <common/customs_rules.h>
#include <common/number_format.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_element.h>
#include <model/ds_asociaciones.h>
#include <model/ds_cabezal.h>
#include <model/ds_lineas.h>
#include <ui/espera_servicio.h>

#include <cmath>
#include <optional>

namespace norva::ui::ds {

namespace {

using common::XmlElement;

// The two ways the rules write a place: "Linea:1 Asoc:2" and "Linea: 1 Asoc: 2".
QString lugar(int linea, int posicion, bool conBlanco)
{
    const QString blanco = conBlanco ? QStringLiteral(" ") : QString();
    return QStringLiteral("Linea:") + blanco + QString::number(linea) + QStringLiteral(" Asoc:") + blanco
           + QString::number(posicion);
}

// The answer's root element, or why there is none.
struct Respuesta
{
    // Either raiz holds a value or fallo says why not, so the checks test raiz alone before they
    // use one or the other.
    std::optional<XmlElement> raiz;
    QString fallo;
};

Respuesta consulto(const QString &url, const QString &servicio)
{
    Respuesta respuesta;
    // The window keeps painting while the service is slow.
    const PedidoServicio pedido = pidoSinBloquear(url);
    if (!pedido.fallo.isEmpty()) {
        respuesta.fallo = pedido.fallo;
    } else {
        // parseXmlElement throws on text it cannot read. Catching that here keeps a bad answer to
        // one row of one association, and validoLineas goes on to the next.
        try {
            respuesta.raiz = common::parseXmlElement(pedido.cuerpo, servicio);
        } catch (const common::XmlError &e) {
            respuesta.fallo = QStringLiteral("respuesta XML no válida (%1)").arg(QString::fromUtf8(e.what()));
        }
    }
    return respuesta;
}

FilaError filaDeFallo(int linea, int posicion, const QString &fallo)
{
    return {lugar(linea, posicion, true), QStringLiteral("No se pudo consultar el servicio: ") + fallo,
            QStringLiteral("E")};
}

// A value element's text; empty when the element is missing.
QString valor(const XmlElement *padre, QStringView nombre)
{
    // A null padre is accepted, so a missing parent reads the same as a missing child.
    const XmlElement *hijo = padre ? padre->child(nombre) : nullptr;
    return hijo ? hijo->text : QString();
}

// Ignores case and surrounding blanks, so " anu " counts as annulled. A missing element gives an
// empty text and counts as not annulled.
bool anulado(const XmlElement *padre, QStringView nombre)
{
    return valor(padre, nombre).trimmed().toUpper() == QLatin1String("ANU");
}

// A count written with "."; empty is 0, anything else that is no number is none.
std::optional<double> cuenta(const XmlElement *padre, QStringView nombre)
{
    const QString texto = valor(padre, nombre).trimmed();
    if (texto.isEmpty())
        return 0.0;
    bool ok = false;
    const double numero = texto.toDouble(&ok);
    if (!ok || !std::isfinite(numero))
        return std::nullopt;
    return numero;
}

// The balance of total minus used, or the row that says a count is unreadable.
std::optional<double> saldo(const XmlElement *padre, QStringView total, QStringView usados, int linea,
                            int posicion, FilasError &filas)
{
    // The first unreadable count ends the check, so there is one row even when both are bad; it
    // quotes the text as received.
    for (QStringView nombre : {total, usados}) {
        if (!cuenta(padre, nombre)) {
            filas.append(filaDeFallo(linea, posicion,
                                     QStringLiteral("el valor de %1 no es un número (\"%2\")")
                                         .arg(nombre, valor(padre, nombre).trimmed())));
            return std::nullopt;
        }
    }
    // Both optionals hold a value here, since the loop returned otherwise. A missing count is 0: a
    // total of 10 with no used count gives 10, and 4 used with no total gives -4.
    return *cuenta(padre, total) - *cuenta(padre, usados);
}

// A number as plain decimal text: no decimals for a whole number.
QString textoNumero(double numero)
{
    QString texto = common::formatAmount(numero, 6);
    // Zeros are cut only behind a decimal point: "12.500000" becomes "12.5" and "12.000000"
    // becomes "12", but a text of "100" must not shrink to "1".
    if (texto.contains(QLatin1Char('.'))) {
        while (texto.endsWith(QLatin1Char('0')))
            texto.chop(1);
        if (texto.endsWith(QLatin1Char('.')))
            texto.chop(1);
    }
    return texto == QLatin1String("-0") ? QStringLiteral("0") : texto;
}

} // namespace

// Descends from manifest to bill to bill line. A missing level ends the check, as nothing below it
// can be read; an annulled level only adds its row and the descent goes on, so one association can
// give several rows.
FilasError verifico_aso_manifiesto(int linea, const model::ds_asociacion &asociacion, int posicion)
{
    const QString url = common::ConocServiceUrl(asociacion.numero_manif, asociacion.cod_recinto, asociacion.arribo,
                                                asociacion.numero_conoc, QString::number(asociacion.numero_linea),
                                                QString::number(asociacion.tipo_transporte));
    const Respuesta respuesta = consulto(url, QStringLiteral("manifest bill line answer"));
    if (!respuesta.raiz)
        return {filaDeFallo(linea, posicion, respuesta.fallo)};

    FilasError filas;
    const QString corto = lugar(linea, posicion, false);
    const QString largo = lugar(linea, posicion, true);
    auto agrego = [&filas](const QString &donde, const QString &mensaje, const QString &tipo) {
        filas.append({donde, mensaje, tipo});
    };
    const QString noExiste = QStringLiteral("Manifiesto No existe ");
    const QString error = QStringLiteral("E");

    const XmlElement &raiz = *respuesta.raiz;
    if (raiz.childNodes == 0) {
        agrego(corto, noExiste, error);
        return filas;
    }
    const XmlElement *manifiesto = raiz.child(u"FILA_MANIFIESTO");
    if (!manifiesto) {
        agrego(corto, noExiste, error);
        return filas;
    }
    // There is no return here: an empty FILA_MANIFIESTO has no CONOCIMIENTO either, so a second
    // row, "Conocimiento no existe", follows.
    if (manifiesto->childNodes == 0)
        agrego(corto, noExiste, error);
    if (anulado(manifiesto, u"CGMICEst"))
        agrego(largo, QStringLiteral("Manifiesto esta ANULADO"), error);
    // Only the text "0" gives the warning; a missing or empty CGFchNum adds no row.
    if (valor(manifiesto, u"CGFchNum").trimmed() == QLatin1String("0"))
        agrego(largo, QStringLiteral("Manifiesto no está Oficializado"), QStringLiteral("W"));

    const XmlElement *conocimiento = manifiesto->child(u"CONOCIMIENTO");
    const XmlElement *filaConocimiento = conocimiento ? conocimiento->child(u"FILA_CONOCIMIENTO") : nullptr;
    if (!filaConocimiento) {
        agrego(largo, QStringLiteral("Conocimiento no existe"), error);
        return filas;
    }
    if (anulado(filaConocimiento, u"CGConEst"))
        agrego(largo, QStringLiteral("Conocimiento esta ANULADO"), error);

    const XmlElement *lineaConocimiento = filaConocimiento->child(u"LINEA_CONOCIMIENTO");
    const XmlElement *filaLinea =
        lineaConocimiento ? lineaConocimiento->child(u"FILA_LINEA_CONOCIMIENTO") : nullptr;
    if (!filaLinea) {
        agrego(largo, QStringLiteral("Linea de Manifiesto No existe"), error);
        return filas;
    }
    if (anulado(filaLinea, u"CGLinEst"))
        agrego(largo, QStringLiteral("Linea esta ANULADA"), error);

    // When saldo returns nullopt it has already added its own row, so the comparison is skipped.
    // With 100 total and 60 used the balance is 40, and an association of 41 packages gets the
    // error.
    const std::optional<double> disponible =
        saldo(filaLinea, u"CGLinTotBul", u"CGLinBulUsa", linea, posicion, filas);
    // Strict: a balance equal to the packages passes.
    if (disponible && *disponible < asociacion.cant_bultos)
        agrego(largo, QStringLiteral("Saldo de la linea menor a cantidad de bultos"), error);
    return filas;
}

FilasError verifico_aso_stock(int linea, const model::ds_asociacion &asociacion, int posicion)
{
    // The stock number is turned into text by textoNumero so that a whole value goes into the URL
    // without decimals.
    const QString url = common::MovStockServiceUrl(asociacion.cod_depo, textoNumero(asociacion.nro_stock),
                                                   QString::number(asociacion.ano_mov));
    const Respuesta respuesta = consulto(url, QStringLiteral("stock movement answer"));
    if (!respuesta.raiz)
        return {filaDeFallo(linea, posicion, respuesta.fallo)};

    FilasError filas;
    const QString donde = lugar(linea, posicion, false);
    const QString error = QStringLiteral("E");
    const XmlElement &raiz = *respuesta.raiz;
    if (raiz.childNodes == 0) {
        filas.append({donde, QStringLiteral("Nro. Stock no existe"), error});
        return filas;
    }
    const std::optional<double> disponible = saldo(&raiz, u"TOTAL_BULTO", u"USADOS", linea, posicion, filas);
    if (disponible && *disponible < asociacion.cant_bultos)
        filas.append({donde, QStringLiteral("Saldo de stock menor a cantidad de bultos"), error});
    // Tested apart from the balance, so an unreadable count does not hide an annulled movement,
    // and one movement can give both rows, balance first.
    if (anulado(&raiz, u"ESTADO"))
        filas.append({donde, QStringLiteral("Nro. Stock Esta ANULADO"), error});
    return filas;
}

// Each association is held by reference while its service is asked, so the DS must stay alive and
// its lists unchanged until the walk ends, conErrores included.
void validoLineas(const model::ds_cabezal &ds, const std::function<void(const AsociacionConErrores &)> &conErrores)
{
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const model::ds_asociaciones &asociaciones = ds.lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j) {
            const model::ds_asociacion &asociacion = *asociaciones.getitem(j);
            AsociacionConErrores resultado{i + 1, j + 1, {}};
            if (asociacion.tipo == 0)
                resultado.filas = verifico_aso_manifiesto(i + 1, asociacion, j + 1);
            else if (asociacion.tipo == 1)
                resultado.filas = verifico_aso_stock(i + 1, asociacion, j + 1);
            if (!resultado.filas.isEmpty())
                conErrores(resultado);
        }
    }
}

} // namespace norva::ui::ds
