/*
 * Plays the relay for tests, taking posted forms through a FakeHttpServer and judging the signed
 * message in each. The server keeps the posts as plain records; requests() turns them into
 * RelayRequests afterwards, unzipping the upload and checking its signature. A test hands one of
 * these to refusals() to learn how it differs from the expected post.
 */
#include "fake_relay.h"

#include "signature_check.h"

namespace norva::test {

FakeRelay::FakeRelay(const QString &trustedCaPemFile)
    : m_caPemFile(trustedCaPemFile)
{
    m_server.setDefaultAnswer(ScriptedAnswer{200, "OK", QStringLiteral("text/xml"), 0});
}

// The CA file serves to check message signatures; the certificate and key are for the server's own
// TLS.
FakeRelay::FakeRelay(const QString &trustedCaPemFile, const QString &certPemFile, const QString &keyPemFile)
    : m_caPemFile(trustedCaPemFile)
    , m_server(certPemFile, keyPemFile)
{
    m_server.setDefaultAnswer(ScriptedAnswer{200, "OK", QStringLiteral("text/xml"), 0});
}

// Examines all records anew on each call, on the caller's thread, so the work never delays an
// answer.
QList<RelayRequest> FakeRelay::requests() const
{
    QList<RelayRequest> list;
    for (const RecordedRequest &request : m_server.requests())
        list.append(examine(request, m_caPemFile));
    return list;
}

RelayRequest FakeRelay::examine(const RecordedRequest &request, const QString &caPemFile)
{
    RelayRequest relay;
    relay.path = request.path;
    relay.headers = request.headers;
    for (const FormPart &part : request.form) {
        // A file name marks the upload. Should a form hold several file parts, the last one wins,
        // as does the last of several fields with one name.
        if (part.fileName.isEmpty()) {
            relay.fields.insert(part.name, QString::fromLatin1(part.content));
        } else {
            relay.fileField = part.name;
            relay.fileName = part.fileName;
            relay.fileContentType = part.contentType;
            relay.upload = part.content;
        }
    }
    relay.message = relay.upload;
    relay.zipped = relay.upload.startsWith("PK\x03\x04");
    if (relay.zipped) {
        try {
            relay.entries = common::unzipEntries(relay.upload, qint64(64) << 20);
            // Only the first entry counts as the message. An archive without entries gives an
            // empty message, which still goes through the signature check.
            relay.message = relay.entries.isEmpty() ? QByteArray() : relay.entries.first().content;
        } catch (const std::exception &e) {
            // The message keeps the zipped octets and signatureValid stays false, so refusals()
            // reports this error text as a signature failure.
            relay.signatureDetail = QString::fromUtf8(e.what());
            return relay;
        }
    }
    // The body carries no declaration: it is read as the ISO-8859-1 it is.
    const SignatureCheck check = verifySignature(QString::fromLatin1(relay.message).toUtf8(), caPemFile);
    relay.signatureValid = check.valid;
    relay.signatureDetail = check.detail;
    return relay;
}

// No check ends the list early, so one call reports all the mismatches together.
QStringList FakeRelay::refusals(const RelayRequest &request, const QString &tipo, const QString &path) const
{
    QStringList refused;
    if (request.path != path)
        refused << QStringLiteral("path %1 instead of %2").arg(request.path, path);
    if (!request.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("multipart/form-data")))
        refused << QStringLiteral("no web form: %1").arg(request.header(QStringLiteral("Content-Type")));
    const QMap<QString, QString> fields{{QStringLiteral("upload"), QStringLiteral("Upload")}};
    if (request.fields != fields)
        refused << QStringLiteral("form fields %1").arg(QStringList(request.fields.keys()).join(u','));
    // The equals sign is part of the expected name itself.
    if (request.fileField != QLatin1String("upload=Upload"))
        refused << QStringLiteral("file part named \"%1\"").arg(request.fileField);
    if (request.fileName != tipo + QStringLiteral(".xml"))
        refused << QStringLiteral("file \"%1\" for type %2").arg(request.fileName, tipo);
    if (!request.signatureValid)
        refused << QStringLiteral("signature: %1").arg(request.signatureDetail);
    // The independent verifier reads the octets as the ISO-8859-1 they are.
    const SignatureCheck command = verifyTextWithXmlsec1(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + request.message, m_caPemFile);
    if (!command.valid)
        refused << QStringLiteral("xmlsec1: %1").arg(command.detail);
    return refused;
}

} // namespace norva::test
