// The relay's side of TSoapDNA: checks of an incoming message, its
// registration and archive, the answer, and the customs account.
#include "soap_dna.h"

#include "openssl_handles.h"
#include "private_files.h"
#include "signer_internals.h"
#include "xmlsec_errors.h"
#include "xmlsec_handles.h"

#include <common/clock.h>
#include <common/db/db_catalog.h>
#include <common/folders.h>
#include <common/nth_field.h>
#include <common/settings.h>
#include <common/text_routines.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509_vfy.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/strings.h>
#include <xmlsec/xmltree.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTime>

#include <functional>
#include <optional>
#include <stdexcept>

namespace norva::exchange {

namespace {

// The section that setting() reads; the keys used here are CARPETA, CERTIFICADOS, CA and PFXPASS.
const QString kSettings = QStringLiteral("SOAPDNA");

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
struct X509StoreDeleter
{
    void operator()(X509_STORE *store) const noexcept { X509_STORE_free(store); }
};
struct X509StoreCtxDeleter
{
    void operator()(X509_STORE_CTX *ctx) const noexcept { X509_STORE_CTX_free(ctx); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreDeleter>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, X509StoreCtxDeleter>;

struct ExchangeNumber
{
    const char *nombre;
    int numero;
};

// Names are in upper case because doy_nro_intercambio() raises its argument before comparing. Each
// name also becomes a folder under archiveRoot(), and its number is written to
// mensajes.intercambio, so changing an entry cuts the link to what is already stored.
// GetXmlStatus() takes its own number from table wsintercambio, not from here.
constexpr ExchangeNumber kIntercambios[] = {
    {"VIAJES", 1},     {"FACTURAS", 2}, {"SOBRE", 3},    {"RELIQUIDACION", 4}, {"STOCK", 5},
    {"ORIGEN", 6},     {"MS", 7},       {"MANIF", 8},    {"IMAGEN", 9},        {"CONSOLIDA", 10},
    {"CONVALIDA", 11}, {"DECRETO", 12}, {"TELEDESP", 13}, {"COURIER", 14},     {"AMPARO", 15},
};

// The message's octets from its base64 text, one character each, with "ÿ"
// (what ">" became on the way) put back. Throws for a text that is no base64.
QString decodeMessage(const QString &base64)
{
    QByteArray text = base64.toLatin1();
    // The strict decoding below refuses white space, so the line breaks and indentation of wrapped
    // base64 go first.
    text.replace('\r', "").replace('\n', "").replace('\t', "").replace(' ', "");
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error("the message is not base64");
    // Latin-1 gives each byte the character of the same number, so apart from 0xFF, replaced next,
    // latin1Text() can write the same bytes back.
    QString message = QString::fromLatin1(decoded.decoded);
    message.replace(QChar(0xFF), u'>');
    return message;
}

// Text for the ISO-8859-1 files: a character beyond as a character reference.
QByteArray latin1Text(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // U+0041 and U+00E9 go out as one byte each. U+20AC becomes a reference with the number
        // 8364, and U+1F600, two UTF-16 units, one reference with 128512. Markup is left alone,
        // since the text is a whole document already.
        if (c <= 0xFF) {
            out += char(c);
            continue;
        }
        char32_t code = c;
        // The length test comes first, so a high surrogate at the very end reads nothing beyond
        // the text; the ++i below takes the low half along, so it is not written a second time.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i).unicode());
        out += "&#" + QByteArray::number(uint(code)) + ';';
    }
    return out;
}

// An element's text in the answer: the markup characters escaped, characters
// XML cannot carry dropped, those beyond ISO-8859-1 as character references.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside this switch continue goes on to the next character of the loop, while break only
        // leaves the switch for the tests below.
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); continue;
        case u'<': out += QStringLiteral("&lt;"); continue;
        case u'>': out += QStringLiteral("&gt;"); continue;
        case u'\t': case u'\n': case u'\r': out += c; continue;
        default: break;
        }
        // Tab, line feed and carriage return are below 0x20 too, but the switch has already kept
        // them; only the control characters that XML 1.0 forbids get here.
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        // The answer declares ISO-8859-1, where these characters fit in one byte, so they need no
        // reference.
        if (c.unicode() <= 0xFF) {
            out += c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += QStringLiteral("&#%1;").arg(uint(QChar::surrogateToUcs4(c, text.at(++i))));
            continue;
        }
        // A surrogate without its partner is no character and is dropped, unlike in latin1Text(),
        // which writes its number.
        if (!c.isSurrogate())
            out += QStringLiteral("&#%1;").arg(uint(c.unicode()));
    }
    return out;
}

// Only the value is escaped: the name must be a valid XML name already. An empty value still gives
// both tags.
QString element(const QString &name, const QString &value)
{
    return u'<' + name + u'>' + escaped(value) + QStringLiteral("</") + name + u'>';
}

// The first child element with exactly that name.
const xmlNode *childElement(const xmlNode *parent, const char *name)
{
    // Looks at direct children only. libxml2 keeps the prefix apart from the name, so an element
    // in some namespace matches by its local name as well. A null parent gives null.
    for (const xmlNode *child = parent ? parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return child;
    return nullptr;
}

// An element that holds text and nothing else; an empty one does not.
bool isTextElement(const xmlNode *node)
{
    // Takes null, so the result of childElement() can be passed straight in: a missing field and
    // an empty one both give false.
    if (!node || !node->children)
        return false;
    // A comment or a nested element among the children is enough to refuse the whole element.
    for (const xmlNode *child = node->children; child; child = child->next)
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)
            return false;
    return true;
}

