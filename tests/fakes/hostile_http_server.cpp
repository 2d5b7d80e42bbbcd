/*
 * Answers plain HTTP requests on the loopback address with a body of a chosen size, in some
 * framings broken off on purpose. The constructor opens the listening socket and starts one
 * thread, which accepts connections and serves them one after another. Serving reads the request,
 * counts it, sends the headers and then the body as the framing asks. The destructor raises the
 * stop flag and joins the thread before it closes the listening socket.
 */
#include "hostile_http_server.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norva::test {

namespace {

constexpr qint64 kChunk = 64 * 1024;

bool sendAll(int socket, const char *data, qint64 size)
{
    // MSG_NOSIGNAL turns a write to a client that has hung up into an error; otherwise SIGPIPE
    // could end the whole test process. send may take only part of the data, so the loop goes on
    // with what is left.
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool sendAll(int socket, const QByteArray &data)
{
    return sendAll(socket, data.constData(), data.size());
}

// size octets of 'x', written in pieces.
bool sendBody(int socket, qint64 size)
{
    static const QByteArray piece(kChunk, 'x');
    while (size > 0) {
        const qint64 n = std::min(size, kChunk);
        if (!sendAll(socket, piece.constData(), n))
            return false;
        size -= n;
    }
    return true;
}

// Reads one request: its headers and a body of Content-Length octets.
void readRequest(int client)
{
    QByteArray data;
    char buffer[65536];
    // Stays -1 until the blank line after the headers is found, then holds the length of the whole
    // request: headers ending at offset 100 with Content-Length 20 give 100 + 4 + 20 = 124.
    qsizetype expected = -1;
    while (expected < 0 || data.size() < expected) {
        pollfd wait{client, POLLIN, 0};
        if (::poll(&wait, 1, 10000) <= 0)
            return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        data.append(buffer, n);
        const qsizetype headerEnd = data.indexOf("\r\n\r\n");
        if (headerEnd >= 0 && expected < 0) {
            expected = headerEnd + 4;
            for (const QByteArray &line : data.left(headerEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    expected += line.mid(15).trimmed().toLongLong();
        }
    }
}

} // namespace

HostileHttpServer::HostileHttpServer(Framing framing, qint64 size)
    : m_framing(framing)
    , m_size(size)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left 0, so the kernel picks a free one, which getsockname reads back. On a
    // failure m_port stays 0 and no thread starts.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
        while (!m_stopping) {
            // Waits at most 50 ms, so that an idle thread soon sees m_stopping; a plain accept
            // could block the destructor's join.
            pollfd wait{m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            serve(client);
            ::close(client);
        }
    });
}

HostileHttpServer::~HostileHttpServer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

QString HostileHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HostileHttpServer::serve(int client)
{
    readRequest(client);
    // Counted before the answer goes out, so a client that has its answer is already included in
    // requests().
    ++m_requests;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    switch (m_framing) {
    case Framing::Length:
    case Framing::LengthCutShort:
        head += "Content-Length: " + QByteArray::number(m_size) + "\r\n";
        break;
    case Framing::Chunked:
    case Framing::ChunkCutShort:
    case Framing::NoLastChunk:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case Framing::UntilClose:
        break;
    }
    if (!sendAll(client, head + "\r\n"))
        return;

    switch (m_framing) {
    case Framing::Length:
    case Framing::UntilClose:
        sendBody(client, m_size);
        break;
    case Framing::LengthCutShort:
        sendBody(client, m_size / 2);
        break;
    case Framing::ChunkCutShort:
        if (sendAll(client, QByteArray::number(m_size, 16) + "\r\n"))
            sendBody(client, m_size / 2);
        break;
    case Framing::Chunked:
    case Framing::NoLastChunk:
        // With 150000 octets the chunks are 65536, 65536 and 18928, announced in hex as 10000,
        // 10000 and 49f0.
        for (qint64 left = m_size; left > 0 && !m_stopping;) {
            const qint64 n = std::min(left, kChunk);
            if (!sendAll(client, QByteArray::number(n, 16) + "\r\n") || !sendBody(client, n)
                || !sendAll(client, "\r\n"))
                return;
            left -= n;
        }
        if (m_framing == Framing::Chunked)
            sendAll(client, "0\r\n\r\n");
        break;
    }
    // Orderly close: the client reads what was sent, then the end.
    ::shutdown(client, SHUT_WR);
}

} // namespace norva::test
