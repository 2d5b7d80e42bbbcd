/*
 * Keeps one current consignee in public fields and moves it to and from DUA00004 through a single
 * query object. The two loaders open a select, let load copy the row under the cursor and close
 * the query. Inserts and deletes run inside escribo, which is told the name or document being
 * written.
 */
#include "consignatario.h"

#include "../escribo.h"
#include "../tablas.h"

#include "catalog_support.h"

#include <common/presenter.h>

namespace norva::model {

using namespace detail;

consignatario::consignatario(common::DBConn &db)
    : cons(db, true)
{
}

void consignatario::crear_tabla()
{
    execStatement(cons, {tablas::creoTabla(tablas::dua00004, cons)});
    cons.Close();
}

void consignatario::load()
{
    // Number and type are each copied into two fields, so either of the pair can be read after
    // loading. salvo takes its values from nro_doc and tipo_doc, so a change made only in
    // NumeroDocumento or TipoDocumento is not stored.
    nombre = cons.FieldByName("NOMBRE").AsString();
    nro_doc = cons.FieldByName("CODIGO").AsString();
    NumeroDocumento = nro_doc;
    tipo_doc = cons.FieldByName("TIPO").AsInteger();
    TipoDocumento = tipo_doc;
}

bool consignatario::cargo(const QString &nom)
{
    openStatement(cons, {" Select * from DUA00004 where nombre=:nombre"}, {{"nombre", nom}});
    const bool found = !cons.Eof();
    // load reads the row the query stands on, so it has to run before Close.
    if (found)
        load();
    cons.Close();
    return found;
}

bool consignatario::cargo_numero(int tipo_docum, const QString &nro_docum)
{
    openStatement(cons, {" Select * from DUA00004 where codigo=:codigo", " and tipo=:tipo"},
                  {{"codigo", nro_docum}, {"tipo", tipo_docum}});
    const bool found = !cons.Eof();
    if (found)
        load();
    cons.Close();
    return found;
}

void consignatario::salvo()
{
    tablas::Fila fila(tablas::dua00004);
    fila.pongo("TIPO", tipo_doc).pongo("CODIGO", nro_doc).pongo("NOMBRE", nombre);
    escribo(cons.database(), TrabajoOcupado::Consignatario, nombre, [&] {
        setStatement(cons, fila.insert());
        fila.asigno(cons);
        cons.ExecSQL();
    });
}

// The parameter nro_doc hides the field of that name: the document asked for is deleted, and the
// current record stays in the fields.
bool consignatario::eliminar(const QString &nro_doc, int tipoDoc)
{
    try {
        escribo(cons.database(), TrabajoOcupado::Consignatario, nro_doc, [&] {
            execStatement(cons, {"delete from DUA00004", "where codigo = :codigo", "and tipo = :tipo"},
                          {{"codigo", nro_doc}, {"tipo", tipoDoc}});
        });
        return true;
    } catch (const common::DbError &e) {
        common::ShowSystemError(QStringLiteral("Obj_consignatario"), QStringLiteral("Error al eliminar un consignatario"),
                                &e, cons.SQL.join(QLatin1Char('\n')));
        return false;
    }
}

void consignatario::inicializo()
{
    nombre.clear();
    nro_doc.clear();
    NumeroDocumento.clear();
    tipo_doc = 0;
    TipoDocumento = 0;
}

void consignatario::cargo_combo(common::ComboItems &combo) const
{
    combo.clear();
    openStatement(cons, {" Select * from DUA00004 order by nombre"});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("NOMBRE").AsString());
    cons.Close();
}

} // namespace norva::model
