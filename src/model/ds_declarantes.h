#pragma once

#include <common/combo_items.h>

#include <QString>

namespace norva::model {

class config_ds;

// Who declares. Under this program ("NORVA") the one declarant is the sender
// of the configuration row; under any other program there is none.
class ds_declarantes
{
public:
    // origen: the host program's name, as the DS header holds it.
    ds_declarantes(config_ds &config, const QString &origen);

    // Fills the combo with the declarant names and selects the only one; the
    // configuration row is read again on every call.
    void cargo_combo(common::ComboItems &combo);
    // The sender RUC, whatever the name.
    QString doy_ruc(const QString &nombre);
    // The notification address: setting "CORREO" of section "VAN" of "NORVA.INI".
    QString doyCorreo(const QString &nombre) const;
    // Lookups between a declarant's RUC and name or code, which this program
    // does not keep: always empty and 0.
    QString doy_nombre(const QString &rut) const;
    int doy_codigo(const QString &nombre) const;

private:
    bool esNorva() const;

    config_ds &m_config;
    QString m_origen;
};

} // namespace norva::model
