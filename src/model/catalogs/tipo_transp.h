#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// Transport types (DUA00003 of the customs database), queried each time.
class tipo_transp
{
public:
    explicit tipo_transp(common::DBConn &db);

    QString doy_nombre(int cod) const;
    int doy_codigo(const QString &nom) const;
    // Names in table order; costo keeps the types with costo 1. The only item is selected.
    void cargo_combo(common::ComboItems &combo, bool costo = false) const;
    void cargo_combo_terrestre(common::ComboItems &combo) const;

private:
    void fill(common::ComboItems &combo, const QStringList &lines) const;

    mutable common::TKorQuery cons;
};

} // namespace norva::model
