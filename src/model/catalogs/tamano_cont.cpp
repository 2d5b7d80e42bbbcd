/*
 * Answers lookups and fills lists of container sizes by running a fresh statement on carga022 for
 * each call, so a change to the table shows at the next call. The methods share the one query
 * object cons, which is mutable so that const methods can reopen it. They read what they need and
 * close it before returning, so calls on one object must not overlap.
 */
#include "tamano_cont.h"

namespace norva::model {

using namespace detail;

tamano_cont::tamano_cont(common::DBConn &db)
    : cons(db, true)
{
}

QString tamano_cont::byCode(const QString &cod, const QString &field) const
{
    openStatement(cons, {"select * from carga022 where codigo=:codigo"}, {{"codigo", cod}});
    const QString result = firstText(cons, field);
    cons.Close();
    return result;
}

QString tamano_cont::doy_nombre(const QString &cod) const
{
    return byCode(cod, QStringLiteral("nombre"));
}

// Goes from name to code. The statement has no order, so when two rows share a name the database
// decides which code is read.
QString tamano_cont::doy_codigo(const QString &nom) const
{
    openStatement(cons, {"select * from carga022 where nombre=:nombre"}, {{"nombre", nom}});
    const QString result = firstText(cons, "codigo");
    cons.Close();
    return result;
}

bool tamano_cont::es_frio(const QString &nom) const
{
    // The row is found by name here, not by code, and the comparison is exact: "t" or "T " counts
    // as false.
    openStatement(cons, {"select * from carga022 where nombre=:nombre"}, {{"nombre", nom}});
    const bool result = firstText(cons, "frio") == QLatin1String("T");
    cons.Close();
    return result;
}

bool tamano_cont::existe(const QString &nom) const
{
    // Despite its name, nom is matched against codigo, so pass a code and not a description.
    openStatement(cons, {"select codigo from carga022", "where codigo = :codigo"}, {{"codigo", nom}});
    const bool result = !cons.Eof();
    cons.Close();
    return result;
}

void tamano_cont::cargoLista(ListRows &lista) const
{
    lista.clear();
    openStatement(cons, {"select codigo, nombre from carga022"});
    for (; !cons.Eof(); cons.Next())
        lista.append({cons.FieldByName("codigo").AsString(), cons.FieldByName("nombre").AsString()});
    cons.Close();
}

void tamano_cont::cargo_combo(common::ComboItems &combo) const
{
    combo.clear();
    openStatement(cons, {"select * from carga022"});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
}

void tamano_cont::cargo_combo_codigos(common::ComboItems &combo) const
{
    combo.clear();
    openStatement(cons, {"select * from carga022"});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("codigo").AsString());
    cons.Close();
}

int tamano_cont::doy_teus(const QString &cod) const
{
    // The stored text is trimmed and converted: " 2 " gives 2, while an empty text or one that is
    // no whole number, such as "1.5", gives 0.
    return byCode(cod, QStringLiteral("teus")).trimmed().toInt();
}

} // namespace norva::model
