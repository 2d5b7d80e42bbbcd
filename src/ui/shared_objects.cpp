/*
 * Builds the single set of objects that the windows share and hands out, for each task, the group
 * it needs. The groups are made by dereferencing the set's pointers, so they can be asked for only
 * after crear_objetos has filled it. Two functions replace objects in a live set, and a reference
 * taken earlier to a replaced object no longer holds.
 */
#include "shared_objects.h"

#include "ds/catalogos_ds.h"
#include "dst/dst_envio_flujo.h"
#include "generate/generacion.h"
#include "send/envio_ds.h"

#include <common/db/transaction.h>
#include <exchange/ds_configuracion.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>
#include <model/catalogs/aduanas.h>
#include <model/catalogs/bultos.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tamano_cont.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_doc.h>
#include <model/catalogs/tipo_modificacion_ds.h>
#include <model/catalogs/tipo_transp.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/dss_errores.h>

namespace norva::ui {

namespace {

// Takes the class to build from the destination pointer. The new object is complete before the old
// one is freed, so a constructor that throws leaves the old one in place.
template<typename T, typename... Args>
void hago(std::unique_ptr<T> &destino, Args &&...args)
{
    destino = std::make_unique<T>(std::forward<Args>(args)...);
}

} // namespace

// Defaulted here and not in the header, which only forward-declares the classes: unique_ptr needs
// them complete to free the members.
ObjetosCompartidos::ObjetosCompartidos() = default;

// Members go newest first, while the connections they use are still open.
ObjetosCompartidos::~ObjetosCompartidos() = default;

std::unique_ptr<ObjetosCompartidos> crear_objetos(common::DBConn &dsConn, common::DBConn &aduanaConn)
{
    auto o = std::make_unique<ObjetosCompartidos>();
    hago(o->ds_cabezal, dsConn);
    hago(o->config_ds, dsConn);
    crear_catalogos_aduana(*o, dsConn, aduanaConn);
    hago(o->consignatario, dsConn);
    hago(o->empresa_transportista, dsConn);
    // Needs config_ds and ds_cabezal made already, as it is built from the first and from a member
    // of the second.
    hago(o->ds_declarantes, *o->config_ds, o->ds_cabezal->origen);
    hago(o->ds_tipos_operacion, dsConn);
    hago(o->dss_errores, dsConn);
    hago(o->TTipo_Modificacion_DS, dsConn);
    hago(o->TX509Signer);
    hago(o->TX509Certificate);
    hago(o->configuracion);
    hago(o->TSoapDNA);
    return o;
}

// Serves both the first build and a later change of customs database. DS-only objects such as
// consignatario are left alone.
void crear_catalogos_aduana(ObjetosCompartidos &o, common::DBConn &dsConn, common::DBConn &aduanaConn)
{
    hago(o.TTipo_contenedor, aduanaConn);
    hago(o.TPaises, aduanaConn);
    hago(o.bultos, aduanaConn);
    hago(o.aduanas, aduanaConn);
    hago(o.Tmonedas, aduanaConn, false);
    hago(o.tipo_doc, aduanaConn);
    hago(o.deposito, aduanaConn);
    hago(o.tipo_transp, aduanaConn);
    hago(o.tamano_cont, aduanaConn);
    hago(o.lugares, aduanaConn, dsConn);
    hago(o.certif_dna, aduanaConn);
}

void creo_esquema_ds(ObjetosCompartidos &o, common::DBConn &ds)
{
    // The upgrade step of an existing schema happens within this call, so it is more than a query
    // and must stay even where the answer is known.
    if (o.ds_cabezal->tablas_creadas())
        return;
    {
        // All or nothing: a start that fails half-way leaves an empty database
        // for the next one, not a schema that the repairs cannot complete. A
        // first start holds a larger one, with the catalogs' own tables.
        common::JoinableTransaction tx(ds);
        // The two callbacks let the header decide when the other tables are made, while all of
        // them fall under the one transaction.
        o.ds_cabezal->Crear_Tablas([&] { o.ds_tipos_operacion->Crear_Tablas(); },
                                   [&] {
                                       o.empresa_transportista->Crear_Tablas();
                                       o.consignatario->crear_tabla();
                                       o.lugares->CrearTablas();
                                   });
        tx.commit();
    }
    // Its copy of ds000013 was taken before the table existed.
    hago(o.TTipo_Modificacion_DS, ds);
}

ds::CatalogosDs catalogos_ds(const ObjetosCompartidos &o)
{
    // Filled by position, so the order here must follow the members of the struct.
    return {*o.aduanas,     *o.TPaises,     *o.bultos,     *o.Tmonedas,           *o.deposito,
            *o.tipo_transp, *o.TTipo_contenedor, *o.tamano_cont, *o.certif_dna, *o.ds_tipos_operacion,
            *o.TTipo_Modificacion_DS, *o.empresa_transportista};
}

send::FuentesEnvio fuentesEnvio(ObjetosCompartidos &o)
{
    // The references are to unrelated classes, so two swapped entries would not compile.
    return {*o.ds_cabezal,     *o.config_ds,        *o.configuracion,    *o.ds_declarantes, *o.dss_errores,
            *o.empresa_transportista, *o.consignatario, *o.TX509Certificate, *o.TX509Signer, *o.TSoapDNA};
}

generate::Fuentes fuentesGeneracion(ObjetosCompartidos &o)
{
    return {*o.lugares, *o.consignatario, *o.ds_declarantes, *o.TPaises, *o.deposito, *o.tipo_transp};
}

dst::EnvioAsoFuentes fuentesEnvioAso(ObjetosCompartidos &o)
{
    // Shares certificate, signer and relay client with fuentesEnvio: a certificate loaded by one
    // send is found loaded by the other.
    return {*o.ds_cabezal,       *o.config_ds,   *o.ds_declarantes, *o.TX509Certificate,
            *o.TX509Signer,      *o.configuracion, *o.TSoapDNA};
}

} // namespace norva::ui
