#pragma once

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
};

PedidoServicio pidoServicio(const QString &url);

} // namespace norva::ui
