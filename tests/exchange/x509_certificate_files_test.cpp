/*
 * Loads certificates from single files and from the user's store by RUT, and writes them out as
 * PKCS#7 bundles. One certificate is issued at the start and encoded in the form each row needs;
 * the store tests issue more and import them through a helper. Before each test and each data row
 * the data folder, the scratch folder and the unlocked keys are renewed, so no row sees the
 * certificates of another. Saved bundles are read back directly with OpenSSL, independently of the
 * class under test.
 */
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>

#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

using namespace norva;
using namespace norva::exchange;

namespace {

// Protects the store's source files and the locked PKCS#12 row; LoadFromFile is given no phrase at
// all.
const QString kPhrase = QStringLiteral("frase");

// Gives an empty array both for a file that cannot be opened and for an empty one; the caller's
// comparison with a real certificate fails in either case.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The DER certificates of a PKCS#7 bundle, read with OpenSSL.
QList<QByteArray> bundleCertificates(const QByteArray &der)
{
    // Stays empty when the octets do not parse or are not of the signed type, so a bad bundle
    // shows up as a missing certificate in the comparison.
    QList<QByteArray> out;
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    // The call moves the pointer it is given past what it read, which is why a separate variable
    // is passed. The structure returned belongs to this function.
    PKCS7 *p7 = d2i_PKCS7(nullptr, &data, long(der.size()));
    if (!p7)
        return out;
    // The contents of a PKCS7 are a union, so the type has to be checked before d.sign is read.
    // The certificate list inside may be absent.
    if (PKCS7_type_is_signed(p7) && p7->d.sign->cert) {
        for (int i = 0; i < sk_X509_num(p7->d.sign->cert); ++i) {
            // Starting from null makes OpenSSL allocate the buffer itself; it is copied into the
            // list and then released with OPENSSL_free.
            unsigned char *encoded = nullptr;
            const int length = i2d_X509(sk_X509_value(p7->d.sign->cert, i), &encoded);
            out << QByteArray(reinterpret_cast<const char *>(encoded), length);
            OPENSSL_free(encoded);
        }
    }
    // Also frees the certificates in the list, which were only borrowed in the loop.
    PKCS7_free(p7);
    return out;
}

} // namespace

