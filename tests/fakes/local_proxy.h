#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace norva::test {

// A tinyproxy of our own on 127.0.0.1 and a free port, with a temporary
// configuration; with a user it asks for Basic authentication. It adds
// "Via: 1.1 norva-test-proxy" to what it forwards.
class LocalProxy
{
public:
    explicit LocalProxy(const QString &user = QString(), const QString &password = QString());
    ~LocalProxy();
    LocalProxy(const LocalProxy &) = delete;
    LocalProxy &operator=(const LocalProxy &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // What went wrong when it is not running.
    const QString &failure() const { return m_failure; }
    QString log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_failure;
};

} // namespace norva::test
