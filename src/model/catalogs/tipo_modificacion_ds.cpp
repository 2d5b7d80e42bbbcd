/*
 * Serves modification types from the dataset Data, filled once in the constructor, and builds a
 * combo limited to one value of tipo.
 */
#include "tipo_modificacion_ds.h"

namespace norva::model {

using common::KorDataSet;

TTipo_Modificacion_DS::TTipo_Modificacion_DS(common::DBConn &db)
    : cons(db, true)
    , Data(KorDataSet().CreateDataSet(QStringLiteral("ds000013"), cons, QString(), false, 0, QString(), QString(),
                                      common::TFieldType::ftString))
{
}

QString TTipo_Modificacion_DS::doy_nombre(const QString &codigo) const
{
    return KorDataSet().doy_nombre(codigo, *Data);
}

QString TTipo_Modificacion_DS::doy_Codigo(const QString &nombre) const
{
    return KorDataSet().doy_codigo_String(nombre, *Data);
}

void TTipo_Modificacion_DS::cargo_combo(common::ComboItems &combo, const QString &tipo) const
{
    combo.clear();
    const std::optional<int> tipoCol = Data->column(QStringLiteral("tipo"));
    const std::optional<int> nameCol = Data->column(QStringLiteral("nombre"));
    // An inactive dataset or a missing column adds no names, but the step below still runs, so the
    // combo then holds just the empty choice.
    if (Data->Active() && tipoCol && nameCol) {
        for (int row : Data->rowsWithText(*tipoCol, tipo))
            combo.add(Data->text(row, *nameCol));
    }
    // Inserted at position 0 after the names: types A and B give an empty item, A, B.
    combo.insert(0, QString());
}

} // namespace norva::model
