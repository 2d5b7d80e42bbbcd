// libcurl and the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH,
// IDN, ...) are loaded at the program's first HTTP request instead of at its
// start, which no window waits for. The program defines the curl functions it
// calls (hidden, so the library never sees them) and each one hands its call
// to the library, opened at the first call that needs it; the program is
// linked "as needed", so libcurl is not among the libraries loaded with it.
// A transfer handle made before that (the relay client makes one at start)
// becomes libcurl's own at its first option; the global set-up the library
// guard asks for at start is done when the library opens, before any other call.
#include <curl/curl.h>

#include <QtGlobal>

#include <cstdarg>
#include <mutex>
#include <new>

#include <dlfcn.h>

namespace {

struct Curl
{
    bool loaded = false;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_mime_init) mime_init = nullptr;
    decltype(&::curl_mime_addpart) mime_addpart = nullptr;
    decltype(&::curl_mime_name) mime_name = nullptr;
    decltype(&::curl_mime_data) mime_data = nullptr;
    decltype(&::curl_mime_headers) mime_headers = nullptr;
    decltype(&::curl_mime_free) mime_free = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

template<typename F>
bool resolve(void *library, const char *name, F &f)
{
    f = reinterpret_cast<F>(::dlsym(library, name));
    return f != nullptr;
}

Curl open()
{
    Curl c;
    void *library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning("norva: libcurl cannot be loaded: %s", ::dlerror());
        return c;
    }
    c.loaded = resolve(library, "curl_global_init", c.global_init)
               && resolve(library, "curl_global_cleanup", c.global_cleanup)
               && resolve(library, "curl_easy_init", c.easy_init)
               && resolve(library, "curl_easy_cleanup", c.easy_cleanup)
               && resolve(library, "curl_easy_reset", c.easy_reset)
               && resolve(library, "curl_easy_perform", c.easy_perform)
               && resolve(library, "curl_easy_setopt", c.easy_setopt)
               && resolve(library, "curl_easy_getinfo", c.easy_getinfo)
               && resolve(library, "curl_easy_strerror", c.easy_strerror)
               && resolve(library, "curl_mime_init", c.mime_init)
               && resolve(library, "curl_mime_addpart", c.mime_addpart)
               && resolve(library, "curl_mime_name", c.mime_name)
               && resolve(library, "curl_mime_data", c.mime_data)
               && resolve(library, "curl_mime_headers", c.mime_headers)
               && resolve(library, "curl_mime_free", c.mime_free)
               && resolve(library, "curl_slist_append", c.slist_append)
               && resolve(library, "curl_slist_free_all", c.slist_free_all);
    if (!c.loaded)
        qWarning("norva: libcurl lacks a function the program calls: %s", ::dlerror());
    return c;
}

// The library, opened at its first use.
const Curl &library()
{
    static const Curl c = open();
    return c;
}

// The global set-up the program asked for, and whether the library has done it.
std::mutex g_mutex;
bool g_asked = false;
long g_flags = 0;
bool g_done = false;
CURLcode g_result = CURLE_OK;

// The library when it is there and set up as asked (done at the first call
// that needs it); else null, and each function answers as libcurl answers a
// failure.
const Curl *ready()
{
    const Curl &c = library();
    if (!c.loaded)
        return nullptr;
    const std::lock_guard lock(g_mutex);
    if (g_asked && !g_done) {
        g_result = c.global_init(g_flags);
        g_done = true;
    }
    return !g_asked || g_result == CURLE_OK ? &c : nullptr;
}

// What curl_easy_init hands out: libcurl's handle, made at the first call
// that needs one. libcurl never sees it, and the program's callbacks receive
// no handle, so no handle of libcurl's own reaches these functions.
struct Easy
{
    CURL *handle = nullptr;
};

