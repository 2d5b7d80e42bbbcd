#pragma once

#include <ui/consulta_servicio.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui::dst {

// The DST data service's address for one DST on the base address base.
// Values are percent-encoded, so none can add or shift a query field.
QString urlEstadoDst(const QString &base, const QString &ano_ds, const QString &num_ds);

// True when the state answer reports the DST closed at customs: root / its
// first child element / "ROW_CABEZAL" / "ESTADO_CABEZAL" is exactly "ARC".
// A missing element anywhere on that path is no closing. Throws
// common::XmlError when the answer is not XML.
bool dstCerrada(const QByteArray &respuesta);

// A DST moved to the closed state.
struct DstActualizada
{
    int id = 0;
    QString numero;
    int ds = 0;
    QString ManDes;
};

// What happened to one DST of the list.
struct ResultadoDst
{
    enum Tipo {
        Actualizada, // closed at customs: now in state 7
        SinCambio,   // the answer reports no closing
        NoCargada,   // the DS could not be loaded
        ErrorXml,    // the answer is not XML: left unchanged
        Fallo,       // no usable answer, or a DS another workstation holds: the run stopped here
    };
    int id = 0;
    Tipo tipo = SinCambio;
    QString detalle; // why, for ErrorXml (naming the DST) and Fallo
};

struct ActualizacionDst
{
    QList<ResultadoDst> resultados; // one per DST asked, in list order
    QList<DstActualizada> actualizadas;
    QString fallo; // the failure that stopped the run; empty when it went to the end
    int procesadas() const { return int(resultados.size()); }
    // What the user is told: each unreadable answer and the failure that
    // stopped the run, a line each; empty when there is nothing to tell.
    QString mensaje() const;
};

using PedidoDst = std::function<PedidoServicio(const QString &url)>;

// Asks the DST data service (base address: the SERVIDOR setting) about every
// id of ids in order and moves each DST reported closed to state 7, saving it
// whole as it is stored when the answer comes. After each DST:
// progreso(truncated percentage of the list done); after each update:
// actualizada(the DST). An answer that is not XML leaves its DST unchanged and
// the run goes on; a request without a usable answer stops the run; the DSTs
// updated before keep their new state. Uses ds as its working copy.
ActualizacionDst actualizoEstadosDst(model::ds_cabezal &ds, const QStringList &ids,
                                       const std::function<void(int)> &progreso = {},
                                       const std::function<void(const DstActualizada &)> &actualizada = {},
                                       const PedidoDst &pedido = pidoServicio);

} // namespace norva::ui::dst
