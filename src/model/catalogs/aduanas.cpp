/*
 * Looks up customs offices in DUA00002 through one query object that each lookup opens, reads and
 * closes again, so values are copied out before Close. The two cargo_ methods for a name or a code
 * also keep the result as the current record, while the doy_ methods leave that record alone.
 */
#include "aduanas.h"

#include "catalog_support.h"

namespace norva::model {

using namespace detail;

aduanas::aduanas(common::DBConn &db)
    : cons(db, true)
{
}

int aduanas::doy_codigo(const QString &nom) const
{
    openStatement(cons, {"select codigo from DUA00002 where nombre=:nombre"}, {{"nombre", nom}});
    const int result = firstInteger(cons, "codigo");
    cons.Close();
    return result;
}

QString aduanas::doy_nombre(int cod) const
{
    openStatement(cons, {"select nombre from DUA00002 where codigo=:codigo"}, {{"codigo", cod}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

void aduanas::cargo_combo(common::ComboItems &combo, const QDate &fecha) const
{
    combo.clear();
    QStringList lines{"select codigo, nombre from DUA00002"};
    // Both ends of the validity range count. The day is bound as text, 5 March 2024 as "20240305";
    // without a valid date the statement has no :dia at all.
    if (fecha.isValid())
        lines << "where desde<=:dia" << "and hasta>=:dia";
    lines << "order by nombre";
    openStatement(cons, lines, {{"dia", fecha.toString(QStringLiteral("yyyyMMdd"))}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString(), cons.FieldByName("codigo").AsInteger());
    cons.Close();
}

bool aduanas::cargo_nombre(const QString &nom)
{
    openStatement(cons, {"select codigo from DUA00002 where nombre=:nombre"}, {{"nombre", nom}});
    const bool found = !cons.Eof();
    // A miss resets the record to 0 and an empty name, so no earlier office stays behind. Eof is
    // read before the fields for that reason.
    codigo = found ? firstInteger(cons, "codigo") : 0;
    nombre = found ? nom : QString();
    cons.Close();
    return found;
}

bool aduanas::cargo_codigo(int cod)
{
    openStatement(cons, {"select nombre from DUA00002 where codigo=:codigo"}, {{"codigo", cod}});
    const bool found = !cons.Eof();
    codigo = found ? cod : 0;
    nombre = found ? firstText(cons, "nombre") : QString();
    cons.Close();
    return found;
}

bool aduanas::inicializo()
{
    codigo = 0;
    nombre.clear();
    return true;
}

void aduanas::cargo_combo_derivado(common::ComboItems &combo, const QDate &fecha) const
{
    combo.clear();
    QStringList lines{"select nombre from DUA00002"};
    // The amparo condition is in both branches because it needs "and" after the date range but
    // "where" when it stands alone.
    if (fecha.isValid())
        lines << "where desde<=:dia" << "and hasta>=:dia" << "and amparo=1";
    else
        lines << "where amparo=1";
    lines << "order by nombre";
    openStatement(cons, lines, {{"dia", fecha.toString(QStringLiteral("yyyyMMdd"))}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
}

} // namespace norva::model
