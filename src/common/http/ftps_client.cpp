/*
 * Fetches files over FTP with TLS into local files, through one libcurl handle kept between calls.
 * Connect() checks the host, stores the log-in and tries it; Get() then builds a URL from the
 * stored base, the folder and the name, and streams the data straight to disk. Each transfer
 * starts with prepare(), which resets the handle and sets the options again, so anything special
 * to one transfer has to be set after it.
 */
#include "ftps_client.h"

#include "curl_easy.h"
#include "https_client.h"

#include <common/file_descriptor.h>

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace norva::common {

namespace {

struct FileTarget
{
    int fd = -1;
    int error = 0;
    qint64 left = 0; // octets the file may still take
    bool overLimit = false;
};

// The return value is the count of octets taken, and any other count than the one handed in fails
// the transfer. With 100 octets left, a chunk of 60 is written and leaves 40; a following chunk of
// 50 is refused before any of it reaches the file.
size_t writeToFile(char *data, size_t size, size_t count, void *target)
{
    auto *file = static_cast<FileTarget *>(target);
    // A server that announces no size (or a smaller one) is stopped here.
    if (qint64(size * count) > file->left) {
        file->overLimit = true;
        return 0;
    }
    file->left -= qint64(size * count);
    if (!writeFully(file->fd, data, qint64(size * count))) {
        // Saved at once, since closing the file and libcurl's own clean-up may change errno before
        // Get() reports it.
        file->error = errno;
        return 0; // short: curl ends the transfer
    }
    return size * count;
}

QString encodedPath(const QString &path)
{
    // Parts are encoded one by one so that the slashes between them stay separators, while a "?"
    // or "#" in a name cannot end the path. "/in//a b.txt" becomes "in/a%20b.txt": empty parts go,
    // the leading slash with them.
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
    return parts.join(u'/');
}

} // namespace

TFtpsClient::TFtpsClient()
    : m_curl(std::make_unique<detail::CurlEasy>())
{
}

TFtpsClient::~TFtpsClient() = default;

void TFtpsClient::prepare(const QString &path)
{
    detail::CurlEasy &curl = *m_curl;
    curl.reset();
    const detail::TransferLimits limits = detail::readTransferLimits();
    curl.set(CURLOPT_URL, (m_base + path).toUtf8().constData());
    curl.set(CURLOPT_PROTOCOLS_STR, "ftp");
    curl.set(CURLOPT_NOSIGNAL, 1L);
    curl.set(CURLOPT_CONNECTTIMEOUT, long(limits.connectTimeout));
    curl.set(CURLOPT_TIMEOUT, long(limits.timeout));
    // A size the server announces over the limit ends the transfer before the data.
    m_maxSize = limits.maxAnswer;
    curl.set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxSize));
    curl.set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl.set(CURLOPT_SSL_VERIFYPEER, 1L);
    curl.set(CURLOPT_SSL_VERIFYHOST, 2L);
    const QString roots = detail::trustedRootsFile();
    if (!roots.isEmpty()) {
        curl.set(CURLOPT_CAINFO, roots.toLocal8Bit().constData());
        curl.set(CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    }
    curl.set(CURLOPT_PROXY, "");
    curl.set(CURLOPT_USERNAME, m_user.toUtf8().constData());
    curl.set(CURLOPT_PASSWORD, m_password.toUtf8().constData());
}

void TFtpsClient::Connect(const QString &host, const QString &user, const QString &password)
{
    Disconnect();
    // Only a host and a port: nothing in the setting may add a path, a user or options.
    const QUrl url(QStringLiteral("ftp://") + host.trimmed() + u'/', QUrl::StrictMode);
    // "files:2121" passes; "me@files" fails on its user part and "files/in" on its path.
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != QLatin1String("/") || url.hasQuery() || url.hasFragment())
        throw HttpError("the file server's name is not valid: \"" + host.toStdString() + '"');
    // Without its path the base ends at the host or port, and prepare() appends a path that starts
    // with a slash.
    m_base = url.toString(QUrl::RemovePath | QUrl::FullyEncoded);
    m_user = user;
    m_password = password;
    m_folder.clear();

    // Logs in (over TLS) and stops there.
    prepare(QStringLiteral("/"));
    m_curl->set(CURLOPT_NOBODY, 1L);
    const CURLcode code = m_curl->perform();
    if (code != CURLE_OK) {
        // Copied first, because Disconnect() replaces the handle that holds the message.
        const QByteArray why = m_curl->errorText(code);
        Disconnect();
        throw HttpError(why.toStdString());
    }
    m_connected = true;
}

void TFtpsClient::ChangeDir(const QString &folder)
{
    // Replaces the earlier folder instead of going down from it. Nothing is sent to the server
    // here, so a folder that does not exist shows only in Get(). Connect() clears it.
    m_folder = encodedPath(folder);
}

void TFtpsClient::Get(const QString &remoteName, const QString &localFile)
{
    if (!m_connected)
        throw HttpError("not connected to the file server");
    const QString name = encodedPath(remoteName);
    // Done before the local file is opened: an option refused here leaves an existing file as it
    // was.
    prepare(u'/' + (m_folder.isEmpty() ? name : m_folder + u'/' + name));

    const QByteArray path = QFile::encodeName(localFile);
    FileTarget target;
    target.left = m_maxSize;
    target.fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (target.fd < 0)
        throw HttpError("writing " + localFile.toStdString() + ": " + std::strerror(errno));
    // These take the place of the handle's own collector, so the data bypasses body() and its
    // limit; target.left does the counting instead.
    m_curl->set(CURLOPT_WRITEFUNCTION, &writeToFile);
    m_curl->set(CURLOPT_WRITEDATA, static_cast<void *>(&target));
    const CURLcode code = m_curl->perform();
    ::close(target.fd);
    if (code == CURLE_OK && target.error == 0)
        return;
    // What came of a failed transfer is no file.
    ::unlink(path.constData());
    // The limit and the disk error are looked at first, since for a write cut short libcurl itself
    // knows only that writing failed.
    if (target.overLimit || code == CURLE_FILESIZE_EXCEEDED)
        throw HttpError(QStringLiteral("the file is larger than %1 octets, the limit set by %2")
                            .arg(m_maxSize)
                            .arg(kMaxAnswerValue)
                            .toStdString());
    if (target.error != 0)
        throw HttpError("writing " + localFile.toStdString() + ": " + std::strerror(target.error));
    throw HttpError(m_curl->errorText(code).toStdString());
}

void TFtpsClient::Disconnect()
{
    // A new handle: the old one says goodbye to the server and closes its connections.
    if (m_connected || !m_base.isEmpty())
        m_curl = std::make_unique<detail::CurlEasy>();
    m_connected = false;
    m_base.clear();
    m_user.clear();
    m_password.clear();
}

} // namespace norva::common
