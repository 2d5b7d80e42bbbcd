#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QHash>
#include <QList>
#include <QString>

namespace norva::model {

// One package kind of DUA00016.
struct Tdato
{
    QString codigo;
    QString Cod_Externo;
    QString nombre;
    int granel = 0; // 1: a bulk kind
};

class TDatos
{
public:
    Tdato &add();
    const Tdato &get_item(int i) const { return m_items.at(i); }
    int count() const { return int(m_items.size()); }

private:
    QList<Tdato> m_items;
};

// Package kinds: DUA00016 of the customs database, read once at start in name
// order. The constructor adds the bulk mark when the database lacks it.
class bultos
{
public:
    explicit bultos(common::DBConn &db);

    // The last kind (in name order) with that code or name decides.
    QString doy_nombre(const QString &c) const;
    QString doy_codigo(const QString &n) const;
    // Names, and codes, in name order: item i of both is the same kind. The only one is selected.
    void cargo_combo_nombre(common::ComboItems &combo) const;
    void cargo_combo_codigo(common::ComboItems &combo) const;

    bool es_granel(const QString &tipo_bulto) const;
    // Names, each with its code as item data.
    void cargo_combo_conCodigoNombre(common::ComboItems &combo) const;
    // Three blanks when no row has the name.
    QString doy_codigo_ext(const QString &nom) const;
    void grabo_cod_ext(const QString &cod, const QString &cod_ext);
    QString doy_nombre_ext(const QString &cod) const;
    void CargoLv(ListRows &lv) const;
    bool EstaDuplicado(const QString &cod) const;
    void Elimino(const QString &cod, const QString &cod_ext);

    const TDatos &datos() const { return m_datos; }

private:
    const Tdato *lastWithCode(const QString &c) const;

    mutable common::TKorQuery cons;
    TDatos m_datos;
    QHash<QString, int> m_lastByCode;
    QHash<QString, int> m_lastByName;
};

} // namespace norva::model
