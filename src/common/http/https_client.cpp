/*
 * Sends GET, POST and PUT requests through one libcurl handle and keeps the last answer in the
 * client. The public calls turn their input into octets and hand it to request(), which clears the
 * old result, lets prepare() set up the handle, attaches the body or form and runs the transfer.
 * Failures there do not throw: they end up in the error text and the failure kind, with httpRes at
 * 0. Limits and proxy are read from the settings store when a client is made, so later changes
 * reach new clients only. The readers for limits and trusted roots serve the FTPS client too.
 */
#include "https_client.h"

#include "curl_easy.h"

#include <common/cp1252.h>
#include <common/nth_field.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/text_routines.h>

#include <cerrno>

namespace norva::common {

namespace {

// The system's error number matters only for a failed connect, where it tells a refused port from
// other causes such as an unreachable network. Certificate, cipher and handshake errors are all
// reported as one kind.
TransportFailure failureOf(CURLcode code, long osError)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return osError == ECONNREFUSED ? TransportFailure::Refused : TransportFailure::NoConnection;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransportFailure::UnknownHost;
    case CURLE_OPERATION_TIMEDOUT:
        return TransportFailure::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return TransportFailure::Tls;
    default:
        return TransportFailure::Other;
    }
}

// One value for the whole process, made on first use, so it can be set however early the program
// starts. It is read again for each request, and a change counts from the next one.
QString &rootsFile()
{
    static QString file;
    return file;
}

// A line break in a header would start a header (or a body) of its own.
QByteArray headerLine(const QString &name, const QString &value)
{
    for (const QString *part : {&name, &value})
        if (part->contains(u'\r') || part->contains(u'\n'))
            throw HttpError("request header " + name.toStdString() + " holds a line break");
    // "Name;" is curl's way to send a header with an empty value.
    if (value.isEmpty())
        return (name + u';').toLatin1();
    return (name + QStringLiteral(": ") + value).toLatin1();
}

// The name part of a file name written with either kind of separator, quoted
// for a Content-Disposition line as browsers quote it.
QByteArray dispositionFileName(const QString &fileName)
{
    // Without a separator both searches give -1 and the whole name is kept. For C:\in\a"b.txt the
    // last backslash is at 5, so the name starts at 6 and becomes a%22b.txt. An unescaped quote
    // would end the file name early, and a line break would end the header.
    const qsizetype cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    QByteArray name = fileName.mid(cut + 1).toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

QByteArray textWithLineEnds(const QStringList &lines)
{
    // The last line gets its line end too: "a" and "b" give "a\r\nb\r\n", and an empty list gives
    // an empty body.
    QByteArray text;
    for (const QString &line : lines)
        text += toCp1252(line) + "\r\n";
    return text;
}

// Reads an integer value, creating it with its default when missing.
int settingOrDefault(RegistryStore &store, const QString &key, const QString &name, int fallback)
{
    if (!store.valueKind(key, name)) {
        store.writeInt(key, name, fallback);
        return fallback;
    }
    // A stored 0, a negative number or a value that yields no integer gives the fallback, but
    // stays in the store as it is. Only a missing value is written.
    const int value = store.readInt(key, name).value_or(0);
    return value > 0 ? value : fallback;
}

} // namespace

void setTrustedRootsFile(const QString &pemFile)
{
    rootsFile() = pemFile;
}

THttpsClient::THttpsClient()
    : m_curl(std::make_unique<detail::CurlEasy>())
    , m_limits(detail::readTransferLimits())
{
    seteo_proxy();
}

THttpsClient::~THttpsClient() = default;

namespace detail {

QString trustedRootsFile()
{
    return rootsFile();
}

TransferLimits readTransferLimits()
{
    TransferLimits limits;
    try {
        RegistryStore store;
        const QString key = QStringLiteral("Software\\Tramacorp\\") + programName();
        limits.connectTimeout = settingOrDefault(store, key, kConnectTimeoutValue.toString(), kDefaultConnectTimeout);
        limits.timeout = settingOrDefault(store, key, kTimeoutValue.toString(), kDefaultTimeout);
        limits.maxAnswer = settingOrDefault(store, key, kMaxAnswerValue.toString(), kDefaultMaxAnswer);
    } catch (const RegistryError &) {
        // Limits read before the error are dropped as well, so a caller gets either the complete
        // stored set or the complete built-in one. A store that fails does not keep requests from
        // running.
        limits = TransferLimits();
    }
    return limits;
}

} // namespace detail

