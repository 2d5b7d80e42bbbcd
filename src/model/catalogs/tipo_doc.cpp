/*
 * Looks up identity-document types in DUA00006, one statement per call, and converts between
 * integer code, name and DGI code. The methods share the mutable query cons and close it once the
 * result is copied out, so one lookup must end before the next begins. Both combo loads pass their
 * own select to fill.
 */
#include "tipo_doc.h"

namespace norva::model {

using namespace detail;

tipo_doc::tipo_doc(common::DBConn &db)
    : cons(db, true)
{
}

QString tipo_doc::doy_nombre(int cod) const
{
    openStatement(cons, {"select nombre from DUA00006 where codigo=:codigo"}, {{"codigo", cod}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

QString tipo_doc::doy_nombre(const QString &cod) const
{
    // Text that yields no integer key gives an empty name without a query; otherwise the integer
    // overload does the work.
    const std::optional<int> key = integerKey(cod);
    return key ? doy_nombre(*key) : QString();
}

int tipo_doc::doy_codigo(const QString &nom) const
{
    openStatement(cons, {"select codigo from DUA00006 where nombre=:nombre"}, {{"nombre", nom}});
    const int result = firstInteger(cons, "codigo");
    cons.Close();
    return result;
}

// The statement in lines must select both nombre and codigo, since both are read from each row.
// The combo is emptied first, so earlier items do not survive.
void tipo_doc::fill(common::ComboItems &combo, const QStringList &lines) const
{
    combo.clear();
    openStatement(cons, lines);
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString(), cons.FieldByName("codigo").AsInteger());
    cons.Close();
}

void tipo_doc::cargo_combo(common::ComboItems &combo) const
{
    fill(combo, {"select nombre,codigo from DUA00006"});
}

void tipo_doc::cargo_combo_sin_interno(common::ComboItems &combo) const
{
    // In SQL a null codigo does not satisfy <>0, so such a row is left out together with code 0.
    fill(combo, {"select nombre,codigo from DUA00006", "where codigo<>0"});
}

QString tipo_doc::doy_codigo_DGI(int cod) const
{
    openStatement(cons, {"select codigo_dgi from DUA00006 where codigo=:codigo"}, {{"codigo", cod}});
    const QString result = firstText(cons, "codigo_dgi");
    cons.Close();
    return result;
}

void tipo_doc::listoCodigoDescripcion(ListRows &lista) const
{
    // The list is not emptied here, so rows already in it stay in front and a second call adds the
    // types again.
    openStatement(cons, {"select codigo, nombre from DUA00006", "order by nombre"});
    for (; !cons.Eof(); cons.Next())
        lista.append({QString::number(cons.FieldByName("codigo").AsInteger()), cons.FieldByName("nombre").AsString()});
    cons.Close();
}

} // namespace norva::model
