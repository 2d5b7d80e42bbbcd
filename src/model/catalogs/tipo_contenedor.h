#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>
#include <common/kor_dataset.h>

#include <QString>

#include <memory>

namespace norva::model {

// Container types: a copy of CARGA022 of the customs database, made at start.
class TTipo_contenedor
{
public:
    explicit TTipo_contenedor(common::DBConn &db);

    QString doy_nombre(const QString &cod) const;
    QString doy_codigo(const QString &nom) const;
    void cargo_combo(common::ComboItems &combo) const;
    void cargo_combo_codigos(common::ComboItems &combo) const;
    // The last row with that name or code decides.
    bool es_reefer(const QString &nom) const;
    int doy_pies(const QString &cod) const;
    double doy_tara(const QString &cod) const;

private:
    std::optional<int> lastRow(const QString &keyField, const QString &key) const;

    common::TKorQuery cons;
    std::unique_ptr<common::TKorClientDataset> Data;
};

} // namespace norva::model
