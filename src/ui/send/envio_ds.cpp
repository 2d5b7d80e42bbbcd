/*
 * Sends a list of DSs to customs one at a time and turns each answer into a result row. A run
 * finds the certificate, unlocks its key and reloads the counters, in that order; then each DS is
 * loaded, signed, posted and updated from the answer. The same DS, error list, signer and relay
 * client serve every turn, so a DS must be finished before the next one is loaded. Once the loop
 * runs, ordinary exceptions become failed rows instead of ending the batch.
 */
#include "envio_ds.h"

#include <common/clock.h>
#include <common/cp1252.h>
#include <common/db/transaction.h>
#include <common/http/https_client.h>
#include <common/presenter.h>
#include <common/settings.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_element.h>
#include <exchange/ds_configuracion.h>
#include <exchange/exchange_errors.h>
#include <exchange/private_files.h>
#include <exchange/stored_certificate.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>
#include <model/dss_errores.h>
#include <model/escribo.h>
#include <ui/master/master_checks.h>
#include <ui/sin_respuesta.h>


#include <exception>
#include <stdexcept>

namespace norva::ui::send {

namespace {

// Declarant document type of the sender (RUC).
constexpr int kTipoDocumentoRuc = 4;

const QString kEnProceso = QStringLiteral("Mensaje en proceso, consulte m\u00e1s tarde");

// The trimmed text of a child element that holds text only; empty otherwise.
QString textoHijo(const common::XmlElement &elemento, QStringView nombre)
{
    const common::XmlElement *hijo = elemento.child(nombre);
    // An element with children of its own counts as empty, the same as a missing one, so callers
    // cannot tell the two apart.
    if (!hijo || !hijo->children.isEmpty())
        return QString();
    return hijo->text.trimmed();
}

// A DS number is a positive whole number that fits the column.
std::optional<int> numeroDs(const QString &texto)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    // toInt clears ok for empty text, for text such as "12a" and for values beyond int, such as
    // "3000000000"; "0" and "-5" parse but are refused here.
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QString textoExcepcion(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// A row's result is read in its column: a long text is cut there, and shown
// whole in the cell's tool tip.
constexpr qsizetype kLargoResultado = 90;

QString corto(const QString &texto)
{
    // The ellipsis counts toward the limit: a text of 90 characters stays as it is, one of 120
    // becomes its first 89 plus the ellipsis.
    return texto.size() <= kLargoResultado ? texto : texto.left(kLargoResultado - 1) + QChar(0x2026);
}

// The row of a post that got no answer: what kept it, and where. Only a
// time-out, or an answer cut short, may have reached customs.
void sinRespuesta(const exchange::TSoapDNA &soap, FilaEnvio &fila)
{
    using common::TransportFailure;
    const QString motivo = motivoSinRespuesta(soap.transportFailure, soap.url);
    // There is no default label: a failure kind added to the enum but not here would leave the row
    // as SinEfecto with an empty result.
    switch (soap.transportFailure) {
    case TransportFailure::Refused:
    case TransportFailure::NoConnection:
    case TransportFailure::UnknownHost:
    case TransportFailure::Tls:
        fila.desenlace = Desenlace::Fallido;
        fila.resultado = QStringLiteral("Error: ") + motivo;
        break;
    case TransportFailure::TimedOut:
    case TransportFailure::None:
    case TransportFailure::Other:
        fila.desenlace = Desenlace::Desconocido;
        // The reason opens the sentence here, so its first letter is raised; after "Error: " above
        // it stays as given.
        fila.resultado = motivo.left(1).toUpper() + motivo.mid(1)
                         + QStringLiteral(": resultado desconocido, reenv\u00ede la DS");
        break;
    }
    // Both values go into one arg call, which replaces the markers in a single pass: a "%2" inside
    // the URL, as in "%20", is not taken for a marker. The result in front lies outside that call,
    // so its text is not scanned either.
    fila.detalle = fila.resultado + QStringLiteral("\nNo lleg\u00f3 respuesta de Aduana a %1: %2")
                                        .arg(soap.url, soap.transportError);
}

} // namespace

QList<RespuestaRelay> leoRespuesta(const QByteArray &respuesta)
{
    // Text that is no XML throws here; envioUno catches it apart from other errors, so as to save
    // the DS before reporting.
    const common::XmlElement raiz = common::parseXmlElement(respuesta, QStringLiteral("respuesta de Aduana"));
    QList<RespuestaRelay> respuestas;
    const common::XmlElement *lista = raiz.child(u"Respuestas");
    // An empty list makes aplicoRespuestas change nothing in the DS and return SinEfecto.
    if (!lista)
        return respuestas;
    // Children are taken whatever their element name; one without the expected fields gives a
    // response of empty strings, which matches no code later.
    for (const common::XmlElement &r : lista->children) {
        RespuestaRelay leida;
        leida.Tipo = textoHijo(r, u"Tipo");
        leida.Codigo = textoHijo(r, u"Codigo");
        leida.Descripcion = textoHijo(r, u"Descripcion");
        leida.Ayuda = textoHijo(r, u"Ayuda");
        if (const common::XmlElement *referencias = r.child(u"Referencias")) {
            for (const common::XmlElement &referencia : referencias->children) {
                if (textoHijo(referencia, u"Codigo") == QLatin1String("NRO_DS")) {
                    leida.nroDs = textoHijo(referencia, u"Valor");
                    // The first "NRO_DS" reference wins, even if its value is empty or unusable.
                    break;
                }
            }
        }
        respuestas.append(leida);
    }
    return respuestas;
}

Aplicacion aplicoRespuestas(model::ds_cabezal &ds, model::dss_errores &errores,
                             const QList<RespuestaRelay> &respuestas, const QDate &hoy)
{
    // The state the answer sets and the errors that explain it are stored
    // together: a run that ends later leaves no DS in error without them.
    common::JoinableTransaction tx(errores.conexion());
    Aplicacion a;
    // Responses act in document order on the same DS, each over what the one before left. An "S"
    // response followed by a good "2599" records the error, yet ends with estado 3 and Numerado.
    for (const RespuestaRelay &r : respuestas) {
        if (r.Codigo == QLatin1String("DD13")) {
            // Keeps the send and transaction numbers for the next send.
            ds.Salvo();
            a = {Desenlace::EnProceso, kEnProceso};
            // Skips the tests below, so a "DD13" never records an error, whatever its Tipo.
            continue;
        }
        // This test and those below are independent, not a chain: a response of Tipo "S" that also
        // has one of the codes runs both blocks, and the later one sets the result.
        if (r.Tipo == QLatin1String("S")) {
            ds.estado = 4;
            errores.agrego_error(ds.Id, r.Codigo, r.Descripcion, r.Ayuda, r.Tipo);
            ds.Salvo();
            a = {Desenlace::ConError, QStringLiteral("Error: ") + r.Descripcion + QStringLiteral(" - ") + r.Ayuda};
        }
        if (r.Codigo == QLatin1String("2599")) {
            // With "NRO_DS" 120345 the DS is numbered 120345; with "0" or nothing the DS is left
            // as it was and only the result changes.
            if (const std::optional<int> n = numeroDs(r.nroDs)) {
                ds.numerar_ds(ds.Id, *n, hoy);
                // The DS in memory as stored, so a later save keeps the number.
                ds.ds = *n;
                ds.numerado = hoy;
                ds.estado = 3;
                // These clear in memory what belonged to the finished send; numerar_ds has already
                // done the storing, which is why no Salvo follows as it does for the other codes.
                ds.idtransaccion.clear();
                for (int i = 0; i < ds.lineas.Count(); ++i)
                    ds.lineas.GetItem(i)->TipoReg.clear();
                a = {Desenlace::Numerado, QStringLiteral("Numerado OK -  Nro DNA: ") + QString::number(*n)};
            } else {
                a = {Desenlace::ConError,
                     QStringLiteral("Error: respuesta de numeracion sin NRO_DS valido (\"%1\")").arg(r.nroDs)};
            }
        }
        if (r.Codigo == QLatin1String("2598")) {
            // The reset comes before Salvo so that the stored DS is the new one.
            ds.vuelvo_a_nueva();
            ds.Salvo();
            a = {Desenlace::Eliminado, QStringLiteral("Eliminado OK")};
        }
        if (r.Codigo == QLatin1String("3225")) {
            ds.estado = 3;
            // The modification has been accepted, so its type and transaction number are cleared
            // before the save.
            ds.SetTipoReg(QString());
            ds.idtransaccion.clear();
            ds.Salvo();
            a = {Desenlace::Modificado, QStringLiteral("Modificado OK")};
        }
    }
    try {
        // Runs for every answer, even one without errors. The commit must stay last: an exception
        // on the way here leaves the transaction uncommitted, and envioUno shows it in the row.
        errores.salvo(ds.Id);
        tx.commit();
    } catch (const common::DbError &e) {
        // The saves above tell their own; the errors and the commit are the DS's too.
        throw model::ocupado(e, model::TrabajoOcupado::Ds, ds.numero);
    }
    return a;
}

// Copies a bundle of references, not the objects, so the shared objects must outlive this one.
EnvioDs::EnvioDs(const FuentesEnvio &fuentes)
    : m_fuentes(fuentes)
{}

QString EnvioDs::carpetaDepuracion()
{
    return exchange::TSoapDNA::intercambioFolder();
}

bool EnvioDs::modoDepuracion()
{
    return exchange::isPlainFile(carpetaDepuracion() + QStringLiteral("/ws.dat"));
}

bool cargoCertificadoFirma(exchange::TX509Certificate &certificado, exchange::TX509Signer &firmador,
                             const exchange::ds_configuracion &configuracion, const QString &ruc)
{
    // A non-empty serial number is the sign that a certificate is loaded, so later runs with the
    // same object skip the lookup and the signer setup.
    if (!certificado.SerialNumber().isEmpty() || configuracion.usar_firmador_externo)
        return true;
    // The setting holds the certificate's common name, not a path; the lookup below goes by that
    // name.
    const QString nombre = common::ReadUserSetting(master::claveCertificado(ruc));
    if (!certificado.LoadByCommonName(nombre)) {
        common::ShowError(QStringLiteral("No se encontro certificado Digital de ") + nombre);
        return false;
    }
    if (!certificado.HasPrivateKey()) {
        common::ShowError(QStringLiteral("Certificado no tiene clave privada"));
        return false;
    }
    firmador.AssignX509Certificate(certificado, true, false);
    firmador.SetAddX509Certificate(true);
    return true;
}

bool desbloqueoClaveFirma(const exchange::TX509Certificate &certificado,
                            const exchange::ds_configuracion &configuracion)
{
    if (configuracion.usar_firmador_externo || !certificado.cert)
        return true;
    using Unlock = exchange::StoredCertificate::Unlock;
    const QString nombre = certificado.Subject().CommonName;
    QString motivo;
    // Only Unlocked returns from inside the switch. The other outcomes just choose the reason, so
    // that they share the one message below.
    switch (certificado.cert->unlockPrivateKey()) {
    case Unlock::Unlocked:
        return true;
    case Unlock::Cancelled:
        motivo = QStringLiteral("no se ingres\u00f3 la clave del certificado ") + nombre;
        break;
    case Unlock::Refused:
        motivo = QStringLiteral("la clave del certificado %1 no es correcta (%2 intentos)")
                     .arg(nombre)
                     .arg(exchange::kPassPhraseTries);
        break;
    case Unlock::NoKey:
    case Unlock::Unreadable:
        motivo = QStringLiteral("no se pudo leer la clave privada del certificado ") + nombre;
        break;
    }
    common::ShowError(QStringLiteral("Env\u00edo cancelado: ") + motivo);
    return false;
}

bool EnvioDs::preparoCertificado(const QString &ruc)
{
    return cargoCertificadoFirma(m_fuentes.certificado, m_fuentes.firmador, m_fuentes.configuracion, ruc);
}

std::optional<QList<FilaEnvio>> EnvioDs::enviar(const QString &declarante, const QStringList &numeros,
                                                bool *sinClave)
{
    // Cleared first, so that nullopt with false means the certificate step failed, and an old
    // value in the caller's variable cannot mislead.
    if (sinClave)
        *sinClave = false;
    // Read once for the run: adding or removing the switch file meanwhile does not change the DSs
    // still to go.
    const bool depuracion = modoDepuracion();
    // The copies are for the user alone, whatever the folder was found as.
    if (depuracion && !exchange::makePrivateFolder(carpetaDepuracion()))
        throw std::runtime_error(("cannot use the debug folder " + carpetaDepuracion()).toStdString());
    const QString ruc = m_fuentes.declarantes.doy_ruc(declarante);
    // Must precede the unlock, which works on the certificate that this call loads.
    if (!preparoCertificado(ruc))
        return std::nullopt;
    // Asked once for the run, before any number is drawn.
    if (!numeros.isEmpty() && !desbloqueoClaveFirma(m_fuentes.certificado, m_fuentes.configuracion)) {
        if (sinClave)
            *sinClave = true;
        // An empty list does not come here: it asks for no pass phrase and ends as an empty list
        // of rows, which is not the same as nullopt.
        return std::nullopt;
    }
    // Reloaded on each run, before idlugar is read, so that the messages carry the stored value
    // and not one from an earlier load.
    m_fuentes.config.cargo();
    const QString idLugar = m_fuentes.config.idlugar;

    // Each DS's errors are stored with its answer, so nothing is left to store at the end.
    m_fuentes.errores.Clear();
    QList<FilaEnvio> filas;
    for (int i = 0; i < numeros.size(); ++i) {
        bool detener = false;
        const FilaEnvio fila = envioUno(numeros.at(i), ruc, idLugar, depuracion, detener);
        // The row of the DS at which the user stopped is dropped: stopping at the third of five
        // returns two rows.
        if (detener)
            break;
        filas.append(fila);
        if (alAvanzar)
            alAvanzar(i, fila);
    }
    return filas;
}

FilaEnvio EnvioDs::envioUno(const QString &numero, const QString &ruc, const QString &idLugar, bool depuracion,
                             bool &detener)
{
    // This is the shared DS, not a copy: Cargo below replaces whatever it held, and it still holds
    // this DS after the return.
    model::ds_cabezal &ds = m_fuentes.ds;
    FilaEnvio fila;
    fila.numero = numero;
    // Fills the row and also returns it, so that a step before the post can leave with it while
    // later steps ignore the value and go on to the end. For a text of 120 characters the result
    // is cut to 90 after "Error: " and detalle keeps it whole; a short text without a cause leaves
    // detalle empty.
    const auto fallo = [&fila](const QString &texto, const QString &detalle = QString()) {
        fila.desenlace = Desenlace::Fallido;
        fila.resultado = QStringLiteral("Error: ") + corto(texto);
        if (!detalle.isEmpty())
            fila.detalle = QStringLiteral("Error: ") + texto + u'\n' + detalle;
        else
            fila.detalle = corto(texto) != texto ? QStringLiteral("Error: ") + texto : QString();
        return fila;
    };
    try {
        fila.id = ds.doy_id_por_numero(numero);
        // Id 0 means that no DS has this reference. The row keeps nroDs at -1, since nothing was
        // loaded.
        if (fila.id == 0 || !ds.Cargo(fila.id)) {
            fila.desenlace = Desenlace::NoCargado;
            return fila;
        }
    } catch (const std::exception &e) {
        // Nothing of it was sent: the others go on.
        return fallo(QStringLiteral("no se pudo cargar la DS: ") + textoExcepcion(e));
    }
    // Set already here so that the early returns below carry the number the DS had; it is read
    // again after the answer.
    fila.nroDs = ds.ds;

    QString firmado;
    try {
        const model::ds_mensaje_fuentes fuentes{m_fuentes.config, m_fuentes.transportistas,
                                                m_fuentes.consignatarios, m_fuentes.declarantes};
        const QString mensaje = ds.mensaje_para_envio(kTipoDocumentoRuc, ruc, idLugar, fuentes);
        const exchange::ds_configuracion &conf = m_fuentes.configuracion;
        // The external signer takes the message as text, the internal one as a parsed document; a
        // parse failure ends in the same catch as a signing failure.
        if (conf.usar_firmador_externo) {
            firmado = m_fuentes.firmador.Firmador_extermo(conf.Id_firmador_externo, conf.Addr_firmador_externo,
                                                               mensaje);
        } else {
            common::XmlDocPtr xml = common::parseXml(mensaje.toUtf8(), QStringLiteral("mensaje DAE"));
            firmado = m_fuentes.firmador.SignXml(xml);
        }
        // Written before the question below, so the user can read the message before agreeing to
        // post it. A failure here stops this DS, unlike that of the answer's copy.
        if (depuracion)
            exchange::writePrivateFile(carpetaDepuracion() + QStringLiteral("/DAEMS.xml"),
                                       common::toCp1252(firmado) + "\r\n");
    } catch (const std::exception &e) {
        // Nothing was posted.
        return fallo(textoExcepcion(e));
    }
    if (depuracion && !common::AskConfirm(QStringLiteral("Continuar con el envio"))) {
        detener = true;
        return fila;
    }

    exchange::TSoapDNA &soap = m_fuentes.soap;
    const exchange::ds_configuracion &conf = m_fuentes.configuracion;
    try {
        // An exception here is reported as not sent. A failed connection does not come that way:
        // it shows as an empty answer with httpRes 0, handled below. ArchiveError needs its own
        // handler first, because the std::exception one would catch it too.
        soap.RequestSoapDna(QStringLiteral("MS"), {firmado}, conf.userdna, conf.passdna, false);
    } catch (const exchange::ArchiveError &e) {
        return fallo(QStringLiteral("no se envi\u00f3: no se pudo guardar el archivo de intercambio"), textoExcepcion(e));
    } catch (const std::exception &e) {
        return fallo(QStringLiteral("no se envi\u00f3: ") + textoExcepcion(e));
    }
    const QByteArray respuesta = soap.ResponseStream;

    // Copies that could not be kept; the answer is applied all the same.
    QStringList sinCopia;
    if (!soap.archiveError.isEmpty())
        sinCopia << soap.archiveError;
    if (depuracion) {
        try {
            exchange::writePrivateFile(carpetaDepuracion() + QStringLiteral("/DAEMSRESP.xml"), respuesta);
        } catch (const std::exception &e) {
            // Only noted, not reported as a failure: customs has already answered, and leaving now
            // would lose what the answer says about the DS.
            sinCopia << textoExcepcion(e);
        }
    }

    try {
        // Tested before parsing, because an empty answer would otherwise throw as unreadable XML.
        // With httpRes 0 no HTTP answer came and the outcome depends on the transport failure;
        // with a status, such as 500, the row fails and names it.
        if (respuesta.trimmed().isEmpty()) {
            // The DS keeps the numbers it went out with, stored before the post.
            ds.Salvo();
            if (soap.httpRes == 0)
                sinRespuesta(soap, fila);
            else
                fallo(QStringLiteral("respuesta vacia de Aduana (HTTP %1)").arg(soap.httpRes));
        } else {
            QList<RespuestaRelay> respuestas;
            bool legible = true;
            try {
                respuestas = leoRespuesta(respuesta);
            } catch (const common::XmlError &e) {
                // Saves the DS as for an empty answer. If this save throws, the outer catch
                // reports that instead.
                ds.Salvo();
                legible = false;
                fallo(QStringLiteral("respuesta ilegible de Aduana (HTTP %1): %2")
                          .arg(soap.httpRes)
                          .arg(textoExcepcion(e)));
            }
            if (legible) {
                // The HTTP status is not consulted: a readable body is applied whatever status
                // came with it.
                const Aplicacion a = aplicoRespuestas(ds, m_fuentes.errores, respuestas, common::now().date());
                fila.desenlace = a.desenlace;
                fila.resultado = a.resultado;
            }
        }
    } catch (const std::exception &e) {
        fallo(textoExcepcion(e));
    }
    // Read after the answer was applied, so a DS just numbered shows its new number.
    fila.nroDs = ds.ds;
    if (!sinCopia.isEmpty()) {
        const auto conAviso = [](QString &linea) {
            linea += (linea.isEmpty() ? QString() : QStringLiteral(" - "))
                     + QStringLiteral("no se guard\u00f3 la copia de la respuesta");
        };
        // The notice ends the result's line in the whole text too; the causes follow.
        QStringList lineas = fila.textoEntero().split(u'\n');
        // The lines were taken from the row before the notice was added to its result; taken
        // afterwards, they could carry it twice. With "Modificado OK" and the cause "disk full",
        // the result becomes "Modificado OK - " plus the notice, and detalle holds that line
        // followed by "disk full".
        conAviso(lineas.first());
        conAviso(fila.resultado);
        fila.detalle = (lineas + sinCopia).join(u'\n');
    }
    return fila;
}

} // namespace norva::ui::send
