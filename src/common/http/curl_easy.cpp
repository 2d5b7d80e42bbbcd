/*
 * Takes one libcurl handle through a request: reset(), then options, headers and form, then
 * perform(), after which the body, status and error text can be read. Refused options and failed
 * allocations throw HttpError, while a transfer's own failure comes back as a CURLcode. The body
 * is gathered in memory as libcurl delivers it, up to the limit set for the request.
 */
#include "curl_easy.h"

#include <cstring>

namespace norva::common {

CurlGlobal::CurlGlobal()
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw HttpError("libcurl could not start");
}

CurlGlobal::~CurlGlobal() noexcept
{
    curl_global_cleanup();
}

namespace detail {

CurlEasy::CurlEasy()
    : m_easy(curl_easy_init())
{
    if (!m_easy)
        throw HttpError("libcurl could not make a transfer handle");
}

void CurlEasy::reset()
{
    // This comes before the frees below: until then the handle still points at the last request's
    // list and form.
    curl_easy_reset(m_easy.get());
    m_headers.reset();
    m_form.reset();
    m_body.clear();
    m_bodyLimit = -1;
    m_overLimit = false;
    m_errorBuffer[0] = '\0';
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    set(CURLOPT_WRITEFUNCTION, &CurlEasy::collect);
    set(CURLOPT_WRITEDATA, this);
}

void CurlEasy::addHeader(const QByteArray &line)
{
    curl_slist *list = curl_slist_append(m_headers.get(), line.constData());
    if (!list)
        throw HttpError("out of memory for a request header");
    // The append returns the head, the same pointer once the list has entries, so without
    // release() first reset() could free the list it is given.
    m_headers.release();
    m_headers.reset(list);
}

void CurlEasy::applyHeaders()
{
    set(CURLOPT_HTTPHEADER, m_headers.get());
}

curl_mime *CurlEasy::form()
{
    if (!m_form) {
        m_form.reset(curl_mime_init(m_easy.get()));
        if (!m_form)
            throw HttpError("out of memory for a web form");
    }
    return m_form.get();
}

void CurlEasy::applyForm()
{
    set(CURLOPT_MIMEPOST, form());
}

CURLcode CurlEasy::perform()
{
    m_body.clear();
    m_overLimit = false;
    return curl_easy_perform(m_easy.get());
}

void CurlEasy::dropBody()
{
    m_body = QByteArray();
}

long CurlEasy::osErrno() const
{
    long code = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_OS_ERRNO, &code);
    return code;
}

long CurlEasy::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

QByteArray CurlEasy::errorText(CURLcode code) const
{
    if (m_errorBuffer[0] != '\0')
        return QByteArray(m_errorBuffer, int(std::strlen(m_errorBuffer)));
    return QByteArray(curl_easy_strerror(code));
}

void CurlEasy::check(CURLcode code) const
{
    if (code != CURLE_OK)
        throw HttpError(std::string("libcurl: ") + curl_easy_strerror(code));
}

size_t CurlEasy::collect(char *data, size_t size, size_t count, void *self)
{
    auto *easy = static_cast<CurlEasy *>(self);
    const qsizetype length = qsizetype(size * count);
    // With a limit of 10 and 8 octets held, a chunk of 2 is kept and one of 3 is refused whole; -1
    // means no limit.
    if (easy->m_bodyLimit >= 0 && easy->m_body.size() + length > easy->m_bodyLimit) {
        // Anything short of the length handed in makes curl end the transfer.
        easy->m_overLimit = true;
        return 0;
    }
    easy->m_body.append(data, length);
    return size * count;
}

} // namespace detail
} // namespace norva::common
