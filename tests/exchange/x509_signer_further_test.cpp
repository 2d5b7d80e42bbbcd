/*
 * Exercises the signing, enveloping, encryption and certificate-reading routines of TX509Signer
 * through Qt Test, with one test certificate shared by the whole run. The suite setup issues that
 * certificate, imports it into the certificate store as a PKCS#12 file and loads it back by its
 * common name. Most tests then assign it to a new signer, run one routine, parse the returned text
 * and compare XPath results with expected lists. Signed and encrypted output is also handed to the
 * external xmlsec1 tool in several tests, so those checks don't depend on the code under test.
 * Stored keys are locked again before each test, and a scripted prompt supplies the pass phrase
 * when one is asked for.
 */
#include <common/settings.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>
#include <exchange/xml_hand_serializer.h>

#include "fakes/scripted_pass_phrase.h"
#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/fixed_clock.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QTest>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <stdexcept>

using namespace norva;
using namespace norva::exchange;
using norva::common::XmlDocPtr;

namespace {

// Protects the PKCS#12 file and is also what the scripted prompt answers, so the two uses must
// stay the same or signing can't unlock the key.
const QString kPassPhrase = QStringLiteral("clave de prueba");
// Used both as the CN of the issued certificate and as the lookup key in the store. The accented
// letter takes the import and the lookup through text that isn't ASCII.
const QString kCommonName = QStringLiteral("Firmante Pérez");
// Eighteen hex digits are nine octets, more than a 64-bit integer holds, so the decimal form below
// can't be reached by an ordinary integer conversion.
const QString kSerialHex = QStringLiteral("7FEDCBA98765432101");
// The same serial in decimal.
const QString kSerialDec = QStringLiteral("2359871472967358816513");

const char *const kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

// The caller owns the result. Raw pointers taken from it with get(), and nodes found in it, are
// valid only while the returned handle lives.
XmlDocPtr parse(const QByteArray &text)
{
    return common::parseXml(text, QStringLiteral("test document"));
}

// Values of an XPath (texts, or attribute values); prefixes ds, xenc, wsse, wsu, s11, s12.
QStringList select(xmlDoc *doc, const char *expression)
{
    // Stays empty when nothing matches and also when the expression can't be evaluated, so a
    // comparison with a one-item list checks both that the node exists and that it is the only
    // match.
    QStringList values;
    xmlXPathContext *ctx = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    xmlXPathRegisterNs(ctx, BAD_CAST "xenc", BAD_CAST "http://www.w3.org/2001/04/xmlenc#");
    xmlXPathRegisterNs(ctx, BAD_CAST "wsse",
                       BAD_CAST "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
    xmlXPathRegisterNs(ctx, BAD_CAST "wsu", BAD_CAST kWsu);
    xmlXPathRegisterNs(ctx, BAD_CAST "s11", BAD_CAST "http://schemas.xmlsoap.org/soap/envelope/");
    xmlXPathRegisterNs(ctx, BAD_CAST "s12", BAD_CAST "http://www.w3.org/2003/05/soap-envelope");
    // XPath 1.0 has no default namespace: an invoice that declares this one is reached as /c:CFE,
    // while the invoices written without a namespace are reached as plain /CFE.
    xmlXPathRegisterNs(ctx, BAD_CAST "c", BAD_CAST "http://cfe.dgi.gub.uy");
    xmlXPathObject *result = xmlXPathEvalExpression(BAD_CAST expression, ctx);
    if (result && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            values << common::XmlNodeText(result->nodesetval->nodeTab[i]);
    // The node set only points into the document, and the texts were already gathered as strings,
    // so the result and its context can be freed here while the document stays usable.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return values;
}

// Lets Base64 that was wrapped over several lines be compared with the same Base64 in one piece.
QString withoutBlanks(QString text)
{
    text.remove(u'\n');
    text.remove(u'\r');
    text.remove(u' ');
    return text;
}

// The default value, not ok and without output, is also what the caller gets when the tool
// couldn't be started or didn't finish in time.
struct CommandResult
{
    bool ok = false;
    QByteArray output;
};

// xmlsec1 with the arguments, the document in a temporary file as the last one.
CommandResult xmlsec1(QStringList arguments, const QByteArray &document)
{
    // The file is removed when this object goes out of scope, so it has to outlive the process
    // that reads it. The flush below matters because the child reads from disk and would miss
    // octets still held in the buffer.
    QTemporaryFile file;
    if (!file.open() || file.write(document) != document.size() || !file.flush())
        return {};
    arguments << file.fileName();
    QProcess process;
    process.start(QStringLiteral("xmlsec1"), arguments);
    // Also false when the program couldn't be started, so a machine without xmlsec1 yields a
    // result that isn't ok. A test expecting a refusal therefore needs an accepted call with the
    // same arguments beside it.
    if (!process.waitForFinished(60000))
        return {};
    CommandResult result;
    result.output = process.readAllStandardOutput();
    // Both conditions are needed, since a crashed process has no meaningful exit code.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok)
        qWarning("xmlsec1: %s", process.readAllStandardError().constData());
    return result;
}

// Has no Header, so the signer must create one to hold the security block. The escaped ampersand
// checks that character data comes through signing intact.
const QByteArray kSoap11 =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:r=\"urn:r\">"
    "<soapenv:Body><r:Consulta><r:Texto>a &amp; b</r:Texto></r:Consulta></soapenv:Body></soapenv:Envelope>";
// Carries a declaration, line breaks and a Header that already has an entry, the opposite of the
// SOAP 1.1 sample. The n with tilde must be compiled to UTF-8 octets to agree with the declared
// encoding.
const QByteArray kSoap12 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">\n"
    "  <env:Header><m:Id xmlns:m=\"urn:m\">7</m:Id></env:Header>\n"
    "  <env:Body><m:Pedido xmlns:m=\"urn:m\">a\u00F1o</m:Pedido></env:Body>\n"
    "</env:Envelope>\n";

const QByteArray kInvoice = "<CFE xmlns=\"http://cfe.dgi.gub.uy\" version=\"1.0\">\n"
                            "  <eTck>\n"
                            "    <Encabezado><IdDoc><TipoCFE>101</TipoCFE></IdDoc></Encabezado>\n"
                            "    <Detalle>Ca\u00F1o\tcorto</Detalle>\n"
                            "  </eTck>\n"
                            "</CFE>\n";

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. init and cleanup run around each row, while initTestCase and cleanupTestCase
// run once, so whatever a row changes in the store or the settings has to be set again by the
// tests that depend on it.
class X509SignerFurtherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The steps depend on each other: the authority must exist before it can issue, the
    // certificate before it can be packed, and the import must come before the load by name. A
    // failed check returns at once and leaves the later members unset.
    void initTestCase()
    {
        // Created before the other objects here and released last in cleanupTestCase, so m_pki and
        // m_certificate live entirely within its lifetime.
        m_guard = std::make_unique<LibraryGuard>();
        // An issuer whose name holds markup characters.
        m_pki = std::make_unique<test::TestPki>(QList<test::NameEntry>{
            {QStringLiteral("C"), QStringLiteral("UY")}, {QStringLiteral("CN"), QStringLiteral("Raiz & <Prueba>")}});
        QVERIFY(m_dir.isValid());
        m_caFile = m_dir.filePath(QStringLiteral("ca.pem"));
        QVERIFY(test::TestPki::writeFile(m_caFile, m_pki->authority().pem()));
        // The CN given here is what LoadByCommonName searches for later, and the serial is
        // compared in both hex and decimal by the issuer test.
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", kCommonName}};
        spec.serialHex = kSerialHex;
        spec.newKey = true;
        m_cert = m_pki->issue(spec);
        // The PEM copies serve the external checks: the certificate file supplies the public key
        // for verification and acts as the recipient in the encryption tests, and the key file
        // decrypts what was encrypted for it.
        m_certFile = m_dir.filePath(QStringLiteral("cert.pem"));
        m_keyFile = m_dir.filePath(QStringLiteral("key.pem"));
        QVERIFY(test::TestPki::writeFile(m_certFile, m_cert.pem()));
        QVERIFY(test::TestPki::writeFile(m_keyFile, m_cert.key.pem()));
        const QString p12 = m_dir.filePath(QStringLiteral("firma.p12"));
        QVERIFY(test::TestPki::writeFile(
            p12, test::TestPki::pkcs12(m_cert, m_cert.key, kPassPhrase, QStringLiteral("Firma"), false)));
        // From here on the signer works with the certificate as found in the store, not with the
        // object the test authority produced.
        CertificateStore().importPkcs12(p12, kPassPhrase);
        m_certificate = std::make_unique<TX509Certificate>();
        QVERIFY(m_certificate->LoadByCommonName(kCommonName));
    }

    void init()
    {
        // Without this, a key unlocked by an earlier row could still be usable, and the row that
        // cancels the prompt would sign instead of failing.
        CertificateStore::forgetUnlockedKeys();
        m_prompt = std::make_unique<test::ScopedPassPhrase>(kPassPhrase);
    }

    // Releases the prompt before the next init builds another. Assigning over a live one would
    // construct the new object before destroying the old, and their scopes would overlap.
    void cleanup() { m_prompt.reset(); }

    void cleanupTestCase()
    {
        // Reverse order of creation, with the guard last.
        m_certificate.reset();
        m_pki.reset();
        m_guard.reset();
    }

    // ---- the stream form of SignXml

    void signXmlStream_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("detail");
        // The octet F1 followed by the letter o isn't valid UTF-8, so this row passes only if
        // input without a declaration is read as ISO-8859-1, where F1 is the n with tilde.
        QTest::newRow("no declaration: ISO-8859-1")
            << QByteArray("<DAE xmlns=\"urn:d\"><A>a\xF1o</A></DAE>") << QStringLiteral("a\u00F1o");
        // A declaration that names no encoding is handled like none at all: the lone octet E1 has
        // to come out as U+00E1.
        QTest::newRow("declaration without encoding")
            << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><DAE><A>\xE1</A></DAE>") << QStringLiteral("\u00E1");
        // Here C3 B1 is a single character because UTF-8 is declared. Read as ISO-8859-1 it would
        // give two characters and the comparison would fail.
        QTest::newRow("declared UTF-8, comment before the root")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- m -->\n<DAE><A>a\xC3\xB1o</A></DAE>")
            << QStringLiteral("a\u00F1o");
    }

    void signXmlStream()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, detail);
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        const QString text = signer.SignXml(octets);
        // The text has to start at the root element, so neither the declaration nor the comment in
        // front of the root may remain in the result.
        QVERIFY(text.startsWith(QStringLiteral("<DAE")));
        QVERIFY(text.endsWith(QStringLiteral("</DAE>")));
        XmlDocPtr doc = parse(text.toUtf8());
        // The first child of the root is still the original element, which shows that the
        // signature isn't placed ahead of the content.
        QCOMPARE(select(doc.get(), "/*/*[1]"), QStringList{detail});
        QVERIFY(verified(text.toUtf8()));
    }

    void signXmlStreamRaises_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("cancelPrompt");
        // Four unrelated causes (malformed input, a document type, no certificate, a key that
        // stays locked) must all reach the caller as SignError.
        QTest::newRow("not XML") << QByteArray("<DAE><A></DAE>") << true << false;
        QTest::newRow("document type") << QByteArray("<!DOCTYPE d [<!ENTITY e \"x\">]><DAE>&e;</DAE>") << true << false;
        QTest::newRow("no certificate assigned") << QByteArray("<DAE/>") << false << false;
        QTest::newRow("private key not unlocked") << QByteArray("<DAE/>") << true << true;
    }

    void signXmlStreamRaises()
    {
        QFETCH(QByteArray, octets);
        QFETCH(bool, assigned);
        QFETCH(bool, cancelPrompt);
        TX509Signer signer;
        if (assigned)
            signer.AssignX509Certificate(*m_certificate, true, false);
        // Takes the answer away from the scripted prompt, which acts as a user who cancels. It
        // works only because init has locked the keys again.
        if (cancelPrompt)
            (*m_prompt)->phrase.reset();
        QVERIFY_THROWS_EXCEPTION(SignError, signer.SignXml(octets));
    }

    // ---- WS-Security

    void signSoap_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("envelopeNs");
        // The second column is the XPath prefix registered in select for the envelope's namespace,
        // and it also picks the names used in the xmlsec1 step.
        QTest::newRow("SOAP 1.1 without header") << kSoap11 << "s11";
        QTest::newRow("SOAP 1.2 with a header") << kSoap12 << "s12";
    }

    void signSoap()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, envelopeNs);
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        XmlDocPtr doc = parse(message);
        // SignSoap changes the document in place and returns its text as well. Both are examined
        // below, the text through a second parse.
        const QString text = signer.SignSoap(doc);
        const QByteArray signedText = text.toUtf8();
        XmlDocPtr result = parse(signedText);
        const QByteArray ns = envelopeNs.toLatin1();

        // The certificate travels as the token; the signature names the Body by its wsu:Id.
        QCOMPARE(select(result.get(), "/*/" + ns + ":Header/wsse:Security/wsse:BinarySecurityToken"),
                 QStringList{m_certificate->GetEncodeCert()});
        const QStringList bodyId = select(result.get(), "/*/" + ns + ":Body/@wsu:Id");
        QCOMPARE(bodyId.size(), 1);
        // Comparing with a one-item list also proves that this signature has a single Reference,
        // the one to the Body.
        QCOMPARE(select(result.get(), "//wsse:Security/ds:Signature/ds:SignedInfo/ds:Reference/@URI"),
                 QStringList{u'#' + bodyId.first()});
        // value(0) yields an empty string when the token has no Id, so the comparison fails with a
        // readable message instead of indexing past the end of the list.
        QCOMPARE(select(result.get(), "//ds:KeyInfo/wsse:SecurityTokenReference/wsse:Reference/@URI"),
                 QStringList{QStringLiteral("#") + select(result.get(), "//wsse:BinarySecurityToken/@wsu:Id").value(0)});
        // xml holds the signed message, as returned.
        QCOMPARE(select(doc.get(), "//ds:SignatureValue"), select(result.get(), "//ds:SignatureValue"));
        QCOMPARE(select(doc.get(), "//ds:SignatureValue").size(), 1);

        // The Body, in the envelope's namespace, carries the Id.
        const QString bodyName = (envelopeNs == QLatin1String("s11") ? QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/")
                                                                     : QStringLiteral("http://www.w3.org/2003/05/soap-envelope"))
                                 + QStringLiteral(":Body");
        // Nothing in the message declares wsu:Id to be of type ID, so xmlsec1 must be told which
        // attribute of which element to index, written as namespace, colon and element name.
        // Without it the "#..." reference couldn't be resolved.
        const QStringList arguments{QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), bodyName,
                                    QStringLiteral("--pubkey-cert-pem"), m_certFile};
        // This accepted call gives the refusal below its meaning: the tool runs and the arguments
        // are right, so only the changed Body can account for the different outcome.
        QVERIFY(xmlsec1(arguments, signedText).ok);
        // A changed Body no longer verifies.
        QByteArray changed = signedText;
        changed.replace("</" + QByteArray(envelopeNs == "s11" ? "r:Consulta" : "m:Pedido") + '>',
                        "<x/></" + QByteArray(envelopeNs == "s11" ? "r:Consulta" : "m:Pedido") + '>');
        // Makes sure the replacement found its closing tag. An unchanged text would verify and
        // confuse the check that follows.
        QVERIFY(changed != signedText);
        QVERIFY(!xmlsec1(arguments, changed).ok);
    }

    void signSoapRaises_data()
    {
        QTest::addColumn<QByteArray>("message");
        // The element called Body isn't enough: the root has to be a SOAP envelope.
        QTest::newRow("not an envelope") << QByteArray("<a><Body/></a>");
        QTest::newRow("envelope without Body")
            << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/></s:Envelope>");
    }

    void signSoapRaises()
    {
        QFETCH(QByteArray, message);
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        XmlDocPtr doc = parse(message);
        QVERIFY_THROWS_EXCEPTION(SignError, signer.SignSoap(doc));
        // A refused message must be left as it was. The samples are written in the form the
        // serializer produces, so the texts can be compared directly once outer blanks are
        // trimmed.
        QCOMPARE(common::serializeXml(doc.get(), false).trimmed(), message);
    }

    // ---- invoice and flattened signatures

    void signXmlEFactStampsFlattensAndVerifies()
    {
        // Fixes local time at 14:05:09 with an offset of -10800 seconds. UTC is three hours ahead
        // of that, hence the 17:05:09Z expected in the stamp.
        const test::ScopedFixedClock clock(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9), QTimeZone(-3 * 3600)));
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        XmlDocPtr doc = parse(kInvoice);
        const QString text = signer.SignXmlEFact(doc);
        QVERIFY(!text.contains(u'\n') && !text.contains(u'\t') && !text.contains(u'\r'));
        QVERIFY(text.startsWith(QStringLiteral("<CFE")));
        XmlDocPtr result = parse(text.toUtf8());
        // The time in UTC, which the Z says it is.
        QCOMPARE(select(result.get(), "/c:CFE/c:eTck/c:TmstFirma"), QStringList{QStringLiteral("2024-03-07T17:05:09Z")});
        QCOMPARE(select(result.get(), "/c:CFE/c:eTck/c:Detalle"), QStringList{QStringLiteral("Ca\u00F1ocorto")});
        QVERIFY(verified(text.toUtf8()));
        // xml holds the signed invoice.
        QCOMPARE(select(doc.get(), "/c:CFE/ds:Signature/ds:SignatureValue").size(), 1);
    }

    void signXmlEFactPlacesTheSignature_data()
    {
        QTest::addColumn<QByteArray>("invoice");
        QTest::addColumn<QString>("signaturePath");
        QTest::addColumn<int>("stamps");
        // Of the two CFE elements only the second receives the signature. The count of 0 means
        // that no TmstFirma is added anywhere in an envelope, neither in the cover nor in the
        // invoices.
        QTest::newRow("envelope: under the last CFE, cover not stamped")
            << QByteArray("<EnvioCFE><Caratula><RUCEmisor>1</RUCEmisor></Caratula><CFE><A>1</A></CFE><CFE><A>2</A></CFE>"
                          "</EnvioCFE>")
            << "/EnvioCFE/CFE[2]/ds:Signature" << 0;
        // An existing stamp must not be joined by a second one, so the count stays at 1.
        QTest::newRow("stamp already there")
            << QByteArray("<CFE><eTck><TmstFirma>2020-01-01T00:00:00Z</TmstFirma></eTck></CFE>")
            << "/CFE/ds:Signature" << 1;
    }

    void signXmlEFactPlacesTheSignature()
    {
        QFETCH(QByteArray, invoice);
        QFETCH(QString, signaturePath);
        QFETCH(int, stamps);
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        XmlDocPtr doc = parse(invoice);
        const QString text = signer.SignXmlEFact(doc);
        XmlDocPtr result = parse(text.toUtf8());
        // The text behind qPrintable is a temporary that lasts until the end of the full
        // expression, long enough because select doesn't keep the pointer.
        QCOMPARE(select(result.get(), qPrintable(signaturePath + QStringLiteral("/ds:SignatureValue"))).size(), 1);
        QCOMPARE(select(result.get(), "//TmstFirma").size(), stamps);
        const test::SignatureCheck check = test::verifySignature(text.toUtf8(), m_caFile);
        QVERIFY2(check.valid, qPrintable(check.detail));
        // The arguments name only the authority as trusted, so xmlsec1 must take the signer's
        // certificate from the signature itself and build the chain to that authority.
        QVERIFY(xmlsec1({QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_caFile}, text.toUtf8()).ok);
    }

    void signXmlEFactLeavesASignedInvoice()
    {
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        // The upper-case element name, with no real signature inside, is enough for the invoice to
        // count as already signed.
        const QByteArray invoice = "<CFE><eTck><A>1</A></eTck><SIGNATURE>x</SIGNATURE></CFE>";
        XmlDocPtr doc = parse(invoice);
        const QString text = signer.SignXmlEFact(doc);
        QCOMPARE(RemoveXmlDeclaration(text).trimmed(), QString::fromLatin1(invoice));
        // No pass phrase was requested, so the private key isn't unlocked for an invoice that is
        // returned unchanged.
        QCOMPARE((*m_prompt)->asked, QStringList());
    }

    void signXmlDgiFlattensBeforeSigning()
    {
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        XmlDocPtr doc = parse(kInvoice);
        const QString text = signer.SignXmlDGI(doc);
        QVERIFY(!text.contains(u'\n') && !text.contains(u'\t'));
        QVERIFY(text.startsWith(QStringLiteral("<CFE")));
        XmlDocPtr result = parse(text.toUtf8());
        QCOMPARE(select(result.get(), "/c:CFE/c:eTck/c:Detalle"), QStringList{QStringLiteral("Ca\u00F1ocorto")});
        // Compared without stripping blanks, unlike the SignXml case further down: in the
        // flattened result the certificate has to be one unbroken run of Base64.
        QCOMPARE(select(result.get(), "/c:CFE/ds:Signature/ds:KeyInfo/ds:X509Data/ds:X509Certificate"),
                 QStringList{m_certificate->GetEncodeCert()});
        QVERIFY(verified(text.toUtf8()));
    }

    void flattenedSigningRaises()
    {
        // No certificate is assigned, which is the reason both calls must fail. The unchanged
        // document shows that neither the flattening nor the time stamp is left behind by a failed
        // attempt.
        TX509Signer signer;
        XmlDocPtr doc = parse(kInvoice);
        const QByteArray before = common::serializeXml(doc.get(), false);
        QVERIFY_THROWS_EXCEPTION(SignError, signer.SignXmlDGI(doc));
        QVERIFY_THROWS_EXCEPTION(SignError, signer.SignXmlEFact(doc));
        QCOMPARE(common::serializeXml(doc.get(), false), before);
    }

    // ---- hand-built SignedInfo and the hand-made serializer

    void handSerializer_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("compact");
        // The source order b, z, A, default becomes default, z, A, b. The nested empty element
        // keeps an end tag in the plain form and collapses to a single tag in the compact one.
        QTest::newRow("attributes sorted without case, declarations first")
            << QByteArray("<r b=\"2\" xmlns:z=\"urn:z\" A=\"1\" xmlns=\"urn:d\"><z:c/></r>")
            << "<r xmlns=\"urn:d\" xmlns:z=\"urn:z\" A=\"1\" b=\"2\"><z:c></z:c></r>"
            << "<r xmlns=\"urn:d\" xmlns:z=\"urn:z\" A=\"1\" b=\"2\"><z:c/></r>";
        // Character references survive the parser's attribute normalisation, so the value arrives
        // with a real tab, CR and LF. The serializer has to turn the tab into one space and the CR
        // LF pair into one space, not two. In text, CR LF and a lone CR are already LF after
        // parsing.
        QTest::newRow("quotes and line breaks in values, text line breaks")
            << QByteArray("<r a=\"x&quot;y&#9;z&#13;&#10;w\">l1\r\nl2\rl3</r>")
            << "<r a=\"x&quot;y z w\">l1\nl2\nl3</r>"
            << "<r a=\"x&quot;y z w\">l1\nl2\nl3</r>";
        QTest::newRow("markup characters stay escaped")
            << QByteArray("<r a=\"&lt;&amp;\"><t>1 &lt; 2 &amp; 3</t><e></e></r>")
            << "<r a=\"&lt;&amp;\"><t>1 &lt; 2 &amp; 3</t><e></e></r>"
            << "<r a=\"&lt;&amp;\"><t>1 &lt; 2 &amp; 3</t><e/></r>";
        // The compact form shortens nested empty elements but not the element it was called with,
        // so both columns are the same here.
        QTest::newRow("empty document element keeps its end tag")
            << QByteArray("<r/>") << "<r></r>" << "<r></r>";
    }

    void handSerializer()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, plain);
        QFETCH(QString, compact);
        XmlDocPtr doc = parse(xml);
        const xmlNode *root = xmlDocGetRootElement(doc.get());
        QCOMPARE(SerializeElement(root), plain);
        QCOMPARE(SerializeElementCompact(root), compact);
        // The node hash is taken over the compact form, two octets per character. A change to the
        // compact serializer therefore changes each hash built on it.
        QCOMPARE(TX509Signer::HashNode(root), sha1Utf16(compact));
    }

    // No certificate is assigned: this routine only adds the SignedInfo with its digest, so a
    // missing SignatureValue and KeyInfo are the expected outcome.
    void addSignedInfo()
    {
        XmlDocPtr doc = parse("<DAE xmlns=\"urn:d\"><A x=\"1\">a &amp; b</A></DAE>");
        TX509Signer signer;
        const QString text = signer.AddSignedInfo(doc, QStringLiteral("#m"));
        // Digest of the escaped hand serialization taken before the addition.
        const QString digest =
            sha1Utf16(QStringLiteral("&lt;DAE xmlns=&quot;urn:d&quot;&gt;&lt;A x=&quot;1&quot;&gt;a &amp;amp; b&lt;/A&gt;&lt;/DAE&gt;"));
        QCOMPARE(select(doc.get(), "/*/ds:Signature/ds:SignedInfo/ds:Reference/ds:DigestValue"), QStringList{digest});
        QCOMPARE(select(doc.get(), "/*/ds:Signature/ds:SignedInfo/ds:Reference/@URI"), QStringList{"#m"});
        QCOMPARE(select(doc.get(), "//ds:Transform/@Algorithm"),
                 QStringList{"http://www.w3.org/2000/09/xmldsig#enveloped-signature"});
        QVERIFY(select(doc.get(), "//ds:SignatureValue").isEmpty());
        QVERIFY(select(doc.get(), "//ds:KeyInfo").isEmpty());
        QCOMPARE(text, SerializeElement(xmlDocGetRootElement(doc.get())));
        QVERIFY(text.endsWith(QStringLiteral("</DigestValue></Reference></SignedInfo></Signature></DAE>")));
    }

    void addSignedInfoDae()
    {
        const QByteArray source = "<DAE><A>1</A></DAE>";
        XmlDocPtr doc = parse(source);
        TX509Signer signer;
        const QString text = signer.AddSignedInfoDAE(doc);
        // Unlike AddSignedInfo, the digest covers unescaped markup preceded by a declaration and a
        // line feed. Dropping either of these gives another value.
        QCOMPARE(select(doc.get(), "/*/ds:Signature/ds:SignedInfo/ds:Reference/ds:DigestValue"),
                 QStringList{sha1Utf16(QStringLiteral("<?xml version=\"1.0\"?>\n") + QString::fromLatin1(source))});
        // A list holding one empty string means the URI attribute is present and empty. A missing
        // attribute would give an empty list.
        QCOMPARE(select(doc.get(), "/*/ds:Signature/ds:SignedInfo/ds:Reference/@URI"), QStringList{""});
        QVERIFY(text.contains(QStringLiteral("<SignedInfo>")));
    }

    // ---- envelopes

    void createEnvDgi_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("xmlns");
        // The source already contains an entity. It must come back letter for letter as &amp;,
        // which shows that the invoice travels as character data and not as nested markup.
        QTest::newRow("with namespace") << "<CFE>a &amp; b</CFE>" << "http://dgi.gub.uy";
        // The sequence ]]> would end a CDATA section early and leave the rest as markup, so this
        // row fails if the source is wrapped without dealing with it.
        QTest::newRow("without namespace, section end inside") << "x]]>y<z/>" << "";
    }

    void createEnvDgi()
    {
        QFETCH(QString, source);
        QFETCH(QString, xmlns);
        const QString text = TX509Signer::create_ENV_DGI(source, QStringLiteral("WS_eFactura.EFACRECEPCIONSOBRE"), xmlns);
        QVERIFY(!text.contains(u'\n'));
        XmlDocPtr doc = parse(text.toUtf8());
        // The first child of the first child of the root is the action only if Body is the first
        // element of the envelope, with no Header before it.
        const xmlNode *action = common::XmlFirstChildElement(common::XmlFirstChildElement(xmlDocGetRootElement(doc.get())));
        QCOMPARE(common::fromXmlChar(action->name), QStringLiteral("WS_eFactura.EFACRECEPCIONSOBRE"));
        QCOMPARE(common::XmlNamespaceUri(action), xmlns);
        // Names are matched by local-name() because the namespace of these elements varies with
        // the row.
        QCOMPARE(select(doc.get(), "/s11:Envelope/s11:Body/*/*[local-name()='Datain']/*[local-name()='xmlData']"),
                 QStringList{source});
    }

    void createEnvDgiRefusesANameThatIsNoName()
    {
        // The action name becomes an element name, where escaping can't help: "a><b" would close
        // the tag and open another. It is refused with invalid_argument, not SignError.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 TX509Signer::create_ENV_DGI(QStringLiteral("x"), QStringLiteral("a><b"), QString()));
    }

    void createEnvRadeEscapesTheSource()
    {
        const QString source = QStringLiteral("<DAE a=\"1\">x & y</DAE>");
        const QString text = TX509Signer::create_ENV_RADE(source);
        XmlDocPtr doc = parse(text.toUtf8());
        // Parsing undoes one level of escaping, so the text of Data equals the source only if the
        // source was escaped exactly once.
        QCOMPARE(select(doc.get(), "/s11:Envelope/s11:Body/*[local-name()='Add']/Data"), QStringList{source});
        QCOMPARE(select(doc.get(), "/s11:Envelope/s11:Body/@s11:encodingStyle"),
                 QStringList{"http://schemas.xmlsoap.org/soap/encoding/"});
        QCOMPARE(select(doc.get(), "//*[local-name()='Add']/Data/@*[local-name()='type']"), QStringList{"xsd:string"});
    }

    // ---- XML encryption of the invoice complement

    void encryptComplementDecryptsWithTheRecipientKey()
    {
        // The recipient is read from the settings and the written value outlasts this test, so
        // each encryption test writes its own. Using the test certificate as recipient makes
        // m_keyFile the key that decrypts.
        common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("CertificadoDGI"), m_certFile);
        const QString invoice = QStringLiteral("<CFE>\n <A>1</A>\n <Compl_Fiscal_Data><RUC>211234560018</RUC>"
                                               "<Nombre>Pe\u00F1a</Nombre></Compl_Fiscal_Data>\n</CFE>");
        const QString text = TX509Signer::Encrypt_Complemento(invoice);
        QVERIFY(!text.contains(u'\n'));
        QVERIFY(!text.contains(QStringLiteral("211234560018")));
        XmlDocPtr doc = parse(text.toUtf8());
        // The Element type means that the encrypted octets include the tags of Compl_Fiscal_Data,
        // so decryption puts the whole element back and not only its content.
        QCOMPARE(select(doc.get(), "/CFE/xenc:EncryptedData/@Type"), QStringList{"http://www.w3.org/2001/04/xmlenc#Element"});
        QCOMPARE(select(doc.get(), "/CFE/xenc:EncryptedData/xenc:EncryptionMethod/@Algorithm"),
                 QStringList{"http://www.w3.org/2001/04/xmlenc#tripledes-cbc"});
        const char *key = "/CFE/xenc:EncryptedData/ds:KeyInfo/xenc:EncryptedKey";
        QCOMPARE(select(doc.get(), qPrintable(QString::fromLatin1(key) + "/xenc:EncryptionMethod/@Algorithm")),
                 QStringList{"http://www.w3.org/2001/04/xmlenc#rsa-1_5"});
        QCOMPARE(select(doc.get(), qPrintable(QString::fromLatin1(key) + "/@Recipient")), QStringList{"name:CERT_DGI_EFACTURA"});
        // The wildcard returns a single value, so KeyInfo has just one child. The next check shows
        // that this child is the KeyName.
        QCOMPARE(select(doc.get(), qPrintable(QString::fromLatin1(key) + "/ds:KeyInfo/*")), QStringList{"CERT_DGI_EFACTURA"});
        QCOMPARE(select(doc.get(), qPrintable(QString::fromLatin1(key) + "/ds:KeyInfo/ds:KeyName")),
                 QStringList{"CERT_DGI_EFACTURA"});

        // The name after the colon is attached to the loaded key, and xmlsec1 matches it against
        // the KeyName in the document. It has to be the same text the encryption wrote.
        const CommandResult decrypted = xmlsec1(
            {QStringLiteral("--decrypt"), QStringLiteral("--privkey-pem:CERT_DGI_EFACTURA"), m_keyFile}, text.toUtf8());
        QVERIFY(decrypted.ok);
        XmlDocPtr plain = parse(decrypted.output);
        // Shows that the accented letter survives both directions, while the check after it shows
        // that the rest of the invoice is still in place.
        QCOMPARE(select(plain.get(), "/CFE/Compl_Fiscal_Data/Nombre"), QStringList{QStringLiteral("Pe\u00F1a")});
        QCOMPARE(select(plain.get(), "/CFE/A"), QStringList{"1"});
    }

    void encryptComplementRaises_data()
    {
        QTest::addColumn<QString>("recipient"); // "missing", "garbage" or "ok"
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("message");
        // The expected messages are fragments tested with contains, so the detail that follows the
        // opening bracket may vary.
        QTest::newRow("no recipient certificate") << "missing" << "<CFE><Compl_Fiscal_Data/></CFE>"
                                                  << "Encrypted data saving failed. (";
        QTest::newRow("recipient file is no certificate") << "garbage" << "<CFE><Compl_Fiscal_Data/></CFE>"
                                                          << "Encrypted data saving failed. (";
        // With a usable recipient, the failure must come from the invoice itself, and the message
        // has to name the element that wasn't found.
        QTest::newRow("nothing to encrypt") << "ok" << "<CFE><A/></CFE>" << "Compl_Fiscal_Data";
    }

    void encryptComplementRaises()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, invoice);
        QFETCH(QString, message);
        QString file = m_certFile;
        // The folder in this path isn't created by the tests, so opening the file is bound to
        // fail.
        if (recipient == QLatin1String("missing"))
            file = m_dir.filePath(QStringLiteral("missing/dgi.pem"));
        if (recipient == QLatin1String("garbage")) {
            file = m_dir.filePath(QStringLiteral("garbage.pem"));
            // The PEM frame is well formed but its content is too short to be a certificate, so
            // the failure comes at decoding and not at opening the file.
            QVERIFY(test::TestPki::writeFile(file, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
        }
        common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("CertificadoDGI"), file);
        // Written as try and catch because the message has to be inspected, not just the exception
        // type.
        try {
            TX509Signer::Encrypt_Complemento(invoice);
            QFAIL("no exception");
        } catch (const SignError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void recipientCertificateDefaultsToTheDataFolder()
    {
        // An empty setting counts as not set and selects the default path. Only the end of that
        // path is compared, since the part before it depends on the machine.
        common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("CertificadoDGI"), QString());
        QVERIFY(TX509Signer::RecipientCertificateFile().endsWith(QStringLiteral("/norva/dgi/cert/dgi.pem")));
    }

    // ---- readers of a signed document

    void getSignCertificateEnc_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        // Two signatures, and two X509Data elements in the second. Taking the last at each level,
        // and ignoring case in the names, leads to B+C= and passes over A.
        QTest::newRow("last of each, any case")
            << QByteArray("<r><Signature><KeyInfo/></Signature><SIGNATURE><keyinfo><X509Data><X509Certificate>A</X509Certificate>"
                          "</X509Data><X509DATA><x509certificate>B+C=</x509certificate></X509DATA></keyinfo></SIGNATURE></r>")
            << "B+C=";
        QTest::newRow("no KeyInfo") << QByteArray("<r><Signature><X509Data/></Signature></r>") << "";
        // The prefix is enough to make the names differ, so the result is empty and no error is
        // raised.
        QTest::newRow("prefixed signature not recognised")
            << QByteArray("<r xmlns:ds=\"urn:ds\"><ds:Signature><ds:KeyInfo><ds:X509Data><ds:X509Certificate>A</ds:X509Certificate>"
                          "</ds:X509Data></ds:KeyInfo></ds:Signature></r>")
            << "";
        // A certificate element with child elements has no usable value, so not even the leading A
        // is returned.
        QTest::newRow("certificate holding elements")
            << QByteArray("<r><Signature><KeyInfo><X509Data><X509Certificate>A<b/></X509Certificate></X509Data></KeyInfo>"
                          "</Signature></r>")
            << "";
    }

    void getSignCertificateEnc()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        XmlDocPtr doc = parse(xml);
        QCOMPARE(TX509Signer::GetSignCertificateEnc(xmlDocGetRootElement(doc.get())), expected);
    }

    void getSignCertificateEncOfASignedMessage()
    {
        TX509Signer signer;
        signer.AssignX509Certificate(*m_certificate, true, false);
        XmlDocPtr doc = parse("<DAE><A>1</A></DAE>");
        signer.SignXml(doc);
        // Blanks are removed from the value read, so line breaks in the Base64 don't matter to the
        // comparison.
        QCOMPARE(withoutBlanks(TX509Signer::GetSignCertificateEnc(xmlDocGetRootElement(doc.get()))),
                 m_certificate->GetEncodeCert());
    }

    void issuerInfoNamesTheRealCertificate()
    {
        TX509Signer signer;
        // Asking before a certificate is assigned must raise an error instead of returning an
        // empty or partial block.
        QVERIFY_THROWS_EXCEPTION(SignError, signer.get_Issuer_Info_node());
        signer.AssignCert(*m_certificate);
        const QString text = signer.get_Issuer_Info_node();
        // Eight pieces mean seven CR LF breaks in the text.
        QCOMPARE(text.split(QStringLiteral("\r\n")).size(), 8);
        XmlDocPtr doc = parse(text.toUtf8());
        QCOMPARE(select(doc.get(), "/KeyInfo/X509Data/X509IssuerSerial/X509SerialNumber"), QStringList{kSerialDec});
        // Only the common name of the issuer is expected, without the country. The ampersand must
        // be escaped for the text to parse at all, and the angle brackets of "Raiz & <Prueba>" are
        // not part of the expected name.
        QCOMPARE(select(doc.get(), "/KeyInfo/X509Data/X509IssuerSerial/X509IssuerName"), QStringList{"Raiz & Prueba"});
        QCOMPARE(signer.X509Cert().SerialNumber(), kSerialHex);
    }

    // ---- small routines

    void digests_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("md5Enc");
        QTest::addColumn<QString>("md5Hex");
        QTest::addColumn<QString>("sha1Body");
        QTest::newRow("empty") << "" << "1B2M2Y8AsgTpgAmY7PhCfg==" << "d41d8cd98f00b204e9800998ecf8427e"
                               << "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
        // The md5Hex value is the usual MD5 of the three single octets. Its Base64 would begin
        // with kAFQ, which md5Enc doesn't, so md5ENC and md5 must not be given the same octets.
        // The two agree on the empty text, where there is nothing to encode.
        QTest::newRow("abc") << "abc" << "zhRzz4DGs/2o49/ABq3DFQ==" << "900150983cd24fb0d6963f7d28e17f72"
                             << "nwT0GoSFFBYgUOPWjBp6u0QdwrU=";
        QTest::newRow("accented") << QStringLiteral("a\u00F1o") << "ImAJelztRn/prPQkRoNq5w=="
                                  << "aa15457d671c87e3ebd6367a0ed022b9" << "VmK7A5FCIf7gGgU/TzGtaxC6ysU=";
    }

    void digests()
    {
        QFETCH(QString, input);
        QFETCH(QString, md5Enc);
        QFETCH(QString, md5Hex);
        QFETCH(QString, sha1Body);
        QCOMPARE(TX509Signer::md5ENC(input), md5Enc);
        QCOMPARE(TX509Signer::md5(input), md5Hex);
        // The stream's octets are 8-bit text.
        QCOMPARE(TX509Signer::Sha1Body(input.toLatin1()), sha1Body);
    }

    void escXmlFirmaIso_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The numbers are decimal code points: F1 is 241 and E1 is 225.
        QTest::newRow("accents") << QStringLiteral("Ca\u00F1\u00E1") << "Ca&#241;&#225;";
        QTest::newRow("range ends") << QStringLiteral("\u00A1\u00FF") << "&#161;&#255;";
        // A0 lies just below the escaped range and AD is an exception inside it. The markup
        // characters stay too, so this routine doesn't replace ordinary XML escaping.
        QTest::newRow("soft hyphen, no-break space and ASCII kept") << QStringLiteral("a\u00AD\u00A0<&~")
                                                                    << QStringLiteral("a\u00AD\u00A0<&~");
        QTest::newRow("beyond Latin-1 kept") << QStringLiteral("\u20AC\u0100") << QStringLiteral("\u20AC\u0100");
    }

    void escXmlFirmaIso()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(TX509Signer::EscXmlFirmaIso(source), expected);
    }

    void decodeAndStreams()
    {
        // The Base64 decodes to the octets 61 F1 6F, which are then read as ISO-8859-1. As UTF-8
        // they would be invalid.
        QCOMPARE(TX509Signer::Decode(QStringLiteral("YfFv")), QStringLiteral("a\u00F1o"));
        const QByteArray octets("a\xF1o");
        QCOMPARE(TX509Signer::MemoryStreamToString(&octets), QStringLiteral("a\u00F1o"));
        QCOMPARE(TX509Signer::MemoryStreamToString(nullptr), QString());
    }

    void routinesThatSignNothing()
    {
        test::RecordingPresenter *presenter = nullptr;
        // The shared pointer keeps the recorder alive for the whole test, so the raw pointer used
        // for the queries stays valid after the presenter is swapped back.
        auto recording = std::make_shared<test::RecordingPresenter>();
        presenter = recording.get();
        const auto previous = common::setPresenter(recording);
        TX509Signer signer;
        // Without a certificate the user is told and the result is empty. With one, further down,
        // the result is still empty but nothing is shown.
        QCOMPARE(signer.SignCode(QStringLiteral("x")), QString());
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Info),
                 QStringList{QStringLiteral("No hay Clave Privada Disponible para firmar.")});
        signer.AssignCert(*m_certificate);
        presenter->clear();
        QCOMPARE(signer.SignCode(QStringLiteral("x")), QString());
        QVERIFY(presenter->calls().isEmpty());
        common::setPresenter(previous);

        XmlDocPtr doc = parse("<DAE/>");
        QCOMPARE(signer.SignXmlDAE(doc, m_keyFile), QString());
        QCOMPARE(signer.SignHash(QStringLiteral("abc")), QString());
        QCOMPARE(signer.Canonico(QStringLiteral("<a>\n\t<b/>\r\n</a>")), QString());
        // Well-formed input gives an empty result, yet malformed input still raises an error, so
        // the text is parsed even though nothing is returned from it.
        QVERIFY_THROWS_EXCEPTION(common::XmlError, signer.Canonico(QStringLiteral("<a>")));
    }

private:
    // Works out the expected digests independently of the signer. Each UTF-16 unit adds its low
    // octet and then its high one: the letter a gives 61 00 and U+20AC gives AC 20. Swapping the
    // two octets would change the digest of any text that isn't empty.
    static QString sha1Utf16(const QString &text)
    {
        QByteArray octets;
        for (const QChar c : text)
            octets += char(c.unicode() & 0xFF), octets += char(c.unicode() >> 8);
        return QString::fromLatin1(QCryptographicHash::hash(octets, QCryptographicHash::Sha1).toBase64());
    }

    bool verified(const QByteArray &document) { return test::verifiedBothWays(document, m_caFile); }

    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    test::TestCertificate m_cert;
    QTemporaryDir m_dir;
    QString m_caFile;
    QString m_certFile;
    QString m_keyFile;
    std::unique_ptr<TX509Certificate> m_certificate;
    std::unique_ptr<test::ScopedPassPhrase> m_prompt;
};

// The .moc include after this line is needed because a class with Q_OBJECT is declared in a source
// file. Without it the meta-object code that Qt Test uses to find the slots would be undefined.
NORVA_TEST_MAIN(X509SignerFurtherTest)
#include "x509_signer_further_test.moc"
