/*
 * Reads the errors stored for a DS from ds000012 and presents them as list rows, or checks them
 * for certain codes. The list and the check work only on what the last load left in memory.
 */
#include "ds_errores.h"

#include "ds_carga.h"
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
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000012;
    Clear();
    // Ordered by position: without it PostgreSQL may return the rows in any order.
    setStatement(cons, {detail::selectDe(t, {col(t, "CODIGOERROR"), col(t, "DESCRIPCION"), col(t, "AYUDA"),
                                             col(t, "TIPO_ERROR")}),
                        " where id_ds=:id", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), ds);
    cons.Open();
    // Set once the query has opened, so if opening throws, the previous id stays while the
    // collection is already empty.
    id_ds = ds;
    detail::Lector f(cons);
    while (!cons.Eof()) {
        ds_error *e = add();
        e->cod_error = f.texto(col(t, "codigoerror"));
        e->ayuda = f.texto(col(t, "ayuda"));
        e->descripcion = f.texto(col(t, "descripcion"));
        e->tipo_error = f.texto(col(t, "tipo_error"));
        cons.Next();
    }
    cons.Close();
}

void ds_errores::cargo_lista(QList<ListRow> &lista) const
{
    // Rows are appended and the list is not cleared, so the caller can gather errors from several
    // sources in it.
    for (int i = 0; i < Count(); ++i) {
        const ds_error *e = getitem(i);
        ListRow row;
        row.caption = QStringLiteral("Cabezal DS");
        row.subItems << e->descripcion << e->ayuda;
        // Types W and A, in upper case, get image 1; any other type, an empty one included, gets
        // image 0.
        row.imageIndex = (e->tipo_error == QLatin1String("W") || e->tipo_error == QLatin1String("A")) ? 1 : 0;
        lista.append(row);
    }
}

bool ds_errores::esta_codigo_ok() const
{
    // One error with any of the three codes is enough, whatever the others are; with no errors
    // loaded the answer is false.
    for (int i = 0; i < Count(); ++i) {
        const QString &codigo = getitem(i)->cod_error;
        if (codigo == QLatin1String("2599") || codigo == QLatin1String("2598") || codigo == QLatin1String("3225"))
            return true;
    }
    return false;
}

} // namespace norva::model
