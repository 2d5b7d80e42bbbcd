#pragma once

#include "tablas.h"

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

// ds000001
inline constexpr int anchoNumero = ancho(tablas::ds000001, "Numero");
inline constexpr int anchoNombreDcl = ancho(tablas::ds000001, "NombreDcl");
inline constexpr int anchoTpoTmt = ancho(tablas::ds000001, "TpoTmt");
inline constexpr int anchoTransportista = ancho(tablas::ds000001, "Transportista");
inline constexpr int anchoTpoRgC = ancho(tablas::ds000001, "TpoRgC");
inline constexpr int anchoDepDes = ancho(tablas::ds000001, "DepDes");
inline constexpr int anchoManDes = ancho(tablas::ds000001, "ManDes");
inline constexpr int anchoFechaManDes = ancho(tablas::ds000001, "FechaManDes");
inline constexpr int anchoMatricula = ancho(tablas::ds000001, "MatTractor"); // MatTractor, MatSemi, MatZorra
inline constexpr int anchoCliente = ancho(tablas::ds000001, "CLIENTE");
inline constexpr int anchoEmpresaDestinataria = ancho(tablas::ds000001, "empresa_destinataria");
inline constexpr int anchoIdtransaccion = ancho(tablas::ds000001, "idtransaccion");
inline constexpr int anchoTipomodificacion = ancho(tablas::ds000001, "tipomodificacion");
static_assert(anchoMatricula == ancho(tablas::ds000001, "MatSemi")
              && anchoMatricula == ancho(tablas::ds000001, "MatZorra"));

// ds000002, the goods lines
inline constexpr int anchoPuertoDescarga = ancho(tablas::ds000002, "puertodescarga");
inline constexpr int anchoMarcas = ancho(tablas::ds000002, "MARCAS");
inline constexpr int anchoDescripcion = ancho(tablas::ds000002, "Descripcion");

// ds000004, the associations of a line
inline constexpr int anchoNumeroConoc = ancho(tablas::ds000004, "NUMERO_CONOC");

// ds000005 and ds000007, the containers and their seals
inline constexpr int anchoContenedor = ancho(tablas::ds000005, "Numero");
inline constexpr int anchoPrecinto = ancho(tablas::ds000007, "precintoA");

// ds000011, the attached documents
inline constexpr int anchoCodDocumento = ancho(tablas::ds000011, "coddocumento");
inline constexpr int anchoNumDocumento = ancho(tablas::ds000011, "numdocumnento");

// ds000012, the answer errors
inline constexpr int anchoCodigoError = ancho(tablas::ds000012, "CODIGOERROR");
inline constexpr int anchoDescripcionError = ancho(tablas::ds000012, "DESCRIPCION");
inline constexpr int anchoAyudaError = ancho(tablas::ds000012, "AYUDA");
inline constexpr int anchoTipoError = ancho(tablas::ds000012, "TIPO_ERROR");

} // namespace norva::model::esquema
