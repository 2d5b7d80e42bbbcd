#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace norva::test {

struct FormPart
{
    QString name;
    QString fileName;
    QString contentType;
    QByteArray content;
};

struct RecordedRequest
{
    QString method;
    QString path;
    QMultiMap<QString, QString> headers; // names in lower case
    QByteArray body;                     // empty for a web form: see form
    QList<FormPart> form;

    QString header(const QString &name) const { return headers.value(name.toLower()); }
    const FormPart *part(const QString &name) const;
};

struct ScriptedAnswer
{
    int status = 200;
    QByteArray body;
    QString contentType = QStringLiteral("text/plain");
    int delayMs = 0;
};

// An HTTP (or, given a certificate and key in PEM files, HTTPS) server on
// 127.0.0.1 and a free port, running on its own thread. It records every
// request and answers from a script: queued answers in order, then the
// handler, then the default answer.
class FakeHttpServer
{
public:
    FakeHttpServer();
    FakeHttpServer(const QString &certPemFile, const QString &keyPemFile);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:port" (https for a TLS server).
    QString baseUrl() const;

    void enqueue(const ScriptedAnswer &answer);
    void setHandler(std::function<ScriptedAnswer(const RecordedRequest &)> handler);
    void setDefaultAnswer(const ScriptedAnswer &answer);

    QList<RecordedRequest> requests() const;
    void clear();

private:
    void start();
    ScriptedAnswer answer(const RecordedRequest &request);

    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<RecordedRequest> m_requests;
    QList<ScriptedAnswer> m_queue;
    std::function<ScriptedAnswer(const RecordedRequest &)> m_handler;
    ScriptedAnswer m_default{404, "no script for this request", QStringLiteral("text/plain"), 0};
};

// Accepts one connection on 127.0.0.1, reads one request exactly as it came
// (headers and Content-Length body), answers 200 with a fixed text and closes.
class RawRequestCapture
{
public:
    explicit RawRequestCapture(const QByteArray &answerBody = "OK");
    ~RawRequestCapture();
    int port() const { return m_port; }
    QString baseUrl() const;
    // The request's octets; waits up to timeoutMs for it to arrive.
    QByteArray request(int timeoutMs = 10000);

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray m_request;
    bool m_done = false;
    QByteArray m_answerBody;
};

// Clears the machine's proxy variables, so that no proxy it names reaches a
// test that talks to a local fake.
void clearProxyEnvironment();

} // namespace norva::test
