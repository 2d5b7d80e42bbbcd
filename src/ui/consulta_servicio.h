#pragma once

#include <common/http/https_client.h>

#include <QByteArray>
#include <QString>

namespace norva::ui {

// One GET to a lookup service through the HTTPS client, bounded by its
// time-outs and answer limit.
struct PedidoServicio
{
    int estado = 0;     // HTTP status; 0 when no answer came
    QByteArray cuerpo;  // the answer's octets
    QString fallo;      // why there is no usable answer (not 200); empty otherwise
    // Why no answer came, when estado is 0.
    common::TransportFailure falla = common::TransportFailure::None;
};

PedidoServicio pidoServicio(const QString &url);

// Why the request to url gave no usable answer, in the user's words and
// naming its server: motivoSinRespuesta, or the status the server answered.
// The client's own text stays in fallo.
QString motivoFallo(const PedidoServicio &pedido, const QString &url);

} // namespace norva::ui
