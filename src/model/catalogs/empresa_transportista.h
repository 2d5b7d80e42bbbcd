#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// The user's carriers (DUA00062 of the DS database), keyed by name, with one
// current record in public fields.
class empresa_transportista
{
public:
    explicit empresa_transportista(common::DBConn &db);

    void Crear_Tablas();
    QString doy_ruc(const QString &nom) const;
    QString doy_codigo(const QString &nom) const { return doy_ruc(nom); }
    QString doy_nombre(const QString &nro_ruc) const;
    // Loads the carrier into the fields; False leaves the fields as they were.
    bool cargo(const QString &nom);
    // Inserts the name when absent, then writes the other fields over the row.
    void salvo();
    void borro_empresa(const QString &nom);
    // Names by name; nothing selected.
    void cargo_combo(common::ComboItems &combo) const;

    QString nombre;
    QString direccion;
    QString ruc;
    int tipo_doc = 0;
    QString mail;

private:
    mutable common::TKorQuery cons;
};

} // namespace norva::model
