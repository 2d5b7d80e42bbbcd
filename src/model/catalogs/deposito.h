#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>
#include <common/kor_dataset.h>

#include <QString>

#include <memory>

namespace norva::model {

// Customs warehouses (DUA00014 of the customs database). Names and codes are
// looked up in a copy made at start; the fillers and flag tests query.
class deposito
{
public:
    explicit deposito(common::DBConn &db);

    QString doy_nombre(int cod) const;
    int doy_codigo(const QString &nom) const;
    // Warehouses with a name, by name, each with its code; 0 means any office or any code.
    void cargo_combo(common::ComboItems &combo, int aduana, int cod) const;
    // Codes only; a code given filters by the code alone.
    void cargo_combo_codigos(common::ComboItems &combo, int aduana, int cod) const;
    void cargo_combo_codigo(common::ComboItems &combo, int aduana, int cod) const { cargo_combo_codigos(combo, aduana, cod); }
    int doy_aduana(int cod) const;
    bool tiene_facturacion(int cod) const;
    bool tiene_desglose(int cod) const;
    // False also when the statement fails.
    bool es_zona_franca(int cod) const;

private:
    bool flag(const QString &column, int cod) const;

    mutable common::TKorQuery cons;
    std::unique_ptr<common::TKorClientDataset> Data;
};

} // namespace norva::model