// The signature covers the whole message: one Reference to the document
// (URI ""), transformed only by the enveloped-signature transform and a
// canonicalization, so no part of the message is left out of what is signed.
bool coversWholeDocument(xmlNode *signature)
{
    static const QStringList allowed = {
        QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"),
        QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"),
        QStringLiteral("http://www.w3.org/2006/12/xml-c14n11"),
    };
    // Without SignedInfo the loop does not run, and zero references make the result false.
    xmlNode *signedInfo = xmlSecFindChild(signature, xmlSecNodeSignedInfo, xmlSecDSigNs);
    int references = 0;
    for (xmlNode *child = signedInfo ? signedInfo->children : nullptr; child; child = child->next) {
        if (!xmlSecCheckNodeName(child, xmlSecNodeReference, xmlSecDSigNs))
            continue;
        ++references;
        const common::XmlCharPtr uri(xmlGetProp(child, BAD_CAST "URI"));
        // A missing URI attribute is refused like a non-empty one: only the empty string names the
        // document that holds the signature.
        if (!uri || *uri.get() != '\0')
            return false;
        xmlNode *transforms = xmlSecFindChild(child, xmlSecNodeTransforms, xmlSecDSigNs);
        // White space between the transforms is text nodes, skipped below; one algorithm outside
        // the list refuses the signature. A Reference without Transforms passes this loop.
        for (xmlNode *t = transforms ? transforms->children : nullptr; t; t = t->next) {
            if (t->type != XML_ELEMENT_NODE)
                continue;
            const common::XmlCharPtr algorithm(xmlGetProp(t, BAD_CAST "Algorithm"));
            if (!allowed.contains(common::fromXmlChar(algorithm)))
                return false;
        }
    }
    // Several references could each pass the loop on their own, so the count is tested at the end;
    // none at all fails here too.
    return references == 1;
}

// Callers take an empty result as "not set": the two folders fall back to a default, PFXPASS
// throws, and an empty CA means that no certificate is trusted.
QString setting(const QString &key)
{
    return common::ReadIniSetting(QString(), kSettings, key);
}

// A protected pass phrase is the base64 of salt (16 bytes), iv (12), tag (16) and ciphertext, in
// that order, so the first 44 bytes are fixed. protectPfxPass() and revealPfxPass() share these
// sizes and the iteration count: changing one of them makes the values already stored unreadable.
constexpr int kSaltSize = 16;
// Twelve bytes is GCM's default iv length, so no call sets it on the context; another size would
// need one on both sides.
constexpr int kIvSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeyIterations = 100000;

// Derives the key from PFXPASS and the value's own salt, so stored values have different keys
// though they share one secret. Changing PFXPASS leaves the earlier values unreadable until they
// are protected anew. An empty secret throws before anything is derived from it.
QByteArray pfxKey(const QByteArray &salt)
{
    const QByteArray secret = setting(QStringLiteral("PFXPASS")).toUtf8();
    if (secret.isEmpty())
        throw std::runtime_error("the key of the stored pass phrases ([SOAPDNA] PFXPASS) is not set");
    // 32 bytes, the key length of AES-256, which both callers use; its size is also the length
    // asked of PBKDF2.
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          kKeyIterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        throw std::runtime_error("cannot derive the key of the stored pass phrases");
    return key;
}

// The issuer's name as RFC 2253 text, as the signer writes it in
// X509IssuerName: what column certemisor of the relay's tables holds.
QString issuerName(const TX509Certificate &certificate)
{
    // A certificate not loaded gives an empty name, which matches no row that names an issuer.
    X509 *x509 = certificate.cert ? certificate.cert->x509() : nullptr;
    if (!x509)
        return QString();
    return QString::fromUtf8(detail::issuerNameRfc2253(x509));
}

// How many certificates the file of trusted authorities holds; 0 when it
// cannot be read.
int authorityCount(const QString &file)
{
    X509StorePtr store(X509_STORE_new());
    if (!store || file.isEmpty() || X509_STORE_load_file(store.get(), QFile::encodeName(file).constData()) != 1) {
        // Failures are reported by the count alone, so OpenSSL's queue is emptied for the next
        // caller.
        ERR_clear_error();
        return 0;
    }
    int count = 0;
    const STACK_OF(X509_OBJECT) *objects = X509_STORE_get0_objects(store.get());
    // The store can hold revocation lists beside the certificates, so each object's type is
    // tested.
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
        if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509)
            ++count;
    return count;
}

// A certificate is named in the relay's tables by its serial (certserial,
// hexadecimal) and, where the table has column certemisor, its issuer's name.
// A row without an issuer names it by the serial alone, which holds only while
// one authority is trusted: serials are unique per issuer.
bool hasIssuerColumn(common::DBConn &db, const char *table)
{
    return common::columnNames(db, QLatin1String(table)).contains(QLatin1String("certemisor"));
}

// The ids of the table's rows of that serial whose issuer the test accepts, in
// id order; withIssuer: the table has column certemisor.
QList<int> rowsNaming(common::TKorQuery &q, const char *table, bool withIssuer, const QString &serial,
                      const std::function<bool(const QString &)> &issuerMatches)
{
    // The table name goes into the SQL text itself, since a parameter cannot stand for it: pass
    // only a literal from the code. The serial goes in as a parameter.
    q.Close();
    q.SQL = QStringList{QStringLiteral("select id%1 from %2 where certserial = :serial order by id")
                            .arg(withIssuer ? QStringLiteral(", certemisor") : QString(), QLatin1String(table))};
    q.ParamByName(QStringLiteral("serial"), serial);
    q.Open();
    // The ids are gathered before anything is updated, because writeEndDate() puts its own
    // statements through the same query object and would lose the rows being read.
    QList<int> ids;
    for (; !q.Eof(); q.Next()) {
        // Without the column each row counts as having a blank issuer, so issuerMatches settles an
        // old table and a blank field by the same rule.
        const QString issuer = withIssuer ? q.FieldByName(QStringLiteral("certemisor")).AsString().trimmed() : QString();
        if (issuerMatches(issuer))
            ids << q.FieldByName(QStringLiteral("id")).AsInteger();
    }
    q.Close();
    return ids;
}

// Updates row by row by id, so exactly the rows that rowsNaming() accepted are touched; an empty
// list changes nothing. The end date is text as yyyyMMdd.
void writeEndDate(common::TKorQuery &q, const char *table, const QList<int> &ids, const QString &vencimiento)
{
    for (int id : ids) {
        q.Close();
        q.SQL = QStringList{QStringLiteral("update %1 set vencimiento = :vencimiento where id = :id").arg(QLatin1String(table))};
        q.ParamByName(QStringLiteral("vencimiento"), vencimiento);
        q.ParamByName(QStringLiteral("id"), id);
        q.ExecSQL();
    }
}

} // namespace

