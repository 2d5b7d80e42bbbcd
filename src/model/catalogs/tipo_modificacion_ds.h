#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>
#include <common/kor_dataset.h>

#include <QString>

#include <memory>

namespace norva::model {

// Modification types of a numbered DS: a copy of ds000013 of the DS database, made at start.
class TTipo_Modificacion_DS
{
public:
    explicit TTipo_Modificacion_DS(common::DBConn &db);

    QString doy_nombre(const QString &codigo) const;
    QString doy_Codigo(const QString &nombre) const;
    // An empty choice, then the names of the types of that operation letter, in table order.
    void cargo_combo(common::ComboItems &combo, const QString &tipo) const;

private:
    common::TKorQuery cons;
    std::unique_ptr<common::TKorClientDataset> Data;
};

} // namespace norva::model
