/*
 * Answers who the declarant is from the host program's name, taken once at construction. Under
 * NORVA the name and RUC come from the configuration row and the address from the settings file;
 * otherwise the results are empty. The config_ds is held by reference and must outlive this
 * object.
 */
#include "ds_declarantes.h"

#include "config_ds.h"

#include <common/settings.h>

namespace norva::model {

ds_declarantes::ds_declarantes(config_ds &config, const QString &origen)
    : m_config(config)
    , m_origen(origen)
{
}

bool ds_declarantes::esNorva() const
{
    return m_origen == QLatin1String("NORVA");
}

void ds_declarantes::cargo_combo(common::ComboItems &combo)
{
    combo.clear();
    if (esNorva()) {
        m_config.cargo();
        combo.add(m_config.nombre);
    }
    combo.selectSingle();
}

QString ds_declarantes::doy_ruc(const QString &)
{
    if (!esNorva())
        return QString();
    // Reads the row again so that the RUC reflects the stored configuration at the time of the
    // call.
    m_config.cargo();
    return m_config.ruc;
}

QString ds_declarantes::doyCorreo(const QString &) const
{
    if (!esNorva())
        return QString();
    return common::ReadIniSetting(QStringLiteral("NORVA.INI"), QStringLiteral("VAN"), QStringLiteral("CORREO"));
}

QString ds_declarantes::doy_nombre(const QString &) const
{
    return QString();
}

int ds_declarantes::doy_codigo(const QString &) const
{
    return 0;
}

} // namespace norva::model
