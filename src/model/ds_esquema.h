#pragma once

#include "tablas.h"

#include <common/db/db_conn.h>

#include <stdexcept>

// Widths of the text columns, taken from the table descriptions (tablas.h).
// The model cuts what it stores to them and the dialogs take their input
// limits from them: only PostgreSQL enforces a width, and a value it would
// refuse must never get as far as the database.
namespace norva::model::esquema {

using tablas::ancho;
using tablas::pasoCompleto;
using tablas::pasoMaximo;

// A DS database at a schema step later than any this program knows: a newer
// program wrote it, and a save from this one would drop what it added.
class EsquemaMasNuevo : public std::runtime_error
{
public:
    explicit EsquemaMasNuevo(int paso);
    int paso() const { return m_paso; }

private:
    int m_paso;
};

// True when the DS database holds its schema (its configuration table);
// asked of the catalog, so that it never fails a transaction.
bool creado(common::DBConn &db);

// ds000001
inline constexpr int anchoNumero = ancho(tablas::ds000001, "Numero");
inline constexpr int anchoNombreDcl = ancho(tablas::ds000001, "NombreDcl");
inline constexpr int anchoTpoTmt = ancho(tablas::ds000001, "TpoTmt");
inline constexpr int anchoTransportista = ancho(tablas::ds000001, "Transportista");
inline constexpr int anchoTpoRgC = ancho(tablas::ds000001, "TpoRgC");
inline constexpr int anchoDepDes = ancho(tablas::ds000001, "DepDes");
inline constexpr int anchoManDes = ancho(tablas::ds000001, "ManDes");
inline constexpr int anchoFechaManDes = ancho(tablas::ds000001, "FechaManDes");
inline constexpr int anchoNumerado = ancho(tablas::ds000001, "numerado");
inline constexpr int anchoMatricula = ancho(tablas::ds000001, "MatTractor"); // MatTractor, MatSemi, MatZorra
inline constexpr int anchoCliente = ancho(tablas::ds000001, "CLIENTE");
inline constexpr int anchoEmpresaDestinataria = ancho(tablas::ds000001, "empresa_destinataria");
inline constexpr int anchoFechaIngresado = ancho(tablas::ds000001, "fechaingresado");
inline constexpr int anchoIdtransaccion = ancho(tablas::ds000001, "idtransaccion");
inline constexpr int anchoTipomodificacion = ancho(tablas::ds000001, "tipomodificacion");
static_assert(anchoMatricula == ancho(tablas::ds000001, "MatSemi")
              && anchoMatricula == ancho(tablas::ds000001, "MatZorra"));

// configds
inline constexpr int anchoRuc = ancho(tablas::configds, "ruc");
inline constexpr int anchoNombre = ancho(tablas::configds, "nombre");
// The sender name becomes the declarant name (NombreDcl) of every DS, so it
// holds no more than that column, although its own column is wider.
inline constexpr int anchoNombreRemitente = anchoNombreDcl;
inline constexpr int anchoIdlugar = ancho(tablas::configds, "idlugar");
inline constexpr int anchoCaption = ancho(tablas::configds, "cap_trans"); // cap_trans, cap_consig

// ds000002, the goods lines
inline constexpr int anchoPuerEmb = ancho(tablas::ds000002, "PuerEmb");
inline constexpr int anchoPuerDes = ancho(tablas::ds000002, "PuerDes");
inline constexpr int anchoPuertoDescarga = ancho(tablas::ds000002, "puertodescarga");
inline constexpr int anchoMarcas = ancho(tablas::ds000002, "MARCAS");
inline constexpr int anchoDescripcion = ancho(tablas::ds000002, "Descripcion");
inline constexpr int anchoTpoBul = ancho(tablas::ds000002, "TpoBul");
inline constexpr int anchoNdCons = ancho(tablas::ds000002, "NdCons");
inline constexpr int anchoNbCons = ancho(tablas::ds000002, "NbCons");
inline constexpr int anchoNcm = ancho(tablas::ds000002, "YMDDPARARA");

// ds000004, the associations of a line
inline constexpr int anchoNumeroManif = ancho(tablas::ds000004, "NUMERO_MANIF");
inline constexpr int anchoCodRecinto = ancho(tablas::ds000004, "COD_RECINTO");
inline constexpr int anchoArribo = ancho(tablas::ds000004, "ARRIBO");
inline constexpr int anchoNumeroConoc = ancho(tablas::ds000004, "NUMERO_CONOC");
inline constexpr int anchoCodDepo = ancho(tablas::ds000004, "COD_DEPO");

// ds000005 and ds000007, the containers and their seals; ds000006, the links
inline constexpr int anchoContenedor = ancho(tablas::ds000005, "Numero");
inline constexpr int anchoTamano = ancho(tablas::ds000005, "Tamano");
inline constexpr int anchoPrecinto = ancho(tablas::ds000007, "precintoA");
inline constexpr int anchoContenedorAsoc = ancho(tablas::ds000006, "contenedor");

// ds000011, the attached documents
inline constexpr int anchoCodDocumento = ancho(tablas::ds000011, "coddocumento");
inline constexpr int anchoNumDocumento = ancho(tablas::ds000011, "numdocumnento");

// ds000012, the answer errors
inline constexpr int anchoCodigoError = ancho(tablas::ds000012, "CODIGOERROR");
inline constexpr int anchoDescripcionError = ancho(tablas::ds000012, "DESCRIPCION");
inline constexpr int anchoAyudaError = ancho(tablas::ds000012, "AYUDA");
inline constexpr int anchoTipoError = ancho(tablas::ds000012, "TIPO_ERROR");

// Every record-type letter (TipoReg, tipo_reg, operacion) is one character.
inline constexpr int anchoTipoReg = ancho(tablas::ds000002, "tiporeg");
static_assert(anchoTipoReg == ancho(tablas::ds000004, "TIPO_REG") && anchoTipoReg == ancho(tablas::ds000005, "TIPO_REG")
              && anchoTipoReg == ancho(tablas::ds000006, "TIPO_REG") && anchoTipoReg == ancho(tablas::ds000007, "tipo_reg")
              && anchoTipoReg == ancho(tablas::ds000010, "operacion") && anchoTipoReg == ancho(tablas::ds000011, "tiporeg"));

// ds000003, the operation types; ds000013, the modification types
inline constexpr int anchoCodigoOperacion = ancho(tablas::ds000003, "codigo");
inline constexpr int anchoNombreOperacion = ancho(tablas::ds000003, "nombre");
inline constexpr int anchoTipoOperacion = ancho(tablas::ds000003, "TIPO");
inline constexpr int anchoCodigoModificacion = ancho(tablas::ds000013, "codigo");
inline constexpr int anchoNombreModificacion = ancho(tablas::ds000013, "nombre");
inline constexpr int anchoTipoModificacionDs = ancho(tablas::ds000013, "tipo");
// configds.cap_consig holds what cap_trans does.
static_assert(anchoCaption == ancho(tablas::configds, "cap_consig"));

// The catalogs the program writes: carriers, consignees, place references
inline constexpr int anchoNombreTransportista = ancho(tablas::dua00062, "nombre");
inline constexpr int anchoDireccionTransportista = ancho(tablas::dua00062, "direccion");
inline constexpr int anchoRucTransportista = ancho(tablas::dua00062, "ruc");
inline constexpr int anchoMailTransportista = ancho(tablas::dua00062, "mail");
inline constexpr int anchoDocConsignatario = ancho(tablas::dua00004, "CODIGO");
inline constexpr int anchoNombreConsignatario = ancho(tablas::dua00004, "NOMBRE");
inline constexpr int anchoCodigoLugar = ancho(tablas::ds000008, "codigo");
inline constexpr int anchoLugar = ancho(tablas::ds000008, "lugar");
inline constexpr int anchoNombreLugar = ancho(tablas::ds000008, "nombre");
inline constexpr int anchoReferenciaPais = ancho(tablas::dua00007R, "referencia");

// The customs tables: what the catalogs write (the external package code) and
// what a form may search by.
inline constexpr int anchoCodigoBulto = ancho(tablas::dua00016, "codigo");
inline constexpr int anchoNombreBulto = ancho(tablas::dua00016, "nombre");
inline constexpr int anchoCodExternoBulto = ancho(tablas::dua00016, "Cod_Externo");
inline constexpr int anchoCodigoPais = ancho(tablas::dua00007, "codigo_pais");
inline constexpr int anchoNombrePais = ancho(tablas::dua00007, "nombre");
inline constexpr int anchoPrefijoPais = ancho(tablas::dua00007, "prefijo");
inline constexpr int anchoNombreAduana = ancho(tablas::dua00002, "nombre");
inline constexpr int anchoFechaAduana = ancho(tablas::dua00002, "desde"); // desde, hasta
inline constexpr int anchoNombreTransporte = ancho(tablas::dua00003, "nombre");
inline constexpr int anchoNombreTipoDoc = ancho(tablas::dua00006, "nombre");
inline constexpr int anchoCodigoDgiTipoDoc = ancho(tablas::dua00006, "codigo_dgi");
inline constexpr int anchoNombreDeposito = ancho(tablas::dua00014, "nombre");
inline constexpr int anchoCodigoTamano = ancho(tablas::carga022, "codigo");
inline constexpr int anchoNombreTamano = ancho(tablas::carga022, "nombre");
inline constexpr int anchoFrio = ancho(tablas::carga022, "frio");
inline constexpr int anchoPaisLugar = ancho(tablas::dua00132, "pais");
inline constexpr int anchoLugarAduana = ancho(tablas::dua00132, "lugar");
inline constexpr int anchoNombreLugarAduana = ancho(tablas::dua00132, "nombre");
inline constexpr int anchoNombreMoneda = ancho(tablas::d0000010, "moneda");
inline constexpr int anchoSignoMoneda = ancho(tablas::d0000010, "signo");
inline constexpr int anchoCodigoDgiMoneda = ancho(tablas::d0000010, "codigo_dgi");
inline constexpr int anchoCodigoDocAduana = ancho(tablas::dua00038, "CODIGO");
inline constexpr int anchoNombreDocAduana = ancho(tablas::dua00038, "NOMBRE");
inline constexpr int anchoValorDocAduana = ancho(tablas::dua00038, "VALOR");
static_assert(anchoFechaAduana == ancho(tablas::dua00002, "hasta"));

} // namespace norva::model::esquema
