/*
 * Keeps a DS's containers in memory and moves them to and from ds000005, with their seals in
 * ds000007. A container has no key of its own beyond the DS id: its index in the collection is
 * what Orden stores and what ties its seals to it. Loading therefore rebuilds the containers in
 * order before the seals are handed out, and saving replaces all rows under the DS id. These steps
 * run on the caller's query; only table creation uses the member consA.
 */
#include "ds_contenedores.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

// Overwrites the letter of each seal present at the time of the call; a seal added later does not
// take it from here.
void ds_contenedor::SetTipoReg(const QString &Tipo)
{
    tipo_reg = Tipo;
    for (int i = 0; i < precintos.Count(); ++i)
        precintos.getitem(i)->tipo_reg = Tipo;
}

ds_contenedores::ds_contenedores(common::DBConn &dbname)
    : consA(dbname)
{
}

ds_contenedor *ds_contenedores::Add()
{
    return append(std::make_unique<ds_contenedor>());
}

void ds_contenedores::Cargo(int Cod, TKorQuery &Cons)
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000005;
    Clear();
    // The order decides each container's index, and the seals loaded further down are placed by
    // that index.
    setStatement(Cons, {detail::selectDe(t, {col(t, "Numero"), col(t, "Tamano"), col(t, "TIPO_REG"), col(t, "ESTADO")}),
                        " where id=:id", " Order by Orden"});
    Cons.ParamByName(QStringLiteral("id"), Cod);
    Cons.Open();
    detail::Lector f(Cons);
    while (!Cons.Eof()) {
        ds_contenedor *c = Add();
        c->Numero = f.texto(col(t, "Numero"));
        c->Tamano = f.texto(col(t, "tamano"));
        c->tipo_reg = f.texto(col(t, "tipo_reg"));
        c->estado = f.entero(col(t, "estado"));
        Cons.Next();
    }
    // The same query is passed on to the seals' load, so this result is closed first.
    Cons.Close();
    // A container's seals are those stored under its position.
    std::vector<ds_precintos *> porContenedor;
    porContenedor.reserve(size_t(Count()));
    // Entry i points at the seals inside container i, so a seal row stored under position 1
    // belongs to the second container. The pointers stay good because no container is added or
    // removed while the seals load.
    for (int i = 0; i < Count(); ++i)
        porContenedor.push_back(&GetItem(i)->precintos);
    ds_precintos::cargo(Cod, Cons, porContenedor);
}

void ds_contenedores::Salvo(int Cod, TKorQuery &Cons)
{
    // Old rows go first and the collection is then written whole, so an empty collection leaves
    // the DS with no container rows.
    setStatement(Cons, {"Delete from ds000005", " where Id=:id"});
    Cons.ParamByName(QStringLiteral("id"), Cod);
    Cons.ExecSQL();
    // Every seal row of the DS goes too, so none of a removed container position stays.
    setStatement(Cons, {" delete from ds000007 where Id=:id"});
    Cons.ParamByName(QStringLiteral("id"), Cod);
    Cons.ExecSQL();

    for (int i = 0; i < Count(); ++i) {
        const ds_contenedor *c = GetItem(i);
        tablas::Fila fila(tablas::ds000005);
        // Orden is the present index, not the one loaded: after removing the second of three
        // containers, the third is saved with Orden 1, and its seals below go under 1 as well.
        fila.pongo("ID", Cod)
            .pongo("Orden", i)
            .pongo("Numero", c->Numero)
            .pongo("Tamano", c->Tamano)
            .pongo("TIPO_REG", c->tipo_reg)
            .pongo("ESTADO", c->estado);
        setStatement(Cons, fila.insert());
        fila.asigno(Cons);
        Cons.ExecSQL();
    }
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->precintos.inserto(Cod, i, Cons);
}

void ds_contenedores::Eliminar(int Cod, TKorQuery &cons)
{
    // Every row under the DS id, not only those of the positions in memory.
    setStatement(cons, {" delete from ds000007 where Id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    setStatement(cons, {"Delete from ds000005", " where Id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
}

bool ds_contenedores::esta_contenedor(const QString &num) const
{
    return doy_item(num) != nullptr;
}

ds_contenedor *ds_contenedores::doy_item(const QString &num) const
{
    ds_contenedor *found = nullptr;
    // The loop runs to the end instead of stopping at a match, which is what makes the last
    // duplicate win: with numbers A1, B2, A1 it returns the item at index 2. The comparison is
    // case-sensitive, unlike the one in cargar_combo.
    for (int i = 0; i < Count(); ++i) {
        if (GetItem(i)->Numero == num)
            found = GetItem(i);
    }
    return found;
}

void ds_contenedores::cargar_combo(const QStringList &contenedores, common::ComboItems &combo) const
{
    combo.clear();
    for (int i = 0; i < Count(); ++i) {
        const QString &numero = GetItem(i)->Numero;
        // An empty contenedores list excludes nothing, and two containers sharing a number give
        // two entries.
        if (!contenedores.contains(numero, Qt::CaseInsensitive))
            combo.add(numero);
    }
    combo.selectSingle();
}

void ds_contenedores::cargar_lista(const QStringList &contenedores, QList<common::ListRow> &lista) const
{
    lista.clear();
    for (int i = 0; i < Count(); ++i) {
        const QString &numero = GetItem(i)->Numero;
        if (!contenedores.contains(numero, Qt::CaseInsensitive)) {
            common::ListRow row;
            row.caption = numero;
            lista.append(row);
        }
    }
}

void ds_contenedores::Crear_Tablas()
{
    for (const tablas::Tabla *t : {&tablas::ds000005, &tablas::ds000007})
        detail::execStatement(consA, {tablas::creoTabla(*t, consA)});
}

} // namespace norva::model
