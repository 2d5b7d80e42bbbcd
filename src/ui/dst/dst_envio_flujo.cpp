#include "dst_envio_flujo.h"

#include <common/clock.h>
#include <common/cp1252.h>
#include <common/presenter.h>
#include <common/xml/xml_doc.h>
#include <exchange/ds_configuracion.h>
#include <exchange/exchange_errors.h>
#include <exchange/private_files.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>
#include <ui/guardo.h>
#include <ui/send/envio_ds.h>

#include <stdexcept>

namespace norva::ui::dst {

namespace {

// The copy holds a signed customs message: only its user reads it, and no
// link put in its place is followed.
bool guardoCopia(const QString &texto)
{
    try {
        if (!exchange::makePrivateFolder(exchange::TSoapDNA::intercambioFolder()))
            return false;
        exchange::writePrivateFile(archivoCopiaAso(), common::toCp1252(texto) + "\r\n");
    } catch (const std::runtime_error &) {
        return false;
    }
    return true;
}

} // namespace

QString archivoCopiaAso()
{
    return exchange::TSoapDNA::intercambioFolder() + QStringLiteral("/asows.xml");
}

bool cargoCertificado(const EnvioAsoFuentes &f, const QString &ruc)
{
    return send::cargoCertificadoFirma(f.certificado, f.firmador, f.configuracion, ruc);
}

bool envioAsociaciones(const EnvioAsoFuentes &f, const QString &declarante, QList<FilaAso> &filas,
                       bool *sinClave)
{
    if (sinClave)
        *sinClave = false;
    const QString ruc = f.declarantes.doy_ruc(declarante);
    if (!cargoCertificado(f, ruc))
        return false;
    if (!send::desbloqueoClaveFirma(f.certificado, f.configuracion)) {
        if (sinClave)
            *sinClave = true;
        return false;
    }
    const QString ns = model::ds_mensaje::namespaceDae();
    if (ns.isEmpty()) {
        common::ShowError(QStringLiteral("No se puede escribir el mensaje de asociaciones: falta el namespace DAE."));
        return false;
    }
    f.config.cargo();
    // The counters another workstation holds: nothing is sent.
    QString nro;
    if (!guardo([&] { nro = nroTransaccionAso(f.config.idlugar, f.config.proximo_mensaje()); }))
        return false;

    QList<ClaveAso> enviadas;
    const TManifiestos manifiestos = armoManifiestos(f.ds, filas, enviadas);
    const QString texto = escriboMensajeAso(manifiestos, ns, ruc, common::now(), nro);

    QString firmado;
    try {
        common::XmlDocPtr doc = common::parseXml(texto.toUtf8(), QStringLiteral("mensaje de asociaciones"));
        firmado = f.firmador.SignXml(doc);
    } catch (const std::exception &e) {
        common::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    if (!guardoCopia(firmado)) {
        common::ShowError(QStringLiteral("No se pudo escribir ") + archivoCopiaAso());
        return false;
    }

    try {
        f.soap.RequestSoapDna(QStringLiteral("MANIF"), {firmado}, QString(), QString(), false);
    } catch (const exchange::ArchiveError &e) {
        // The archive could not keep the request: nothing was posted.
        common::ShowError(QStringLiteral("No se envió el mensaje: ") + QString::fromUtf8(e.what()));
        return false;
    }
    try {
        // The octets as they came: the document says how they are decoded. A
        // DS another workstation holds: no result of the answer is stored.
        guardo([&] { aplicoRespuestaAso(f.ds, f.soap.ResponseStream, enviadas, filas); });
    } catch (const common::XmlError &e) {
        common::ShowError(QString::fromUtf8(e.what()));
    }
    // The answer is applied whatever became of its archive copy.
    if (!f.soap.archiveError.isEmpty())
        common::ShowError(QStringLiteral("No se guardó la copia de la respuesta: ") + f.soap.archiveError);
    return true;
}

} // namespace norva::ui::dst
