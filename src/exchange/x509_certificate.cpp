/*
 * Picks a certificate from the user's store by its subject common name, lists the names for a
 * combo box, and turns the chosen certificate into the strings and dates callers read. A load
 * copies the match into the object behind cert and then runs cargo_datos, which reads that object
 * and refills the fields, so the copy has to come first. Names are read in two ways: single
 * attributes go straight into TCertData, while the one-line slash form serves for cutting out the
 * RUT and for building the issuer's UniqueID.
 */
#include "x509_certificate.h"

#include "certificate_internals.h"
#include "openssl_handles.h"

#include <common/clock.h>
#include <common/nth_field.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace norva::exchange {

namespace {

// Attribute text decoded from its string type; other types octet by octet.
QString attributeText(const ASN1_STRING *value)
{
    const auto *data = ASN1_STRING_get0_data(value);
    const int length = ASN1_STRING_length(value);
    switch (ASN1_STRING_type(value)) {
    case V_ASN1_UTF8STRING:
        return QString::fromUtf8(reinterpret_cast<const char *>(data), length);
    case V_ASN1_BMPSTRING: {
        QString text;
        // Big-endian pairs: the octets 00 F1 give U+00F1. The loop bound drops an odd octet at the
        // end.
        for (int i = 0; i + 1 < length; i += 2)
            text += QChar(char16_t((data[i] << 8) | data[i + 1]));
        return text;
    }
    case V_ASN1_UNIVERSALSTRING: {
        std::vector<char32_t> codes;
        for (int i = 0; i + 3 < length; i += 4)
            codes.push_back(char32_t(data[i]) << 24 | char32_t(data[i + 1]) << 16
                            | char32_t(data[i + 2]) << 8 | char32_t(data[i + 3]));
        return QString::fromUcs4(codes.data(), qsizetype(codes.size()));
    }
    default:
        return QString::fromLatin1(reinterpret_cast<const char *>(data), length);
    }
}

// Labels for slashForm. serialNumber is "SN" and surname "S" here, whereas OpenSSL's own short
// name SN means surname; the searches for "/SN=" depend on this table. A type not listed appears
// as its dotted number.
QString typeName(const ASN1_OBJECT *object)
{
    switch (OBJ_obj2nid(object)) {
    case NID_countryName: return QStringLiteral("C");
    case NID_stateOrProvinceName: return QStringLiteral("ST");
    case NID_localityName: return QStringLiteral("L");
    case NID_organizationName: return QStringLiteral("O");
    case NID_organizationalUnitName: return QStringLiteral("OU");
    case NID_commonName: return QStringLiteral("CN");
    case NID_name: return QStringLiteral("N");
    case NID_givenName: return QStringLiteral("G");
    case NID_surname: return QStringLiteral("S");
    case NID_initials: return QStringLiteral("I");
    case NID_title: return QStringLiteral("T");
    case NID_pkcs9_emailAddress: return QStringLiteral("E");
    case NID_serialNumber: return QStringLiteral("SN");
    case NID_domainComponent: return QStringLiteral("DC");
    default: break;
    }
    char oid[128];
    const int length = OBJ_obj2txt(oid, sizeof oid, object, 1);
    // OBJ_obj2txt returns the length the full text needs even when it had to cut it, so the length
    // is capped at the 127 characters the buffer can hold besides its terminator.
    return length > 0 ? QString::fromLatin1(oid, std::min<int>(length, sizeof oid - 1)) : QString();
}

QString firstAttribute(const X509_NAME *name, int nid)
{
    // Searching from -1 includes entry 0. When an attribute occurs more than once the first one
    // wins; an absent one gives a null string.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    return index < 0 ? QString() : attributeText(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

void fillNames(TCertData &data, const X509_NAME *name)
{
    data.Country = firstAttribute(name, NID_countryName);
    data.CommonName = firstAttribute(name, NID_commonName);
    data.Email = firstAttribute(name, NID_pkcs9_emailAddress);
    data.Locality = firstAttribute(name, NID_localityName);
    data.Organization = firstAttribute(name, NID_organizationName);
    data.OrganizationUnit = firstAttribute(name, NID_organizationalUnitName);
    data.State = firstAttribute(name, NID_stateOrProvinceName);
}

// The serial number's octets as the certificate holds them (the DER content
// of the INTEGER, a leading 00 included), two upper-case hex digits each.
QString serialHex(X509 *cert)
{
    // With a null pointer passed in, i2d_ASN1_INTEGER allocates the buffer itself; der takes it
    // over so that each return frees it.
    unsigned char *encoded = nullptr;
    const int length = i2d_ASN1_INTEGER(X509_get0_serialNumber(cert), &encoded);
    const OpenSslMemPtr<unsigned char> der(encoded);
    if (length < 2)
        return {};
    // One tag octet and one length octet come before the content. If the length octet has its high
    // bit set, its low seven bits count further length octets to skip. For 02 03 00 A1 B2 the
    // header is 2 and the result "00A1B2".
    int header = 2;
    if (der.get()[1] & 0x80)
        header += der.get()[1] & 0x7f;
    const QByteArray content(reinterpret_cast<const char *>(der.get()) + header, length - header);
    return QString::fromLatin1(content.toHex().toUpper());
}

// The issuer's components last to first, comma-separated. Fields are taken as
// NthField takes them: a "|" also ends one and double quotes are dropped.
QString reversedComponents(const QString &slash)
{
    // The leading slash goes first, as it would make field 1 empty and end the loop at once.
    // "/C=UY/O=Org/CN=Root" becomes "CN=Root,O=Org,C=UY", because each new field is put in front
    // of those already gathered.
    QString text = slash.mid(1);
    QString uniqueId;
    for (;;) {
        const QString field = common::NthField(text, 1, u'/', true);
        if (field.isEmpty())
            break;
        uniqueId = uniqueId.isEmpty() ? field : field + u',' + uniqueId;
        // Drop the raw field and its separator, wherever NthField ended it.
        bool inQuotes = false;
        qsizetype end = 0;
        for (; end < text.size(); ++end) {
            const QChar c = text.at(end);
            if (c == u'"')
                inQuotes = !inQuotes;
            else if (c == u'|' || (c == u'/' && !inQuotes))
                break;
        }
        text = text.mid(end + 1);
    }
    return uniqueId;
}

} // namespace

namespace detail {

// Joins the entries in the order the certificate holds them, as in "/C=UY/CN=Ana"; a name without
// entries gives an empty text.
QString slashForm(const X509_NAME *name)
{
    QString text;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        text += u'/' + typeName(X509_NAME_ENTRY_get_object(entry)) + u'='
                + attributeText(X509_NAME_ENTRY_get_data(entry));
    }
    return text;
}

} // namespace detail

