#pragma once

#include "ds_asociaciones_dst.h"
#include "ds_contenedores.h"
#include "ds_documentos.h"
#include "ds_errores.h"
#include "ds_lineas.h"

#include <common/db/kor_query.h>

#include <QDate>
#include <QString>

#include <functional>

namespace norva::model {

class ds_tipos_operacion;
class dss_errores;
struct ds_impresion_fuentes;
struct ds_mensaje_fuentes;

// The DS header (table ds000001) and owner of everything a DS holds.
class ds_cabezal
{
public:
    explicit ds_cabezal(common::DBConn &dbName);
    ds_cabezal(const ds_cabezal &) = delete;
    ds_cabezal &operator=(const ds_cabezal &) = delete;

    // Day zero of the stored dates: a date holding it means "no date"
    // (a DS not numbered); stored as the text 18991230.
    static QDate dia_cero() { return QDate(1899, 12, 30); }

    QString origen;
    int Id = 0;
    QString numero;
    int ds = 0;
    QDate numerado = dia_cero();
    QString NombreDcl;
    int AnoEnv = 0;
    int NroEnv = 0;
    int CodAdu = 0;
    QString TpoTmt;
    QString Transportista;
    QString TpoRgC;
    QString DepDest;
    QString ManDes;
    QString FechaManDes;
    int estado = 0;
    QString Cliente;
    QString correo;
    int tipo_manif = 0;
    int tipo_transp = 0;
    int depo_manif = 0;
    QString MatTractor;
    QString MatSemi;
    QString MatZorra;
    QString empresa_destinataria;
    int viaTransporte = 0;
    ds_lineas lineas;
    ds_contenedores contenedores;
    ds_errores errores;
    ds_asociaciones_dst asociaciones_dst;
    ds_documentos documentos;
    QDate fechaIngresado = dia_cero();
    QString idtransaccion;
    QString tipomodificacion;

    // Blank header for a new DS.
    void Inicializar();
    // Loads DS Cod with every collection; false, and nothing changed, when there is no such DS.
    // One select per table, read in one transaction (the caller's when one is open).
    bool Cargo(int Cod);
    // Stores the header and every collection in one transaction; a new DS gets
    // its id there. On failure the database keeps the DS as it was and Id its
    // value from before the call.
    void Salvo();
    // Deletes every row of the loaded DS, in one transaction.
    void eliminar();
    // The connection the DS is stored on, for a command that stores several in one transaction.
    common::DBConn &conexion() const { return m_db; }
    // The letter on the header, every line (down to the links) and every container (and seals).
    void SetTipoReg(const QString &Tipo);
    // Customs deleted the DS: in memory it is new again, to be sent whole
    // (unnumbered, state 0, record type "A", no modification type or
    // transaction number). Not saved.
    void vuelvo_a_nueva();

    // Records the customs numbering of DS ID (state 3, send year and number of
    // the loaded header) and clears the record type of its stored lines.
    void numerar_ds(int ID, int Numero_DS, const QDate &Fecha_Numerado);
    // The state of DS id. Another workstation's hold on it is told with its
    // number, numeroDs when the caller has it, else read by id.
    void seteo_estado(int id, int estado, QString numeroDs = QString());
    // The same effect as seteo_estado.
    void Cambio_Estado(int cod, int estado);
    // True when another DS than cod (any DS when cod is 0) has the reference nro.
    bool existe_numero(const QString &nro, int cod);
    // The id of the DS with reference num; 0 when none.
    int doy_id_por_numero(const QString &num);
    // The id of the DS with customs number nro of year ano; 0 when none.
    int doy_codigo_ds_por_nro_ano(int nro, int ano);
    // The id of the DS of send number nro_envio of year ano_envio; 0 when none
    // or when nro_envio is 0.
    int doy_codigo_ds(int nro_envio, int ano_envio);
    // Stores the transaction number of the loaded DS (cut to its column); the
    // field in memory keeps its value.
    void guardoIdTransaccion(const QString &idTran);
    // The DAE message of the loaded DS as it is posted: written by DAE_Ms, and
    // the numbers it goes out with (transaction, send number and year) stored
    // with the DS in the same transaction as the counter draws. Whatever then
    // becomes of the post, the DS holds the transaction customs may have, and
    // its next message repeats it.
    QString mensaje_para_envio(int tipo_decla, const QString &Nro_Decla, const QString &idLugar,
                               const ds_mensaje_fuentes &fuentes);
    // The numbers of the containers that the associations of line i (from 0)
    // link, in association and link order, joined by "/ "; a link whose number
    // names no container of the DS adds nothing.
    QString doy_desc_contenedores(int i) const;
    // The line position of the first stored link of DS ds to container num; 0 when none.
    int doy_linea_asociada_segun_contenedor(const QString &num, int ds);
    // "Alta", "Baja", "Modificacion" or "Sin Operacion".
    static QString texto_de_la_operacion(const QString &tipo_reg);

