/*
 * Loads and stores the links between an association and the DS's containers, rows of ds000006
 * placed by DS id, line, association and order. There are two ways in: one association at a time
 * through the member query, or the whole DS in one pass through a query the caller supplies. Both
 * share the same column list and the same row reader, so a new column has to be added to
 * selectVinculos, leo and inserto together. Saving deletes an association's rows and writes them
 * again from memory.
 */
#include "ds_contenedores_asoc.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

ds_contenedores_asoc::ds_contenedores_asoc(common::DBConn &db)
    : cons(db)
{
}

ds_contenedor_asoc *ds_contenedores_asoc::add()
{
    return append(std::make_unique<ds_contenedor_asoc>());
}

namespace {

// Columns are found by name, so their order in the select does not matter here.
void leo(ds_contenedor_asoc &c, detail::Lector &f)
{
    c.numero = f.texto(tablas::col(tablas::ds000006, "contenedor"));
    c.cant_bultos = f.real(tablas::col(tablas::ds000006, "cant_bultos"));
    c.peso_bruto = f.real(tablas::col(tablas::ds000006, "peso_bruto"));
    c.tipo_reg = f.texto(tablas::col(tablas::ds000006, "tipo_reg"));
    c.estado = f.entero(tablas::col(tablas::ds000006, "estado"));
}

// The keys that place a row, then the link's own columns.
QString selectVinculos()
{
    // LINEA and LINEA_ASOC are read only by the whole-DS load; the single-association load already
    // fixes them in its where clause.
    return detail::selectDe(tablas::ds000006,
                            {tablas::col(tablas::ds000006, "LINEA"), tablas::col(tablas::ds000006, "LINEA_ASOC"),
                             tablas::col(tablas::ds000006, "contenedor"), tablas::col(tablas::ds000006, "CANT_BULTOS"),
                             tablas::col(tablas::ds000006, "PESO_BRUTO"), tablas::col(tablas::ds000006, "TIPO_REG"),
                             tablas::col(tablas::ds000006, "ESTADO")});
}

} // namespace

void ds_contenedores_asoc::cargo(int cod, int linea, int asoc)
{
    Clear();
    setStatement(cons, {selectVinculos(), " where Id=:id and linea=:linea and linea_asoc=:asoc", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ParamByName(QStringLiteral("asoc"), asoc);
    cons.Open();
    // leoFilas adds one link per row and closes the query at the end.
    detail::leoFilas(cons, *this, [](ds_contenedor_asoc &x, detail::Lector &f) { leo(x, f); });
}

void ds_contenedores_asoc::cargo(int cod, TKorQuery &q, const std::vector<std::vector<ds_contenedores_asoc *>> &porLinea)
{
    constexpr const char *cLinea = tablas::col(tablas::ds000006, "LINEA");
    constexpr const char *cAsoc = tablas::col(tablas::ds000006, "LINEA_ASOC");
    // Within one association the rows arrive by orden, so appending them rebuilds the saved link
    // order.
    setStatement(q, {selectVinculos(), " where Id=:id", " order by linea, linea_asoc, orden"});
    q.ParamByName(QStringLiteral("id"), cod);
    q.Open();
    detail::Lector f(q);
    while (!q.Eof()) {
        const std::optional<int> linea = f.clave(cLinea);
        const std::optional<int> asoc = f.clave(cAsoc);
        // The line is checked before it is used to index porLinea, and the association against
        // that line's own count. With two lines in porLinea, a row with LINEA 1 and LINEA_ASOC 0
        // goes to porLinea[1][0], while one with LINEA 2 is dropped. The target collections are
        // not cleared here, so they must come in empty or the rows are added after what they
        // already hold.
        if (linea && asoc && *linea >= 0 && size_t(*linea) < porLinea.size() && *asoc >= 0
            && size_t(*asoc) < porLinea[size_t(*linea)].size())
            leo(*porLinea[size_t(*linea)][size_t(*asoc)]->add(), f);
        q.Next();
    }
    q.Close();
}

void ds_contenedores_asoc::salvo(int cod, int linea, int asoc)
{
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ParamByName(QStringLiteral("asoc"), asoc);
    cons.ExecSQL();
    // Runs on the same query once the delete has executed; with no links in memory, the
    // association ends up with no rows.
    inserto(cod, linea, asoc, cons);
}

// Takes the positions from the caller and numbers the links from 0 by index. Rows already stored
// for the association must have been deleted before, as salvo does, or old and new ones would
// stand side by side.
void ds_contenedores_asoc::inserto(int cod, int linea, int asoc, TKorQuery &q) const
{
    for (int k = 0; k < Count(); ++k) {
        const ds_contenedor_asoc *c = getitem(k);
        tablas::Fila fila(tablas::ds000006);
        fila.pongo("ID", cod)
            .pongo("LINEA", linea)
            .pongo("LINEA_ASOC", asoc)
            .pongo("ORDEN", k)
            .pongo("contenedor", c->numero)
            .pongo("CANT_BULTOS", c->cant_bultos)
            .pongo("PESO_BRUTO", c->peso_bruto)
            .pongo("TIPO_REG", c->tipo_reg)
            .pongo("ESTADO", c->estado);
        setStatement(q, fila.insert());
        fila.asigno(q);
        q.ExecSQL();
    }
}

// Touches only the stored rows; the links in memory remain, and a later salvo would write them
// back.
void ds_contenedores_asoc::eliminar(int cod, int linea, int asoc)
{
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ParamByName(QStringLiteral("asoc"), asoc);
    cons.ExecSQL();
}

bool ds_contenedores_asoc::existe(const QString &cont) const
{
    // Exact, case-sensitive match; false for an empty collection.
    for (int i = 0; i < Count(); ++i) {
        if (getitem(i)->numero == cont)
            return true;
    }
    return false;
}

} // namespace norva::model
