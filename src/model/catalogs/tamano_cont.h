#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// Container sizes (CARGA022 of the customs database), queried each time.
class tamano_cont
{
public:
    explicit tamano_cont(common::DBConn &db);

    QString doy_nombre(const QString &cod) const;
    QString doy_codigo(const QString &nom) const;
    // True when frio is exactly "T".
    bool es_frio(const QString &nom) const;
    // True when a row has that code.
    bool existe(const QString &nom) const;
    // Empties the list, then code and name of every size.
    void cargoLista(ListRows &lista) const;
    // Names in table order; nothing selected.
    void cargo_combo(common::ComboItems &combo) const;
    // Codes in table order.
    void cargo_combo_codigos(common::ComboItems &combo) const;
    int doy_teus(const QString &cod) const;

private:
    QString byCode(const QString &cod, const QString &field) const;

    mutable common::TKorQuery cons;
};

} // namespace norva::model
