#pragma once

#include <QStringList>

namespace norva::exchange::detail {

// Collects xmlsec's (and OpenSSL's) error messages for the span of one sign
// or verify, so they end up in the exception's text instead of on stderr.
class XmlSecErrorScope
{
public:
    XmlSecErrorScope();
    ~XmlSecErrorScope() noexcept;
    XmlSecErrorScope(const XmlSecErrorScope &) = delete;
    XmlSecErrorScope &operator=(const XmlSecErrorScope &) = delete;

    // "what: message; message ..." with the messages gathered so far.
    std::string describe(const char *what) const;

private:
    static void collect(const char *file, int line, const char *func, const char *errorObject,
                        const char *errorSubject, int reason, const char *msg);

    QStringList m_messages;
    XmlSecErrorScope *m_previous;
};

} // namespace norva::exchange::detail
