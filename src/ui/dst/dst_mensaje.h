#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui::dst {

// The association message tree: manifest, bill of lading, bill line, and the
// DST lines associated with each bill line. Each add_ returns the existing item
// with the same key or appends a new one (add of TAsociaciones always appends).
struct TAsociacion
{
    int id_ds = 0;
    int tipo_doc = 0;
    QString nro_doc;
    int aduana = 0;
    int ano = 0;
    int serie = 0;
    int orden = 0;
    QString operacion;
    double bultos = 0;
    QString tipo_bulto;
};

struct TLineaConoc
{
    int linea = 0;
    QList<TAsociacion> Asociaciones;
};

struct TConocimiento
{
    int nro_dna = 0;
    QList<TLineaConoc> Lineas;
    TLineaConoc &add_linea(int linea);
};

struct TManifiesto
{
    int tipo_transp = 0;
    int tipo_manif = 0;
    QString numero;
    QString fecha;
    int recinto = 0;
    QList<TConocimiento> conocimientos;
    TConocimiento &add_conoc(int nro_dna);
};

struct TManifiestos
{
    QList<TManifiesto> items;
    TManifiesto &add_manif(int tipo_transp, int tipo_manif, const QString &numero, const QString &fecha,
                           int recinto);
};

// One row of the send list: what its columns say, whether it is checked and
// its result text.
struct FilaAso
{
    int id_ds = 0;
    QString numero;
    int nroDst = 0;
    int lineaDst = 0;
    int orden = 0;
    int conoc = 0;
    int linea = 0;
    double bultos = 0;
    QString operacion; // "Alta", "Baja", "Modificacion" or "Sin Operacion"
    bool marcada = false;
    QString resultado;
};

// What names one association in the message and in its answer.
struct ClaveAso
{
    int nroDst = 0;
    int ano = 0;
    int lineaDst = 0;
    int conoc = 0;
    int linea = 0;
    bool operator==(const ClaveAso &) const = default;
};

// Builds the tree from the checked rows in order, loading each row's DS into
// ds. A row whose DS or DST line no longer exists is left out with the result
// "Error: linea DST inexistente". enviadas gets the key of every association put in.
TManifiestos armoManifiestos(model::ds_cabezal &ds, QList<FilaAso> &filas, QList<ClaveAso> &enviadas);

// The text of the association message ("WS_MANIFIESTO"), one element per
// line ended by CR LF. Every value is escaped; characters outside ISO-8859-1
// become character references.
QString escriboMensajeAso(const TManifiestos &manifiestos, const QString &ns, const QString &ruc,
                            const QDateTime &ahora, const QString &nroTransaccion);

// The transaction number: the place id and the message counter in 14 digits.
QString nroTransaccionAso(const QString &idLugar, int contador);

// Applies the relay's answer (its octets, decoded as the document declares)
// to the associations of enviadas, storing each affected DS through ds in one
// transaction, and writes the result into the matching row of filas. When
// another workstation holds one of the DSs, it raises the DbError that says
// so, with nothing stored and filas as they were. A response about the
// shipping agency, about an association not in enviadas, lacking one of its
// five references or with one of them 0 or less, is skipped. Throws
// common::XmlError when the answer is not XML.
void aplicoRespuestaAso(model::ds_cabezal &ds, const QByteArray &respuesta, const QList<ClaveAso> &enviadas,
                          QList<FilaAso> &filas);

// The list item (last one) with that DST number, DST line, bill and bill line; -1 when none.
int busco_item_lista(const QList<FilaAso> &filas, int nroDst, int lineaDst, int conoc, int linea);

} // namespace norva::ui::dst