TX509Certificate::TX509Certificate()
    : cert(std::make_shared<StoredCertificate>())
{
}

bool TX509Certificate::LoadByCommonName(const QString &CommonName)
{
    // No name stored means no certificate chosen, not the one without a name.
    if (CommonName.isEmpty())
        return false;
    // Read once, so that the candidates are all measured against the same instant.
    const QDateTime now = common::now();
    // The loop runs to the end and a later match replaces an earlier one. Holding the match here
    // leaves *cert untouched when nothing is found.
    std::optional<StoredCertificate> found;
    for (const StoredCertificate &candidate : WinStorage.certificates())
        if (candidate.commonName() == CommonName && now < candidate.validTo())
            found = candidate;
    if (!found)
        return false;
    *cert = *found;
    cargo_datos();
    return true;
}

QStringList TX509Certificate::cargo_combo_certificados(bool vigentes, bool Pk) const
{
    // Both ends of the validity are tested at this later moment: a certificate that starts in two
    // hours is listed, one that ends in two hours is not.
    const QDateTime ahead = common::now().addSecs(3 * 60 * 60);
    QStringList names;
    for (const StoredCertificate &candidate : WinStorage.certificates()) {
        if (vigentes && !(candidate.validFrom() <= ahead && ahead <= candidate.validTo()))
            continue;
        if (Pk && !candidate.hasPrivateKey())
            continue;
        names.append(candidate.commonName());
    }
    // Names equal but for case keep their store order, and duplicates stay in the list.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

bool TX509Certificate::HasPrivateKey() const
{
    return cert->hasPrivateKey();
}

void TX509Certificate::cargo_datos()
{
    X509 *x509 = cert->x509();
    if (!x509)
        return;
    FValidFrom = cert->validFrom();
    FValidTo = cert->validTo();

    const X509_NAME *subject = X509_get_subject_name(x509);
    // A blank TCertData clears what fillNames does not set, so nothing of the previously loaded
    // certificate remains.
    FSubjectData = TCertData();
    fillNames(FSubjectData, subject);
    FSubjectData.FullName = cert->friendlyName();

    FSerialNumber = serialHex(x509);
    FSubjectData.SerialNumber = FSerialNumber;
    FSerialNumberDec = SerialHexToDecimal(FSerialNumber);

    const QString subjectSlash = detail::slashForm(subject);
    const qsizetype rut = subjectSlash.indexOf(QStringLiteral("/SN=RUC"));
    // The marker "/SN=RUC" is 7 characters long, so "/SN=RUC123456789012" yields "123456789012".
    // Unlike LoadByRUT, this insists on the letters RUC.
    FRut = rut < 0 ? QString() : subjectSlash.mid(rut + 7, 12);

    const X509_NAME *issuer = X509_get_issuer_name(x509);
    FIssuerData = TCertData();
    fillNames(FIssuerData, issuer);
    FIssuerData.FullName = FIssuerData.CommonName;
    FIssuerData.UniqueID = reversedComponents(detail::slashForm(issuer));
}

// Long multiplication by 16 in base 10. For "1F" the digits go from 0 to 1, then 1 * 16 + 15 = 31
// leaves 1 and carries 3, giving "31". The carry never exceeds 15, since 9 * 16 + 15 = 159. An
// empty text gives "0".
QString SerialHexToDecimal(const QString &hex)
{
    // Decimal digits, least significant first.
    std::vector<int> digits{0};
    for (const QChar c : hex) {
        const int value = QString(c).toInt(nullptr, 16);
        int carry = value;
        for (int &digit : digits) {
            const int next = digit * 16 + carry;
            digit = next % 10;
            carry = next / 10;
        }
        while (carry > 0) {
            digits.push_back(carry % 10);
            carry /= 10;
        }
    }
    while (digits.size() > 1 && digits.back() == 0)
        digits.pop_back();
    QString text;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text += QChar(u'0' + *it);
    return text;
}

} // namespace norva::exchange
