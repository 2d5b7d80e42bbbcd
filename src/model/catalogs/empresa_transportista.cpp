/*
 * Looks up, loads, stores and deletes carriers in DUA00062 through one shared query. Each lookup
 * copies what it needs before closing the query. cargo fills the public fields and salvo writes
 * them back under the name, so changing nombre between the two writes to another carrier's row or
 * adds a new one.
 */
#include "empresa_transportista.h"

#include "../escribo.h"
#include "../tablas.h"

#include "catalog_support.h"

namespace norva::model {

using namespace detail;

empresa_transportista::empresa_transportista(common::DBConn &db)
    : cons(db, true)
{
}

void empresa_transportista::Crear_Tablas()
{
    execStatement(cons, {tablas::creoTabla(tablas::dua00062, cons)});
}

QString empresa_transportista::doy_ruc(const QString &nom) const
{
    openStatement(cons, {"select ruc from DUA00062 where nombre=:nombre"}, {{"nombre", nom}});
    const QString result = firstText(cons, "ruc");
    cons.Close();
    return result;
}

QString empresa_transportista::doy_nombre(const QString &nro_ruc) const
{
    openStatement(cons, {"select * from DUA00062 where ruc=:ruc"}, {{"ruc", nro_ruc}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

bool empresa_transportista::cargo(const QString &nom)
{
    openStatement(cons, {"select * from DUA00062 where nombre=:nombre"}, {{"nombre", nom}});
    const bool found = !cons.Eof();
    if (found) {
        nombre = cons.FieldByName("nombre").AsString();
        direccion = cons.FieldByName("direccion").AsString();
        ruc = cons.FieldByName("ruc").AsString();
        tipo_doc = cons.FieldByName("tipo_doc").AsInteger();
        mail = cons.FieldByName("mail").AsString();
    }
    cons.Close();
    return found;
}

void empresa_transportista::salvo()
{
    // The name is the key: the row is found and written under the name as its column holds it.
    tablas::Fila fila(tablas::dua00062);
    fila.pongo("direccion", direccion).pongo("tipo_doc", tipo_doc).pongo("mail", mail).pongo("ruc", ruc);
    fila.pongo("nombre", nombre);
    // Searching with the full text would miss a row stored under the shortened name, and a second
    // row would be inserted.
    const QString clave = tablas::cortado(tablas::dua00062, "nombre", nombre);
    escribo(cons.database(), TrabajoOcupado::Transportista, clave, [&] {
        openStatement(cons, {"select nombre from DUA00062 where nombre=:nombre"}, {{"nombre", clave}});
        // A new carrier first gets a row holding only its name, so new and existing carriers both
        // go through the same update below.
        const bool present = !cons.Eof();
        if (!present)
            execStatement(cons, {"insert into DUA00062 (nombre) values (:nombre)"}, {{"nombre", clave}});
        // nombre is passed as the key that picks the row; direccion, tipo_doc, mail and ruc are
        // the values written.
        setStatement(cons, fila.update({"nombre"}));
        fila.asigno(cons);
        cons.ExecSQL();
    });
}

// The public fields are not cleared, so calling salvo while they still hold this carrier would
// insert it again.
void empresa_transportista::borro_empresa(const QString &nom)
{
    escribo(cons.database(), TrabajoOcupado::Transportista, nom,
            [&] { execStatement(cons, {"delete from DUA00062 where nombre=:nombre"}, {{"nombre", nom}}); });
}

void empresa_transportista::cargo_combo(common::ComboItems &combo) const
{
    combo.clear();
    openStatement(cons, {"select nombre from DUA00062", "order by nombre"});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
}

} // namespace norva::model
