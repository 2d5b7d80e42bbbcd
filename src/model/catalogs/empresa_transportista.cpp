#include "empresa_transportista.h"

#include "catalog_support.h"

namespace norva::model {

using namespace detail;

empresa_transportista::empresa_transportista(common::DBConn &db)
    : cons(db, true)
{
}

void empresa_transportista::Crear_Tablas()
{
    execStatement(cons, {"create table DUA00062 (", "nombre varchar(30),", "direccion varchar(30),", "ruc varchar(12),",
                         "mail varchar(200),", "tipo_doc integer)"});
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
    openStatement(cons, {"select nombre from DUA00062 where nombre=:nombre"}, {{"nombre", nombre}});
    const bool present = !cons.Eof();
    if (!present)
        execStatement(cons, {"insert into DUA00062 (nombre) values (:nombre)"}, {{"nombre", nombre}});
    execStatement(cons,
                  {"update DUA00062 set direccion=:direccion,", "tipo_doc=:tipo_doc,", "mail=:mail,", "ruc=:ruc",
                   "where nombre=:nombre"},
                  {{"direccion", direccion}, {"tipo_doc", tipo_doc}, {"mail", mail}, {"ruc", ruc}, {"nombre", nombre}});
}

void empresa_transportista::borro_empresa(const QString &nom)
{
    execStatement(cons, {"delete from DUA00062 where nombre=:nombre"}, {{"nombre", nom}});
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
