#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// Places: the customs list of countries and places (DUA00132 of the customs
// database) and the user's own references to them (DS000008 of the DS
// database). A place code is the country's two letters, a blank and the
// place's three letters ("UY MVD").
class lugares
{
public:
    // db: the customs database; dbCarga: the DS database.
    lugares(common::DBConn &db, common::DBConn &dbCarga);

    void CrearTablas();
    // The place code for a typed text (a reference, a place code with or without
    // blanks, or a place's three letters); empty when none. Records the text as a reference.
    QString doy_cod_lugar(const QString &s);
    // Records ref as the reference of place iso; an empty ref removes the place's references.
    void alta_referencia(const QString &ref, const QString &iso, const QString &nombre);
    // The place chosen by name: the user's code and the place's own code as
    // its references, both or neither.
    void altaLugar(const QString &codigo, const QString &lugar, const QString &nombre);
    // The name of a place, from the references first, else from the customs list.
    QString doy_nombre(const QString &pais, const QString &lugar);
    // The place code for a country name and a place name.
    QString doy_cod_por_nombre(const QString &pais, const QString &lugar) const;
    // The user's reference of a place given by names, else its place code.
    QString doy_cod_externo(const QString &pais, const QString &lugar) const;
    void cargo_paises(common::ComboItems &l) const;
    void cargo_lugar_por_pais(const QString &pais, common::ComboItems &l) const;
    // Every distinct reference, by text; the only item is selected.
    void cargo_combo(common::ComboItems &combo) const;

    void cargo_lugar(common::ComboItems &l) const;
    int doy_cod_pais(const QString &iso) const;
    QString doy_ISO_por_Codigo_pais(int pais) const;
    QString doyPaisPorNombre(const QString &nombre) const;
    QString doy_nombre_por_codigo_ref(const QString &codigo) const;
    void cargoLugarPorPais(const QString &pais, ListRows &lista) const;
    void eliminarReferencia(const QString &lugar, const QString &nombre, const QString &ref);
    bool esta_lugar(const QString &lugar) const;
    bool existe_iso(const QString &cod_iso) const;
    QString nombre_extendido(const QString &lugar) const;
    QString doy_iso_por_lugar(const QString &lugar, int &ocurrencias) const;
    QString doy_iso_por_ciudad(const QString &nombre) const;
    // Texts of 2 characters or fewer leave the list as it is.
    void cargo_lista_por_texto(const QString &texto, ListRows &lista) const;
    QString nombre_del_pais(const QString &cod_pais) const;
    void listoCodigoDescripcion(ListRows &lista) const;
    void listoReferencias(ListRows &lista) const;
    QString verificar_cod_externo(const QString &codPais, const QString &codLugar) const;

private:
    // The country code of a country name; empty when none.
    QString paisPorNombre(const QString &pais) const;

    mutable common::TKorQuery cons;
    mutable common::TKorQuery cons_pais;
    mutable common::TKorQuery cons_ref;
    mutable common::TKorQuery cons_en_cliente;
};

} // namespace norva::model