int maxAnswerSize()
{
    // Read afresh from the store, so it can differ from the limit an existing client took when it
    // was made.
    return detail::readTransferLimits().maxAnswer;
}

void THttpsClient::seteo_proxy()
{
    // Once a host is held, another call changes nothing, even when the stored proxy has changed
    // since.
    if (!TrimControls(m_proxy.host).isEmpty())
        return;
    try {
        RegistryStore store;
        const QString key = kProxyKey.toString();
        store.createKey(key);
        // Missing entries are created empty or as 0, and present ones are left alone whatever
        // their kind. The new entries name no host, so a first run ends at the check below and
        // goes without a proxy.
        for (const char *name : {"HOST", "USER", "PASS"})
            if (!store.valueKind(key, QString::fromLatin1(name)))
                store.writeString(key, QString::fromLatin1(name), QString());
        for (const char *name : {"PORT", "AUTENTICATION"})
            if (!store.valueKind(key, QString::fromLatin1(name)))
                store.writeInt(key, QString::fromLatin1(name), 0);

        const QString host = store.readString(key, QStringLiteral("HOST")).value_or(QString());
        if (host.isEmpty())
            return;
        m_proxy.host = host;
        m_proxy.user = store.readString(key, QStringLiteral("USER")).value_or(QString());
        m_proxy.password = store.readString(key, QStringLiteral("PASS")).value_or(QString());
        m_proxy.port = store.readInt(key, QStringLiteral("PORT")).value_or(0);
        m_proxy.authentication = store.readInt(key, QStringLiteral("AUTENTICATION")).value_or(0);
    } catch (const RegistryError &) {
        // A store that cannot be read or written leaves the client without proxy.
    }
}

void THttpsClient::prepare(Method method, const QString &url, bool isForm)
{
    detail::CurlEasy &curl = *m_curl;
    curl.reset();

    // Every header first: a refused one stops the request before anything is set.
    QList<QByteArray> lines;
    if (!SoapAction.isEmpty())
        lines.append(headerLine(QStringLiteral("SOAPAction"), SoapAction));
    if (!Authorization.isEmpty())
        lines.append(headerLine(QStringLiteral("Authorization"), Authorization));
    for (const QString &line : std::as_const(Headers)) {
        const QString name = NthField(line, 1, u':', true);
        if (!name.isEmpty())
            lines.append(headerLine(name, NthField(line, 2, u':', true)));
    }
    if (method != Method::Get) {
        // Without it curl waits for a "100 Continue" that some servers never send.
        lines.append(QByteArrayLiteral("Expect:"));
        // A form gets its type from libcurl, which alone knows the boundary between the parts; a
        // ContentType set by the caller is therefore left out. For other bodies, a bare
        // "Content-Type:" stops libcurl from adding its default form type.
        if (!isForm)
            lines.append(ContentType.isEmpty() ? QByteArrayLiteral("Content-Type:")
                                               : headerLine(QStringLiteral("Content-Type"), ContentType));
    }
    // The user agent goes in through its own option and not through headerLine(), so it needs its
    // own check for line breaks.
    if (UserAgent.contains(u'\r') || UserAgent.contains(u'\n'))
        throw HttpError("the user agent holds a line break");
    for (const QByteArray &line : std::as_const(lines))
        curl.addHeader(line);
    curl.applyHeaders();

    // libcurl copies string options, so the temporary made by toUtf8() may end with this
    // statement. The request body further on is the exception.
    curl.set(CURLOPT_URL, url.toUtf8().constData());
    curl.set(CURLOPT_PROTOCOLS_STR, "http,https");
    curl.set(CURLOPT_NOSIGNAL, 1L);
    // The casts matter: curl_easy_setopt takes variable arguments and reads a long here, so a
    // plain int would be misread where the two differ in size.
    curl.set(CURLOPT_CONNECTTIMEOUT, long(m_limits.connectTimeout));
    curl.set(CURLOPT_TIMEOUT, long(m_limits.timeout));
    // A Content-Length over the limit ends the request before the body; the
    // write step catches the answers that announce no length.
    curl.set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_limits.maxAnswer));
    curl.setBodyLimit(m_limits.maxAnswer);
    curl.set(CURLOPT_SSL_VERIFYPEER, 1L);
    curl.set(CURLOPT_SSL_VERIFYHOST, 2L);
    // With a roots file of its own the client drops the default certificate folder as well;
    // otherwise roots from there would still be accepted beside those in the file.
    if (!rootsFile().isEmpty()) {
        curl.set(CURLOPT_CAINFO, rootsFile().toLocal8Bit().constData());
        curl.set(CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    }

    if (m_proxy.host.isEmpty()) {
        // Not even the proxy of the environment: requests go directly.
        curl.set(CURLOPT_PROXY, "");
    } else {
        curl.set(CURLOPT_PROXY, m_proxy.host.toUtf8().constData());
        curl.set(CURLOPT_PROXYPORT, long(m_proxy.port));
        curl.set(CURLOPT_NOPROXY, "");
        curl.set(CURLOPT_PROXYUSERNAME, m_proxy.user.toUtf8().constData());
        curl.set(CURLOPT_PROXYPASSWORD, m_proxy.password.toUtf8().constData());
        // The stored number picks the one method offered to the proxy: 2, for instance, allows
        // digest only. A number outside 0 to 3 sets nothing and leaves libcurl's default, which is
        // basic.
        switch (m_proxy.authentication) {
        case 0: curl.set(CURLOPT_PROXYAUTH, long(CURLAUTH_NONE)); break;
        case 1: curl.set(CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC)); break;
        case 2: curl.set(CURLOPT_PROXYAUTH, long(CURLAUTH_DIGEST)); break;
        case 3: curl.set(CURLOPT_PROXYAUTH, long(CURLAUTH_NTLM)); break;
        default: break;
        }
    }

    // The log-in is sent as basic authentication, and only when a user name is set; a password
    // alone has no effect.
    if (!UserName.isEmpty()) {
        curl.set(CURLOPT_USERNAME, UserName.toUtf8().constData());
        curl.set(CURLOPT_PASSWORD, Password.toUtf8().constData());
        curl.set(CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    }
    if (!UserAgent.isEmpty())
        curl.set(CURLOPT_USERAGENT, UserAgent.toLatin1().constData());

    // Post needs no branch, as giving the handle a body or a form already makes it a POST. Put
    // travels the same way with only the method word replaced.
    if (method == Method::Get)
        curl.set(CURLOPT_HTTPGET, 1L);
    else if (method == Method::Put)
        curl.set(CURLOPT_CUSTOMREQUEST, "PUT");
}

