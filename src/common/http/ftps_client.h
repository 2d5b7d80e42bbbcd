#pragma once

#include <QString>

#include <memory>

namespace norva::common {

namespace detail {
class CurlEasy;
}

// An FTP client that talks over TLS only: the control connection is secured
// with AUTH TLS before the log-in and every data connection is protected, the
// server's certificate and host name verified as the HTTPS client verifies
// them, with its time limits. A server that offers no TLS is refused. The
// connection stays open between the calls. Failures throw HttpError with the
// reason; the password is never part of it.
class TFtpsClient
{
public:
    TFtpsClient();
    ~TFtpsClient();
    TFtpsClient(const TFtpsClient &) = delete;
    TFtpsClient &operator=(const TFtpsClient &) = delete;

    // host is a name or address, with ":port" when not the FTP port.
    void Connect(const QString &host, const QString &user, const QString &password);
    bool Connected() const { return m_connected; }
    // The remote folder later names are taken in, relative to the log-in folder.
    void ChangeDir(const QString &folder);
    // Writes the remote file into localFile (made anew, never through a link).
    // A file over the answer limit (HTTPMAXANSWER) stops the transfer; a
    // failed transfer leaves no local file.
    void Get(const QString &remoteName, const QString &localFile);
    void Disconnect();

private:
    void prepare(const QString &path);

    std::unique_ptr<detail::CurlEasy> m_curl;
    QString m_base;
    QString m_user;
    QString m_password;
    QString m_folder;
    qint64 m_maxSize = 0;
    bool m_connected = false;
};

} // namespace norva::common