    // Removes container contenedor and the links to it; a numbered DS marks them "B" instead.
    void eliminar_contenedor(const QString &contenedor);
    // In every association, deletes the first link to container contenedor.
    void desasociar_contenedor(const QString &contenedor);
    // Deletes every link whose number names no container of the DS.
    void elimino_contenedores_de_lineas_que_no_estan_en_contenedores();

    // Customs answer files (ds_respuestas_archivo.cpp). Each reads the XML file
    // dir_archivo (no document type, nothing fetched), applies its records to
    // the stored DSs in one transaction and appends one row per outcome to
    // lista: caption the DS reference, the text in the first sub-item, image 0
    // for a success and 1 for an error. A record that names no stored DS
    // changes nothing and gets a row that says so. The DSs are loaded into
    // this header. A file that cannot be read raises common::XmlError, and
    // then nothing of it is applied.
    //
    // Answers to DS messages: the numberings, modifications and removals they
    // confirm, and their errors, gathered in errores (emptied first) and saved;
    // a DS whose answers confirm nothing gets state 4.
    void proceso_archivo(const QString &dir_archivo, dss_errores &errores, QList<ListRow> &lista);
    // Answers to DST association messages: the state of each association answered.
    void proceso_archivo_aso_dst(const QString &dir_archivo, QList<ListRow> &lista);
    // Reference, state, record type and customs number of DS id; false, with
    // the variables as they were, when there is no such DS.
    bool doy_carpeta_estado(int id, QString &numero, int &estado, QString &tipo_reg, int &nro_dna);
    // For a numbered DS only: clears the record type "A" of its stored lines,
    // associations, containers, links and seals.
    void limpiarTipoRegs();
    // Takes every DS waiting to be sent (state 0 or 4) out of the send list: state -1.
    void limpioListaDeEnvios();

    // Creates the complete DS schema of a new database (ds_esquema.cpp). The
    // catalogs that own tables of it create them through the given calls: the
    // operation types, and under this program the carriers, consignees and
    // place references. No statement of it fails on an empty database, so it
    // can run in one transaction; the schema step is left where the upgrade
    // ladder has nothing to do.
    void Crear_Tablas(const std::function<void()> &tiposOperacion = {},
                      const std::function<void()> &tablasDelPrograma = {});
    // Reads the schema step and applies the one upgrade step that follows it;
    // false, with nothing done, when the configuration table cannot be read
    // (no DS schema yet). Runs no transaction of its own.
    bool tablas_creadas();
    // Turns column campo of table tabla into double precision, keeping the
    // values. Both names must be the program's own constants.
    void cambio_tipo_de_dato(const QString &campo, const QString &tabla);

    // The DAE message of the loaded DS (ds_mensaje.cpp). Draws the send number
    // of an unnumbered DS and the message number of a DS without transaction
    // number; throws MessageError when the message cannot be written.
    QString DAE_Ms(int tipo_decla, const QString &Nro_Decla, const QString &idLugar,
                   const ds_mensaje_fuentes &fuentes);

    // The HTML print of the loaded DS, filled from the five templates of folder
    // dir (ds_impresion.cpp); every value from the DS and the catalogs is
    // escaped. A missing page, line or container template is reported and
    // content keeps its value. View also opens the page with the desktop's program.
    void imprimo_ds(const QString &dir, const QString &dir_fondo, QString &content, bool View,
                    const ds_impresion_fuentes &fuentes) const;

    // Lists for the dialogs that choose stored DSs (ds_listas.cpp). Each clears
    // the list first. The send lists keep the DS id in imageIndex; the browser
    // keeps it in stateIndex and the state in imageIndex.
    void cargo_lista_envios(QList<ListRow> &lista, const QString &declarante, const ds_tipos_operacion &tipos);
    void cargo_lista_envios_asos(QList<ListRow> &lista, const QString &declarante);
    // Newest first, at most 100 rows unless todas. A DS number given makes the
    // entry dates not apply; tipo_oper and nombre apply when not empty, estado when not -1.
    void cargo_lista(QList<ListRow> &lista, bool todas, const QString &tipo_oper, int estado, const QDate &desde,
                     const QDate &hasta, const QString &nombre, const QString &numero);
    // Ids of the numbered DSTs, as decimal texts.
    void cargo_lista_dst_numeradas(QStringList &l);
    void cargo_lista_norva_numeradas_segun_manif(QStringList &l, const QString &numManif, const QString &fechaManif);
    // Packages and gross weight of the lines in state 0.
    double doy_total_bultos() const;
    double doy_total_peso() const;

private:
    // Runs accion on the container links of every association of every line.
    void cada_vinculos(const std::function<void(ds_contenedores_asoc &)> &accion);
    // One upgrade step and the repairs of an existing database; nothing on a
    // database without the schema (ds_esquema.cpp).
    void actualizo_esquema();
    // What older databases get from the upgrade steps, a new one gets at creation.
    void completo_esquema_nuevo();
    // Serialises the drawing of new ids: the configuration row stays locked until the commit.
    void bloqueo_numeracion();
    void salvo_en_transaccion();

    common::DBConn &m_db;
    common::TKorQuery Cons;
};

} // namespace norva::model
