#pragma once

#include "ds_coleccion.h"
#include "ds_precintos.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>
#include <common/list_row.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace norva::model {

// A container of the DS.
class ds_contenedor
{
public:
    QString Numero;
    QString Tamano;
    QString tipo_reg;
    int estado = 0;
    ds_precintos precintos;

    // The letter here and in every seal.
    void SetTipoReg(const QString &Tipo);
};

// The containers of a DS (table ds000005) with their seals (ds000007).
class ds_contenedores : public detail::ds_coleccion<ds_contenedor>
{
public:
    explicit ds_contenedores(common::DBConn &dbname);

    ds_contenedor *Add();
    ds_contenedor *GetItem(int Index) const { return at(Index); }

    // Load, rewrite and delete the containers of DS Cod, through the header's query.
    void Cargo(int Cod, common::TKorQuery &Cons);
    void Salvo(int Cod, common::TKorQuery &Cons);
    void Eliminar(int Cod, common::TKorQuery &cons);

    // True when a container has exactly this number.
    bool esta_contenedor(const QString &num) const;
    // The container with exactly this number, the last one when several; nullptr when none.
    ds_contenedor *doy_item(const QString &num) const;
    // Fills the combo with the numbers of the containers whose number is not
    // among the captions of the list contenedores (compared without case), in
    // collection order, and selects the only one.
    void cargar_combo(const QStringList &contenedores, common::ComboItems &combo) const;
    // The same choice as rows of a list, lista cleared first: one row per
    // container, its number as caption.
    void cargar_lista(const QStringList &contenedores, QList<common::ListRow> &lista) const;

    // Creates ds000005 and ds000007.
    void Crear_Tablas();

private:
    common::TKorQuery consA;
};

} // namespace norva::model
