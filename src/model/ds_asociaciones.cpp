/*
 * Loads, saves and deletes the associations of DS lines in ds000004, together with their container
 * links in ds000006. An association is known by its position in the list: inserto writes that
 * position as ORDEN and hands the same number to the links, and loading uses it to bring the two
 * together. Changing the order of the list therefore changes the keys, and salvo rewrites both
 * tables for the line. One load handles a single line, the other all lines of a DS at once.
 */
#include "ds_asociaciones.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

// Reaches the containers linked at this moment; one added later does not take the value from here.
void ds_asociacion::SetTipoReg(const QString &Tipo)
{
    tipo_reg = Tipo;
    for (int i = 0; i < contenedores.Count(); ++i)
        contenedores.getitem(i)->tipo_reg = Tipo;
}

// Compares the number exactly, including case, and runs to the end, so the last of several equal
// numbers wins. The list keeps ownership of the result, which is null when nothing matches.
ds_contenedor_asoc *ds_asociacion::get_contenedor(const QString &numero) const
{
    ds_contenedor_asoc *found = nullptr;
    for (int i = 0; i < contenedores.Count(); ++i) {
        if (contenedores.getitem(i)->numero == numero)
            found = contenedores.getitem(i);
    }
    return found;
}

// Looks at the containers' tipo_reg and not at the association's own, which may differ.
bool ds_asociacion::algunoBaja() const
{
    for (int i = 0; i < contenedores.Count(); ++i) {
        if (contenedores.getitem(i)->tipo_reg == QLatin1String("B"))
            return true;
    }
    return false;
}

ds_asociaciones::ds_asociaciones(common::DBConn &dbname)
    : base_sql(dbname)
{
}

ds_asociacion *ds_asociaciones::add()
{
    // The list takes ownership; the returned pointer is for filling in the new association.
    return append(std::make_unique<ds_asociacion>(base_sql));
}

namespace {

// Copies one row into an association. The columns read here must also appear in
// selectAsociaciones, and a new one belongs in inserto too, or it would be lost at the next save.
void leo(ds_asociacion &a, detail::Lector &f)
{
    a.tipo_transporte = f.entero(tablas::col(tablas::ds000004, "tipo_transporte"));
    a.tipo_manifiesto = f.entero(tablas::col(tablas::ds000004, "tipo_manif"));
    a.numero_manif = f.texto(tablas::col(tablas::ds000004, "numero_manif"));
    a.cod_recinto = f.texto(tablas::col(tablas::ds000004, "cod_Recinto"));
    a.arribo = f.texto(tablas::col(tablas::ds000004, "arribo"));
    a.numero_conoc = f.texto(tablas::col(tablas::ds000004, "numero_conoc"));
    a.numero_linea = f.entero(tablas::col(tablas::ds000004, "numero_linea"));
    a.cod_depo = f.texto(tablas::col(tablas::ds000004, "cod_depo"));
    a.ano_mov = f.entero(tablas::col(tablas::ds000004, "ano_mov"));
    a.nro_stock = f.real(tablas::col(tablas::ds000004, "nro_stock"));
    a.cant_bultos = f.real(tablas::col(tablas::ds000004, "cant_bultos"));
    a.bruto = f.real(tablas::col(tablas::ds000004, "bruto"));
    a.tipo_reg = f.texto(tablas::col(tablas::ds000004, "tipo_reg"));
    a.tipo = f.entero(tablas::col(tablas::ds000004, "tipo"));
    a.estado = f.entero(tablas::col(tablas::ds000004, "estado"));
}

// The key that places a row, then the association's own columns.
QString selectAsociaciones()
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000004;
    // LINEA is not read by leo; it is selected so that the load of a whole DS can tell which line
    // a row belongs to.
    return detail::selectDe(t, {col(t, "LINEA"), col(t, "TIPO_TRANSPORTE"), col(t, "TIPO_MANIF"),
                                col(t, "NUMERO_MANIF"), col(t, "COD_RECINTO"), col(t, "ARRIBO"),
                                col(t, "NUMERO_CONOC"), col(t, "NUMERO_LINEA"), col(t, "COD_DEPO"),
                                col(t, "ANO_MOV"), col(t, "NRO_STOCK"), col(t, "CANT_BULTOS"), col(t, "BRUTO"),
                                col(t, "TIPO_REG"), col(t, "TIPO"), col(t, "ESTADO")});
}

} // namespace

