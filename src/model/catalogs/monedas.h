#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>
#include <common/kor_dataset.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace norva::model {

// Currencies: D0000010 of the customs database, created and seeded when
// missing, and a copy of it made at start for the lookups and the combo.
class Tmonedas
{
public:
    // cod: names shown with their code in front ("902 - EURO").
    Tmonedas(common::DBConn &db, bool cod);

    int doy_codigo(const QString &nombre) const;
    QString doy_nombre(int codigo) const;
    // Every currency, by name, each with its code; the only one is selected.
    void cargo_combo(common::ComboItems &combo) const;

    bool existe(int codigo) const;
    QString doy_nombre_latu(int codigo) const;
    int doy_codigo_latu(const QString &nom) const;
    int doy_codigo_latu_por_cod(int cod) const;
    QString doy_signo(const QString &nombre) const;
    QString doy_signo_codigo(int cod) const;
    int doy_codigo_signo(const QString &signo) const;
    int doy_codigo_brou(const QString &nom) const;
    QString doy_codigo_dgi(int codigo) const;
    QString doy_codigo_dna(int codigo) const;
    QString doy_codigo_externo(int codigo) const;
    int doy_codigo_por_externo(const QString &letras) const;
    const common::TKorClientDataset &getData() const { return *Data; }
    // Invoicing currencies, and those with a LATU code, from the copy.
    void cargo_monedas_fact(common::ComboItems &combo) const;
    void cargo_combo_latu(common::ComboItems &combo) const;
    // These change the table, not the copy made at start.
    void setFacturacion(int codigo);
    void limpioFacturacion();
    void set_codigo_externo(int codigo, const QString &cod_externo);
    // Appends code and name of every currency, by name.
    void listoCodigoDescripcion(ListRows &lista) const;
    // The names for the first column of an exchange-rate grid, one row each,
    // every currency but the dollar (840): from the copy in its order, or
    // asked of the table by name.
    void Cargo_Grid(QStringList &arbitrajes) const;
    void cargo_stringGrig_arbitrajes(QStringList &lista) const;

private:
    void crearTabla();
    void fillWhere(common::ComboItems &combo, const QString &field, bool (*keep)(qint64)) const;

    mutable common::TKorQuery cons;
    std::unique_ptr<common::TKorClientDataset> Data;
};

} // namespace norva::model
