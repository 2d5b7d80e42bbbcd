#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// Identity-document types (DUA00006 of the customs database), queried each time.
class tipo_doc
{
public:
    explicit tipo_doc(common::DBConn &db);

    QString doy_nombre(int cod) const;
    QString doy_nombre(const QString &cod) const;
    int doy_codigo(const QString &nom) const;
    // Names in table order, each with its code; nothing selected.
    void cargo_combo(common::ComboItems &combo) const;
    // The same without code 0.
    void cargo_combo_sin_interno(common::ComboItems &combo) const;
    QString doy_codigo_DGI(int cod) const;
    // Appends code and name of every type, by name.
    void listoCodigoDescripcion(ListRows &lista) const;

private:
    void fill(common::ComboItems &combo, const QStringList &lines) const;

    mutable common::TKorQuery cons;
};

} // namespace norva::model
