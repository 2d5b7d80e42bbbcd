/*
 * Holds the decisions behind the master-data dialogs without touching a widget. The controlo
 * functions take what was entered and answer with the first failed check, as a message and a field
 * name, or with nothing when the input passes. Beside them stand the consignee search, the key and
 * error wording for certificates, the web address setting and the number format. Only
 * usoComaDecimal changes state for the whole process.
 */
#include "master_checks.h"

#include <common/db/kor_query.h>
#include <common/settings.h>
#include <exchange/exchange_errors.h>
#include <model/catalogs/tipo_doc.h>

#include <QLocale>
#include <QUrl>

namespace norva::ui::master {

namespace {

// Blanks alone count as empty, so three spaces fail a required field just as no text does.
bool vacio(const QString &texto)
{
    return texto.trimmed().isEmpty();
}

} // namespace

std::optional<Rechazo> controloTransportista(const TransportistaOk &f)
{
    if (vacio(f.nombre))
        return rechazo(QStringLiteral("Ddebe ingresar Nombre de Empresa"), QStringLiteral("nombre"));
    if (!f.tipoElegido)
        return rechazo(QStringLiteral("Debe seleccionar tipo de documento"), QStringLiteral("tipo"));
    if (vacio(f.numero))
        return rechazo(QStringLiteral("Debe ingresar Numero de Documento"), QStringLiteral("ruc"));
    return std::nullopt;
}

std::optional<Rechazo> controloPidoNombre(bool elegido)
{
    return exijo(elegido, QStringLiteral("Debe seleccionar Transportista"), QStringLiteral("Lista"));
}

// existe is asked last, once the required fields are filled, and gets the name as typed, outer
// blanks included. It must hold a callable, since calling an empty std::function throws.
std::optional<Rechazo> controloConsignatario(const ConsignatarioOk &f,
                                              const std::function<bool(const QString &)> &existe)
{
    if (vacio(f.nombre))
        return rechazo(QStringLiteral("Debe ingresar Nombre de Empresa"), QStringLiteral("nombre"));
    if (!f.tipoElegido)
        return rechazo(QStringLiteral("Debe seleccionar tipo de documento"), QStringLiteral("tipo"));
    if (vacio(f.numero))
        return rechazo(QStringLiteral("Debe ingresar Numero de Documento"), QStringLiteral("ruc"));
    if (existe(f.nombre))
        return rechazo(QStringLiteral("Consignatario ya existe."), QStringLiteral("ruc"));
    return std::nullopt;
}

std::optional<Rechazo> controloCertificado(bool elegido)
{
    return exijo(elegido, QStringLiteral("Debe seleccionar un certificado"), QStringLiteral("certificados"));
}

std::optional<Rechazo> controloLugar(bool lugarElegido)
{
    return exijo(lugarElegido, QStringLiteral("Debe definir Lugar"), QStringLiteral("lugares"));
}

// The type always filters; name and number narrow the result only when not blank. Each optional
// clause is added together with its parameter, so the SQL never names one without a value.
QList<common::ListRow> buscoConsignatarios(common::DBConn &db, const model::tipo_doc &tipos, int tipo,
                                            const QString &nombre, const QString &numero)
{
    common::TKorQuery q(db);
    q.SQL << QStringLiteral("Select * from DUA00004") << QStringLiteral("where tipo = :tipo");
    q.ParamByName(QStringLiteral("tipo"), tipo);
    if (!nombre.trimmed().isEmpty()) {
        q.SQL << QStringLiteral("and nombre like :nombre");
        // A percent sign on both sides matches the text anywhere in the name: "sur" finds
        // "Transur".
        q.ParamByName(QStringLiteral("nombre"), QString(u'%' + nombre + u'%'));
    }
    if (!numero.trimmed().isEmpty()) {
        q.SQL << QStringLiteral("and codigo like :codigo");
        q.ParamByName(QStringLiteral("codigo"), QString(u'%' + numero + u'%'));
    }
    q.Open();
    QList<common::ListRow> filas;
    for (; !q.Eof(); q.Next()) {
        common::ListRow fila;
        fila.caption = q.FieldByName(QStringLiteral("nombre")).AsString();
        const int tipoFila = q.FieldByName(QStringLiteral("tipo")).AsInteger();
        fila.subItems << tipos.doy_nombre(tipoFila) << q.FieldByName(QStringLiteral("codigo")).AsString();
        // The row shows the type's name, so its numeric code is kept here.
        fila.stateIndex = tipoFila;
        filas.append(fila);
    }
    q.Close();
    return filas;
}

QString claveCertificado(const QString &ruc)
{
    return QStringLiteral("CERT") + ruc;
}

QString mensajeImportacion(const exchange::CertificateError &error)
{
    using Reason = exchange::CertificateError::Reason;
    switch (error.reason()) {
    case Reason::WrongPassPhrase:
        return QStringLiteral("La clave del certificado no es correcta");
    case Reason::NoPrivateKey:
        return QStringLiteral("El archivo no contiene la clave privada del certificado");
    case Reason::Expired:
        return QStringLiteral("El certificado esta vencido");
    // Leaves the switch for the general text below, which adds the error's own words.
    case Reason::Other:
        break;
    }
    return QStringLiteral("No se pudo importar el certificado: ") + QString::fromUtf8(error.what());
}

QString direccionWeb()
{
    // A setting of blanks alone counts as unset and gives the default address.
    const QString guardada = common::ReadUserSetting(QStringLiteral("WEB")).trimmed();
    return guardada.isEmpty() ? QStringLiteral("https://www.tramacorp.com.uy") : guardada;
}

bool esDireccionWeb(const QString &direccion)
{
    // Strict parsing rejects malformed text instead of repairing it. A bare host name has no
    // scheme, so it is refused, as is an ftp address; upper-case HTTP passes.
    const QUrl url(direccion.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    return url.isValid() && (esquema == QLatin1String("http") || esquema == QLatin1String("https"))
           && !url.host().isEmpty();
}

void usoComaDecimal()
{
    // Spanish (Uruguay) writes 1.234,5: the separators the program has always shown.
    QLocale coma(QLocale::Spanish, QLocale::Uruguay);
    // The default options keep the thousands separator, so 1234.5 is written 1.234,5.
    coma.setNumberOptions(QLocale::DefaultNumberOptions);
    // Only QLocale objects default-constructed after this call pick it up; existing ones keep
    // their format, so it must run before them.
    QLocale::setDefault(coma);
}

} // namespace norva::ui::master