QString THttpsClient::request(Method method, const QString &url, const QByteArray *body,
                              const QString &formFileName)
{
    // Cleared before anything can fail, so that a failed request never shows the status or answer
    // of the one before.
    httpRes = 0;
    m_output.clear();
    m_errorText.clear();
    m_failure = TransportFailure::None;
    // Null and empty differ here: a null name means a plain body, an empty one a form whose file
    // has no name.
    const bool isForm = !formFileName.isNull();
    try {
        prepare(method, url, isForm);
        detail::CurlEasy &curl = *m_curl;
        if (isForm) {
            // The form belongs to the handle, which frees it at the next reset. It gets two parts:
            // a small text field and the file.
            curl_mime *form = curl.form();
            curl_mimepart *field = curl_mime_addpart(form);
            curl_mime_name(field, "upload");
            curl_mime_data(field, "Upload", CURL_ZERO_TERMINATED);

            // The disposition is written here so that curl adds no content type
            // of its own guessing for the file.
            curl_mimepart *file = curl_mime_addpart(form);
            // The octets are copied into the form, unlike a plain body, which is only pointed to.
            curl_mime_data(file, body->constData(), size_t(body->size()));
            const QByteArray disposition =
                "Content-Disposition: form-data; name=\"upload=Upload\"; filename=\""
                + dispositionFileName(formFileName) + '"';
            detail::CurlSlistPtr partHeaders(curl_slist_append(nullptr, disposition.constData()));
            if (!partHeaders || curl_mime_headers(file, partHeaders.get(), 1) != CURLE_OK)
                throw HttpError("out of memory for a web form");
            // With the last argument at 1 the form takes over the list, but only when the call
            // succeeds. Released sooner, the list would leak on the throw above; not released, it
            // would be freed twice.
            partHeaders.release();
            curl.applyForm();
        } else if (body) {
            // The size is given because a body may hold zero octets, where libcurl would otherwise
            // stop counting. The data itself is not copied: the body must live until perform()
            // returns, which the callers' local arrays do.
            curl.set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
            curl.set(CURLOPT_POSTFIELDS, body->constData());
        }

        const CURLcode code = curl.perform();
        // This says only that an answer arrived whole. A 404 or 500 comes through here as well,
        // and so does a 302, since redirects are not followed; callers judge by httpRes.
        if (code == CURLE_OK) {
            httpRes = int(curl.responseCode());
            m_output = curl.body();
        } else if (curl.bodyOverLimit() || code == CURLE_FILESIZE_EXCEEDED) {
            // Tested ahead of failureOf(), because a body stopped by the collector reaches libcurl
            // as a mere write error.
            m_failure = TransportFailure::Other;
            m_errorText = QStringLiteral("the answer is larger than %1 octets, the limit set by %2")
                              .arg(m_limits.maxAnswer)
                              .arg(kMaxAnswerValue);
        } else {
            // An answer cut short is no answer: neither its status nor the
            // octets that came may pass for one.
            m_errorText = QString::fromLatin1(curl.errorText(code));
            m_failure = failureOf(code, curl.osErrno());
        }
        // m_output has the answer by now, or is empty after a failure, so the handle need not hold
        // a large or partial body until the next request.
        curl.dropBody();
    } catch (const std::exception &e) {
        m_errorText = QString::fromLocal8Bit(e.what());
        m_failure = TransportFailure::Other;
    }
    // A failed request gives an empty text, just as an empty answer does; httpRes, which stays 0
    // on failure, tells them apart.
    return OutputString();
}

