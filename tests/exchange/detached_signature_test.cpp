/*
 * Checks what verifyDetachedSignature answers for a content, a signature and a PEM key: Valid for
 * a match, Invalid for a mismatch, UnreadableKey for a key it does not accept. initTestCase issues
 * two certificates with separate keys before the table is built, and the failing rows change one
 * input of the good case. The last test takes its signature from the openssl command instead of
 * the test signer.
 */
#include <exchange/detached_signature.h>

#include "fakes/detached_signer.h"
#include "fakes/test_pki.h"
#include "support/test_main.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace norva;
using norva::common::SignatureCheck;

// Lets a QVariant carry the enum, which addColumn and QFETCH need for the expected column.
Q_DECLARE_METATYPE(norva::common::SignatureCheck)

class DetachedSignatureTest : public QObject
{
    Q_OBJECT

    test::TestPki m_pki;
    test::TestCertificate m_signer;
    // Serves just to sign with a key that does not belong to the one being checked.
    test::TestCertificate m_other;

private Q_SLOTS:
    void initTestCase()
    {
        test::CertSpec spec;
        spec.subject = {{"CN", "Firma de programas"}};
        // Each issue() must bring its own key: with a shared one, the row signed with another key
        // would verify.
        spec.newKey = true;
        m_signer = m_pki.issue(spec);
        m_other = m_pki.issue(spec);
    }

    void verify_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<SignatureCheck>("expected");

        // The length of 12 is given because the text holds a zero octet, at which the constructor
        // would otherwise stop. Repeated 100 times it makes 1200 octets, so index 500 below is
        // inside.
        const QByteArray program = QByteArray("MZ\x90\0programa", 12).repeated(100);
        const QByteArray good = test::signDetached(m_signer.key, program);
        const QByteArray key = test::publicKeyPem(m_signer.key);
        QByteArray changed = program;
        // 500 is 41 * 12 + 8, an r in the repeated text; flipping its lowest bit makes it an s.
        changed[500] = char(changed[500] ^ 1);

        QTest::newRow("good") << program << good << key << SignatureCheck::Valid;
        // Empty content has a signature like any other, so it must not be confused with the
        // missing signature further down, which is Invalid.
        QTest::newRow("empty program") << QByteArray() << test::signDetached(m_signer.key, QByteArray()) << key
                                       << SignatureCheck::Valid;
        QTest::newRow("one bit of the program changed") << changed << good << key << SignatureCheck::Invalid;
        QTest::newRow("program cut short") << program.left(program.size() - 1) << good << key << SignatureCheck::Invalid;
        QTest::newRow("signed with another key") << program << test::signDetached(m_other.key, program) << key
                                                 << SignatureCheck::Invalid;
        QTest::newRow("signature cut short") << program << good.left(good.size() - 1) << key << SignatureCheck::Invalid;
        QTest::newRow("no signature") << program << QByteArray() << key << SignatureCheck::Invalid;
        // The certificate carries the matching public key and the signature is good, yet the PEM
        // type is not accepted; the private key in the next row is turned down in the same way.
        QTest::newRow("a certificate is no public key") << program << good << m_signer.pem()
                                                        << SignatureCheck::UnreadableKey;
        QTest::newRow("a private key is refused") << program << good << m_signer.key.pem()
                                                  << SignatureCheck::UnreadableKey;
        QTest::newRow("garbage as the key") << program << good << QByteArray("-----BEGIN PUBLIC KEY-----\nxx\n")
                                            << SignatureCheck::UnreadableKey;
    }

    void verify()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, key);
        QFETCH(SignatureCheck, expected);
        QCOMPARE(exchange::verifyDetachedSignature(content, signature, key), expected);
    }

    // The signature file as the openssl command writes it, the form the deployment uses.
    void signatureOfTheOpensslCommand()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath("firma.key");
        const QString program = dir.filePath("1.exe");
        const QString signature = program + ".sig";
        QVERIFY(test::TestPki::writeFile(key, m_signer.key.pem()));
        QVERIFY(test::TestPki::writeFile(program, "programa firmado"));
        QProcess openssl;
        // The command hashes the program with SHA-256 and writes the raw signature to the -out
        // file; the file to sign comes last.
        openssl.start("openssl", {"dgst", "-sha256", "-sign", key, "-out", signature, program});
        // Also false when the command could not be started, so a machine without openssl fails
        // here.
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile f(signature);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The content is the same text that was written to the program file, so the signature has
        // to match it octet for octet.
        QCOMPARE(exchange::verifyDetachedSignature("programa firmado", f.readAll(), test::publicKeyPem(m_signer.key)),
                 SignatureCheck::Valid);
    }
};

NORVA_TEST_MAIN(DetachedSignatureTest)
#include "detached_signature_test.moc"
