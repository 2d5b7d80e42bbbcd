#pragma once

#include "fake_http_server.h"

#include <common/zip/zip_buffer.h>

#include <QMap>
#include <QStringList>

namespace norva::test {

struct RelayRequest
{
    QString path;
    QMultiMap<QString, QString> headers; // names in lower case
    QMap<QString, QString> fields;       // the form's text fields
    QString fileField;                   // name of the form's file part
    QString fileName;
    QString fileContentType;
    QByteArray upload;                   // the file part as posted
    bool zipped = false;
    QList<common::ZipEntry> entries;     // when zipped
    QByteArray message;                  // the message octets, unzipped
    bool signatureValid = false;
    QString signatureDetail;

    QString header(const QString &name) const { return headers.value(name.toLower()); }
    // The message read as ISO-8859-1, as the relay reads it.
    QString text() const { return QString::fromLatin1(message); }
};

// The relay on 127.0.0.1: records each post (path, headers, form, unzipped
// message), verifies the message's signature with xmlsec against a trusted CA,
// and answers from a script (queued answers, then "OK").
class FakeRelay
{
public:
    explicit FakeRelay(const QString &trustedCaPemFile);
    // Over https, with the server's certificate and key in PEM files.
    FakeRelay(const QString &trustedCaPemFile, const QString &certPemFile, const QString &keyPemFile);

    bool isRunning() const { return m_server.isRunning(); }
    QString baseUrl() const { return m_server.baseUrl(); }
    void enqueue(const ScriptedAnswer &answer) { m_server.enqueue(answer); }
    // Answers each post once the queue is empty; runs on the server's thread.
    void setHandler(std::function<ScriptedAnswer(const RecordedRequest &)> handler)
    {
        m_server.setHandler(std::move(handler));
    }
    QList<RelayRequest> requests() const;

    // What the relay refuses in a post of message type tipo ("MS") that belongs
    // at path: another path, a body that is no web form, a form other than the
    // "upload" field and the file part "<tipo>.xml", and a message whose
    // signature fails the in-process check or the xmlsec1 command. Empty when
    // the relay takes the post.
    QStringList refusals(const RelayRequest &request, const QString &tipo, const QString &path) const;

private:
    static RelayRequest examine(const RecordedRequest &request, const QString &caPemFile);

    QString m_caPemFile;
    FakeHttpServer m_server;
};

} // namespace norva::test