// Case is ignored: "Stock" is raised to "STOCK" and gives 5. An unknown name gives 0, a number no
// entry has, which dayFolder() takes as a refusal.
int TSoapDNA::doy_nro_intercambio(const QString &tipo)
{
    const QString upper = tipo.toUpper();
    for (const ExchangeNumber &entry : kIntercambios)
        if (upper == QLatin1String(entry.nombre))
            return entry.numero;
    return 0;
}

QString TSoapDNA::archiveRoot()
{
    const QString configured = setting(QStringLiteral("CARPETA"));
    return configured.isEmpty() ? common::ProgramDataFolder() + QStringLiteral("/soapdna") : configured;
}

// The default lies inside archiveRoot(), so setting CARPETA alone moves the certificates too: with
// CARPETA at /srv/relay they are looked for in /srv/relay/cert. CERTIFICADOS, when set, is used as
// it stands.
QString TSoapDNA::pfxFolder()
{
    const QString configured = setting(QStringLiteral("CERTIFICADOS"));
    return configured.isEmpty() ? archiveRoot() + QStringLiteral("/cert") : configured;
}

// Seals the text with AES-256-GCM under a new salt and iv, so the same pass phrase gives a
// different result each time and two results cannot be compared. An 8-byte pass phrase makes 16 +
// 12 + 16 + 8 = 52 bytes, or 72 base64 characters. revealPfxPass() is the reverse.
QString TSoapDNA::protectPfxPass(const QString &plain)
{
    QByteArray salt(kSaltSize, '\0');
    QByteArray iv(kIvSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltSize) != 1
        || RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), kIvSize) != 1)
        throw std::runtime_error("no random numbers for the pass phrase");
    const QByteArray key = pfxKey(salt);
    const QByteArray data = plain.toUtf8();
    // GCM adds no padding, so the ciphertext is as long as the data; the extra 16 bytes are spare
    // room and are cut off at the end.
    QByteArray sealed(data.size() + 16, '\0');
    QByteArray tag(kTagSize, '\0');
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int total = 0;
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData()))
               != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(sealed.data()), &length,
                             reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()))
               != 1)
        throw std::runtime_error("cannot protect the pass phrase");
    // Kept before the final call overwrites length with its own count.
    total = length;
    // The tag exists only once encryption is finished, so it is fetched after the final call and
    // not before.
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(sealed.data()) + total, &length) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        throw std::runtime_error("cannot protect the pass phrase");
    sealed.truncate(total + length);
    return QString::fromLatin1((salt + iv + tag + sealed).toBase64());
}

// Cuts the value at fixed offsets: salt from 0, iv from 16, tag from 28 and ciphertext from 44. A
// failure of any step throws std::runtime_error, which GetXmlStatus() answers with -14.
QString TSoapDNA::revealPfxPass(const QString &stored)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Less than 44 bytes cannot hold salt, iv and tag. Exactly 44 is let through: that is an empty
    // pass phrase.
    if (!decoded || decoded.decoded.size() < kSaltSize + kIvSize + kTagSize)
        throw std::runtime_error("the stored pass phrase is not in protected form");
    const QByteArray &all = decoded.decoded;
    const QByteArray salt = all.left(kSaltSize);
    const QByteArray iv = all.mid(kSaltSize, kIvSize);
    QByteArray tag = all.mid(kSaltSize + kIvSize, kTagSize);
    const QByteArray sealed = all.mid(kSaltSize + kIvSize + kTagSize);
    const QByteArray key = pfxKey(salt);
    QByteArray plain(sealed.size() + 16, '\0');
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData()))
               != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &length,
                             reinterpret_cast<const unsigned char *>(sealed.constData()), int(sealed.size()))
               != 1)
        throw std::runtime_error("the stored pass phrase cannot be read");
    const int total = length;
    // The expected tag must be set before the final call, which compares it. A wrong PFXPASS or a
    // changed byte in the stored value shows up here, so plain must not be used until this has
    // passed.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + total, &length) != 1)
        throw std::runtime_error("the stored pass phrase cannot be read");
    plain.truncate(total + length);
    return QString::fromUtf8(plain);
}

// Hands out the one shared query object, closed and ready for new SQL. Calls that ignore the
// result are there to close it. A reference taken earlier is to the same object, so copy the
// fields needed before calling again. Throws DbError when there is no connection.
common::TKorQuery &TSoapDNA::query()
{
    if (!Cons)
        throw common::DbError(QStringLiteral("the relay's database \"WS\" is not connected"));
    Cons->Close();
    return *Cons;
}

