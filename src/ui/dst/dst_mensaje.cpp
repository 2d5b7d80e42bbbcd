/*
 * Builds the XML message that sends the checked DST associations and applies the answer to the
 * stored ones. The checked rows are grouped into a tree of manifest, bill, line and association,
 * which the writer functions then walk from the top down. Building the tree also fills a list of
 * keys of what was sent, and the answer may change just the associations in that list, so the same
 * list has to be passed on to the second step. Both steps use the DS header they are given as a
 * working copy and load one DS after another into it.
 */
#include "dst_mensaje.h"

#include <common/xml/xml_element.h>
#include <model/ds_cabezal.h>
#include <model/ds_mensaje.h>
#include <model/escribo.h>

#include <QHash>

namespace norva::ui::dst {

using model::ds_mensaje;

namespace {

// Collects the message text in out, each piece ended with CR LF. linea adds its text unescaped and
// so suits fixed markup alone; data goes through elemento, which escapes the value but not the tag
// name.
class Escritor
{
public:
    void linea(const char *texto)
    {
        out += QLatin1String(texto);
        out += QLatin1String("\r\n");
    }
    void elemento(const char *nombre, QStringView valor)
    {
        const QLatin1String tag(nombre);
        out += QLatin1Char('<');
        out += tag;
        out += QLatin1Char('>');
        model::appendXmlEscaped(out, valor);
        out += QLatin1String("</");
        out += tag;
        out += QLatin1String(">\r\n");
    }
    // For whole numbers written without padding: 7 becomes 7. Fields with a set width are
    // formatted by the caller and take the text overload.
    void elemento(const char *nombre, qint64 valor) { elemento(nombre, QString::number(valor)); }

