/*
 * Answers questions about container types from the dataset Data, which the constructor fills
 * through cons, so later changes to the table are not seen by an existing object. Names, codes and
 * combos go through the KorDataSet helpers; the reefer, length and tare answers find their row
 * with lastRow and then read one field of it.
 */
#include "tipo_contenedor.h"

namespace norva::model {

using common::KorDataSet;

TTipo_contenedor::TTipo_contenedor(common::DBConn &db)
    : cons(db, true)
    , Data(KorDataSet().CreateDataSet(QStringLiteral("CARGA022"), cons, QString(), false, 0, QString(), QString(),
                                      common::TFieldType::ftString))
{
}

QString TTipo_contenedor::doy_nombre(const QString &cod) const
{
    return KorDataSet().doy_nombre(cod, *Data);
}

QString TTipo_contenedor::doy_codigo(const QString &nom) const
{
    return KorDataSet().doy_codigo_String(nom, *Data);
}

void TTipo_contenedor::cargo_combo(common::ComboItems &combo) const
{
    KorDataSet().cargo_combo_nombre(combo, *Data);
}

void TTipo_contenedor::cargo_combo_codigos(common::ComboItems &combo) const
{
    KorDataSet().cargo_combo_codigo(combo, *Data);
}

// Gives the number of the last row whose keyField holds key, or nothing when the dataset is
// inactive, the column is missing or no row matches. With matches in rows 2 and 7 the answer is 7.
std::optional<int> TTipo_contenedor::lastRow(const QString &keyField, const QString &key) const
{
    const std::optional<int> col = Data->column(keyField);
    if (!Data->Active() || !col)
        return std::nullopt;
    const QList<int> &rows = Data->rowsWithText(*col, key);
    return rows.isEmpty() ? std::nullopt : std::optional<int>(rows.last());
}

bool TTipo_contenedor::es_reefer(const QString &nom) const
{
    const std::optional<int> row = lastRow(QStringLiteral("nombre"), nom);
    // A missing row and a missing frio column both end as no field, and so as false.
    const std::optional<common::TField> frio = row ? Data->FieldByName(*row, QStringLiteral("frio")) : std::nullopt;
    if (!frio)
        return false;
    // Read as a boolean field reads text: T or Y, in either case, is true.
    const QString text = frio->AsString();
    // The first character alone decides and the text is not trimmed: "Yes" is true, " T" is false.
    return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
}

// Returns 0 when the row or the largo column is missing, so a caller cannot tell that from a
// stored 0.
int TTipo_contenedor::doy_pies(const QString &cod) const
{
    const std::optional<int> row = lastRow(QStringLiteral("codigo"), cod);
    const std::optional<common::TField> f = row ? Data->FieldByName(*row, QStringLiteral("largo")) : std::nullopt;
    return f ? f->AsInteger() : 0;
}

double TTipo_contenedor::doy_tara(const QString &cod) const
{
    const std::optional<int> row = lastRow(QStringLiteral("codigo"), cod);
    const std::optional<common::TField> f = row ? Data->FieldByName(*row, QStringLiteral("tara")) : std::nullopt;
    return f ? f->AsFloat() : 0;
}

} // namespace norva::model
