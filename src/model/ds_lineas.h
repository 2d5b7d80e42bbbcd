#pragma once

#include "ds_asociaciones.h"
#include "ds_coleccion.h"

#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// The values of a goods line, without its associations: what a dialog keeps
// to put a line back as it was.
struct ds_linea_datos
{
    QString PuerEmb;
    QString PuerDestino;
    QString PuerDescarga;
    QString Marcas;
    QString Descripcion;
    QString TpoBul;
    double CntBul = 0;
    double PesBru = 0;
    int DTDCons = 0;
    QString NDCons;
    QString NbCons;
    QString TipoReg;
    int estado = 0;
    QString ncm;
    double valor = 0;
    int moneda = 0;
    int PaisDestino = 0;
};

// A goods line of the DS.
class ds_linea : public ds_linea_datos
{
public:
    explicit ds_linea(common::DBConn &db) : asociaciones(db) {}

    ds_asociaciones asociaciones;

    // The letter here, in every association and in their container links.
    void SetTipoReg(const QString &Tipo);
    // True when the line has a container link and at least one link is marked "B".
    bool todosLosContenedoresDeBaja() const;
    // Packages and gross weight of the line's associations in state 0.
    double doy_total_bultos() const;
    double doy_total_bruto() const;
};

// The goods lines of a DS (table ds000002), with their associations (ds000004)
// and container links (ds000006).
class ds_lineas : public detail::ds_coleccion<ds_linea>
{
public:
    explicit ds_lineas(common::DBConn &dbName);

    ds_linea *GetItem(int I) const { return at(I); }
    ds_linea *Add();

    // Load, rewrite and delete the lines of DS Cod, through the header's query.
    void Cargo(int Cod, common::TKorQuery &cons);
    void Salvo(int Cod, common::TKorQuery &cons);
    void Eliminar(int Cod, common::TKorQuery &cons);

    // Creates ds000002, ds000004 and ds000006.
    void Crear_Tablas();
    // Gives every association that lacks it a link to container numero.
    void contenedor_a_todas(const QString &numero);
    // Clears the record type of every stored line of DS id; memory stays as it is.
    void marcoTodasSinTipoReg(int id);

private:
    common::TKorQuery Cons;
    common::DBConn &base_sql;
};

} // namespace norva::model