    QString out;
};

void agrego_asociacion_xml(Escritor &w, const TAsociacion &a)
{
    w.linea("<Asociacion>");
    w.elemento("DocumentoCodigo", a.tipo_doc);
    w.elemento("DocumentoNumero", a.nro_doc);
    w.elemento("DocumentoAduanaCodigo", ds_mensaje::Z(a.aduana, 3));
    w.elemento("DocumentoAno", ds_mensaje::R(a.ano, 4));
    w.elemento("DocumentoLinea", ds_mensaje::Z(a.serie, 4));
    w.elemento("RegistroTipo", a.operacion);
    w.elemento("BultoCantidad", ds_mensaje::F(a.bultos, 14, 3));
    w.elemento("BultoTipo", a.tipo_bulto);
    w.linea("<UltimaAsociacion>N</UltimaAsociacion>");
    w.linea("</Asociacion>");
}

void agrego_lineas_xml(Escritor &w, const TConocimiento &c)
{
    // The lines and their associations come out in the order they were first added. A line made by
    // armoManifiestos has at least one association, so Asociaciones is not left empty for it.
    for (const TLineaConoc &l : c.Lineas) {
        w.linea("<Linea>");
        w.elemento("LineaNumero", l.linea);
        w.linea("<Asociaciones>");
        for (const TAsociacion &a : l.Asociaciones)
            agrego_asociacion_xml(w, a);
        w.linea("</Asociaciones>");
        w.linea("</Linea>");
    }
}

void agrego_manifiesto_xml(Escritor &w, const TManifiesto &m)
{
    w.linea("<Manifiesto>");
    w.elemento("TransporteTipo", m.tipo_transp);
    w.elemento("ManifiestoTipo", m.tipo_manif);
    w.elemento("ManifiestoNumero", m.numero);
    w.elemento("Recinto", m.recinto);
    w.elemento("FechaArribo", m.fecha);
    w.linea("<Conocimientos>");
    for (const TConocimiento &c : m.conocimientos) {
        w.linea("<Conocimiento>");
        w.elemento("ConocimientoNumeroSecuencial", c.nro_dna);
        w.linea("<Lineas>");
        agrego_lineas_xml(w, c);
        w.linea("</Lineas>");
        w.linea("</Conocimiento>");
    }
    w.linea("</Conocimientos>");
    w.linea("</Manifiesto>");
}

// The local name: answers may come with a namespace prefix.
QStringView local(const QString &name)
{
    // "x:Codigo" gives "Codigo"; a name without a colon comes back whole. The view points into
    // name, which must outlive it.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

// Finds a direct child by local name, ignoring case; when several match, the last one wins. The
// pointer leads into e and is valid while e lives unchanged; null when there is none.
const common::XmlElement *hijo(const common::XmlElement &e, QStringView nombre)
{
    const common::XmlElement *found = nullptr;
    for (const common::XmlElement &c : e.children)
        if (local(c.name).compare(nombre, Qt::CaseInsensitive) == 0)
            found = &c;
    return found;
}

// A missing child and an empty one both give an empty string, so callers cannot tell them apart.
QString texto(const common::XmlElement &e, QStringView nombre)
{
    const common::XmlElement *c = hijo(e, nombre);
    return c ? c->text.trimmed() : QString();
}

// A reference value as a positive number; 0 when it is missing or no positive whole number.
int positivo(const QHash<QString, QString> &refs, const char *codigo)
{
    // toInt clears ok for empty text, "12.5" or a number too large for int, and all of these give
    // 0, as do "0" and "-3". The caller can therefore use 0 as the mark of a missing value.
    bool ok = false;
    const int v = refs.value(QLatin1String(codigo)).trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// What the response is about: "A" an association; a shipping agency reference
// makes it "AM" (about the agency), wherever it stands among the references.
QString tipoRespuesta(const QHash<QString, QString> &refs)
{
    // The codes are looked up in capitals because aplicoRespuesta stores them that way. With no
    // RESPUESTATIPO the result is empty, which the caller skips like any type other than "A".
    if (refs.contains(QStringLiteral("AGENCIAMARITIMATIPODOCUMENTO"))
        || refs.contains(QStringLiteral("AGENCIAMARITIMADOCUMENTO")))
        return QStringLiteral("AM");
    return refs.value(QStringLiteral("RESPUESTATIPO"));
}

} // namespace

// Returns the existing line with that number or appends an empty one, so rows for the same bill
// line share one Linea element. The reference points into the list: a later append may move the
// items, so use it before adding another.
TLineaConoc &TConocimiento::add_linea(int linea)
{
    for (TLineaConoc &l : Lineas)
        if (l.linea == linea)
            return l;
    Lineas.append(TLineaConoc{linea, {}});
    return Lineas.last();
}

TConocimiento &TManifiesto::add_conoc(int nro_dna)
{
    for (TConocimiento &c : conocimientos)
        if (c.nro_dna == nro_dna)
            return c;
    conocimientos.append(TConocimiento{nro_dna, {}});
    return conocimientos.last();
}

TManifiesto &TManifiestos::add_manif(int tipo_transp, int tipo_manif, const QString &numero, const QString &fecha,
                                     int recinto)
{
    // All five values must match to share a manifest; the same number with another arrival date or
    // recinto starts a second one. As with the lower levels, the returned reference is good until
    // the next append.
    for (TManifiesto &m : items)
        if (m.tipo_transp == tipo_transp && m.tipo_manif == tipo_manif && m.numero == numero && m.fecha == fecha
            && m.recinto == recinto)
            return m;
    TManifiesto m;
    m.tipo_transp = tipo_transp;
    m.tipo_manif = tipo_manif;
    m.numero = numero;
    m.fecha = fecha;
    m.recinto = recinto;
    items.append(m);
    return items.last();
}

// Turns the checked rows into the tree and records the key of each association put in it, in the
// same order. A row that fails its check gets an error text and goes into neither, and the
// remaining rows are still handled. ds is left holding the last DS loaded.
TManifiestos armoManifiestos(model::ds_cabezal &ds, QList<FilaAso> &filas, QList<ClaveAso> &enviadas)
{
    TManifiestos lista;
    enviadas.clear();
    for (FilaAso &f : filas) {
        if (!f.marcada)
            continue;
        // The line may have been removed since the association was made.
        if (!ds.Cargo(f.id_ds) || f.lineaDst < 1 || f.lineaDst > ds.lineas.Count()) {
            f.resultado = QStringLiteral("Error: linea DST inexistente");
            continue;
        }
        // The levels are created after the row has passed its checks, so a rejected row leaves no
        // empty manifest, bill or line in the message. The manifest data comes from the DS just
        // loaded, not from the row.
        TManifiesto &m = lista.add_manif(ds.tipo_transp, ds.tipo_manif, ds.ManDes, ds.FechaManDes, ds.depo_manif);
        TLineaConoc &l = m.add_conoc(f.conoc).add_linea(f.linea);
        TAsociacion a;
        a.tipo_doc = 34;
        a.nro_doc = QString::number(ds.ds);
        a.aduana = ds.CodAdu;
        a.ano = ds.AnoEnv;
        a.serie = f.lineaDst;
        // Reduced to one capital letter: " baja" becomes "B".
        a.operacion = f.operacion.trimmed().left(1).toUpper();
        a.bultos = f.bultos;
        a.tipo_bulto = ds.lineas.GetItem(f.lineaDst - 1)->TpoBul;
        a.orden = f.orden;
        a.id_ds = f.id_ds;
        l.Asociaciones.append(a);
        // Takes number and year from the loaded DS, the same pair the message carries, so that the
        // references of the answer can be matched against it.
        enviadas.append(ClaveAso{ds.ds, ds.AnoEnv, f.lineaDst, f.conoc, f.linea});
    }
    return lista;
}

QString nroTransaccionAso(const QString &idLugar, int contador)
{
    return idLugar + ds_mensaje::Z(contador, 14);
}

QString escriboMensajeAso(const TManifiestos &manifiestos, const QString &ns, const QString &ruc,
                            const QDateTime &ahora, const QString &nroTransaccion)
{
    Escritor w;
    // Written by hand because linea does not escape, and ns is a value inside an attribute.
    w.out += QLatin1String("<DAE xmlns=\"");
    model::appendXmlEscaped(w.out, ns);
    w.out += QLatin1String("\">\r\n");
    w.linea("<TipoDocumento>4</TipoDocumento>");
    w.elemento("IdDocumento", ruc);
    // Local form to the second, with no zone, as in 2024-03-05T14:07:09; the quotes in the pattern
    // keep the T literal.
    w.elemento("FechaHoraDocumentoElectronico", ahora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    w.linea("<CodigoIntercambio>WS_MANIFIESTO</CodigoIntercambio>");
    w.elemento("NroTransaccion", nroTransaccion);
    w.linea("<Objeto>");
    w.linea("<Manifiestos>");
    for (const TManifiesto &m : manifiestos.items)
        agrego_manifiesto_xml(w, m);
    w.linea("</Manifiestos>");
    w.linea("</Objeto>");
    w.linea("</DAE>");
    return w.out;
}

// Index of the row with these four values, the last one if several match, or -1 when none does.
int busco_item_lista(const QList<FilaAso> &filas, int nroDst, int lineaDst, int conoc, int linea)
{
    int found = -1;
    for (int i = 0; i < filas.size(); ++i) {
        const FilaAso &f = filas.at(i);
        if (f.nroDst == nroDst && f.lineaDst == lineaDst && f.conoc == conoc && f.linea == linea)
            found = i;
    }
    return found;
}

// Applies one response of the answer to the association it names, when that
// is one sent now, and gives its row of resultados the outcome.
static void aplicoRespuesta(model::ds_cabezal &ds, const common::XmlElement &r, const QList<ClaveAso> &enviadas,
                            QList<FilaAso> &resultados)
{
    const QString tipo = texto(r, u"Tipo");
    const QString codigo = texto(r, u"Codigo");
    const QString descripcion = texto(r, u"Descripcion");
    // Codes are stored in capitals so the lookups do not depend on the answer's case. A code that
    // appears twice keeps its last value.
    QHash<QString, QString> refs;
    if (const common::XmlElement *referencias = hijo(r, u"Referencias")) {
        for (const common::XmlElement &ref : referencias->children)
            refs.insert(texto(ref, u"Codigo").toUpper(), texto(ref, u"Valor"));
    }
    if (tipoRespuesta(refs) != QLatin1String("A"))
        return;
    const ClaveAso clave{positivo(refs, "DOCUMENTONUMERO"), positivo(refs, "DOCUMENTOANO"),
                         positivo(refs, "DOCUMENTOITEM"), positivo(refs, "CONOCIMIENTONUMEROSECUENCIAL"),
                         positivo(refs, "LINEANUMERO")};
    // Without all five the response names no association; one not sent now is not ours to change.
    if (!clave.nroDst || !clave.ano || !clave.lineaDst || !clave.conoc || !clave.linea || !enviadas.contains(clave))
        return;
    // The DS is found by number and year and loaded afresh, since ds may hold another one from the
    // previous response. aso below points into this loaded DS, so it must be changed and saved
    // before the next Cargo.
    const int id = ds.doy_codigo_ds_por_nro_ano(clave.nroDst, clave.ano);
    if (id == 0 || !ds.Cargo(id))
        return;
    model::ds_asociacion_dst *aso = ds.asociaciones_dst.getAsoPorConocLinea(clave.lineaDst, clave.conoc, clave.linea);
    if (!aso)
        return;
    QString resultado;
    if (codigo == QLatin1String("1450")) {
        // Code 1450 confirms whatever operation was pending in tipo_reg: A and M end in state 2
        // and numbered, B in state 0 and not numbered. Clearing tipo_reg marks it as done, so a
        // second 1450 for the same association changes no state.
        if (aso->tipo_reg == QLatin1String("A")) {
            aso->estado = 2;
            aso->numerado = true;
            resultado = QStringLiteral("Alta OK");
            aso->tipo_reg.clear();
        } else if (aso->tipo_reg == QLatin1String("B")) {
            aso->estado = 0;
            aso->numerado = false;
            resultado = QStringLiteral("Baja OK");
            aso->tipo_reg.clear();
        } else if (aso->tipo_reg == QLatin1String("M")) {
            aso->estado = 2;
            aso->numerado = true;
            resultado = QStringLiteral("Modificacion OK");
            aso->tipo_reg.clear();
        }
        ds.Salvo();
    } else if (tipo == QLatin1String("S")) {
        // Reached for codes other than 1450, so a response with that code counts as confirmed even
        // if its Tipo is S. The pending operation is dropped here too, and the service's
        // description is shown in the row.
        aso->estado = 4;
        aso->tipo_reg.clear();
        ds.Salvo();
        resultado = QStringLiteral("Error: ") + descripcion;
    }
    const int fila = busco_item_lista(resultados, clave.nroDst, clave.lineaDst, clave.conoc, clave.linea);
    if (fila >= 0)
        resultados[fila].resultado = resultado;
}

void aplicoRespuestaAso(model::ds_cabezal &ds, const QByteArray &respuesta, const QList<ClaveAso> &enviadas,
                          QList<FilaAso> &filas)
{
    // Parsed before any write begins, so an answer that is not XML throws with the database and
    // filas untouched. raiz must stay alive through the loop, because respuestas points into it.
    const common::XmlElement raiz = common::parseXmlElement(respuesta, QStringLiteral("respuesta"));
    const common::XmlElement *respuestas = hijo(raiz, u"Respuestas");
    if (!respuestas)
        return;
    // Every DS of the answer or none: one that another workstation holds
    // leaves the others as they were, and no row with a result. SQLite's
    // commit waits for another workstation's reads of the file, which holds
    // every DS: told by the last one loaded.
    QList<FilaAso> resultados = filas;
    model::escribo(ds.conexion(), model::TrabajoOcupado::Ds, ds.numero, [&] {
        for (const common::XmlElement &r : respuestas->children)
            aplicoRespuesta(ds, r, enviadas, resultados);
    });
    // The outcomes were gathered in a copy and reach the caller's rows just here, after the write
    // has gone through; if escribo throws, filas keeps its old texts.
    filas = resultados;
}

} // namespace norva::ui::dst
