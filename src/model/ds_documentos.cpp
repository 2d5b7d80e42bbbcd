/*
 * Loads, saves and deletes the documents attached to a DS and its lines, all held in one flat
 * collection over ds000011. Each document carries its own line number, while its saved order is
 * its index in the whole collection. Saving replaces every row of the DS, whereas deletion works
 * on a single line.
 */
#include "ds_documentos.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using detail::setStatement;

ds_documentos::ds_documentos(common::DBConn &dbname)
    : cons(dbname)
{
}

ds_documento *ds_documentos::add()
{
    return append(std::make_unique<ds_documento>());
}

void ds_documentos::cargo(int cod)
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000011;
    Clear();
    setStatement(cons, {detail::selectDe(t, {col(t, "linea_ds"), col(t, "coddocumento"), col(t, "numdocumnento"),
                                             col(t, "imagen"), col(t, "tiporeg")}),
                        "where id_ds=:id", "order by linea_ds,orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.Open();
    detail::Lector f(cons);
    while (!cons.Eof()) {
        ds_documento *d = add();
        d->linea = f.entero(col(t, "linea_ds"));
        d->CodigoDocumento = f.texto(col(t, "coddocumento"));
        d->NumeroDocumento = f.texto(col(t, "numdocumnento"));
        d->NumeroImagen = f.entero(col(t, "imagen"));
        d->TipoReg = f.texto(col(t, "tiporeg"));
        cons.Next();
    }
    cons.Close();
}

void ds_documentos::salvo(int cod)
{
    setStatement(cons, {"delete from ds000011 where id_ds=:id"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ExecSQL();
    for (int i = 0; i < Count(); ++i) {
        const ds_documento *d = getitem(i);
        tablas::Fila fila(tablas::ds000011);
        fila.pongo("id_ds", cod)
            .pongo("linea_ds", d->linea)
            .pongo("orden", i)
            .pongo("coddocumento", d->CodigoDocumento)
            .pongo("numdocumnento", d->NumeroDocumento)
            .pongo("imagen", d->NumeroImagen)
            .pongo("tiporeg", d->TipoReg);
        setStatement(cons, fila.insert());
        fila.asigno(cons);
        cons.ExecSQL();
    }
}

void ds_documentos::eliminar(int cod, int linea)
{
    // With no documents the range below would be empty, so the statement is not sent.
    if (Count() == 0)
        return;
    setStatement(cons, {"Delete from ds000011 where id_ds=:id_ds", " and linea_ds=:linea_ds",
                        " and orden>=0 and orden<:cuantos"});
    cons.ParamByName(QStringLiteral("id_ds"), cod);
    cons.ParamByName(QStringLiteral("linea_ds"), linea);
    // The bound is the count over all lines, matching how salvo numbers them. With three documents
    // in memory, rows of this line with orden 0 to 2 are deleted and one with orden 3 stays.
    cons.ParamByName(QStringLiteral("cuantos"), Count());
    cons.ExecSQL();
}

} // namespace norva::model
