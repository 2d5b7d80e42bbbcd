#pragma once

#include "exchange_errors.h"
#include "x509_certificate.h"
#include "x509_signer.h"

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>
#include <common/http/https_client.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace norva::exchange {

// Shown while a message is posted to the relay; the window layer installs one
// that sets the size-all cursor.
class PostingCursor
{
public:
    virtual ~PostingCursor() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// Installs the cursor for the process and returns the previous one; nullptr: none.
std::shared_ptr<PostingCursor> setPostingCursor(std::shared_ptr<PostingCursor> cursor);

// Where a customs web service is published.
struct TServicioWeb
{
    QString detalle;
    QString direccion;
    QString aplicacion;
    QString wsdl;
    QString Service;
    QString Port;
};

// What the relay needs of a SOAP caller: where its WSDL is and the account its
// HTTP transport presents.
struct TSoapCaller
{
    QString WSDLLocation;
    QString UserName;
    QString Password;
};

// Client of the relay web service: posts one customs message of a type to the
// relay path of that type and returns the answer.
class TSoapDNA
{
public:
    TSoapDNA();
    ~TSoapDNA();
    TSoapDNA(const TSoapDNA &) = delete;
    TSoapDNA &operator=(const TSoapDNA &) = delete;

    // Never throws for transport failures: the answer is then empty and
    // httpRes the status the client reported (0 without answer), with
    // transportFailure and transportError saying why. With a customs user and
    // password the post goes only to an https SERVIDOR: otherwise it is
    // refused with a message, and nothing is sent or archived. When the
    // archive cannot keep the request, throws ArchiveError and posts nothing;
    // when it cannot keep the answer, the answer is returned all the same and
    // archiveError says why.
    QString RequestSoapDna(const QString &tipo, const QStringList &Dae, const QString &username,
                           const QString &password, bool Desa);

    // The exchange archive: "SAVEREQUESTWS" at 1 writes each request and answer
    // to Intercambio/<tipo>_OU.xml and <tipo>_IN.xml under the program's data
    // folder (folder 0700, files 0600).
    static bool guardo_intercambio_activo();
    static void salvo_intercambio(const QString &kind, const QString &tipo, const QStringList &lines);
    static QString intercambioFolder();

    // The relay path of a message type (upper-cased); empty for an unknown type.
    static QString relayPath(const QString &tipo);

    // True when the relay's own "WS" database could be opened.
    bool wsConnected() const { return Cons != nullptr; }

    // The relay's side: checks of an incoming message against the relay's
    // database (alias "WS"), its registration and archive, and the answer.

    // Statuses beyond the table of answers: the signature, the certificate's
    // validity at the time of the check, its chain to a trusted authority.
    static constexpr int kFirmaInvalida = -18;
    static constexpr int kCertificadoNoVigente = -19;
    static constexpr int kCertificadoNoConfiable = -20;
    // Longest base64 text of a message that is read at all.
    static constexpr qsizetype kMaxRequest = 32 * 1024 * 1024;

    // 0 or a negative status. The signature is verified, with the
    // certificate in its KeyInfo, before anything the message says about its
    // certificate is looked up. DAE receives the escaped copy of the message.
    int GetXmlStatus(const QString &req, QString &DAE);
    // The answer document for a status; empty for a status without one.
    QString XmlError(int status) const;
    // Registers a message and returns its id.
    int GetIdMensaje(const QString &hash, int intercambio);
    // The relay's archive, under the folder of setting [SOAPDNA] CARPETA; tipo
    // must be a known exchange name, the file names carry only id_mensaje.
    void salvo_archivo_in(const QString &DAE, const QString &tipo);
    void salvo_archivo_out(const QString &DAE, const QString &tipo);
    void salvo_archivo_in_DNA(const QStringList &l, const QString &tipo);
    // The message as it goes on to customs: re-signed with the declarant's
    // certificate when a client signed it and the authorization asks for it.
    QString SignDae(const QString &dae);
    static QString ExtractResponse(const QString &source);
    static QString GetTestFile(const QString &archivo);
    // Chooses the customs account (the request's Basic credentials, else the
    // settings) and probes the service's WSDL; the account is sent only over https.
    void setSoapuserPass(TSoapCaller &soap, const QMap<QString, QString> *request);
    static void ConfigRequest(const QString &Request, QByteArray &SOAPRequest);
    // The PKCS#12 file name and the pass phrase as stored (protected) of the
    // declarant with that RUT; both unchanged when there is none.
    void Get_Certificate_Data(const QString &Rut, QString &PfxFile, QString &Pfxpass);
    QString sha1ENC(const QString &Input) const;
    static int doy_nro_intercambio(const QString &tipo);

    // The relay's folders: [SOAPDNA] CARPETA (default <data folder>/soapdna)
    // and [SOAPDNA] CERTIFICADOS (default <archive>/cert).
    static QString archiveRoot();
    static QString pfxFolder();
    // A declarant's pass phrase as the database keeps it: AES-256-GCM under a
    // key derived from setting [SOAPDNA] PFXPASS, in base64. Throws
    // std::runtime_error without that setting or for a text it did not make.
    static QString protectPfxPass(const QString &plain);
    static QString revealPfxPass(const QString &stored);

    TServicioWeb Datos;
    QString _dae;
    int tipo_doc = 0;
    QString nro_doc;
    int id_mensaje = 0;
    int codintercambio = 0;
    int coddecla = 0;
    int codcliente = 0;
    bool userok = false;
    QString Intercambio;
    QString sn_decla;
    QString sn_cliente;
    QString sn_mensaje;
    int tipo_de_firma = 0;
    TSoapCaller Soap;
    QString userdna;
    QString passdna;

    int httpRes = 0;
    QByteArray ResponseStream;
    // Of the last call: the address posted to (empty when nothing was
    // posted), why no answer came, and why the answer was not archived.
    QString url;
    common::TransportFailure transportFailure = common::TransportFailure::None;
    QString transportError;
    QString archiveError;
    TX509Certificate cert;
    TX509Certificate certDecla;
    QStringList log;
    bool notificado = false;

private:
    common::TKorQuery &query();
    int verifySignature(xmlDoc *doc, const TX509Certificate &certificate) const;
    QString dayFolder(const QString &tipo, bool create) const;

    // The message as decoded, for the answers (escaped when written).
    QString m_mensaje;
    // The last message checked was signed by a client, not by the declarant.
    bool m_firmaCliente = false;
    common::DBConn base;
    std::unique_ptr<common::TKorQuery> Cons;
    TX509Signer Sign;
    common::THttpsClient pag;
};

} // namespace norva::exchange
