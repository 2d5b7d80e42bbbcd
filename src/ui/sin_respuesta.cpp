/*
 * Turns a transport failure into a Spanish phrase naming the server that gave no answer.
 * motivoSinRespuesta picks the wording by failure kind, after servidorDe has cut the address down
 * to its host and port.
 */
#include "sin_respuesta.h"

namespace norva::ui {

QString servidorDe(const QString &url)
{
    QStringView resto(url);
    if (const qsizetype esquema = resto.indexOf(u"://"); esquema >= 0)
        resto = resto.mid(esquema + 3);
    // Cut before the account is sought, so an @ in the path is not taken for its end. Without a
    // slash indexOf gives -1, and left(-1) keeps the whole view.
    resto = resto.left(resto.indexOf(u'/'));
    if (const qsizetype cuenta = resto.lastIndexOf(u'@'); cuenta >= 0)
        resto = resto.mid(cuenta + 1);
    return resto.toString();
}

QString motivoSinRespuesta(common::TransportFailure falla, const QString &url)
{
    using common::TransportFailure;
    const QString servidor = servidorDe(url);
    switch (falla) {
    case TransportFailure::Refused:
        return QStringLiteral("conexi\u00f3n rechazada por ") + servidor;
    case TransportFailure::NoConnection:
        return QStringLiteral("no se pudo conectar con ") + servidor;
    case TransportFailure::UnknownHost:
        return QStringLiteral("no se encontr\u00f3 el servidor ") + servidor;
    case TransportFailure::Tls:
        return QStringLiteral("fall\u00f3 la conexi\u00f3n segura con ") + servidor;
    case TransportFailure::TimedOut:
        return QStringLiteral("sin respuesta de %1 (tiempo agotado)").arg(servidor);
    case TransportFailure::None:
    case TransportFailure::Other:
        break;
    }
    return QStringLiteral("sin respuesta de ") + servidor;
}

} // namespace norva::ui
