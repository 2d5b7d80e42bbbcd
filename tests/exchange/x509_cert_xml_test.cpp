/*
 * Loads one issued certificate from a PKCS#12 file, from base64 text and from a signed document's
 * KeyInfo, and checks its serial, names and key. The setup issues the certificate once from a test
 * authority and writes the files that the later tests read, so it has to succeed before they mean
 * anything. A failed PKCS#12 load is reported by a false result, while bad base64 raises
 * CertificateError. The signing test closes the loop by verifying the signed text against the
 * authority's own certificate.
 */
#include <common/settings.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_handles.h>
#include <exchange/exchange_errors.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>

#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norva;
using namespace norva::exchange;

// Certificates from a PKCS#12 file, from base64 text and from a signed
// document's KeyInfo; the SHA-1 digest of a text.
class X509CertXmlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Creates the library guard before the test authority, then leaves decla.pfx and ca.pem in
    // m_dir for the rows that name them.
    void initTestCase()
    {
        common::setProgramName("NORVA");
        m_guard = std::make_unique<LibraryGuard>();
        m_pki = std::make_unique<test::TestPki>();
        QVERIFY(m_dir.isValid());
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", "Declarante"}};
        // Two octets: a DER integer starting with FF would be negative, so 255 is held as 00 FF,
        // and the tests expect that leading zero back.
        spec.serialHex = "00FF";
        m_cert = m_pki->issue(spec);
        m_pfx = m_dir.filePath("decla.pfx");
        QVERIFY(test::TestPki::writeFile(m_pfx, test::TestPki::pkcs12(m_cert, m_cert.key, "secreto", "D", false)));
        m_caFile = m_dir.filePath("ca.pem");
        QVERIFY(test::TestPki::writeFile(m_caFile, m_pki->authority().pem()));
    }

    void loadFromPfx_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("right pass phrase") << "decla.pfx" << "secreto" << true;
        QTest::newRow("wrong pass phrase") << "decla.pfx" << "otra" << false;
        QTest::newRow("missing file") << "nada.pfx" << "secreto" << false;
        // The file exists and is readable, but holds the authority's PEM text, so the load fails
        // on its contents and not on opening it.
        QTest::newRow("not a PKCS#12 file") << "ca.pem" << "secreto" << false;
    }

    void loadFromPfx()
    {
        QFETCH(QString, file);
        QFETCH(QString, pass);
        QFETCH(bool, loaded);
        TX509Certificate certificate;
        QCOMPARE(certificate.LoadFromPfx(m_dir.filePath(file), pass), loaded);
        // In the failing rows the object was new, so these comparisons also show that a failed
        // load leaves the serial, names and RUT empty.
        QCOMPARE(certificate.SerialNumber(), loaded ? QStringLiteral("00FF") : QString());
        QCOMPARE(certificate.Subject().CommonName, loaded ? QStringLiteral("Declarante") : QString());
        // The subject's serialNumber is RUC211234560018; the RUT is what follows the three
        // letters.
        QCOMPARE(certificate.Rut(), loaded ? QStringLiteral("211234560018") : QString());
        QCOMPARE(certificate.HasPrivateKey(), loaded);
    }

    // The key of the file signs without any prompt, and the signature holds.
    void pfxKeySigns()
    {
        TX509Certificate certificate;
        QVERIFY(certificate.LoadFromPfx(m_pfx, "secreto"));
        TX509Signer signer;
        signer.AssignX509Certificate(certificate, true, false);
        common::XmlDocPtr doc = common::parseXml("<DAE><A>1</A></DAE>");
        const QString signedText = signer.SignXml(doc);
        // The check is made on the UTF-8 octets of the signed text, with the authority's
        // certificate as the trust anchor.
        const test::SignatureCheck check = test::verifySignature(signedText.toUtf8(), m_caFile);
        QVERIFY2(check.valid, qPrintable(check.detail));
    }

    void loadFromBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loaded");
        const QString der = QString::fromLatin1(m_cert.der().toBase64());
        QTest::newRow("one line") << der << true;
        // Line breaks stand before, after and inside the text, the inner one after 64 characters,
        // and have to be ignored.
        QTest::newRow("wrapped in lines") << "\n" + der.left(64) + "\n" + der.mid(64) + "\n" << true;
        QTest::newRow("not base64") << QStringLiteral("no es base64!") << false;
        // Valid base64 for three zero octets, so decoding works and the failure comes from reading
        // the certificate.
        QTest::newRow("base64 of no certificate") << QStringLiteral("AAAA") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void loadFromBase64()
    {
        QFETCH(QString, text);
        QFETCH(bool, loaded);
        TX509Certificate certificate;
        // Bad text raises an exception here instead of giving false, and the object must still be
        // empty afterwards.
        if (!loaded) {
            QVERIFY_THROWS_EXCEPTION(CertificateError, certificate.LoadFromBase64(text));
            QVERIFY(certificate.SerialNumber().isEmpty());
            return;
        }
        QVERIFY(certificate.LoadFromBase64(text));
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("00FF"));
        // The text carries only the certificate, so there is no key, unlike the PKCS#12 load of
        // the same certificate.
        QVERIFY(!certificate.HasPrivateKey());
    }

    // The rows that are found place Signature directly under the root, with the standard
    // namespace, with none, or with a prefix on KeyInfo.
    void x509CertOnXml_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("found");
        const QString der = QString::fromLatin1(m_cert.der().toBase64());
        // URL decoding turned every "+" into a blank.
        QString blanks = der;
        blanks.replace(u'+', u' ');
        const QString ns = QStringLiteral(" xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
        QTest::newRow("signer's form") << "<DAE><A/><Signature" + ns + "><KeyInfo><X509Data><X509Certificate>\n" + der
                                              + "\n</X509Certificate></X509Data></KeyInfo></Signature></DAE>"
                                       << true;
        QTest::newRow("plus signs lost")
            << "<DAE><Signature><KeyInfo><X509Data><X509Certificate> " + blanks
                   + " </X509Certificate></X509Data></KeyInfo></Signature></DAE>"
            << true;
        // The prefix is bound to urn:x and not to the signature namespace, so KeyInfo is found by
        // its local name alone.
        QTest::newRow("prefixed KeyInfo")
            << "<DAE xmlns:ds=\"urn:x\"><Signature><ds:KeyInfo><X509Data><X509Certificate>" + der
                   + "</X509Certificate></X509Data></ds:KeyInfo></Signature></DAE>"
            << true;
        QTest::newRow("no X509Certificate")
            << QStringLiteral("<DAE><Signature><KeyInfo><X509Data/></KeyInfo></Signature></DAE>") << false;
        QTest::newRow("no KeyInfo") << QStringLiteral("<DAE><Signature><SignedInfo/></Signature></DAE>") << false;
        // Here Signature is a grandchild of the root, under B, and the search does not go down
        // that far: the result is null, not an exception.
        QTest::newRow("signature deeper than the root's child")
            << "<DAE><B><Signature><KeyInfo><X509Data><X509Certificate>" + der
                   + "</X509Certificate></X509Data></KeyInfo></Signature></B></DAE>"
            << false;
    }

    void x509CertOnXml()
    {
        QFETCH(QString, document);
        QFETCH(bool, found);
        common::XmlDocPtr doc = common::parseXml(document.toUtf8());
        TX509Signer signer;
        // The root element belongs to doc, so doc has to stay alive during the call. The
        // certificate comes back as a separate object owned by the caller.
        const std::unique_ptr<TX509Certificate> certificate = signer.X509CertOnXml(xmlDocGetRootElement(doc.get()));
        QCOMPARE(certificate != nullptr, found);
        if (certificate)
            QCOMPARE(certificate->SerialNumber(), QStringLiteral("00FF"));
    }

    // QUJD decodes to the three letters ABC. An X509Certificate element that is present but holds
    // no certificate raises an error, whereas a missing element gives null.
    void x509CertOnXmlRaisesForNoCertificate()
    {
        common::XmlDocPtr doc = common::parseXml(
            "<DAE><Signature><KeyInfo><X509Data><X509Certificate>QUJD</X509Certificate></X509Data></KeyInfo>"
            "</Signature></DAE>");
        TX509Signer signer;
        QVERIFY_THROWS_EXCEPTION(CertificateError, signer.X509CertOnXml(xmlDocGetRootElement(doc.get())));
    }

    // Digests of the text's UTF-16LE code units, checked against Python's
    // hashlib.sha1(text.encode("utf-16-le")).
    void sha1Base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
        // Hashed as the six octets 61 00 62 00 63 00, so the digest differs from the well-known
        // SHA-1 of the three ASCII octets.
        QTest::newRow("ascii") << "abc" << "nwT0GoSFFBYgUOPWjBp6u0QdwrU=";
        // The letter is U+00F1, hashed as F1 00; its UTF-8 form, C3 B1, would give another digest.
        QTest::newRow("latin letter") << QStringLiteral("ñ") << "7Rt3mg4E5ZpDtuELWLCGz0xNuM8=";
    }

    void sha1Base64()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The static function and the signer's sha1ENC method have to agree on each text.
        QCOMPARE(TX509Signer::Sha1Base64(text), digest);
        TX509Signer signer;
        QCOMPARE(signer.sha1ENC(text), digest);
    }

private:
    // Members are destroyed in reverse order, so the certificate and the authority go before the
    // guard, which was created first.
    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    QTemporaryDir m_dir;
    test::TestCertificate m_cert;
    QString m_pfx;
    QString m_caFile;
};

NORVA_TEST_MAIN(X509CertXmlTest)
#include "x509_cert_xml_test.moc"
