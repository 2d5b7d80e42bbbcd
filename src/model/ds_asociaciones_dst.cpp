/*
 * Holds the rows of table ds000010 for one DS as a list and moves them to and from the database.
 * cargo replaces the list with the stored rows, salvo replaces the stored rows with the list, and
 * the lookups and totals scan the list alone. seteo_estado and eliminar write straight to the
 * table, so a loaded list doesn't show their effect until the next cargo. The statements share one
 * query object, cons, so a select is closed before the next one is set.
 */
#include "ds_asociaciones_dst.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

#include <algorithm>

namespace norva::model {

using detail::setStatement;

ds_asociaciones_dst::ds_asociaciones_dst(common::DBConn &dbname)
    : cons(dbname)
{
}

ds_asociacion_dst *ds_asociaciones_dst::add()
{
    return append(std::make_unique<ds_asociacion_dst>());
}

void ds_asociaciones_dst::cargo(int cod)
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000010;
    Clear();
    setStatement(cons, {detail::selectDe(t, {col(t, "linea_ds"), col(t, "orden"), col(t, "conoc"), col(t, "linea"),
                                             col(t, "operacion"), col(t, "estado"), col(t, "bultos"),
                                             col(t, "numerado")}),
                        "where id_ds=:id", "order by linea_ds,orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.Open();
    detail::Lector f(cons);
    while (!cons.Eof()) {
        ds_asociacion_dst *a = add();
        a->linea_ds = f.entero(col(t, "linea_ds"));
        a->orden = f.entero(col(t, "orden"));
        a->conocimiento = f.entero(col(t, "conoc"));
        a->linea = f.entero(col(t, "linea"));
        a->tipo_reg = f.texto(col(t, "operacion"));
        a->estado = f.entero(col(t, "estado"));
        a->bultos = f.real(col(t, "bultos"));
        // Stored as a number: salvo writes 1 or 0, and a value other than 1 reads as false.
        a->numerado = f.entero(col(t, "numerado")) == 1;
        cons.Next();
    }
    cons.Close();
}

// Deletes every row of the DS and inserts the list again, so items dropped from the list vanish
// from the table. It opens no transaction itself; ds_cabezal::Salvo calls it inside one, so that a
// failed insert doesn't leave the DS without its rows.
void ds_asociaciones_dst::salvo(int cod)
{
    setStatement(cons, {"delete from ds000010 where id_ds=:id"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ExecSQL();
    // One insert with every value: two items with the same line and order
    // keep their own values.
    for (int i = 0; i < Count(); ++i) {
        const ds_asociacion_dst *a = getitem(i);
        tablas::Fila fila(tablas::ds000010);
        fila.pongo("id_ds", cod)
            .pongo("linea_ds", a->linea_ds)
            .pongo("orden", a->orden)
            .pongo("conoc", a->conocimiento)
            .pongo("linea", a->linea)
            .pongo("bultos", a->bultos)
            .pongo("numerado", a->numerado ? 1 : 0)
            .pongo("estado", a->estado)
            .pongo("operacion", a->tipo_reg);
        setStatement(cons, fila.insert());
        fila.asigno(cons);
        cons.ExecSQL();
    }
}

// All the key columns and the bill columns must match. An association since moved to another bill
// line matches no row and keeps its state.
void ds_asociaciones_dst::seteo_estado(int estado, int id_ds, int linea_ds, int orden, int conocimiento, int linea)
{
    detail::execStatement(cons,
                          {"update ds000010 set estado=:estado", "where id_ds=:id_ds", "and linea_ds=:linea_ds",
                           "and orden=:orden", "and conoc=:conoc", "and linea=:linea"},
                          {{QStringLiteral("estado"), estado},
                           {QStringLiteral("id_ds"), id_ds},
                           {QStringLiteral("linea_ds"), linea_ds},
                           {QStringLiteral("orden"), orden},
                           {QStringLiteral("conoc"), conocimiento},
                           {QStringLiteral("linea"), linea}});
}

void ds_asociaciones_dst::eliminar(int cod, int linea)
{
    detail::execStatement(cons, {"delete from ds000010 where id_ds=:id_ds", "and linea_ds=:linea_ds"},
                          {{QStringLiteral("id_ds"), cod}, {QStringLiteral("linea_ds"), linea}});
}

// The scan goes on after a match, so with items (1,1), (1,2), (1,1) the call getAso(1, 1) gives
// the third.
ds_asociacion_dst *ds_asociaciones_dst::getAso(int item_ds, int orden) const
{
    ds_asociacion_dst *found = nullptr;
    for (int i = 0; i < Count(); ++i) {
        ds_asociacion_dst *a = getitem(i);
        if (a->linea_ds == item_ds && a->orden == orden)
            found = a;
    }
    return found;
}

ds_asociacion_dst *ds_asociaciones_dst::getAsoPorConocLinea(int Linea_ds, int Conocimiento, int linea) const
{
    ds_asociacion_dst *found = nullptr;
    for (int i = 0; i < Count(); ++i) {
        ds_asociacion_dst *a = getitem(i);
        if (a->linea_ds == Linea_ds && a->conocimiento == Conocimiento && a->linea == linea)
            found = a;
    }
    return found;
}

int ds_asociaciones_dst::cant_asos_de_la_linea(int item_ds) const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        if (getitem(i)->linea_ds == item_ds)
            ++n;
    }
    return n;
}

// Not the same as the count: orders 1 and 3 give 3 here and 2 from cant_asos_de_la_linea, so a
// free order is this result plus 1.
int ds_asociaciones_dst::mayor_orden_de_la_linea(int item_ds) const
{
    int mayor = 0;
    for (int i = 0; i < Count(); ++i) {
        if (getitem(i)->linea_ds == item_ds)
            mayor = std::max(mayor, getitem(i)->orden);
    }
    return mayor;
}

// Adds up every item of the line, whatever its tipo_reg or estado.
double ds_asociaciones_dst::bultos_aso_de_la_linea(int item_ds) const
{
    double total = 0;
    for (int i = 0; i < Count(); ++i) {
        if (getitem(i)->linea_ds == item_ds)
            total += getitem(i)->bultos;
    }
    return total;
}

} // namespace norva::model