// libcurl's handle of one of ours, made now when it has none; null when the
// library is not there or cannot make one.
CURL *handleOf(CURL *easy, const Curl *&c)
{
    c = ready();
    Easy *e = reinterpret_cast<Easy *>(easy);
    if (c && !e->handle)
        e->handle = c->easy_init();
    return c ? e->handle : nullptr;
}

} // namespace

extern "C" {

// Asked for at start: remembered, and done when the library opens.
CURLcode curl_global_init(long flags)
{
    const std::lock_guard lock(g_mutex);
    g_asked = true;
    g_flags = flags;
    g_done = false;
    return CURLE_OK;
}

// A library never opened has nothing to clean up, and is not opened for it.
void curl_global_cleanup(void)
{
    const std::lock_guard lock(g_mutex);
    if (g_asked && g_done && g_result == CURLE_OK)
        library().global_cleanup();
    g_asked = false;
    g_done = false;
}

CURL *curl_easy_init(void)
{
    return reinterpret_cast<CURL *>(new (std::nothrow) Easy);
}

void curl_easy_cleanup(CURL *easy)
{
    Easy *e = reinterpret_cast<Easy *>(easy);
    if (!e)
        return;
    if (e->handle)
        library().easy_cleanup(e->handle);
    delete e;
}

// A handle libcurl has not made yet has nothing to reset.
void curl_easy_reset(CURL *easy)
{
    if (Easy *e = reinterpret_cast<Easy *>(easy); e && e->handle)
        library().easy_reset(e->handle);
}

CURLcode curl_easy_perform(CURL *easy)
{
    const Curl *c = nullptr;
    CURL *handle = handleOf(easy, c);
    return handle ? c->easy_perform(handle) : CURLE_FAILED_INIT;
}

// The one value of an option travels as libcurl reads it: a long, an object
// or function pointer, a curl_off_t or a blob, by the option's number range.
CURLcode curl_easy_setopt(CURL *easy, CURLoption option, ...)
{
    const Curl *c = nullptr;
    CURL *handle = handleOf(easy, c);
    if (!handle)
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = c->easy_setopt(handle, option, va_arg(values, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = c->easy_setopt(handle, option, va_arg(values, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        result = c->easy_setopt(handle, option, va_arg(values, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = c->easy_setopt(handle, option, va_arg(values, curl_off_t));
    else
        result = c->easy_setopt(handle, option, va_arg(values, void *));
    va_end(values);
    return result;
}

// Every information is written through the one pointer that follows.
CURLcode curl_easy_getinfo(CURL *easy, CURLINFO info, ...)
{
    const Curl *c = nullptr;
    CURL *handle = handleOf(easy, c);
    if (!handle)
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, info);
    void *destination = va_arg(values, void *);
    va_end(values);
    return c->easy_getinfo(handle, info, destination);
}

const char *curl_easy_strerror(CURLcode code)
{
    const Curl &c = library();
    return c.loaded ? c.easy_strerror(code) : "libcurl cannot be loaded";
}

curl_mime *curl_mime_init(CURL *easy)
{
    const Curl *c = nullptr;
    CURL *handle = handleOf(easy, c);
    return handle ? c->mime_init(handle) : nullptr;
}

curl_mimepart *curl_mime_addpart(curl_mime *mime)
{
    const Curl *c = ready();
    return c ? c->mime_addpart(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart *part, const char *name)
{
    const Curl *c = ready();
    return c ? c->mime_name(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_data(curl_mimepart *part, const char *data, size_t datasize)
{
    const Curl *c = ready();
    return c ? c->mime_data(part, data, datasize) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_headers(curl_mimepart *part, struct curl_slist *headers, int take_ownership)
{
    const Curl *c = ready();
    return c ? c->mime_headers(part, headers, take_ownership) : CURLE_FAILED_INIT;
}

void curl_mime_free(curl_mime *mime)
{
    if (const Curl *c = ready())
        c->mime_free(mime);
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *text)
{
    const Curl *c = ready();
    return c ? c->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist *list)
{
    if (const Curl *c = ready())
        c->slist_free_all(list);
}

} // extern "C"
