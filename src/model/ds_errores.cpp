#include "ds_errores.h"

#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using detail::setStatement;

ds_errores::ds_errores(common::DBConn &dbname)
    : cons(dbname)
{
}

ds_error *ds_errores::add()
{
    return append(std::make_unique<ds_error>());
}

void ds_errores::cargo(int ds)
{
    Clear();
    // Ordered by position: without it PostgreSQL may return the rows in any order.
    setStatement(cons, {" Select * from ds000012 where id_ds=:id", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), ds);
    cons.Open();
    id_ds = ds;
    while (!cons.Eof()) {
        ds_error *e = add();
        e->cod_error = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000012, "codigoerror"))).AsString();
        e->ayuda = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000012, "ayuda"))).AsString();
        e->descripcion = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000012, "descripcion"))).AsString();
        e->tipo_error = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000012, "tipo_error"))).AsString();
        cons.Next();
    }
    cons.Close();
}

void ds_errores::cargo_lista(QList<ListRow> &lista) const
{
    for (int i = 0; i < Count(); ++i) {
        const ds_error *e = getitem(i);
        ListRow row;
        row.caption = QStringLiteral("Cabezal DS");
        row.subItems << e->descripcion << e->ayuda;
        row.imageIndex = (e->tipo_error == QLatin1String("W") || e->tipo_error == QLatin1String("A")) ? 1 : 0;
        lista.append(row);
    }
}

} // namespace norva::model
