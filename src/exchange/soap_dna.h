#pragma once

#include "x509_certificate.h"
#include "x509_signer.h"

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>
#include <common/http/https_client.h>

#include <QByteArray>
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
    // httpRes the status the client reported (0 without answer). With a
    // customs user and password the post goes only to an https SERVIDOR:
    // otherwise it is refused with a message, and nothing is sent or archived.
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

    int httpRes = 0;
    QByteArray ResponseStream;
    TX509Certificate cert;
    TX509Certificate certDecla;
    QStringList log;
    bool notificado = false;

private:
    common::DBConn base;
    std::unique_ptr<common::TKorQuery> Cons;
    TX509Signer Sign;
    common::THttpsClient pag;
};

} // namespace norva::exchange
