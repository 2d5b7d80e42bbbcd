#pragma once

namespace norva::model {
class aduanas;
class TPaises;
class bultos;
class Tmonedas;
class deposito;
class tipo_transp;
class TTipo_contenedor;
class tamano_cont;
class certif_dna;
class ds_tipos_operacion;
class TTipo_Modificacion_DS;
class empresa_transportista;
} // namespace norva::model

namespace norva::ui::ds {

// The catalogs the DS window and its dialogs only look up. The main window
// builds it once from its shared objects and hands it on with the DS.
struct CatalogosDs
{
    const model::aduanas &aduanas;
    const model::TPaises &TPaises;
    const model::bultos &bultos;
    const model::Tmonedas &Tmonedas;
    const model::deposito &deposito;
    const model::tipo_transp &tipo_transp;
    const model::TTipo_contenedor &TTipo_contenedor;
    const model::tamano_cont &tamano_cont;
    const model::certif_dna &certif_dna;
    const model::ds_tipos_operacion &ds_tipos_operacion;
    const model::TTipo_Modificacion_DS &TTipo_Modificacion_DS;
    const model::empresa_transportista &empresa_transportista;
};

} // namespace norva::ui::ds