QString THttpsClient::Get(const QString &AUrl)
{
    return request(Method::Get, AUrl, nullptr, QString());
}

QString THttpsClient::Get(const QString &AUrl, QByteArray &Ms)
{
    const QString text = request(Method::Get, AUrl, nullptr, QString());
    // The raw octets as received, for content that is not text; the returned string is the same
    // answer decoded as code page 1252.
    Ms = m_output;
    return text;
}

QIODevice &THttpsClient::GetStream(const QString &AUrl)
{
    const int kept = httpRes;
    request(Method::Get, AUrl, nullptr, QString());
    // The earlier status is put back, so httpRes still speaks of the request before this one. A
    // failure here shows in the error text and failure kind, and the stream is then empty.
    httpRes = kept;
    // A buffer must be closed before its data can be replaced. The stream is a member, so the next
    // call overwrites what an earlier caller still reads.
    m_ss.close();
    m_ss.setData(m_output);
    m_ss.open(QIODevice::ReadOnly);
    return m_ss;
}

QString THttpsClient::Post(const QString &AUrl, const QByteArray &ASource)
{
    return request(Method::Post, AUrl, &ASource, QString());
}

QString THttpsClient::Post(const QString &AUrl, const QStringList &ASource)
{
    const QByteArray body = textWithLineEnds(ASource);
    return request(Method::Post, AUrl, &body, QString());
}

QString THttpsClient::Post(const QString &AUrl, const QString &Source)
{
    // As a list of one line the text gains a line end: "abc" is sent as "abc\r\n", while Put()
    // with a single text sends "abc" as it stands.
    return Post(AUrl, QStringList{Source});
}

QString THttpsClient::PostFile(const QString &AUrl, const QByteArray &ASource, const QString &FileName)
{
    // Null marks "no form"; an empty name still makes one.
    return request(Method::Post, AUrl, &ASource, FileName.isNull() ? QStringLiteral("") : FileName);
}

QString THttpsClient::Put(const QString &AUrl, const QStringList &ASource)
{
    const QByteArray body = textWithLineEnds(ASource);
    return request(Method::Put, AUrl, &body, QString());
}

QString THttpsClient::Put(const QString &AUrl, const QByteArray &ASource)
{
    return request(Method::Put, AUrl, &ASource, QString());
}

QString THttpsClient::Put(const QString &AUrl, const QString &ASource)
{
    const QByteArray body = toCp1252(ASource);
    return request(Method::Put, AUrl, &body, QString());
}

QString THttpsClient::OutputString() const
{
    // Decoded anew from the kept octets at each call, whatever character set the answer declares.
    return fromCp1252(m_output);
}

void THttpsClient::SetDnaPass()
{
    // Takes effect with the next request, as prepare() reads both fields each time. An empty user
    // entry means that no log-in is sent.
    UserName = ReadIniFile(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("USER"));
    Password = ReadIniFile(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("PASS"));
}

} // namespace norva::common
