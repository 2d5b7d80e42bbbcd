/*
 * Fetches a URL over HTTPS and sorts the outcome into no answer, a status other than 200, or a
 * body; motivoFallo then words a failed outcome for the user.
 */
#include "consulta_servicio.h"

#include "sin_respuesta.h"

#include <common/http/https_client.h>

namespace norva::ui {

PedidoServicio pidoServicio(const QString &url)
{
    PedidoServicio pedido;
    // The client's own time-outs bound the wait, its size limit the answer.
    common::THttpsClient cliente;
    cliente.Get(url);
    pedido.estado = cliente.httpRes;
    pedido.falla = cliente.failure();
    if (cliente.httpRes == 0)
        pedido.fallo = cliente.errorText().isEmpty() ? QStringLiteral("sin respuesta") : cliente.errorText();
    else if (cliente.httpRes != 200)
        pedido.fallo = QStringLiteral("el servicio respondió con el estado HTTP %1").arg(cliente.httpRes);
    else
        pedido.cuerpo = cliente.OutputStream();
    return pedido;
}

QString motivoFallo(const PedidoServicio &pedido, const QString &url)
{
    // falla gives the reason only while estado is 0; once the server has answered, its status is
    // the reason.
    if (pedido.estado == 0)
        return motivoSinRespuesta(pedido.falla, url);
    return QStringLiteral("el servidor %1 respondió con el estado HTTP %2")
        .arg(servidorDe(url), QString::number(pedido.estado));
}

} // namespace norva::ui