// Checks the signature, then the validity dates, then the issuing authority, and returns the
// status of the first that fails, or 0. A forged message is thus reported as a bad signature even
// when its certificate has also expired. certificate.cert must be set: it is used without a test.
int TSoapDNA::verifySignature(xmlDoc *doc, const TX509Certificate &certificate) const
{
    X509 *x509 = certificate.cert->x509();
    // The signature whose KeyInfo gave the certificate.
    xmlNode *signature = detail::FindSignatureNode(xmlDocGetRootElement(doc));
    if (!x509 || !signature || !xmlSecCheckNodeName(signature, xmlSecNodeSignature, xmlSecDSigNs)
        || !coversWholeDocument(signature))
        return kFirmaInvalida;

    {
        detail::XmlSecErrorScope errors;
        // The key is the certificate's own: whatever else KeyInfo holds is not read.
        XmlSecKeyPtr key(xmlSecKeyCreate());
        EVP_PKEY *publicKey = X509_get0_pubkey(x509);
        if (!key || !publicKey)
            return kFirmaInvalida;
        // X509_get0_pubkey only lends the key, so a reference is added for xmlsec to adopt.
        // Ownership moves one step at a time: keyReference holds it until the adoption succeeds,
        // value until the key has taken it. Each release() comes only after success, so a failure
        // in between frees the key once and the certificate keeps its own.
        EVP_PKEY_up_ref(publicKey);
        EvpPkeyPtr keyReference(publicKey);
        XmlSecKeyDataPtr value(xmlSecOpenSSLEvpKeyAdopt(keyReference.get()));
        if (!value)
            return kFirmaInvalida;
        keyReference.release();
        if (xmlSecKeySetValue(key.get(), value.get()) < 0)
            return kFirmaInvalida;
        value.release();
        XmlSecDSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
        if (!ctx)
            return kFirmaInvalida;
        // The context owns the key from here and frees it with itself.
        ctx->signKey = key.release();
        // Makes xmlsec itself refuse a reference other than the empty URI, the same rule that
        // coversWholeDocument() applies to the tree.
        ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty;
        // Both tests are needed: the return value tells whether the processing ran, the status
        // whether the signature matched.
        if (xmlSecDSigCtxVerify(ctx.get(), signature) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
            return kFirmaInvalida;
    }

    // One reading of the clock serves the dates here and the chain below, so the two cannot
    // disagree. The end is exclusive: at ValidTo() itself the certificate is refused.
    const QDateTime now = common::now();
    if (now < certificate.ValidFrom() || !(now < certificate.ValidTo()))
        return kCertificadoNoVigente;

    const QString authorities = setting(QStringLiteral("CA"));
    // With no file of authorities set nobody is trusted, so each message stops here.
    if (authorities.isEmpty())
        return kCertificadoNoConfiable;
    // No intermediate certificates are passed to the check, so the chain has to be built from the
    // CA file alone: an intermediate authority must be in that file as well.
    X509StorePtr store(X509_STORE_new());
    X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    const bool verified = store && ctx
                          && X509_STORE_load_file(store.get(), QFile::encodeName(authorities).constData()) == 1
                          && X509_STORE_CTX_init(ctx.get(), store.get(), x509, nullptr) == 1
                          && [&] {
                                 // Set after X509_STORE_CTX_init, which prepares the parameters,
                                 // and before the verification, so that the chain is judged by
                                 // common::now() and not by the system clock OpenSSL would read.
                                 X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()),
                                                            time_t(now.toSecsSinceEpoch()));
                                 return X509_verify_cert(ctx.get()) == 1;
                             }();
    // Reached with or without success, so a failed load or verification leaves nothing in the
    // queue.
    ERR_clear_error();
    return verified ? 0 : kCertificadoNoConfiable;
}

