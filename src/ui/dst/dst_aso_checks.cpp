/*
 * Finds the bill lines tied to a DST, asks how many packages each still has free, and spreads
 * those over the DST's lines as new associations. descargoDna drives this: it collects the
 * distinct bill lines in a TLineas, fills in their balances, and calls distribuyoBultos only once
 * every lookup has answered. The XML readers take missing elements as 0 or as nothing found
 * instead of failing. The remaining functions build list rows and notices, and check input, where
 * nullopt means accepted.
 */
#include "dst_aso_checks.h"

#include <common/xml/xml_doc.h>
#include <common/xml/xml_element.h>
#include <model/ds_cabezal.h>
#include <ui/consulta_servicio.h>
#include <ui/sin_respuesta.h>

#include <QUrl>

namespace norva::ui::dst {

using common::XmlElement;

namespace {

// Encodes separators inside a value too, so "A,1" becomes "A%2C1" and cannot be read as two
// values. The result is plain ASCII, so fromLatin1 loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Pads on the left and does not cut: 7 at width 3 gives "007", while 1234 at width 3 stays "1234".
QString ceros(int valor, int ancho)
{
    return QStringLiteral("%1").arg(valor, ancho, 10, QLatin1Char('0'));
}

const QString kServicioDst = QStringLiteral("servicio de datos de la DST");
const QString kServicioManifiesto = QStringLiteral("servicio de datos del manifiesto");

// The answer of one lookup as its root element; nullopt, with error set, when
// the request failed or the answer does not read (a proxy's page, say).
std::optional<XmlElement> consulto(const Pedido &pedido, const QString &servicio, const QString &url, QString &error)
{
    const PedidoServicio respuesta = pedido(url);
    if (!respuesta.fallo.isEmpty()) {
        error = QStringLiteral("No se pudo consultar el %1: %2\n%3").arg(servicio, motivoFallo(respuesta, url), url);
        // The raw failure text is added only when estado is 0; otherwise the reason from
        // motivoFallo stands alone.
        if (respuesta.estado == 0)
            error += QStringLiteral(": ") + respuesta.fallo;
        return std::nullopt;
    }
    try {
        return common::parseXmlElement(respuesta.cuerpo, url);
    } catch (const common::XmlError &e) {
        error = QStringLiteral("No se pudo leer la respuesta del %1 en %2\n%3")
                    .arg(servicio, servidorDe(url), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// A missing element and an unreadable one both give 0, so callers cannot tell them from a real 0.
// real, below, works the same way for fractional values.
int entero(const XmlElement &fila, QStringView nombre)
{
    const XmlElement *e = fila.child(nombre);
    return e ? e->text.trimmed().toInt() : 0;
}

double real(const XmlElement &fila, QStringView nombre)
{
    const XmlElement *e = fila.child(nombre);
    return e ? e->text.trimmed().toDouble() : 0;
}

} // namespace

// The reference points into m_items and holds only until the next add, because appending may move
// the items.
TLinea &TLineas::add()
{
    m_items.append(TLinea());
    return m_items.last();
}

// Finds the entry for the pair, or creates it. Repeated pairs share one entry, so a balance is
// looked up and handed out once: 5/1, 5/1 and 5/2 leave two entries. A reference got earlier may
// no longer hold after a call that adds.
TLinea &TLineas::get_linea(int conocimiento, int linea)
{
    for (TLinea &l : m_items) {
        if (l.conocimiento == conocimiento && l.linea == linea)
            return l;
    }
    TLinea &nueva = add();
    nueva.conocimiento = conocimiento;
    nueva.linea = linea;
    return nueva;
}

QList<FilaAsocCab> leoAsociacionesCabezal(const XmlElement &raiz)
{
    QList<FilaAsocCab> filas;
    if (raiz.children.isEmpty())
        return filas;
    // The root's first child is taken whatever its name; only the two levels below it are found by
    // name. If either is missing the list is empty, which descargoDna reports as a DST without
    // associations.
    const XmlElement *cabezal = raiz.children.first().child(u"ROW_CABEZAL");
    const XmlElement *rowset = cabezal ? cabezal->child(u"ROWSET_ASOCCAB") : nullptr;
    if (!rowset)
        return filas;
    for (const XmlElement &fila : rowset->children) {
        FilaAsocCab f;
        f.recinto = entero(fila, u"RECINTO");
        f.tipoTransporte = entero(fila, u"TIPO_TRANSPORTE");
        f.conocimiento = entero(fila, u"CONOCIMIENTO");
        f.linea = entero(fila, u"LINEA_CONOCIMIENTO");
        filas.append(f);
    }
    return filas;
}

void leoSaldo(const XmlElement &raiz, TLinea &linea)
{
    const XmlElement *manifiesto = nullptr;
    // The loop does not stop at a match, so with several FILA_MANIFIESTO elements the last one is
    // used.
    for (const XmlElement &hijo : raiz.children) {
        if (hijo.name == QLatin1String("FILA_MANIFIESTO"))
            manifiesto = &hijo;
    }
    const XmlElement *conoc = manifiesto ? manifiesto->child(u"CONOCIMIENTO") : nullptr;
    // The request names one bill and one line, so the first row at each level is taken without
    // testing its name. An empty or missing level gives null, and each later step passes that null
    // on.
    const XmlElement *filaConoc = conoc && !conoc->children.isEmpty() ? &conoc->children.first() : nullptr;
    const XmlElement *lineas = filaConoc ? filaConoc->child(u"LINEA_CONOCIMIENTO") : nullptr;
    const XmlElement *fila = lineas && !lineas->children.isEmpty() ? &lineas->children.first() : nullptr;
    // Without a row, linea keeps the values it came with. Otherwise a total of 100 with 30 used
    // leaves a balance of 70.
    if (!fila)
        return;
    linea.bultos = real(*fila, u"CGLinTotBul");
    linea.usados = real(*fila, u"CGLinBulUsa");
    linea.saldo = linea.bultos - linea.usados;
}

QString urlDatosDst(const QString &servidor, int anoEnv, int numeroDs)
{
    return servidor + QStringLiteral("/ws/wsnorva.exe?ano_ds=") + encoded(QString::number(anoEnv))
        + QStringLiteral("&num_ds=") + encoded(QString::number(numeroDs)) + QStringLiteral("&dest=SI");
}

QString urlDatosManifiesto(const QString &servidor, int tipoTransporte, const QString &manifiesto, int deposito,
                             const QString &fecha, int conocimiento, int linea)
{
    // The values carry no names in the URL, so their order is the meaning and must not change.
    // They are encoded one by one before joining, which keeps the joining commas the only bare
    // ones.
    const QStringList valores{QString::number(tipoTransporte), QStringLiteral("1"), manifiesto,
                              QString::number(deposito), fecha, QString::number(conocimiento),
                              QString::number(linea)};
    QStringList partes;
    for (const QString &v : valores)
        partes.append(encoded(v));
    return servidor + QStringLiteral("/ws/afMicXml.exe?") + partes.join(QLatin1Char(','));
}

void distribuyoBultos(model::ds_cabezal &ds, TLineas &lineas)
{
    model::ds_asociaciones_dst &asos = ds.asociaciones_dst;
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const int q = i + 1;
        const double cntBul = ds.lineas.GetItem(i)->CntBul;
        if (cntBul - asos.bultos_aso_de_la_linea(q) <= 0)
            continue;
        for (int j = 0; j < lineas.Count(); ++j) {
            TLinea &l = lineas.get_item(j);
            // Computed again for each bill line, so that the association added on the previous
            // pass is already taken off what the line still needs.
            const double pendiente = cntBul - asos.bultos_aso_de_la_linea(q);
            if (pendiente <= 0 || l.saldo <= 0)
                continue;
            // Read before add, so that the new entry cannot take part in the maximum it is
            // numbered from.
            const int orden = asos.mayor_orden_de_la_linea(q) + 1;
            model::ds_asociacion_dst *a = asos.add();
            a->linea_ds = q;
            a->orden = orden;
            a->conocimiento = l.conocimiento;
            a->linea = l.linea;
            a->tipo_reg = QStringLiteral("A");
            a->estado = 0;
            a->numerado = false;
            if (pendiente <= l.saldo) {
                a->bultos = pendiente;
                l.saldo -= pendiente;
            } else {
                a->bultos = l.saldo;
                l.saldo = 0;
            }
        }
    }
}

// A failed lookup returns before distribuyoBultos, so ds gains no associations from a partial set
// of balances. lineas has been cleared by then and may be partly filled, and d.filas may hold
// rows, so the caller must look at d.error first.
Descarga descargoDna(model::ds_cabezal &ds, const QString &servidor, TLineas &lineas, const Pedido &pedido)
{
    Descarga d;
    lineas.clear();
    const std::optional<XmlElement> datos =
        consulto(pedido, kServicioDst, urlDatosDst(servidor, ds.AnoEnv, ds.ds), d.error);
    if (!datos)
        return d;
    d.filas = leoAsociacionesCabezal(*datos);
    // An answer that reads but lists no bill line, whatever its shape, leaves nothing to distribute.
    if (d.filas.isEmpty()) {
        d.error = QStringLiteral("No hay asociaciones al cabezal de esta DST");
        return d;
    }
    for (const FilaAsocCab &f : d.filas)
        lineas.get_linea(f.conocimiento, f.linea);
    // The list is not empty at this point, as last() requires. The recinto and transport of this
    // last row go into every balance request; only bill and line change from one to the next.
    const FilaAsocCab &ultima = d.filas.last();
    for (int j = 0; j < lineas.Count(); ++j) {
        TLinea &l = lineas.get_item(j);
        const std::optional<XmlElement> saldo =
            consulto(pedido, kServicioManifiesto,
                     urlDatosManifiesto(servidor, ultima.tipoTransporte, ds.ManDes, ultima.recinto, ds.FechaManDes,
                                        l.conocimiento, l.linea),
                     d.error);
        if (!saldo)
            return d;
        leoSaldo(*saldo, l);
    }
    distribuyoBultos(ds, lineas);
    return d;
}

// Each list that is not empty adds one sentence, worded for one code or for several. With both
// empty the result is an empty text, meaning there is nothing to tell.
QString avisoCodigosAjenos(const QList<int> &recintos, int aduana, const QList<int> &transportes)
{
    const auto lista = [](const QList<int> &codigos) {
        QStringList textos;
        for (const int c : codigos)
            textos.append(QString::number(c));
        return textos.join(QStringLiteral(", "));
    };
    QStringList avisos;
    if (recintos.size() == 1)
        avisos << QStringLiteral("El servicio de datos de la DST indica el recinto %1, que no es de la aduana %2: "
                                 "el recinto no cambia")
                      .arg(lista(recintos), QString::number(aduana));
    else if (!recintos.isEmpty())
        avisos << QStringLiteral("El servicio de datos de la DST indica los recintos %1, que no son de la aduana %2: "
                                 "el recinto no cambia")
                      .arg(lista(recintos), QString::number(aduana));
    if (transportes.size() == 1)
        avisos << QStringLiteral("El servicio de datos de la DST indica el tipo de transporte %1, que no est\u00e1 en "
                                 "la tabla: el transporte no cambia")
                      .arg(lista(transportes));
    else if (!transportes.isEmpty())
        avisos << QStringLiteral("El servicio de datos de la DST indica los tipos de transporte %1, que no est\u00e1n "
                                 "en la tabla: el transporte no cambia")
                      .arg(lista(transportes));
    return avisos.join(u'\n');
}

QList<common::ListRow> filasLineasDst(const model::ds_cabezal &ds)
{
    QList<common::ListRow> filas;
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const model::ds_linea *l = ds.lineas.GetItem(i);
        common::ListRow fila;
        fila.caption = ceros(i + 1, 3);
        fila.subItems = {l->Descripcion, QString::number(l->CntBul)};
        // The picture shows the coverage: 0 for no associations, 1 for part, 2 for all packages. A
        // line of 10 packages gets 1 with 4 associated and 2 with 10. The count is tested first,
        // so a line of 0 packages without associations gets 0, not 2.
        if (ds.asociaciones_dst.cant_asos_de_la_linea(i + 1) == 0)
            fila.imageIndex = 0;
        else if (ds.asociaciones_dst.bultos_aso_de_la_linea(i + 1) >= l->CntBul)
            fila.imageIndex = 2;
        else
            fila.imageIndex = 1;
        filas.append(fila);
    }
    return filas;
}

// Listing also renumbers, which is why ds is not const: the orden of the line's associations is
// rewritten in the DS itself.
QList<common::ListRow> listo_asociaciones(model::ds_cabezal &ds, int lineaDs)
{
    QList<common::ListRow> filas;
    for (int i = 0; i < ds.asociaciones_dst.Count(); ++i) {
        model::ds_asociacion_dst *a = ds.asociaciones_dst.getitem(i);
        if (a->linea_ds != lineaDs)
            continue;
        // The rows gathered so far give the next number, which closes gaps: associations with
        // orden 1 and 3 become 1 and 2.
        a->orden = int(filas.size()) + 1;
        common::ListRow fila;
        fila.caption = ceros(a->conocimiento, 4);
        fila.subItems = {ceros(a->linea, 3), QString::number(a->bultos), a->tipo_reg};
        fila.imageIndex = a->estado;
        filas.append(fila);
    }
    return filas;
}

// The number is tested first, so an unnumbered DS of the wrong kind gets only the message about
// the number.
std::optional<Rechazo> controloAsociar(const model::ds_cabezal &ds)
{
    if (ds.ds == 0)
        return rechazo(QStringLiteral("DS debe estar numerada para asociar"));
    if (ds.TpoTmt != QLatin1String("Z"))
        return rechazo(QStringLiteral("DS debe ser DST para asociar"));
    return std::nullopt;
}

void copioManifiesto(const ManifiestoDst &f, model::ds_cabezal &ds)
{
    ds.tipo_transp = f.tipoTransporte;
    ds.ManDes = f.manifiesto;
    ds.depo_manif = f.deposito;
    // Rearranges by position: dd/mm/yyyy becomes yyyymmdd, the form descargoDna then puts in the
    // manifest URL. The separators are skipped without being tested, and a shorter text gives a
    // shorter result.
    ds.FechaManDes = f.fecha.mid(6, 4) + f.fecha.mid(3, 2) + f.fecha.left(2);
}

// Stops at the first bad value, and the second argument of rechazo names the field it came from.
// Bill and line must be whole numbers, so "2.5" is refused there but accepted for the packages.
std::optional<Rechazo> controloDetalle(const QString &conoc, const QString &linea, const QString &bultos)
{
    bool ok = false;
    const int c = conoc.trimmed().toInt(&ok);
    if (!ok || c <= 0)
        return rechazo(QStringLiteral("El conocimiento debe ser un numero mayor que cero"), QStringLiteral("conoc"));
    const int l = linea.trimmed().toInt(&ok);
    if (!ok || l <= 0)
        return rechazo(QStringLiteral("La linea debe ser un numero mayor que cero"), QStringLiteral("linea"));
    const double b = bultos.trimmed().toDouble(&ok);
    if (!ok || !(b > 0))
        return rechazo(QStringLiteral("Los bultos deben ser un numero mayor que cero"), QStringLiteral("bultos"));
    return std::nullopt;
}

} // namespace norva::ui::dst
