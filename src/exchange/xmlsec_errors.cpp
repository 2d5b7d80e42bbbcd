/*
 * Redirects xmlsec's process-wide error callback into the innermost living scope object. Scopes
 * form a stack through m_previous, so they must be destroyed in reverse order of creation, and the
 * shared pointer has no lock.
 */
#include "xmlsec_errors.h"

#include <openssl/err.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/errors.h>

namespace norva::exchange::detail {

namespace {
XmlSecErrorScope *g_current = nullptr;
}

XmlSecErrorScope::XmlSecErrorScope()
    : m_previous(g_current)
{
    // Drops older OpenSSL errors, so that describe reports none from before this scope.
    ERR_clear_error();
    g_current = this;
    xmlSecErrorsSetCallback(&XmlSecErrorScope::collect);
}

XmlSecErrorScope::~XmlSecErrorScope() noexcept
{
    g_current = m_previous;
    // An outer scope still needs the callback; only the last one gives it back to xmlsec.
    if (!g_current)
        xmlSecErrorsSetCallback(xmlSecErrorsDefaultCallback);
    ERR_clear_error();
}

void XmlSecErrorScope::collect(const char *, int, const char *func, const char *errorObject,
                               const char *errorSubject, int reason, const char *msg)
{
    if (!g_current)
        return;
    // The reason's own text, from xmlsec's table.
    QString text;
    for (xmlSecSize i = 0; i < XMLSEC_ERRORS_MAX_NUMBER && xmlSecErrorsGetMsg(i); ++i) {
        if (xmlSecErrorsGetCode(i) == reason) {
            text = QString::fromUtf8(xmlSecErrorsGetMsg(i));
            break;
        }
    }
    QStringList parts;
    if (errorSubject)
        parts << QString::fromUtf8(errorSubject);
    if (!text.isEmpty())
        parts << text;
    if (msg && *msg)
        parts << QString::fromUtf8(msg);
    // The function name is a last resort, used when there is no subject, reason text or message.
    if (func && parts.isEmpty())
        parts << QString::fromUtf8(func);
    Q_UNUSED(errorObject);
    const QString line = parts.join(QStringLiteral(": "));
    if (!g_current->m_messages.contains(line))
        g_current->m_messages << line;
}

// Reading the OpenSSL queue empties it, so a second call repeats only the xmlsec messages.
std::string XmlSecErrorScope::describe(const char *what) const
{
    QStringList all = m_messages;
    unsigned long code;
    char buffer[256];
    while ((code = ERR_get_error()) != 0) {
        ERR_error_string_n(code, buffer, sizeof buffer);
        all << QString::fromUtf8(buffer);
    }
    std::string text = what;
    if (!all.isEmpty())
        text += ": " + all.join(QStringLiteral("; ")).toStdString();
    return text;
}

} // namespace norva::exchange::detail