// Takes a message through its checks in a fixed order and stops at the first failure: decoding,
// fields, certificate, signature, declarant, authorization and the declarant's own .pfx. Returns 0
// or a status that XmlError() turns into the answer. On the way it fills the members that
// XmlError(), GetIdMensaje() and SignDae() read, so it comes before them, on the same object and
// once for each message. The database is touched only after the signature has held.
int TSoapDNA::GetXmlStatus(const QString &req, QString &DAE)
{
    log.clear();
    QElapsedTimer clock;
    clock.start();
    // The times count from the start of the call, not from the stage before: 1234 ms after the
    // start, "paso 1 " is logged as "paso 1 00:01:234".
    auto stage = [&](const char *name) {
        log << QString::fromLatin1(name) + QTime(0, 0).addMSecs(int(clock.elapsed())).toString(QStringLiteral("mm:ss:zzz"));
    };

    // Cleared before the first return, so a message refused at once does not show the text of the
    // one before, and SignDae() finds no client signature left over.
    _dae.clear();
    DAE.clear();
    m_mensaje.clear();
    m_firmaCliente = false;
    // Counts the base64 characters, so an oversized message is refused before any work goes into
    // decoding it.
    if (req.size() > kMaxRequest)
        return -1;
    QString text;
    try {
        text = decodeMessage(req);
    } catch (const std::runtime_error &) {
        return -1;
    }
    // An XML declaration may stand only at the very start of a document, and another one is put in
    // front for parsing below. Only this exact spelling is removed.
    text.remove(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>"));
    m_mensaje = text;
    DAE = text;
    // Only the angle brackets are escaped: an "&" stays as it was, so entities already in the
    // message are not escaped twice.
    DAE.replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    _dae = DAE;
    stage("remplazo caracteres ");

    // Accented letters as character references, the same characters to the
    // parser; "&" stays as sent, or the signed content would change.
    const QString source = QStringLiteral("<?xml version = \"1.0\" encoding = \"ISO-8859-1\"?>")
                           + common::HtmlAccentEntities(text).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    common::XmlDocPtr doc;
    try {
        // Decoded from Latin-1, the text has no character above 0xFF, so toLatin1() loses nothing
        // and the bytes fit the encoding declared in front.
        doc = common::parseXml(source.toLatin1(), QStringLiteral("relay message"));
    } catch (const common::XmlError &) {
        return -1;
    }
    stage("paso 1 ");
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root)
        return -2;
    stage("paso 2 ");

    const xmlNode *tipo = childElement(root, "TipoDocumento");
    if (!isTextElement(tipo))
        return -6;
    bool numeric = false;
    // White space around the number is allowed. Text that is no whole number is answered like a
    // missing field, with -6.
    tipo_doc = common::XmlNodeText(tipo).trimmed().toInt(&numeric);
    if (!numeric)
        return -6;
    const xmlNode *numero = childElement(root, "IdDocumento");
    if (!isTextElement(numero))
        return -7;
    nro_doc = common::XmlNodeText(numero).trimmed();
    // Missing and empty are told apart here, as -3 and -4; for the two fields above both cases
    // share one status.
    const xmlNode *codigo = childElement(root, "CodigoIntercambio");
    if (!codigo)
        return -3;
    if (!isTextElement(codigo))
        return -4;
    // Raised to upper case because the name is compared in the SQL below and shown in the answers.
    Intercambio = common::XmlNodeText(codigo).trimmed().toUpper();
    stage("paso 3 ");

    std::unique_ptr<TX509Certificate> carried;
    try {
        // A certificate that cannot be read is treated like none at all: both give -9.
        carried = Sign.X509CertOnXml(root);
    } catch (const CertificateError &) {
        carried.reset();
    }
    if (!carried)
        return -9;
    cert.cert = carried->cert;
    cert.cargo_datos();
    stage("paso 4 ");

    // Nothing the certificate says is trusted before its signature holds.
    if (const int status = verifySignature(doc.get(), cert))
        return status;

    common::TKorQuery &q = query();
    q.SQL = QStringList{QStringLiteral("select id from wsintercambio where nombre = :nombre")};
    q.ParamByName(QStringLiteral("nombre"), Intercambio);
    q.Open();
    // An unknown exchange gives 0 and is not refused here; the search for a declarant with that
    // number decides, and finding none gives -10.
    codintercambio = q.Eof() ? 0 : q.FieldByName(QStringLiteral("id")).AsInteger();

    query();
    // Asked first because naming a column the table lacks would make the query fail; a table
    // without certemisor is read without it.
    const bool declarantIssuers = hasIssuerColumn(q.database(), "wsdeclarantes");
    q.SQL = QStringList{QStringLiteral("select id, certserial, pfxfile, pfxpass%1 from wsdeclarantes")
                            .arg(declarantIssuers ? QStringLiteral(", certemisor") : QString()),
                        QStringLiteral("where tipo_doc = :tipo and nro_doc = :nro and intercambio = :intercambio"),
                        QStringLiteral("order by id")};
    q.ParamByName(QStringLiteral("tipo"), tipo_doc);
    q.ParamByName(QStringLiteral("nro"), nro_doc);
    q.ParamByName(QStringLiteral("intercambio"), codintercambio);
    q.Open();
    // Several rows may match; only the first by id is used.
    if (q.Eof())
        return -10;
    // The fields are copied out now because the queries below reuse q, and the row is gone after
    // that.
    const QString declaredSerial = q.FieldByName(QStringLiteral("certserial")).AsString().trimmed();
    const QString declaredIssuer =
        declarantIssuers ? q.FieldByName(QStringLiteral("certemisor")).AsString().trimmed() : QString();
    const QString pfxFile = q.FieldByName(QStringLiteral("pfxfile")).AsString().trimmed();
    // Not trimmed here, since revealPfxPass() does that itself.
    const QString pfxPass = q.FieldByName(QStringLiteral("pfxpass")).AsString();

    // Whether a row's issuer names the issuer of a certificate. The trusted
    // authorities are counted only for a row that names none.
    std::optional<bool> oneAuthority;
    // Builds the test of a row's issuer for one certificate. A row that names an issuer must match
    // it exactly; a blank one is accepted only when the CA file holds a single authority. That
    // count is made at the first blank row and shared through oneAuthority by the tests built
    // here. They hold a reference to that local, so none may outlive this call.
    auto issuedBy = [&oneAuthority](const TX509Certificate &certificate) {
        return [&oneAuthority, issuer = issuerName(certificate)](const QString &rowIssuer) {
            if (!rowIssuer.isEmpty())
                return rowIssuer == issuer;
            if (!oneAuthority)
                oneAuthority = authorityCount(setting(QStringLiteral("CA"))) == 1;
            return *oneAuthority;
        };
    };
    const auto certIssuedBy = issuedBy(cert);
    const bool clientIssuers = hasIssuerColumn(q.database(), "wsclientes");

    sn_mensaje = cert.SerialNumber();
    // The end as a local date: 02:00 UTC on 1 January 2027, seen at UTC-3, is written as 20261231.
    const QString vencimiento = cert.ValidTo().toLocalTime().toString(QStringLiteral("yyyyMMdd"));
    // The end date changes no row's serial or issuer: the same rows name the client after it.
    const QList<int> clientRows = rowsNaming(q, "wsclientes", clientIssuers, sn_mensaje, certIssuedBy);
    // Runs before the checks that follow, so a message then refused with -11 or -12 has had its
    // client's end date written as well.
    writeEndDate(q, "wsclientes", clientRows, vencimiento);

    sn_decla = declaredSerial;
    if (sn_decla.isEmpty())
        return -11;
    // The search is by serial and declared issuer alone, in any exchange, so the first id can be
    // lower than that of the row read above. It is this id that wsautorizaciones is matched
    // against.
    const QList<int> declarantRows = rowsNaming(q, "wsdeclarantes", declarantIssuers, sn_decla,
                                                [&](const QString &rowIssuer) { return rowIssuer == declaredIssuer; });
    // value(0) gives 0 for an empty list instead of failing. A client not found in wsclientes thus
    // goes on with codcliente 0, and the authorization query decides.
    coddecla = declarantRows.value(0);
    codcliente = clientRows.value(0);
    stage("paso 5 ");

    // The declarant signed only when the certificate is the declarant's own:
    // the same serial from the same authority.
    const bool clientSigned = !(sn_mensaje == sn_decla && certIssuedBy(declaredIssuer));
    // Kept for SignDae(), which signs again only what a client signed.
    m_firmaCliente = clientSigned;
    if (clientSigned) {
        query();
        q.SQL = QStringList{QStringLiteral("select tipo_firmado from wsautorizaciones"),
                            QStringLiteral("where iddeclarante = :declarante and idcliente = :cliente"),
                            QStringLiteral("and intercambio = :intercambio")};
        q.ParamByName(QStringLiteral("declarante"), coddecla);
        q.ParamByName(QStringLiteral("cliente"), codcliente);
        q.ParamByName(QStringLiteral("intercambio"), codintercambio);
        q.Open();
        if (q.Eof())
            return -12;
        // Read only for a client's message. With 1 SignDae() passes the message on as it came;
        // with another value it signs with the declarant's certificate.
        tipo_de_firma = q.FieldByName(QStringLiteral("tipo_firmado")).AsInteger();
    }
    stage("paso 6 ");

    // When the declarant signed, the certificate in the message is already the declarant's, so no
    // .pfx file is opened.
    const TX509Certificate *declarant = &cert;
    QString declarantEnd = vencimiento;
    if (clientSigned) {
        // The file name comes from the relay's own table; still only a name
        // inside the certificate folder is opened.
        const bool plainName = !pfxFile.isEmpty() && !pfxFile.contains(u'/') && !pfxFile.contains(u'\\')
                               && pfxFile != QLatin1String(".") && pfxFile != QLatin1String("..");
        bool loaded = false;
        if (plainName) {
            // CertificateError is a std::runtime_error too, so a pass phrase that cannot be
            // revealed and a failure of that type in loading the file both end as -14.
            try {
                loaded = certDecla.LoadFromPfx(pfxFolder() + u'/' + pfxFile, revealPfxPass(pfxPass));
            } catch (const std::runtime_error &) {
                loaded = false;
            }
        }
        if (!loaded)
            return -14;
        declarant = &certDecla;
        declarantEnd = certDecla.ValidTo().toLocalTime().toString(QStringLiteral("yyyyMMdd"));
    }
    // Rows are picked by the certificate in use, not by sn_decla, so the date goes only to rows
    // that name that very certificate.
    writeEndDate(q, "wsdeclarantes",
                 rowsNaming(q, "wsdeclarantes", declarantIssuers, declarant->SerialNumber(), issuedBy(*declarant)),
                 declarantEnd);
    query();
    stage("paso 7 ");
    return 0;
}

