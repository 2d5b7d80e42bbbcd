/*
 * Turns a connection's credentials and SQL lines into a small XML document, posts it over https
 * and hands back the text of the answer. The caller fills the public fields, CreateRequest encodes
 * them into bytes and Execute posts those bytes; reading the answer is left to the two functions
 * in detail. Failures surface as DbError, and only a post without any HTTP reply carries a
 * connection state, so callers can tell a lost service from one that answered badly.
 */
#include "db_request.h"

#include "db_error.h"

#include <common/cp1252.h>
#include <common/http/https_client.h>
#include <common/text_routines.h>
#include <common/xml/remote_answer.h>
#include <common/xml/xml_doc.h>

#include <QUrl>

namespace norva::common {

namespace {

// Characters the code page holds travel as they are, the rest as references,
// so no character of the statement turns into "?" on the way.
QString withReferencesOutsideCodePage(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            result += c;
            continue;
        }
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            units = 2;
        }
        const QString piece = text.mid(i, units);
        // The round trip shows whether the code page holds the character: "é" comes back unchanged
        // and stays, while U+0416 does not and becomes "&#1046;". A surrogate pair goes straight
        // to a reference, so U+1F600 becomes "&#128512;".
        if (units == 1 && fromCp1252(toCp1252(piece)) == piece)
            result += piece;
        else
            result += QStringLiteral("&#%1;").arg(uint(code));
        // Steps over the low surrogate already written with its pair; for a single unit this adds
        // nothing.
        i += units - 1;
    }
    return result;
}

// An element's text, every markup character escaped and everything outside
// printable ASCII written as a character reference: the value reaches the
// service exactly, whatever code page it reads the request in.
QString escapedValue(const QString &text, const char *element)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); continue;
        case '<': result += QLatin1String("&lt;"); continue;
        case '>': result += QLatin1String("&gt;"); continue;
        case '"': result += QLatin1String("&quot;"); continue;
        case '\'': result += QLatin1String("&apos;"); continue;
        default: break;
        }
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            result += c;
            continue;
        }
        // XML 1.0 admits no other control character below 0x20, not even as a reference, so the
        // request is refused here instead of sent altered.
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            throw DbError(QStringLiteral("the %1 of the remote data request holds a control character")
                              .arg(QLatin1String(element)));
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i]);
        result += QStringLiteral("&#%1;").arg(uint(code));
    }
    return result;
}

// The SQL as the service reads it: numeric entities, the code page, then a
// form value (blanks as "+").
QByteArray encodedQuery(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    // The order matters: references are made while the text is still Unicode, and percent encoding
    // works on the final bytes. Blanks are exempted and then turned into "+", while a real plus
    // has already become "%2B": "a + b" gives "a+%2B+b". Since "<" and "&" are percent-encoded
    // too, the result can stand inside the Query element without XML escaping.
    const QByteArray bytes = toCp1252(withReferencesOutsideCodePage(HtmlNumericEntities(text)));
    return bytes.toPercentEncoding(QByteArrayLiteral(" ")).replace(' ', '+');
}

const char *actionName(TDBAction action)
{
    switch (action) {
    case TDBAction::DbConnect:
        return "CONNECT";
    case TDBAction::DbActive:
        return "ACTIVE";
    case TDBAction::DbExecSql:
        break;
    }
    // DbExecSql leaves the switch to reach this line, so the function returns a name on every
    // path.
    return "EXECSQL";
}

DbError answerError(const QString &what)
{
    return DbError(QStringLiteral("remote data service: ") + what, QString(), DbErrorKind::Other);
}

} // namespace

TDBRequest::TDBRequest() = default;

TDBRequest::~TDBRequest() = default;

void TDBRequest::CreateRequest(TDBAction Operacion, QByteArray &Ms) const
{
    const QStringList lines{
        QStringLiteral("<xml>"),
        QStringLiteral("<Alias>") + escapedValue(Alias, "alias") + QStringLiteral("</Alias>"),
        QStringLiteral("<Username>") + escapedValue(UserName, "user name") + QStringLiteral("</Username>"),
        QStringLiteral("<Password>") + escapedValue(Password, "password") + QStringLiteral("</Password>"),
        QStringLiteral("<Action>") + QLatin1String(actionName(Operacion)) + QStringLiteral("</Action>"),
        QStringLiteral("<Query>") + QString::fromLatin1(encodedQuery(Query)) + QStringLiteral("</Query>"),
        QStringLiteral("</xml>"),
    };
    Ms.clear();
    // The values are plain ASCII by now, escaped or percent-encoded, so the conversion only turns
    // characters into bytes.
    for (const QString &line : lines)
        Ms += toCp1252(line) + "\r\n";
}

QString TDBRequest::Execute(const QByteArray &Ms)
{
    // The request carries the database credentials: never in clear.
    const QUrl url(Host);
    // Checked before a client is made or a byte is sent. The host is tested apart from the scheme
    // because an address can be valid https and still name no host.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        throw DbError(QStringLiteral("remote data service: \"%1\" is no https address").arg(Host), QString(),
                      DbErrorKind::Other);
    if (!m_pag)
        m_pag = std::make_unique<THttpsClient>();
    const QString answer = m_pag->Post(Host, Ms);
    // A status of 0 means that no HTTP reply came. State 08S01 makes this a lost connection,
    // whereas a wrong status or an empty body below comes from a service that was reached and is
    // classed as Other.
    if (m_pag->httpRes == 0)
        throw DbError(QStringLiteral("remote data service: no answer from %1: %2").arg(Host, m_pag->errorText()),
                      QStringLiteral("08S01"));
    if (m_pag->httpRes != 200)
        throw answerError(QStringLiteral("%1 answered status %2").arg(Host).arg(m_pag->httpRes));
    if (answer.isEmpty())
        throw answerError(QStringLiteral("%1 answered nothing").arg(Host));
    return answer;
}

namespace detail {

RemoteAnswerTable readRemoteTable(const QString &answer)
{
    try {
        return readRemoteAnswerTable(answer);
    } catch (const XmlError &e) {
        // Translated so that callers handle one exception type and can add the statement's text to
        // it with withContext.
        throw answerError(QString::fromUtf8(e.what()));
    }
}

int readRemoteConnectError(const QString &answer)
{
    try {
        return readRemoteAnswerError(answer);
    } catch (const XmlError &e) {
        throw answerError(QString::fromUtf8(e.what()));
    }
}

} // namespace detail

} // namespace norva::common
