#pragma once

namespace norva::model {

class aduanas;
class deposito;
class ds_tipos_operacion;
class Tmonedas;
class TTipo_contenedor;
class tipo_transp;

// The catalogs that name the codes of the DS print.
struct ds_impresion_fuentes
{
    const ds_tipos_operacion &tiposOperacion;
    const aduanas &oficinas;
    const deposito &depositos;
    const Tmonedas &monedas;
    const tipo_transp &transportes;
    const TTipo_contenedor &tiposContenedor;
};

} // namespace norva::model
