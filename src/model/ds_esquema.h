#pragma once

#include <QString>

// Widths of the text columns of the DS header (ds000001) and of the
// configuration row (configds). The tables are created with them, the model
// cuts what it stores to them and the dialogs take their input limits from
// them: only PostgreSQL enforces a width, and a value it would refuse must
// never get as far as the database.
namespace norva::model::esquema {

// ds000001
inline constexpr int anchoNumero = 30;
inline constexpr int anchoNombreDcl = 30;
inline constexpr int anchoTpoTmt = 1;
inline constexpr int anchoTransportista = 30;
inline constexpr int anchoTpoRgC = 1;
inline constexpr int anchoDepDes = 4;
inline constexpr int anchoManDes = 8;
inline constexpr int anchoFechaManDes = 8;
inline constexpr int anchoNumerado = 8;
inline constexpr int anchoMatricula = 25; // MatTractor, MatSemi, MatZorra
inline constexpr int anchoCliente = 200;
inline constexpr int anchoEmpresaDestinataria = 100;
inline constexpr int anchoFechaIngresado = 8;
inline constexpr int anchoIdtransaccion = 100;
inline constexpr int anchoTipomodificacion = 3;

// configds
inline constexpr int anchoRuc = 12;
inline constexpr int anchoNombre = 100;
// The sender name becomes the declarant name (NombreDcl) of every DS, so it
// holds no more than that column, although its own column is wider.
inline constexpr int anchoNombreRemitente = anchoNombreDcl;
inline constexpr int anchoIdlugar = 4;
inline constexpr int anchoCaption = 200; // cap_trans, cap_consig

// The schema step of a complete schema: the upgrade ladder stops there.
inline constexpr int pasoCompleto = 5;

inline QString varchar(int ancho)
{
    return QStringLiteral("varchar(%1)").arg(ancho);
}

} // namespace norva::model::esquema