class X509CertificateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The guard comes first because issuing a certificate already uses the libraries; m_cert is
    // then shared by the tests, which only read it.
    void initTestCase()
    {
        m_guard = std::make_unique<LibraryGuard>();
        m_pki = std::make_unique<test::TestPki>();
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC219876540011"}, {"CN", "Ana Pérez"}};
        // Nine octets starting with 7F, whose top bit is clear, so the serial is held without an
        // extra leading 00.
        spec.serialHex = QStringLiteral("7FEDCBA98765432101");
        m_cert = m_pki->issue(spec);
    }

    // Qt runs this before each data row as well. The new folders are created before the old ones
    // are deleted, so the new data path differs from the last.
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid() && m_files->isValid());
        // The default store lies under this folder, so the tests start with an empty store and
        // leave the user's own alone.
        qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
        // Unlocked keys belong to the run and not to a store object, so a new folder alone would
        // not clear them.
        CertificateStore::forgetUnlockedKeys();
    }

    // Undoes initTestCase in reverse: the authority is freed while the guard still exists.
    void cleanupTestCase()
    {
        m_pki.reset();
        m_guard.reset();
    }

    void loadFromFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("withKey");
        QTest::newRow("DER") << "der" << true << false;
        QTest::newRow("PEM") << "pem" << true << false;
        QTest::newRow("PKCS#12 without pass phrase, with key") << "p12" << true << true;
        // The encoder gets an empty key, so the file holds the certificate alone; it still loads,
        // but without a key.
        QTest::newRow("PKCS#12 without pass phrase, certificate only") << "p12cert" << true << false;
        // There is no way to pass a phrase to LoadFromFile, so a protected file fails even though
        // its contents are valid.
        QTest::newRow("PKCS#12 under a pass phrase") << "p12locked" << false << false;
        // The certificate at the start is whole, but the file must hold nothing after it.
        QTest::newRow("DER followed by other octets") << "dertail" << false << false;
        QTest::newRow("text that is no certificate") << "text" << false << false;
        QTest::newRow("missing file") << "missing" << false << false;
    }

    void loadFromFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loaded);
        QFETCH(bool, withKey);
        QByteArray bytes;
        if (kind == QLatin1String("der"))
            bytes = m_cert.der();
        else if (kind == QLatin1String("pem"))
            bytes = m_cert.pem();
        else if (kind == QLatin1String("p12"))
            bytes = test::TestPki::pkcs12(m_cert, m_cert.key, QString(), QString(), false);
        else if (kind == QLatin1String("p12cert"))
            bytes = test::TestPki::pkcs12(m_cert, test::TestKey(), QString(), QString(), false);
        else if (kind == QLatin1String("p12locked"))
            bytes = test::TestPki::pkcs12(m_cert, m_cert.key, kPhrase, QString(), false);
        else if (kind == QLatin1String("dertail"))
            bytes = m_cert.der() + "tail";
        else if (kind == QLatin1String("text"))
            bytes = "no certificate";
        // One neutral name serves every kind, so the format has to be recognised from the contents
        // and not from the extension.
        const QString path = m_files->filePath(QStringLiteral("cert.bin"));
        if (kind != QLatin1String("missing"))
            QVERIFY(test::TestPki::writeFile(path, bytes));

        TX509Certificate certificate;
        QCOMPARE(certificate.LoadFromFile(path), loaded);
        QCOMPARE(certificate.SerialNumber(), loaded ? QStringLiteral("7FEDCBA98765432101") : QString());
        QCOMPARE(certificate.Rut(), loaded ? QStringLiteral("219876540011") : QString());
        QCOMPARE(certificate.HasPrivateKey(), withKey);
        // HasPrivateKey only says that there is a key; this shows that the key itself can be
        // obtained.
        if (withKey)
            QVERIFY(certificate.cert->privateKey());
    }

    // The key of a PKCS#12 file without pass phrase is kept: it signs, no prompt asked.
    void keyOfAnOpenPkcs12Signs()
    {
        const QString path = m_files->filePath(QStringLiteral("open.p12"));
        QVERIFY(test::TestPki::writeFile(path, test::TestPki::pkcs12(m_cert, m_cert.key, QString(), QString(), false)));
        const QString ca = m_files->filePath(QStringLiteral("ca.pem"));
        QVERIFY(test::TestPki::writeFile(ca, m_pki->authority().pem()));
        TX509Certificate certificate;
        QVERIFY(certificate.LoadFromFile(path));
        TX509Signer signer;
        signer.AssignX509Certificate(certificate, true, false);
        common::XmlDocPtr doc = common::parseXml("<DAE><A>1</A></DAE>");
        const test::SignatureCheck check = test::verifySignature(signer.SignXml(doc).toUtf8(), ca);
        QVERIFY2(check.valid, qPrintable(check.detail));
    }

    // The certificate goes in as PEM and has to come out as a bundle holding exactly one
    // certificate, octet for octet the DER that was issued.
    void saveToFileWritesABundleOfTheCertificate()
    {
        const QString source = m_files->filePath(QStringLiteral("cert.pem"));
        QVERIFY(test::TestPki::writeFile(source, m_cert.pem()));
        TX509Certificate certificate;
        QVERIFY(certificate.LoadFromFile(source));
        const QString target = m_files->filePath(QStringLiteral("cert.spc"));
        QVERIFY(certificate.SaveToFile(target));
        QCOMPARE(bundleCertificates(readFile(target)), QList<QByteArray>{m_cert.der()});
        // The text is the base64 of the DER in a single line, without PEM header or line breaks.
        QCOMPARE(certificate.GetEncodeCert(), QString::fromLatin1(m_cert.der().toBase64()));
    }

    void saveToFileFails_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("folder that does not exist") << "nofolder";
        QTest::newRow("nothing loaded") << "empty";
        QTest::newRow("target is a folder") << "folder";
    }

    void saveToFileFails()
    {
        QFETCH(QString, situation);
        TX509Certificate certificate;
        // For "empty" the load is skipped, so the target is writable and only the missing
        // certificate can make saving fail.
        if (situation != QLatin1String("empty")) {
            const QString source = m_files->filePath(QStringLiteral("cert.der"));
            QVERIFY(test::TestPki::writeFile(source, m_cert.der()));
            QVERIFY(certificate.LoadFromFile(source));
        }
        // The "missing" folder is never created, and SaveToFile is expected not to create it.
        QString target = m_files->filePath(QStringLiteral("missing/cert.spc"));
        if (situation == QLatin1String("folder"))
            target = m_files->path();
        else if (situation == QLatin1String("empty"))
            target = m_files->filePath(QStringLiteral("cert.spc"));
        QVERIFY(!certificate.SaveToFile(target));
        // The folder target existed before the call, so only the other two can be checked for a
        // file left behind.
        if (situation != QLatin1String("folder"))
            QVERIFY(!QFile::exists(target));
    }

    void loadByIssuerSerialLoadsNothing()
    {
        // Serial 0A is 10 in decimal, the form passed below. Even with that certificate in the
        // store, the load returns false and leaves the object empty.
        importCert({{"C", "UY"}, {"CN", "Uno"}}, QStringLiteral("0A"));
        TX509Certificate certificate;
        QVERIFY(!certificate.LoadByIssuerSerial(QStringLiteral("CN=Norva Test Root,O=Norva Test CA,C=UY"),
                                                QStringLiteral("10")));
        QVERIFY(certificate.SerialNumber().isEmpty());
    }

    void loadByRut_data()
    {
        QTest::addColumn<QString>("rut");
        QTest::addColumn<QString>("serial");
        // Serials 01 and 03 carry this RUT; 03 was imported later and wins.
        QTest::newRow("last of two with the RUT") << "211111110011" << "03";
        // Serial 05 ended a year ago and is still loaded, unlike in a load by common name, which
        // passes over expired certificates.
        QTest::newRow("expired certificate is not skipped") << "213333330011" << "05";
        // Serials 02 and 04 have no serialNumber in their subject, so an empty RUT matches them
        // and the later one is taken.
        QTest::newRow("empty RUT: last one without serialNumber") << "" << "04";
        QTest::newRow("no match") << "219999990011" << "";
        // These eight digits begin the RUT 211111110011, but a partial match does not count.
        QTest::newRow("RUT compared whole") << "21111111" << "";
    }

    void loadByRut()
    {
        QFETCH(QString, rut);
        QFETCH(QString, serial);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The order of these imports matters, since among several matches the last one stored is
        // loaded. Serials here simply number the imports.
        importCert({{"C", "UY"}, {"serialNumber", "RUC211111110011"}, {"CN", "Uno"}}, QStringLiteral("01"));
        importCert({{"C", "UY"}, {"CN", "Sin RUT"}}, QStringLiteral("02"));
        importCert({{"C", "UY"}, {"serialNumber", "RUC211111110011"}, {"CN", "Dos"}}, QStringLiteral("03"));
        importCert({{"C", "UY"}, {"CN", "Otro sin RUT"}}, QStringLiteral("04"));
        importCert({{"C", "UY"}, {"serialNumber", "RUC213333330011"}, {"CN", "Vencido"}}, QStringLiteral("05"),
                   now.addYears(-2), now.addYears(-1));

        TX509Certificate certificate;
        // An empty expected serial stands for a load that fails and leaves the object empty.
        QCOMPARE(certificate.LoadByRUT(rut), !serial.isEmpty());
        QCOMPARE(certificate.SerialNumber(), serial);
    }

private:
    // Issues a certificate and imports it into the default store under kPhrase. Null dates leave
    // the validity to the test authority. The file is named after the serial, so serials should
    // differ within a test.
    void importCert(const QList<test::NameEntry> &subject, const QString &serial, const QDateTime &from = {},
                    const QDateTime &to = {})
    {
        test::CertSpec spec;
        spec.subject = subject;
        spec.serialHex = serial;
        spec.notBefore = from;
        spec.notAfter = to;
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString path = m_files->filePath(serial + QStringLiteral(".p12"));
        QVERIFY(test::TestPki::writeFile(path, test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false)));
        CertificateStore().importPkcs12(path, kPhrase);
    }

    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    test::TestCertificate m_cert;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_files;
};

NORVA_TEST_MAIN(X509CertificateFilesTest)
#include "x509_certificate_files_test.moc"
