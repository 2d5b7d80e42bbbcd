#pragma once

#include <common/db/db_conn.h>

#include <memory>

namespace norva::model {
class ds_cabezal;
class config_ds;
class TTipo_contenedor;
class TPaises;
class bultos;
class aduanas;
class Tmonedas;
class tipo_doc;
class deposito;
class tipo_transp;
class tamano_cont;
class lugares;
class certif_dna;
class consignatario;
class empresa_transportista;
class ds_declarantes;
class ds_tipos_operacion;
class dss_errores;
class TTipo_Modificacion_DS;
} // namespace norva::model

namespace norva::exchange {
class TX509Signer;
class TX509Certificate;
class ds_configuracion;
class TSoapDNA;
} // namespace norva::exchange

namespace norva::ui {

namespace ds {
struct CatalogosDs;
}
namespace send {
struct FuentesEnvio;
}
namespace generate {
struct Fuentes;
}
namespace dst {
struct EnvioAsoFuentes;
}

// The objects that the windows and dialogs share, one of each, named after
// their classes. crear_objetos makes them in this order; the program body owns
// them and hands them to the main window, which hands each dialog what it uses.
struct ObjetosCompartidos
{
    ObjetosCompartidos();
    ~ObjetosCompartidos();
    ObjetosCompartidos(const ObjetosCompartidos &) = delete;
    ObjetosCompartidos &operator=(const ObjetosCompartidos &) = delete;

    std::unique_ptr<model::ds_cabezal> ds_cabezal;               // DS connection
    std::unique_ptr<model::config_ds> config_ds;                 // DS
    std::unique_ptr<model::TTipo_contenedor> TTipo_contenedor;   // customs
    std::unique_ptr<model::TPaises> TPaises;                     // customs, no row filter
    std::unique_ptr<model::bultos> bultos;                       // customs
    std::unique_ptr<model::aduanas> aduanas;                     // customs
    std::unique_ptr<model::Tmonedas> Tmonedas;                   // customs, names without code
    std::unique_ptr<model::tipo_doc> tipo_doc;                   // customs
    std::unique_ptr<model::deposito> deposito;                   // customs
    std::unique_ptr<model::tipo_transp> tipo_transp;             // customs
    std::unique_ptr<model::tamano_cont> tamano_cont;             // customs
    std::unique_ptr<model::lugares> lugares;                     // customs places, DS references
    // The customs document types by integer code have no table and no caller:
    // the catalogs do not provide that object.
    std::unique_ptr<model::certif_dna> certif_dna;               // customs
    std::unique_ptr<model::consignatario> consignatario;         // DS
    std::unique_ptr<model::empresa_transportista> empresa_transportista; // DS
    std::unique_ptr<model::ds_declarantes> ds_declarantes;       // DS
    std::unique_ptr<model::ds_tipos_operacion> ds_tipos_operacion; // DS
    std::unique_ptr<model::dss_errores> dss_errores;             // DS
    std::unique_ptr<model::TTipo_Modificacion_DS> TTipo_Modificacion_DS; // DS
    std::unique_ptr<exchange::TX509Signer> TX509Signer;
    std::unique_ptr<exchange::TX509Certificate> TX509Certificate;
    std::unique_ptr<exchange::ds_configuracion> configuracion;
    std::unique_ptr<exchange::TSoapDNA> TSoapDNA;                // its own connection, alias "WS"
};

// Makes every shared object on its connection: dsConn the DS database,
// aduanaConn the customs database. The objects use the connections, so the
// caller frees them first.
std::unique_ptr<ObjetosCompartidos> crear_objetos(common::DBConn &dsConn, common::DBConn &aduanaConn);

// Makes the catalogs of objetos that read the customs database anew on
// aduanaConn (the places catalog keeps its own table on dsConn).
void crear_catalogos_aduana(ObjetosCompartidos &objetos, common::DBConn &dsConn, common::DBConn &aduanaConn);

// Creates the DS schema when the database ds has none, through the shared DS
// header and the catalogs that own part of it, in one transaction; on a
// database that has one, the call applies one more upgrade step. objetos are
// the shared objects made on ds.
void creo_esquema_ds(ObjetosCompartidos &objetos, common::DBConn &ds);

// The catalogs of objetos that the DS window and its dialogs look up.
ds::CatalogosDs catalogos_ds(const ObjetosCompartidos &objetos);

// What the DS send takes of objetos.
send::FuentesEnvio fuentesEnvio(ObjetosCompartidos &objetos);

// What the generation from stock or a manifest takes of objetos.
generate::Fuentes fuentesGeneracion(ObjetosCompartidos &objetos);

// What the association send takes of objetos.
dst::EnvioAsoFuentes fuentesEnvioAso(ObjetosCompartidos &objetos);

} // namespace norva::ui
