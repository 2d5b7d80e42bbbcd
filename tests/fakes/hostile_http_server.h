#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace norva::test {

// How the hostile server frames its answer body.
enum class Framing {
    Length,         // Content-Length: size, then size octets
    Chunked,        // chunks of 64 KiB, then the last chunk
    UntilClose,     // no length: the body ends when the server closes
    LengthCutShort, // Content-Length: size, half the octets, then closed
    ChunkCutShort,  // one chunk announced as size octets, half of them, then closed
    NoLastChunk,    // whole chunks but no last chunk, then closed
};

// A server on 127.0.0.1 that misbehaves on the wire as real peers do: each
// connection gets its request read (headers and Content-Length body) and an
// answer "200 OK" of size octets ('x') framed as asked. The body is written
// as fast as the client takes it and stops when the client hangs up.
class HostileHttpServer
{
public:
    HostileHttpServer(Framing framing, qint64 size);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer &) = delete;
    HostileHttpServer &operator=(const HostileHttpServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    QString baseUrl() const;
    int requests() const { return m_requests; }

private:
    void serve(int client);

    Framing m_framing;
    qint64 m_size;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_requests = 0;
    std::thread m_thread;
};

} // namespace norva::test