// Builds the answer from the status and the members left by GetXmlStatus(), so call it before the
// next message is checked. Of the negative codes below, GetXmlStatus() does not return -5, -8,
// -13, -15 or -16; they are for a caller that passes them itself. A status not listed gives an
// empty string, not an answer without text.
QString TSoapDNA::XmlError(int status) const
{
    QStringList body;
    auto descripcion = [&body](const QString &text) { body << element(QStringLiteral("Descripcion"), text); };
    const QString decla = QString::number(tipo_doc) + QStringLiteral(" - ") + nro_doc;
    switch (status) {
    case 0:
        body << element(QStringLiteral("Serial"), cert.SerialNumber())
             << element(QStringLiteral("CN"), cert.Subject().CommonName)
             << element(QStringLiteral("SerialDec"), certDecla.SerialNumber())
             << element(QStringLiteral("CNDec"), certDecla.Subject().CommonName);
        break;
    case -1:
        descripcion(QStringLiteral("Xml no tiene elemento de nivel 0"));
        // The decoded message goes back to the sender, escaped as text. It is empty when the
        // message was too long or was not base64, since m_mensaje is filled only after decoding.
        body << element(QStringLiteral("Descripcion1"), m_mensaje);
        break;
    case -2: descripcion(QStringLiteral("No hay Root")); break;
    case -3: descripcion(QStringLiteral("No se encontro tag de Codigo de Intercambio")); break;
    case -4: descripcion(QStringLiteral("Tag de Codigo de Intercambio vacio")); break;
    case -5:
        body << element(QStringLiteral("Intercambio"), Intercambio)
             << element(QStringLiteral("Detalle"), QStringLiteral("No hay definicion del WSDL"))
             << element(QStringLiteral("Direccion"), Datos.direccion)
             << element(QStringLiteral("Aplicacion"), Datos.aplicacion)
             << element(QStringLiteral("Wsdl"), Datos.wsdl) << element(QStringLiteral("Service"), Datos.Service)
             << element(QStringLiteral("Port"), Datos.Port);
        break;
    case -6: descripcion(QStringLiteral("No se encontro Tipo de Documento del Declarante")); break;
    case -7: descripcion(QStringLiteral("No se encontro Nro de Documento del Declarante")); break;
    case -8: descripcion(QStringLiteral("Declarante sin categoria. ") + decla); break;
    case -9: descripcion(QStringLiteral("No hay Certificado en Xml de Declaracion")); break;
    case -10:
        descripcion(QStringLiteral("Declarante No habilitado para ") + Intercambio + QStringLiteral(" o no vigente. ")
                    + decla);
        break;
    case -11: descripcion(QStringLiteral("Declarante sin Serial del Certificado o no vigente. ") + decla); break;
    case -12:
        descripcion(QStringLiteral("Cliente no habilitado por Declarante para Intercambio"));
        body << element(QStringLiteral("Detalle"), QStringLiteral("Id Declarante: %1 Cliente: %2 Intercambio: %3")
                                                      .arg(coddecla)
                                                      .arg(codcliente)
                                                      .arg(codintercambio));
        break;
    case -13:
        descripcion(certDecla.Subject().CommonName);
        body << element(QStringLiteral("Log"), log.join(QStringLiteral("\r\n")));
        break;
    case -14:
        descripcion(QStringLiteral("No encontro el certificado. Serial:") + sn_decla);
        body << element(QStringLiteral("Detalle"), QString());
        break;
    case -15:
        descripcion(QStringLiteral("No encontro el certificado PFX del Declarante. Serial:") + sn_decla);
        body << element(QStringLiteral("Detalle"), QString());
        break;
    case -16:
        descripcion(QStringLiteral("Error en el request de Aduana"));
        body << element(QStringLiteral("Log"), QString());
        break;
    case kFirmaInvalida: descripcion(QStringLiteral("La firma del Xml no es valida")); break;
    case kCertificadoNoVigente:
        descripcion(QStringLiteral("El certificado de la firma no esta vigente. Serial:") + cert.SerialNumber());
        break;
    case kCertificadoNoConfiable:
        descripcion(QStringLiteral("El certificado de la firma no fue emitido por una autoridad de confianza. Serial:")
                    + cert.SerialNumber());
        break;
    default:
        return QString();
    }
    // The code is "I" and the negated status in three digits: 0 gives I000 and -12 gives I012. The
    // values in body all went through element(), so they are escaped already and are joined here
    // as they are.
    QStringList lines{QStringLiteral("<?xml version = \"1.0\" encoding = \"ISO-8859-1\"?>"),
                      QStringLiteral("<DAERespuesta>"), QStringLiteral("<Respuestas>"), QStringLiteral("<Respuesta>"),
                      element(QStringLiteral("Tipo"), QStringLiteral("S")),
                      element(QStringLiteral("Codigo"),
                              u'I' + QString::number(-status).rightJustified(3, u'0'))};
    lines << body << QStringLiteral("</Respuesta>") << QStringLiteral("</Respuestas>")
          << QStringLiteral("</DAERespuesta>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Registers the message and returns the id of its row, or 0 when the row is not found again. The
// id is looked up by hash and time after the insert. coddecla and codcliente are those of the last
// GetXmlStatus(), and userdna is what setSoapuserPass() last set, so both belong before this.
int TSoapDNA::GetIdMensaje(const QString &hash, int intercambio)
{
    // Read once and used in both the insert and the search: a second reading could fall in the
    // next second and miss the row.
    const QString fecha = common::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    common::TKorQuery &q = query();
    q.SQL = QStringList{QStringLiteral("insert into mensajes (hash, fecha, declarante, cliente, intercambio)"),
                        QStringLiteral("values (:hash, :fecha, :declarante, :cliente, :intercambio)")};
    q.ParamByName(QStringLiteral("hash"), hash);
    q.ParamByName(QStringLiteral("fecha"), fecha);
    q.ParamByName(QStringLiteral("declarante"), coddecla);
    q.ParamByName(QStringLiteral("cliente"), codcliente);
    q.ParamByName(QStringLiteral("intercambio"), intercambio);
    q.ExecSQL();
    query();
    // The same message twice in one second: the row just added is the last one.
    q.SQL = QStringList{QStringLiteral("select id from mensajes where hash = :hash and fecha = :fecha order by id desc")};
    q.ParamByName(QStringLiteral("hash"), hash);
    q.ParamByName(QStringLiteral("fecha"), fecha);
    q.Open();
    const int id = q.Eof() ? 0 : q.FieldByName(QStringLiteral("id")).AsInteger();
    query();
    q.SQL = QStringList{QStringLiteral("update mensajes set userdna = :userdna where id = :id")};
    q.ParamByName(QStringLiteral("userdna"), userdna);
    q.ParamByName(QStringLiteral("id"), id);
    q.ExecSQL();
    query();
    return id;
}

// Gives archiveRoot()/TYPE/yyyyMMdd, such as /srv/relay/STOCK/20270314. The type becomes part of a
// path, so it is first checked against the known names, and a text like "../x" is refused. With
// create false the path is only worked out and nothing is made on disk.
QString TSoapDNA::dayFolder(const QString &tipo, bool create) const
{
    if (doy_nro_intercambio(tipo) == 0)
        throw std::runtime_error(("\"" + tipo + "\" is not a known exchange type: nothing is archived").toStdString());
    const QString typeFolder = archiveRoot() + u'/' + tipo.toUpper();
    const QString day = typeFolder + u'/' + common::now().date().toString(QStringLiteral("yyyyMMdd"));
    if (!create)
        return day;
    makePrivateFolder(typeFolder);
    // When something else stands in the day folder's place the file goes to the type's folder, so
    // the message is still archived.
    return makePrivateFolder(day) ? day : typeFolder;
}

static QString archiveName(const QString &folder, const char *kind, int id)
{
    // The id is padded to 14 digits, so names sort by id: IN and 123 give IN00000000000123.xml.
    // The request and its answer share the id and differ in the first two letters.
    return folder + u'/' + QLatin1String(kind) + QStringLiteral("%1.xml").arg(id, 14, 10, QLatin1Char('0'));
}

// Takes the message as base64, registers it and keeps the decoded text. It sets id_mensaje, from
// which the two methods below make their file names, so it has to run before them.
void TSoapDNA::salvo_archivo_in(const QString &DAE, const QString &tipo)
{
    const int intercambio = doy_nro_intercambio(tipo);
    dayFolder(tipo, false); // an unknown type is refused before anything is registered
    const QString text = decodeMessage(DAE);
    // Registered before the file is written because the file's name needs the id. If the write
    // then throws, the row is already there.
    id_mensaje = GetIdMensaje(sha1ENC(text), intercambio);
    writePrivateFile(archiveName(dayFolder(tipo, true), "IN", id_mensaje), latin1Text(text));
}

void TSoapDNA::salvo_archivo_out(const QString &DAE, const QString &tipo)
{
    // The folder is worked out anew: an answer that comes after midnight lands in the next day's
    // folder, and the shared id still ties it to its request. The text is plain here, not base64.
    writePrivateFile(archiveName(dayFolder(tipo, true), "OU", id_mensaje), latin1Text(DAE));
}

void TSoapDNA::salvo_archivo_in_DNA(const QStringList &l, const QString &tipo)
{
    QString text;
    for (const QString &line : l)
        text += line + QStringLiteral("\r\n");
    // The name is the one salvo_archivo_in() uses, so in the same folder this text replaces the
    // message kept there. The folder is not created: if it does not exist, writePrivateFile()
    // throws.
    writePrivateFile(archiveName(dayFolder(tipo, false), "IN", id_mensaje), latin1Text(text));
}

// Gives the text to send on. What the declarant signed, or what tipo_de_firma 1 lets through, is
// returned decoded but otherwise unchanged, so its signature still fits. Otherwise it is signed
// with certDecla, which GetXmlStatus() has loaded whenever it returned 0 for a client's message.
QString TSoapDNA::SignDae(const QString &dae)
{
    const QString text = decodeMessage(dae);
    if (!m_firmaCliente || tipo_de_firma == 1)
        return text;
    Sign.AssignX509Certificate(certDecla, true, false);
    Sign.SetAddX509Certificate(true);
    // Parsed from its characters, whatever encoding it declares.
    common::XmlDocPtr xml = common::parseXml(RemoveXmlDeclaration(text).toUtf8(), QStringLiteral("relay message"));
    return Sign.SignXml(xml);
}

// Takes the text out of a SOAP answer: the Body's first element, the first element within it, then
// that one's first child node. With a Body holding r, which holds v with the text abc, the result
// is abc. An answer that does not parse gives "error"; one without a Body or without that inner
// element gives an empty string.
QString TSoapDNA::ExtractResponse(const QString &source)
{
    QString text = source;
    // Removed throughout, inside the text as well, so a line break before the content cannot be
    // taken for the first child node.
    text.remove(u'\t').remove(u'\n').remove(u'\r');
    common::XmlDocPtr xml;
    try {
        xml = common::parseXml(RemoveXmlDeclaration(text).toUtf8(), QStringLiteral("customs answer"));
    } catch (const common::XmlError &) {
        return QStringLiteral("error");
    }
    const xmlNode *body = nullptr;
    // Compares the name with its prefix as written, so a Body under a prefix other than SOAP-ENV
    // is not found.
    for (const xmlNode *child = xmlDocGetRootElement(xml.get())->children; child && !body; child = child->next)
        if (child->type == XML_ELEMENT_NODE && common::qualifiedName(child) == QLatin1String("SOAP-ENV:Body"))
            body = child;
    if (!body)
        return QString();
    const xmlNode *inner = common::XmlFirstChildElement(common::XmlFirstChildElement(body));
    return inner && inner->children ? common::XmlNodeText(inner->children) : QString();
}

// Gives a file in the form decodeMessage() reads: base64 of its bytes, with CRLF line ends. Throws
// when the file cannot be opened.
QString TSoapDNA::GetTestFile(const QString &archivo)
{
    QFile file(archivo);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + archivo + ": " + file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    // The pairs go first, or each CRLF would become two line breaks. One break at the end is then
    // dropped and the rest become CRLF: "a", LF, "b", CRLF gives "a", CRLF, "b".
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromLatin1(bytes.replace("\n", "\r\n").toBase64());
}

// Picks the customs account, hands it to soap and pag, and probes the service with it to set
// userok. A Basic Authorization header of the request comes first; without a user name from there,
// the account in aduana.ini is used. soap.WSDLLocation must be set before the call, since the
// probe's address is taken from it.
void TSoapDNA::setSoapuserPass(TSoapCaller &soap, const QMap<QString, QString> *request)
{
    userdna.clear();
    passdna.clear();
    if (request) {
        QString authorization;
        // HTTP header names ignore case. Should the map hold several spellings, the last one
        // counts.
        for (auto it = request->cbegin(); it != request->cend(); ++it)
            if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0)
                authorization = it.value();
        if (common::NthField(authorization, 1, u' ', true).toUpper() == QLatin1String("BASIC")) {
            const QString pair = QString::fromUtf8(
                QByteArray::fromBase64(common::NthField(authorization, 2, u' ', true).toLatin1()));
            // A password may hold ":"; the user name cannot.
            const qsizetype colon = pair.indexOf(u':');
            // Splits at the first colon only: "ana:a:b" gives user ana and password a:b. Without a
            // colon the whole text is the user and the password is empty.
            userdna = colon < 0 ? pair : pair.left(colon);
            passdna = colon < 0 ? QString() : pair.mid(colon + 1);
        }
    }
    // Also taken when the header gave a password without a user: both values are then replaced, so
    // a user from the file is not paired with a password from the request.
    if (userdna.isEmpty()) {
        userdna = common::ReadIniSetting(QStringLiteral("aduana.ini"), QStringLiteral("CONFIGSOAP"), QStringLiteral("USER"));
        passdna = common::ReadIniSetting(QStringLiteral("aduana.ini"), QStringLiteral("CONFIGSOAP"), QStringLiteral("PASS"));
    }
    soap.UserName = userdna;
    soap.Password = passdna;
    pag.UserName = userdna;
    pag.Password = passdna;

    userok = false;
    // The query part is cut off, so the probe asks for the service address itself and not for its
    // WSDL.
    const QString wsdl = soap.WSDLLocation.section(u'?', 0, 0);
    // The account travels with the probe: never in clear.
    if (!userdna.isEmpty() && !wsdl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return;
    try {
        // Only an answer with a SOAP envelope, in any case of letters, counts; a failed request or
        // a probe not sent leaves userok false.
        userok = pag.Get(wsdl).toUpper().contains(QLatin1String("SOAP-ENV:ENVELOPE"));
    } catch (const std::exception &) {
        userok = false;
    }
}

// Rewrites the generated request as text, moving its default namespace to the prefix m: for
// Request "X" the element Execute becomes m:X.Execute and In_ becomes m:In. The search is for
// these exact spellings, so a start tag Execute written without xmlns right after the name is not
// changed.
void TSoapDNA::ConfigRequest(const QString &Request, QByteArray &SOAPRequest)
{
    QString text = QString::fromUtf8(SOAPRequest);
    text.replace(QStringLiteral("<Execute xmlns="),
                 QString(8, u' ') + QStringLiteral("<m:") + Request + QStringLiteral(".Execute xmlns:m="));
    text.replace(QStringLiteral("<In_>"), QString(12, u' ') + QStringLiteral("<m:In>"));
    text.replace(QStringLiteral("</In_>"), QStringLiteral("</m:In>"));
    text.replace(QStringLiteral("</Execute>"), QStringLiteral("</m:") + Request + QStringLiteral(".Execute>"));
    // Puts the whole request on one line, with a single CRLF at its end; the spaces added above
    // stay.
    text.remove(u'\r').remove(u'\n');
    SOAPRequest = (text + QStringLiteral("\r\n")).toUtf8();
}

// Gives the first row by id. When there is none, PfxFile and Pfxpass keep what the caller had in
// them, so set them beforehand. Pfxpass comes as it is stored, in protected form, and needs
// revealPfxPass() before use.
void TSoapDNA::Get_Certificate_Data(const QString &Rut, QString &PfxFile, QString &Pfxpass)
{
    common::TKorQuery &q = query();
    q.SQL = QStringList{QStringLiteral("select pfxfile, pfxpass from wsdeclarantes where tipo_doc = 4 and nro_doc = :rut"),
                        QStringLiteral("order by id")};
    q.ParamByName(QStringLiteral("rut"), Rut);
    q.Open();
    if (!q.Eof()) {
        PfxFile = q.FieldByName(QStringLiteral("pfxfile")).AsString();
        Pfxpass = q.FieldByName(QStringLiteral("pfxpass")).AsString();
    }
    query();
}

QString TSoapDNA::sha1ENC(const QString &Input) const
{
    return TX509Signer::Sha1Base64(Input);
}

} // namespace norva::exchange
