#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace norva::common {

namespace detail {
class CurlEasy;
}

// The proxy as the client applies it; authentication 0 none, 1 Basic, 2 Digest, 3 NTLM.
struct ProxySettings
{
    QString host;
    int port = 0;
    int authentication = 0;
    QString user;
    QString password;
};

// Key of the proxy values, one for all the maker's programs.
inline constexpr QStringView kProxyKey = u"Software\\Tramacorp\\Proxy";

// Per-user values (seconds) bounding every request: establishing the
// connection, and the whole request. Created with these defaults when missing;
// zero or less also means the default, so no request can wait without end.
inline constexpr QStringView kConnectTimeoutValue = u"HTTPCONNECTTIMEOUT";
inline constexpr QStringView kTimeoutValue = u"HTTPTIMEOUT";
inline constexpr int kDefaultConnectTimeout = 30;
inline constexpr int kDefaultTimeout = 300;

// Per-user value (octets) bounding an answer's body: a longer answer stops the
// transfer and counts as none. Created with its default, which also stands for
// zero or less.
inline constexpr QStringView kMaxAnswerValue = u"HTTPMAXANSWER";
inline constexpr int kDefaultMaxAnswer = 64 * 1024 * 1024;
// The limit above as the settings give it, for answers that come as files.
int maxAnswerSize();

namespace detail {
// The limits above as the settings give them, shared by every transfer.
struct TransferLimits
{
    int connectTimeout = kDefaultConnectTimeout;
    int timeout = kDefaultTimeout;
    int maxAnswer = kDefaultMaxAnswer;
};
TransferLimits readTransferLimits();
// The file of setTrustedRootsFile; empty for the system's roots.
QString trustedRootsFile();
} // namespace detail

// Replaces the system's trusted roots by the certificates of one PEM file;
// empty goes back to the system's roots. For tests with a CA of their own.
void setTrustedRootsFile(const QString &pemFile);

// Why a request got no answer, as far as a user can act on it.
enum class TransportFailure {
    None,        // an answer came
    Refused,     // the server refused the connection
    NoConnection, // no connection for another reason (no route, network down)
    UnknownHost, // the server's name could not be resolved
    Tls,         // the secure connection failed (certificate, handshake)
    TimedOut,    // a time-out of the settings ended the request
    Other,       // anything else: an answer cut short or over the limit
};

// The one HTTP(S) transport. Requests never throw: they set httpRes to the
// status (0 when no answer came) and keep the answer's octets. An answer cut
// short or over the size limit is no answer: status 0 and no octets. TLS is
// always verified against the trusted roots and the host name.
class THttpsClient
{
public:
    THttpsClient();
    ~THttpsClient();
    THttpsClient(const THttpsClient &) = delete;
    THttpsClient &operator=(const THttpsClient &) = delete;

    void seteo_proxy();

    QString Get(const QString &AUrl);
    QString Get(const QString &AUrl, QByteArray &Ms);
    // The answer in a buffer the client keeps, rewound; the next call
    // overwrites it. httpRes keeps the status of the request before.
    QIODevice &GetStream(const QString &AUrl);
    QString Post(const QString &AUrl, const QByteArray &ASource);
    QString Post(const QString &AUrl, const QStringList &ASource);
    QString Post(const QString &AUrl, const QString &Source);
    // The content as the uploaded file of a web form, built in memory.
    QString PostFile(const QString &AUrl, const QByteArray &ASource, const QString &FileName);
    QString Put(const QString &AUrl, const QStringList &ASource);
    QString Put(const QString &AUrl, const QByteArray &ASource);
    QString Put(const QString &AUrl, const QString &ASource);

    // The last answer's octets, one character each, read in Windows-1252 (as
    // text bodies are sent).
    QString OutputString() const;
    QByteArray OutputStream() const { return m_output; }

    // Server credentials from "ADUANA.INI" [CONFIG] USER and PASS.
    void SetDnaPass();

    const ProxySettings &proxy() const { return m_proxy; }
    int connectTimeout() const { return m_limits.connectTimeout; }
    int timeout() const { return m_limits.timeout; }
    int maxAnswer() const { return m_limits.maxAnswer; }
    // Why the last request got no answer; empty when it got one.
    const QString &errorText() const { return m_errorText; }
    TransportFailure failure() const { return m_failure; }

    int httpRes = 0;
    QString SoapAction;
    QString Authorization;
    // "Name: value" lines added to every request.
    QStringList Headers;
    QString UserName;
    QString Password;
    // Request parameters the caller sets for the next requests.
    QString UserAgent;
    QString ContentType;

private:
    enum class Method { Get, Post, Put };
    QString request(Method method, const QString &url, const QByteArray *body,
                    const QString &formFileName);
    void prepare(Method method, const QString &url, bool isForm);

    std::unique_ptr<detail::CurlEasy> m_curl;
    ProxySettings m_proxy;
    bool m_proxySet = false;
    detail::TransferLimits m_limits;
    QByteArray m_output;
    QString m_errorText;
    TransportFailure m_failure = TransportFailure::None;
    QBuffer m_ss;
};

} // namespace norva::common
