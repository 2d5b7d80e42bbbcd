#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>
#include <common/kor_dataset.h>

#include <QString>

#include <memory>

namespace norva::model {

// Countries: a copy of DUA00007 of the customs database, by name, made at
// start. The constructor adds the two-letter column and the references table
// DUA00007R when the database lacks them.
class TPaises
{
public:
    // where: a row filter of the copy, a program constant (empty for all countries).
    explicit TPaises(common::DBConn &db, const QString &where = QString());

    QString doy_nombre(int codigo) const;
    int doy_codigo(const QString &n) const;
    // Every country, by name, each with its numeric code; the only one is selected.
    void cargo_combo(common::ComboItems &combo) const;
    // The numeric code of a two-letter country code; 0 when none.
    int doy_codigo_por_Codigo_Pais(const QString &pais) const;
    // The first country whose name starts with the typed text (as the
    // database's like compares), to complete an edit box; empty when the
    // text is empty or no name fits.
    QString Pais(const QString &typed) const;

    QString doy_nombre_latu(int codigo) const;
    QString doy_codigo_pais_DGI(int codigo) const;
    int doy_codigo_latu(const QString &n) const;
    int doy_cod_latu_por_cod(int cod) const;
    bool es_mercosur(int cod) const;
    bool es_oriente(int cod) const;
    QString doy_codigo_pais(int pais) const;
    int doy_codigo_por_pais(const QString &pais) const;
    int doy_codigo_por_Codigo_Pais_ISO(const QString &pais) const;
    int doy_codigo_por_prefijo(const QString &prefijo) const;
    QString doy_prefijo(int codigo) const;
    QString doy_referencia(int cod) const;
    int doy_referencia(const QString &referencia) const;
    // Replaces the country's reference; an empty text removes it.
    void salvo_referencia(int cod, const QString &referencia);
    // Appends the names of the countries with a LATU code.
    void cargo_combo_latu(common::ComboItems &combo) const;
    void cargo_combo_tipo_1(common::ComboItems &combo) const;
    void cargo_combo_region(common::ComboItems &combo, int region) const;
    void listoCodigoDescripcion(ListRows &lista) const;

    QString nombre;

private:
    QString textBy(const QStringList &lines, const QString &param, const QVariant &value, const QString &field) const;
    int region(int cod) const;

    mutable common::TKorQuery cons;
    std::unique_ptr<common::TKorClientDataset> Data;
    bool m_sinCodigoPais = false; // the column is missing and could not be added
};

} // namespace norva::model
