#pragma once

#include "curl_global.h"

#include <curl/curl.h>

#include <QByteArray>

#include <memory>
#include <stdexcept>

namespace norva::common {

// A transfer that could not be set up (the request itself never throws).
class HttpError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

struct CurlEasyDeleter
{
    void operator()(CURL *easy) const noexcept { curl_easy_cleanup(easy); }
};
struct CurlSlistDeleter
{
    void operator()(curl_slist *list) const noexcept { curl_slist_free_all(list); }
};
struct CurlMimeDeleter
{
    void operator()(curl_mime *mime) const noexcept { curl_mime_free(mime); }
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// One easy handle with everything that must outlive a transfer on it: the
// request header list, the form, the error buffer and the response body.
// reset() starts a new request and keeps the connection cache.
class CurlEasy
{
public:
    CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *get() const { return m_easy.get(); }
    void reset();

    // Throws HttpError when libcurl refuses the option.
    template<typename T>
    void set(CURLoption option, T value)
    {
        check(curl_easy_setopt(m_easy.get(), option, value));
    }

    void addHeader(const QByteArray &line);
    // Applied with the headers: curl keeps pointers into the list until the next reset.
    void applyHeaders();

    // The form of this request, made on first use.
    curl_mime *form();
    void applyForm();

    // A body longer than this stops the transfer (the write ends short).
    void setBodyLimit(qint64 octets) { m_bodyLimit = octets; }
    // True when the last transfer stopped at the body limit.
    bool bodyOverLimit() const { return m_overLimit; }

    // Runs the transfer; the body lands in body().
    CURLcode perform();
    long responseCode() const;
    // The system's error number of the last failed connect; 0 when none.
    long osErrno() const;
    const QByteArray &body() const { return m_body; }
    // Frees the body of the last transfer.
    void dropBody();
    QByteArray errorText(CURLcode code) const;

private:
    void check(CURLcode code) const;
    static size_t collect(char *data, size_t size, size_t count, void *self);

    std::unique_ptr<CURL, CurlEasyDeleter> m_easy;
    CurlSlistPtr m_headers;
    std::unique_ptr<curl_mime, CurlMimeDeleter> m_form;
    QByteArray m_body;
    qint64 m_bodyLimit = -1;
    bool m_overLimit = false;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace detail
} // namespace norva::common
