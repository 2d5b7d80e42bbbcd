#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace norva::model {
class config_ds;
class consignatario;
class ds_cabezal;
class ds_declarantes;
class dss_errores;
class empresa_transportista;
} // namespace norva::model

namespace norva::exchange {
class TSoapDNA;
class TX509Certificate;
class TX509Signer;
class ds_configuracion;
} // namespace norva::exchange

namespace norva::ui::send {

// What the DS send uses: the shared DS header, counters, declarants, answer
// errors, the catalogs its message reads, certificate, signer and relay client.
struct FuentesEnvio
{
    model::ds_cabezal &ds;
    model::config_ds &config;
    const exchange::ds_configuracion &configuracion;
    model::ds_declarantes &declarantes;
    model::dss_errores &errores;
    model::empresa_transportista &transportistas;
    model::consignatario &consignatarios;
    exchange::TX509Certificate &certificado;
    exchange::TX509Signer &firmador;
    exchange::TSoapDNA &soap;
};

// Loads the signing certificate named "CERT" + ruc in the user's settings and
// hands it to the signer, unless one is loaded already or the external signer
// is in use. Shows the error and returns false when there is none or it has
// no private key. Both sends (DSs and associations) start with it.
bool cargoCertificadoFirma(exchange::TX509Certificate &certificado, exchange::TX509Signer &firmador,
                             const exchange::ds_configuracion &configuracion, const QString &ruc);

// Unlocks the private key of the loaded certificate for the run, unless the
// external signer is in use: the pass phrase is asked here, with its tries,
// and not again for each message. When the user cancels, or the phrase is
// refused every try, shows one "Envío cancelado: ..." message and returns
// false: the run sends nothing.
bool desbloqueoClaveFirma(const exchange::TX509Certificate &certificado,
                            const exchange::ds_configuracion &configuracion);

// One response of the relay's answer.
struct RespuestaRelay
{
    QString Tipo;
    QString Codigo;
    QString Descripcion;
    QString Ayuda;
    // The "Valor" of the "NRO_DS" reference, trimmed; empty when there is none.
    QString nroDs;
};

// The responses of the relay's answer in document order: the children of
// "Respuestas" under the document element; none when it has no "Respuestas".
// Throws common::XmlError when the answer is no XML document (an empty one included).
QList<RespuestaRelay> leoRespuesta(const QByteArray &respuesta);

// What became of one DS of a send run.
enum class Desenlace {
    NoCargado,   // no DS with that reference: skipped
    SinEfecto,   // the answer said nothing the DS acts on
    EnProceso,   // "DD13"
    ConError,    // an error response, or an unusable numbering
    Numerado,    // "2599"
    Eliminado,   // "2598"
    Modificado,  // "3225"
    Desconocido, // no answer came: customs may hold the message
    Fallido,     // not sent, not loaded, or the answer could not be read
};

struct Aplicacion
{
    Desenlace desenlace = Desenlace::SinEfecto;
    QString resultado; // the row's "Resultado"
};

// Applies the responses to the loaded DS ds and adds its errors to
// errores, by the code table: "DD13" in process, "Tipo" "S" error, "2599"
// numbered, "2598" deleted, "3225" modified. The last response that acts
// gives the result. After a numbering the DS in memory holds what was
// stored, so a later save of the same answer keeps the number; a "2599"
// without a positive whole "NRO_DS" numbers nothing; a "2598" leaves a new
// DS, without the modification type of its numbered life. What the answer
// sets in the DS and the DS's errors are stored in one transaction (on the
// connection of errores, which ds shares).
Aplicacion aplicoRespuestas(model::ds_cabezal &ds, model::dss_errores &errores,
                             const QList<RespuestaRelay> &respuestas, const QDate &hoy);

struct FilaEnvio
{
    QString numero;
    int id = 0;
    Desenlace desenlace = Desenlace::SinEfecto;
    QString resultado; // short, for the row's column
    // The whole text: the result uncut, then each cause on a line of its own;
    // empty when the result says all.
    QString detalle;
    int nroDs = -1;    // the customs number the DS holds after the run; -1: not loaded

    // What the row's cell offers whole, however narrow its column: its tool
    // tip and the description a screen reader reads.
    QString textoEntero() const { return detalle.isEmpty() ? resultado : detalle; }
};

// The send run of the DSs of one declarant: each DS loaded, its message
// written, signed and posted as type "MS", the answer applied and stored
// with the DS's answer errors. Works on the shared objects, without widgets.
class EnvioDs
{
public:
    explicit EnvioDs(const FuentesEnvio &fuentes);

    // After each DS, with its position among numeros.
    std::function<void(int, const FilaEnvio &)> alAvanzar;

    // Sends the DSs with the references numeros, in order. One row per
    // reference reached; in debug mode the user may stop before a post.
    // nullopt, after the message, when there is no certificate to sign with
    // or its pass phrase was not given; *sinClave, when asked for, says
    // whether it stopped at the pass phrase, so that another try may send. A failure of one DS (loading it, its
    // message, a copy or archive file, the connection) shows in its row and
    // the run goes on; an answer is applied whatever became of its copies, and
    // stored with its errors before the next DS is sent.
    std::optional<QList<FilaEnvio>> enviar(const QString &declarante, const QStringList &numeros,
                                           bool *sinClave = nullptr);

    // The debug switch and copies: file "ws.dat" in this per-user folder
    // turns debug mode on; each message and answer is kept there as
    // "DAEMS.xml" and "DAEMSRESP.xml".
    static QString carpetaDepuracion();
    static bool modoDepuracion();

private:
    bool preparoCertificado(const QString &ruc);
    FilaEnvio envioUno(const QString &numero, const QString &ruc, const QString &idLugar, bool depuracion,
                        bool &detener);

    FuentesEnvio m_fuentes;
};

} // namespace norva::ui::send