// Loads one line, replacing what the list held. Each association then loads its own links with a
// separate call.
void ds_asociaciones::cargo(int cod, int linea, TKorQuery &cons)
{
    Clear();
    setStatement(cons, {selectAsociaciones(), " where id=:id and linea=:linea", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.Open();
    detail::leoFilas(cons, *this, [](ds_asociacion &x, detail::Lector &f) { leo(x, f); });
    // The index j serves as the association's key for its links. It agrees with the stored orden
    // because inserto numbers from 0 without gaps: rows 0, 1, 2 become items 0, 1, 2.
    for (int j = 0; j < Count(); ++j)
        getitem(j)->contenedores.cargo(cod, linea, j);
}

// Loads all lines of a DS with one statement for the associations and one call for the links,
// instead of a round for each line. The rows are spread over the lists in porLinea by their line
// number.
void ds_asociaciones::cargo(int cod, TKorQuery &cons, const std::vector<ds_asociaciones *> &porLinea)
{
    constexpr const char *cLinea = tablas::col(tablas::ds000004, "LINEA");
    // Cleared up front, so a line without rows ends up empty instead of keeping old associations.
    for (ds_asociaciones *a : porLinea)
        a->Clear();
    setStatement(cons, {selectAsociaciones(), " where id=:id", " order by linea, orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.Open();
    detail::reparto(cons, cLinea, porLinea, [](ds_asociacion &a, detail::Lector &f) { leo(a, f); });

    // vinculos[i][j] points to the links of association j in list i. It is built after the
    // associations are loaded, because the pointers lead into them; adding or removing
    // associations before the call below would upset the match.
    std::vector<std::vector<ds_contenedores_asoc *>> vinculos(porLinea.size());
    for (size_t i = 0; i < porLinea.size(); ++i) {
        for (int j = 0; j < porLinea[i]->Count(); ++j)
            vinculos[i].push_back(&porLinea[i]->getitem(j)->contenedores);
    }
    ds_contenedores_asoc::cargo(cod, cons, vinculos);
}

// Replaces the line's rows instead of comparing them: both tables are emptied for this line, then
// the list is written anew. No transaction is opened here, so keeping the deletes and inserts
// together is up to the caller.
void ds_asociaciones::salvo(int cod, int linea, TKorQuery &cons)
{
    setStatement(cons, {"delete from ds000004 where id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    // Links of association positions that no longer exist go as well.
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    // The links get a query of their own, because inserto switches between association and link
    // inserts while cons is in use for the former.
    TKorQuery links(base_sql);
    inserto(cod, linea, cons, links);
}

// Inserts without deleting, so the line's earlier rows must be gone already, as salvo sees to. An
// empty list writes nothing.
void ds_asociaciones::inserto(int cod, int linea, TKorQuery &cons, TKorQuery &links) const
{
    for (int j = 0; j < Count(); ++j) {
        const ds_asociacion *a = getitem(j);
        tablas::Fila fila(tablas::ds000004);
        fila.pongo("ID", cod)
            .pongo("LINEA", linea)
            .pongo("ORDEN", j)
            .pongo("TIPO_TRANSPORTE", a->tipo_transporte)
            .pongo("TIPO_MANIF", a->tipo_manifiesto)
            .pongo("NUMERO_MANIF", a->numero_manif)
            .pongo("COD_RECINTO", a->cod_recinto)
            .pongo("ARRIBO", a->arribo)
            .pongo("NUMERO_CONOC", a->numero_conoc)
            .pongo("NUMERO_LINEA", a->numero_linea)
            .pongo("COD_DEPO", a->cod_depo)
            .pongo("ANO_MOV", a->ano_mov)
            .pongo("NRO_STOCK", a->nro_stock)
            .pongo("CANT_BULTOS", a->cant_bultos)
            .pongo("BRUTO", a->bruto)
            .pongo("TIPO_REG", a->tipo_reg)
            .pongo("TIPO", a->tipo)
            .pongo("ESTADO", a->estado);
        setStatement(cons, fila.insert());
        fila.asigno(cons);
        cons.ExecSQL();
        a->contenedores.inserto(cod, linea, j, links);
    }
}

// Deletes the line's rows in both tables, links first. The list in memory is left as it is.
void ds_asociaciones::eliminar(int cod, int linea, TKorQuery &cons)
{
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    setStatement(cons, {"Delete from ds000004 where id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
}

void ds_asociaciones::lista_de_contenedores(QStringList &l) const
{
    l.clear();
    for (int i = 0; i < Count(); ++i) {
        const ds_contenedores_asoc &links = getitem(i)->contenedores;
        for (int k = 0; k < links.Count(); ++k) {
            const QString &numero = links.getitem(k)->numero;
            // Case is ignored, and the first spelling met is kept: "abcu1" followed by "ABCU1"
            // leaves just "abcu1". Numbers therefore appear once, in the order of the
            // associations.
            if (!l.contains(numero, Qt::CaseInsensitive))
                l.append(numero);
        }
    }
}

} // namespace norva::model
