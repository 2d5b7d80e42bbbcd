/*
 * Gives tests two HTTP servers on the loopback address, each with a thread of its own and a port
 * the system picks. FakeHttpServer lets httplib parse each request, then answer() records it and
 * chooses the scripted reply. RawRequestCapture reads a single connection from a plain socket and
 * keeps its bytes unparsed. Requests arrive on other threads than the test's, so what both sides
 * touch is guarded by a mutex.
 */
#include "fake_http_server.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norva::test {

// Returns the first part of that name, or null. The pointer leads into form, so it holds only
// while this request lives and its form is unchanged.
const FormPart *RecordedRequest::part(const QString &name) const
{
    for (const FormPart &p : form)
        if (p.name == name)
            return &p;
    return nullptr;
}

FakeHttpServer::FakeHttpServer()
    : m_server(std::make_unique<httplib::Server>())
{
    start();
}

FakeHttpServer::FakeHttpServer(const QString &certPemFile, const QString &keyPemFile)
    : m_server(std::make_unique<httplib::SSLServer>(certPemFile.toLocal8Bit().constData(),
                                                    keyPemFile.toLocal8Bit().constData()))
    , m_tls(true)
{
    start();
}

void FakeHttpServer::start()
{
    // Without it every kept-alive answer waits for the delayed ACK.
    m_server->set_tcp_nodelay(true);
    auto handle = [this](const httplib::Request &req, httplib::Response &res) {
        RecordedRequest request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromStdString(req.path);
        // Names are stored in lower case, so a test must look them up that way: "content-type",
        // not "Content-Type".
        for (const auto &[name, value] : req.headers)
            request.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        request.body = QByteArray::fromStdString(req.body);
        for (const auto &[name, file] : req.files)
            request.form.append(FormPart{QString::fromStdString(file.name), QString::fromStdString(file.filename),
                                         QString::fromStdString(file.content_type),
                                         QByteArray::fromStdString(file.content)});
        const ScriptedAnswer reply = answer(request);
        // The request is recorded by now, so a test can see it in requests() while the client is
        // still waiting.
        if (reply.delayMs > 0)
            QThread::msleep(reply.delayMs);
        res.status = reply.status;
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    };
    // Matches every path, but only for the methods registered here; a DELETE, for example, never
    // reaches answer() and is not recorded.
    for (const char *pattern : {".*"}) {
        m_server->Get(pattern, handle);
        m_server->Post(pattern, handle);
        m_server->Put(pattern, handle);
    }
    // Binding comes before the thread starts, so the port is known when the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        // httplib reports a failed bind as a negative port; 0 stands for it here, and no thread is
        // started.
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that already runs.
    QElapsedTimer timer;
    timer.start();
    while (!m_server->is_running() && timer.elapsed() < 5000)
        QThread::msleep(1);
}

FakeHttpServer::~FakeHttpServer()
{
    // The thread uses m_server, so it has to end before the members are destroyed.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

void FakeHttpServer::enqueue(const ScriptedAnswer &answer)
{
    // Queued answers serve one request each, in the order they were added, ahead of the handler
    // and the default.
    std::lock_guard lock(m_mutex);
    m_queue.append(answer);
}

void FakeHttpServer::setHandler(std::function<ScriptedAnswer(const RecordedRequest &)> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void FakeHttpServer::setDefaultAnswer(const ScriptedAnswer &answer)
{
    std::lock_guard lock(m_mutex);
    m_default = answer;
}

QList<RecordedRequest> FakeHttpServer::requests() const
{
    // Hands out a copy, which the caller can walk through while further requests arrive.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeHttpServer::clear()
{
    // The handler and the default answer stay in place.
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_queue.clear();
}

ScriptedAnswer FakeHttpServer::answer(const RecordedRequest &request)
{
    std::function<ScriptedAnswer(const RecordedRequest &)> handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        if (!m_queue.isEmpty())
            return m_queue.takeFirst();
        if (!m_handler)
            return m_default;
        // Copied under the lock but called outside it, so a handler may itself call requests() or
        // enqueue() without a deadlock. Requests served at the same time can run it in parallel.
        handler = m_handler;
    }
    return handler(request);
}

RawRequestCapture::RawRequestCapture(const QByteArray &answerBody)
    : m_answerBody(answerBody)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads back which one it took.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // The socket already listens, so a client that connects before accept() runs is queued rather
    // than refused.
    m_thread = std::thread([this] {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        QByteArray data;
        char chunk[65536];
        // Stays -1 until the blank line that ends the headers has arrived.
        qsizetype expected = -1;
        for (;;) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            data.append(chunk, n);
            const qsizetype headerEnd = data.indexOf("\r\n\r\n");
            if (headerEnd >= 0 && expected < 0) {
                // With the blank line at offset 120 and "Content-Length: 30", reading ends at 120
                // + 4 + 30 = 154 bytes. Without that header it ends after the blank line.
                expected = headerEnd + 4;
                for (const QByteArray &line : data.left(headerEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        expected += line.mid(15).trimmed().toLongLong();
            }
            if (expected >= 0 && data.size() >= expected)
                break;
        }
        // MSG_NOSIGNAL below keeps a client that has already hung up from ending the test process
        // with SIGPIPE.
        const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                                 + QByteArray::number(m_answerBody.size()) + "\r\n\r\n" + m_answerBody;
        ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        ::close(client);
        // Published only after the answer has gone out, and together with m_done, so request()
        // never returns a half-read request.
        std::lock_guard lock(m_mutex);
        m_request = data;
        m_done = true;
    });
}

RawRequestCapture::~RawRequestCapture()
{
    // On Linux this wakes a thread still blocked in accept(). The descriptor is closed only after
    // the join, so its number cannot be reused while the thread holds it.
    if (m_listener >= 0)
        ::shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

QString RawRequestCapture::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray RawRequestCapture::request(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Looks every 5 ms; when the time runs out the result is an empty array.
    while (timer.elapsed() < timeoutMs) {
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return m_request;
        }
        QThread::msleep(5);
    }
    return {};
}

void clearProxyEnvironment()
{
    // Client libraries differ in which spelling they read, so both go; otherwise requests to the
    // loopback servers could be sent to a proxy. The change lasts for the rest of the process.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(name);
}

} // namespace norva::test
