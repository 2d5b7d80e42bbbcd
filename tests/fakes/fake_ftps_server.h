#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace norva::test {

// An FTP server on 127.0.0.1 and a free port (pyftpdlib), serving the files
// of root to one account. Given a certificate and key in PEM files it
// requires TLS on the control and data connections; without, it speaks plain
// FTP only. It records each log-in ("LOGIN user"), each file sent
// ("SENT programas/sql.zip") and each one the client stopped ("CUT ...").
// Without announcesSize it answers no SIZE command, so a client learns a
// file's size only as it arrives.
class FakeFtpsServer
{
public:
    FakeFtpsServer(const QString &root, const QString &user, const QString &password,
                   const QString &certPemFile = QString(), const QString &keyPemFile = QString(),
                   bool announcesSize = true);
    ~FakeFtpsServer();
    FakeFtpsServer(const FakeFtpsServer &) = delete;
    FakeFtpsServer &operator=(const FakeFtpsServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // The server's start-up messages when it did not start.
    QString failure() const { return m_failure; }
    // What it recorded so far, in order.
    QStringList events();

private:
    QProcess m_process;
    int m_port = 0;
    QString m_failure;
    QStringList m_events;
};

} // namespace norva::test
