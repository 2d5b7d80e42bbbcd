#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace norva::test {

// One attribute of a distinguished name, in the order given. type is an
// OpenSSL name ("CN", "serialNumber") or a dotted OID; asn1Type 0 lets OpenSSL
// choose, or names a string type (V_ASN1_BMPSTRING ...) for value's octets.
struct NameEntry
{
    QString type;
    QString value;
    int asn1Type = 0;
};

struct CertSpec
{
    QList<NameEntry> subject;
    QString serialHex = QStringLiteral("01");
    QDateTime notBefore;    // default: an hour ago
    QDateTime notAfter;     // default: a year ahead
    QStringList dnsNames;   // subjectAltName, for TLS servers
    QStringList ipAddresses;
    bool newKey = false;    // its own key instead of the authority's shared one
};

// A private key, shared by copies.
struct TestKey
{
    std::shared_ptr<void> handle; // EVP_PKEY
    QByteArray pem() const;
};

struct TestCertificate
{
    std::shared_ptr<void> handle; // X509
    TestKey key;
    QByteArray pem() const;
    QByteArray der() const;
};

// A certificate authority made at test time: nothing is ever committed.
class TestPki
{
public:
    explicit TestPki(const QList<NameEntry> &caName = {{QStringLiteral("C"), QStringLiteral("UY")},
                                                       {QStringLiteral("O"), QStringLiteral("Norva Test CA")},
                                                       {QStringLiteral("CN"), QStringLiteral("Norva Test Root")}});

    const TestCertificate &authority() const { return m_ca; }
    TestCertificate issue(const CertSpec &spec) const;

    // A PKCS#12 file of cert with key (which may be another certificate's key;
    // an empty key gives the certificate alone).
    // legacy: RC2-40 and 3DES with a SHA-1 MAC, as older Windows exports.
    static QByteArray pkcs12(const TestCertificate &cert, const TestKey &key, const QString &passPhrase,
                             const QString &friendlyName, bool legacy);

    static bool writeFile(const QString &path, const QByteArray &bytes);

private:
    TestCertificate m_ca;
    TestKey m_sharedKey;
};

} // namespace norva::test
