/*
 * Reads transport types from DUA00003 with a new statement per call, through the shared query
 * cons, which is closed after each use. The combo methods differ just in their where clause and
 * leave the loading to fill.
 */
#include "tipo_transp.h"

#include "catalog_support.h"

namespace norva::model {

using namespace detail;

tipo_transp::tipo_transp(common::DBConn &db)
    : cons(db, true)
{
}

QString tipo_transp::doy_nombre(int cod) const
{
    openStatement(cons, {"select nombre from DUA00003 where codigo=:codigo"}, {{"codigo", cod}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

int tipo_transp::doy_codigo(const QString &nom) const
{
    openStatement(cons, {"select codigo from DUA00003 where nombre=:nombre"}, {{"nombre", nom}});
    const int result = firstInteger(cons, "codigo");
    cons.Close();
    return result;
}

void tipo_transp::fill(common::ComboItems &combo, const QStringList &lines) const
{
    combo.clear();
    openStatement(cons, lines);
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
    // This has to follow the loop, because whether there is a single item is known only once the
    // rows are in.
    combo.selectSingle();
}

void tipo_transp::cargo_combo(common::ComboItems &combo, bool costo) const
{
    QStringList lines{"select nombre from DUA00003"};
    // The condition is a second statement line; rows whose costo is null or anything but 1 are
    // then left out.
    if (costo)
        lines << "where costo=1";
    fill(combo, lines);
}

void tipo_transp::cargo_combo_terrestre(common::ComboItems &combo) const
{
    fill(combo, {"select nombre from DUA00003", "where terr=1"});
}

} // namespace norva::model
