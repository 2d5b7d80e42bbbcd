#include "ds_documentos.h"

#include "ds_sql.h"

namespace norva::model {

using detail::sentencia;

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
    Clear();
    sentencia(cons, {"select * from ds000011 where id_ds=:id", "order by linea_ds,orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.Open();
    while (!cons.Eof()) {
        ds_documento *d = add();
        d->linea = cons.FieldByName(QStringLiteral("linea_ds")).AsInteger();
        d->CodigoDocumento = cons.FieldByName(QStringLiteral("coddocumento")).AsString();
        d->NumeroDocumento = cons.FieldByName(QStringLiteral("numdocumnento")).AsString();
        d->NumeroImagen = cons.FieldByName(QStringLiteral("imagen")).AsInteger();
        d->TipoReg = cons.FieldByName(QStringLiteral("tiporeg")).AsString();
        cons.Next();
    }
    cons.Close();
}

void ds_documentos::salvo(int cod)
{
    sentencia(cons, {"delete from ds000011 where id_ds=:id"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ExecSQL();
    for (int i = 0; i < Count(); ++i) {
        const ds_documento *d = getitem(i);
        sentencia(cons, {"insert into ds000011", "(id_ds, linea_ds, orden, coddocumento, numdocumnento, imagen, tiporeg)",
                         " values(", ":id", ",:linea", ",:orden", ",:coddocumento", ",:numdocumnento", ",:imagen",
                         ",:tiporeg", ")"});
        cons.ParamByName(QStringLiteral("id"), cod);
        cons.ParamByName(QStringLiteral("linea"), d->linea);
        cons.ParamByName(QStringLiteral("orden"), i);
        cons.ParamByName(QStringLiteral("coddocumento"), d->CodigoDocumento);
        cons.ParamByName(QStringLiteral("numdocumnento"), d->NumeroDocumento);
        cons.ParamByName(QStringLiteral("imagen"), d->NumeroImagen);
        cons.ParamByName(QStringLiteral("tiporeg"), d->TipoReg);
        cons.ExecSQL();
    }
}

} // namespace norva::model
