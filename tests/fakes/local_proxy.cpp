/*
 * Runs a real tinyproxy as a child process for the life of an object. The constructor picks a
 * port, writes the configuration into a temporary folder, starts the program and then tries to
 * connect until the port answers. Only then is m_port set; the failing ways out leave it 0 and put
 * the reason in m_failure.
 */
#include "local_proxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norva::test {

namespace {

// Binds without naming a port so that the kernel chooses one, reads the number back and closes the
// socket, which leaves the port for the proxy to take; 0 when a step fails.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

LocalProxy::LocalProxy(const QString &user, const QString &password)
{
    const int port = freePort();
    if (!m_dir.isValid() || port == 0) {
        m_failure = QStringLiteral("no temporary folder or free port");
        return;
    }
    QByteArray config = "Port " + QByteArray::number(port)
                        + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                          "LogLevel Info\nViaProxyName \"norva-test-proxy\"\nLogFile \""
                        + m_dir.filePath(QStringLiteral("proxy.log")).toLocal8Bit() + "\"\n";
    // Without a BasicAuth line the proxy forwards without asking for a login.
    if (!user.isEmpty())
        config += "BasicAuth " + user.toUtf8() + ' ' + password.toUtf8() + '\n';
    const QString configFile = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        m_failure = QStringLiteral("cannot write the proxy configuration");
        return;
    }
    // Closing writes out what QFile still buffers, before tinyproxy reads the file.
    file.close();

    // In the foreground, so that the process we start is the proxy itself.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), configFile});
    if (!m_process.waitForStarted(5000)) {
        m_failure = QStringLiteral("tinyproxy did not start: ") + m_process.errorString();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // A started process may not listen yet, so a connection is tried about every 20 ms for up to
    // 10 s, or until the process is seen to have ended.
    while (timer.elapsed() < 10000) {
        if (accepts(port)) {
            m_port = port;
            return;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    m_failure = QStringLiteral("tinyproxy does not listen: ") + QString::fromLocal8Bit(m_process.readAll()) + log();
}

LocalProxy::~LocalProxy()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asked to end first, killed only after 5 s. This comes before m_dir removes its folder,
        // where the proxy keeps its log.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString LocalProxy::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("proxy.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace norva::test
