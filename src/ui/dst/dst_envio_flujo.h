#pragma once

#include "dst_mensaje.h"

#include <QList>
#include <QString>

namespace norva::model {
class config_ds;
class ds_cabezal;
class ds_declarantes;
} // namespace norva::model

namespace norva::exchange {
class ds_configuracion;
class TSoapDNA;
class TX509Certificate;
class TX509Signer;
} // namespace norva::exchange

namespace norva::ui::dst {

// What the association send uses: the shared DS header, counters, declarants,
// certificate, signer and relay client.
struct EnvioAsoFuentes
{
    model::ds_cabezal &ds;
    model::config_ds &config;
    model::ds_declarantes &declarantes;
    exchange::TX509Certificate &certificado;
    exchange::TX509Signer &firmador;
    exchange::ds_configuracion &configuracion;
    exchange::TSoapDNA &soap;
};

// The debug copy of the last association message: the exchange archive's
// per-user folder, file "asows.xml".
QString archivoCopiaAso();

// Loads the signing certificate named "CERT" + ruc in the user's settings,
// unless one is loaded already or the external signer is in use. Shows the
// error and returns false when there is none or it has no private key.
bool cargoCertificado(const EnvioAsoFuentes &f, const QString &ruc);

// The whole send of the checked rows of filas for declarante: certificate,
// message, signature, debug copy, post as "MANIF" and the answer applied.
// Every failure is shown; returns false when nothing was posted. *sinClave,
// when asked for, says whether it stopped at the pass phrase, before any
// number was drawn, so that another try may send.
bool envioAsociaciones(const EnvioAsoFuentes &f, const QString &declarante, QList<FilaAso> &filas,
                       bool *sinClave = nullptr);

} // namespace norva::ui::dst
