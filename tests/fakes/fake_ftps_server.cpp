/*
 * Runs an FTP server script as a child process and follows it through its standard output. The
 * constructor waits for the line that gives the port, events() gathers later lines, and the
 * destructor closes the script's input to end it.
 */
#include "fake_ftps_server.h"

#include <QElapsedTimer>

namespace norva::test {

FakeFtpsServer::FakeFtpsServer(const QString &root, const QString &user, const QString &password,
                               const QString &certPemFile, const QString &keyPemFile, bool announcesSize)
{
    QStringList arguments{QStringLiteral(NORVA_FAKE_FTPS_SCRIPT), QStringLiteral("--root"), root,
                          QStringLiteral("--user"), user, QStringLiteral("--password"), password};
    if (!certPemFile.isEmpty())
        arguments << QStringLiteral("--cert") << certPemFile << QStringLiteral("--key") << keyPemFile;
    if (!announcesSize)
        arguments << QStringLiteral("--hide-size");
    // Debian's interpreter, where the packages pyftpdlib and OpenSSL are installed.
    m_process.start(QStringLiteral(NORVA_SYSTEM_PYTHON), arguments);
    QElapsedTimer timer;
    timer.start();
    // A script that exits early ends the loop at once instead of using up the 30 seconds.
    while (m_port == 0 && timer.elapsed() < 30000 && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(200);
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            // "PORT 2121" gives 2121; text that is no number gives 0, and the wait goes on.
            if (line.startsWith(QLatin1String("PORT ")))
                m_port = line.mid(5).toInt();
        }
    }
    if (m_port == 0)
        m_failure = QString::fromUtf8(m_process.readAllStandardError());
}

FakeFtpsServer::~FakeFtpsServer()
{
    // It ends when its input closes.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList FakeFtpsServer::events()
{
    // Reads until 300 ms pass without output, so an event written just after the client finished
    // is still included.
    while (m_process.waitForReadyRead(300)) {
    }
    while (m_process.canReadLine())
        m_events << QString::fromUtf8(m_process.readLine()).trimmed();
    return m_events;
}

} // namespace norva::test
