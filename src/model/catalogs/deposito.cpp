/*
 * Answers questions about customs warehouses in two ways. Name and code lookups read Data, the
 * copy of DUA00014 made in the constructor, so they do not follow later changes to the table. The
 * combos, the office lookup and the yes/no tests run a select on the shared query and close it
 * afterwards.
 */
#include "deposito.h"

#include "catalog_support.h"

namespace norva::model {

using namespace detail;
using common::KorDataSet;

// Data is filled through cons, so cons must stay declared before it in the class.
deposito::deposito(common::DBConn &db)
    : cons(db, true)
    , Data(KorDataSet().CreateDataSet(QStringLiteral("DUA00014"), cons))
{
}

QString deposito::doy_nombre(int cod) const
{
    return KorDataSet().doy_nombre(cod, *Data);
}

int deposito::doy_codigo(const QString &nom) const
{
    return KorDataSet().doy_codigo(nom, *Data);
}

void deposito::cargo_combo(common::ComboItems &combo, int aduana, int cod)
{
    combo.clear();
    // The condition that is always true lets each optional filter begin with "and". With cod 5 and
    // aduana 3 both filters apply.
    QStringList lines{"select codigo, nombre from DUA00014", "where 1 = 1"};
    if (cod != 0)
        lines << "and codigo = :codigo";
    if (aduana != 0)
        lines << "and aduana = :aduana";
    lines << "and nombre <> ''" << "order by nombre";
    openStatement(cons, lines, {{"codigo", cod}, {"aduana", aduana}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString(), cons.FieldByName("codigo").AsInteger());
    cons.Close();
}

void deposito::cargo_combo_codigos(common::ComboItems &combo, int aduana, int cod)
{
    combo.clear();
    QStringList lines{"select codigo from DUA00014"};
    if (cod != 0)
        lines << "where codigo=:codigo";
    else if (aduana != 0)
        lines << "where aduana=:aduana";
    lines << "order by codigo";
    openStatement(cons, lines, {{"codigo", cod}, {"aduana", aduana}});
    for (; !cons.Eof(); cons.Next())
        combo.add(QString::number(cons.FieldByName("codigo").AsInteger()));
    cons.Close();
    combo.selectSingle();
}

int deposito::doy_aduana(int cod)
{
    openStatement(cons, {"select * from DUA00014 where codigo=:codigo"}, {{"codigo", cod}});
    const int result = firstInteger(cons, "aduana");
    cons.Close();
    return result;
}

bool deposito::flag(const QString &column, int cod)
{
    // The column comes from this class's own constants.
    openStatement(cons, {"select " + column + " from DUA00014 where codigo=:codigo"}, {{"codigo", cod}});
    // Only the value 1 means yes; a 2 in the column would answer false.
    const bool result = firstInteger(cons, column) == 1;
    cons.Close();
    return result;
}

bool deposito::tiene_facturacion(int cod)
{
    return flag(QStringLiteral("facturacion"), cod);
}

bool deposito::tiene_desglose(int cod)
{
    return flag(QStringLiteral("desglose"), cod);
}

bool deposito::es_zona_franca(int cod)
{
    try {
        return flag(QStringLiteral("depo_zf"), cod);
    } catch (const common::DbError &e) {
        // A lost connection is passed on, so the caller does not mistake it for "not a free zone".
        // After other errors the query is closed here, because the exception skipped the Close in
        // flag.
        if (e.isLostConnection())
            throw;
        cons.Close();
        return false;
    }
}

} // namespace norva::model
