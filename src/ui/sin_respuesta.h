#pragma once

#include <common/http/https_client.h>

#include <QString>

namespace norva::ui {

// The server of an address as it was written: host and port, without
// scheme, path or account.
QString servidorDe(const QString &url);

// Why a request to url got no answer, in the user's words and naming its
// server: "conexión rechazada por 127.0.0.1:8080", "sin respuesta de
// 127.0.0.1:8080 (tiempo agotado)". Lower case, to follow a colon.
QString motivoSinRespuesta(common::TransportFailure falla, const QString &url);

} // namespace norva::ui
