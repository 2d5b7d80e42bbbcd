/*
 * Signs XML documents through TX509Signer with a certificate made for the run, and checks the
 * resulting text, the caller's document and the signature's validity. initTestCase issues the
 * certificate, packs it as PKCS#12, imports it into the store and reads the sample message, so the
 * tests depend on what it leaves in the members. A typical test passes a fresh signer to
 * loadAndAssign, parses a document, calls SignXml, then inspects the output with XPath or regular
 * expressions and hands it to the verifiers. init forgets unlocked keys and installs a new
 * scripted pass phrase before each test or data row, which keeps the prompt counts independent.
 */
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>

#include "fakes/scripted_pass_phrase.h"
#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <libxml/c14n.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>

#include <memory>

using namespace norva;
using namespace norva::exchange;
using norva::common::XmlDocPtr;

namespace {

const QString kPassPhrase = QStringLiteral("clave de prueba");
const QString kCommonName = QStringLiteral("Juan Pérez");

// A file that can't be opened gives an empty array, the same as an empty file. Callers notice
// through a later check, such as the one on m_fixture or the search for the marks in a golden
// file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

XmlDocPtr parse(const QByteArray &text)
{
    return common::parseXml(text, QStringLiteral("test document"));
}

// Values of an XPath over the document; "ds" is the signature namespace, "d" the message's.
QStringList select(xmlDoc *doc, const char *expression)
{
    // An expression that fails to evaluate, or matches nothing, gives an empty list, so a
    // comparison with expected values fails without a crash.
    QStringList values;
    xmlXPathContext *ctx = xmlXPathNewContext(doc);
    // XPath 1.0 has no default namespace: an unprefixed name matches only elements in no
    // namespace. Expressions therefore need these prefixes even though the signed text itself uses
    // none.
    xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    xmlXPathRegisterNs(ctx, BAD_CAST "d", BAD_CAST "urn:norva:test:dae");
    xmlXPathObject *result = xmlXPathEvalExpression(BAD_CAST expression, ctx);
    if (result && result->nodesetval) {
        // Attribute nodes land in the node set just as elements do, which is why the callers can
        // select "@Algorithm" and get its value.
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            values << common::XmlNodeText(result->nodesetval->nodeTab[i]);
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return values;
}

// Base64 as the signer lays it out: a line feed, then lines of 64 characters
// each followed by a line feed.
QByteArray wrapped(const QByteArray &base64)
{
    // For 344 characters this gives a line feed, five full lines and a last one of 24. The last
    // line gets its line feed even when it is short.
    QByteArray out = "\n";
    for (qsizetype i = 0; i < base64.size(); i += 64)
        out += base64.mid(i, 64) + '\n';
    return out;
}

// RSASSA-PKCS1-v1_5 with SHA-1: the same key and octets give the same value.
QByteArray rsaSha1(const test::TestKey &key, const QByteArray &data)
{
    // Borrowed from the test key, which keeps ownership, so it must not be freed here.
    EVP_PKEY *pkey = static_cast<EVP_PKEY *>(key.handle.get());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t size = 0;
    // The first EVP_DigestSign call has no output buffer and only reports the largest size the
    // signature can take; the second one writes it. An empty array stands for failure at any step.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, pkey) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char *>(data.constData()),
                          size_t(data.size()))
               != 1)
        return QByteArray();
    QByteArray signature(qsizetype(size), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
        != 1)
        return QByteArray();
    // The second call stores the real length in size, which may be below the maximum first
    // reported.
    signature.resize(qsizetype(size));
    return signature;
}

// Stand in the golden files for the two texts that change with the key of the run.
// signedTextMatchesGolden replaces both before it compares.
const QByteArray kSignatureValueMark = "@SignatureValue@";
const QByteArray kCertificateMark = "@X509Certificate@";

} // namespace

class X509SignerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_guard = std::make_unique<LibraryGuard>();
        m_pki = std::make_unique<test::TestPki>();
        QVERIFY(m_dir.isValid());
        m_caFile = m_dir.filePath(QStringLiteral("ca.pem"));
        // The verifiers read the authority from this file, so it has to exist before any test
        // calls verified.
        QVERIFY(test::TestPki::writeFile(m_caFile, m_pki->authority().pem()));

        test::CertSpec spec;
        // The CN is the handle to this certificate: loadAndAssign and issuerSerialWhenAsked look
        // it up in the store by the same constant.
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", kCommonName}};
        m_cert = m_pki->issue(spec);
        const QString p12 = m_dir.filePath(QStringLiteral("firma.p12"));
        // "Firma" is the name given to the PKCS#12 entry, and the name keyIsUnlockedOncePerRun
        // expects in the pass phrase prompt.
        QVERIFY(test::TestPki::writeFile(
            p12, test::TestPki::pkcs12(m_cert, m_cert.key, kPassPhrase, QStringLiteral("Firma"), false)));
        CertificateStore().importPkcs12(p12, kPassPhrase);
        m_fixture = readFile(QStringLiteral(NORVA_TEST_DATA_DIR "/exchange/dae_ms.xml"));
        QVERIFY(!m_fixture.isEmpty());
    }

    void init()
    {
        // Without this, a key unlocked by an earlier test would stay usable: the prompt would not
        // be asked again, and the cancelled and wrong pass phrase cases would sign instead of
        // throwing.
        CertificateStore::forgetUnlockedKeys();
        // A fresh object also undoes what failuresThrow does to the phrase and starts with no
        // recorded prompts.
        m_prompt = std::make_unique<test::ScopedPassPhrase>(kPassPhrase);
    }

    // Drops the old prompt before init builds the next. Assigning over it would construct the new
    // one first and destroy the old one afterwards, so their lifetimes would overlap.
    void cleanup() { m_prompt.reset(); }

    void cleanupTestCase()
    {
        m_pki.reset();
        m_guard.reset();
    }

    void signatureHasTheRequiredForm()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse(m_fixture);
        const QString text = signer.SignXml(doc);

        XmlDocPtr result = parse(text.toUtf8());
        xmlDoc *d = result.get();
        // The predicate picks the last child element of the root and the self step keeps it only
        // if it is a Signature, so a signature in any other position gives a count of 0. The next
        // check excludes further ones deeper down.
        QCOMPARE(select(d, "/d:DAE/*[last()]/self::ds:Signature").size(), 1);
        QCOMPARE(select(d, "//ds:Signature").size(), 1);
        // Signature's children and SignedInfo's, in order.
        QCOMPARE(elementNames(d, "/d:DAE/ds:Signature/*"),
                 QStringList({"SignedInfo", "SignatureValue", "KeyInfo"}));
        QCOMPARE(elementNames(d, "/d:DAE/ds:Signature/ds:SignedInfo/*"),
                 QStringList({"CanonicalizationMethod", "SignatureMethod", "Reference"}));
        QCOMPARE(select(d, "//ds:CanonicalizationMethod/@Algorithm"),
                 QStringList{"http://www.w3.org/TR/2001/REC-xml-c14n-20010315"});
        QCOMPARE(select(d, "//ds:SignatureMethod/@Algorithm"),
                 QStringList{"http://www.w3.org/2000/09/xmldsig#rsa-sha1"});
        QCOMPARE(select(d, "//ds:Reference/@URI"), QStringList{""});
        QCOMPARE(elementNames(d, "//ds:Reference/*"), QStringList({"Transforms", "DigestMethod", "DigestValue"}));
        // One transform only: the enveloped one, which takes the Signature element out of the
        // digested data. Otherwise the digest would have to cover itself.
        QCOMPARE(select(d, "//ds:Transforms/ds:Transform/@Algorithm"),
                 QStringList{"http://www.w3.org/2000/09/xmldsig#enveloped-signature"});
        QCOMPARE(select(d, "//ds:DigestMethod/@Algorithm"), QStringList{"http://www.w3.org/2000/09/xmldsig#sha1"});
        QCOMPARE(elementNames(d, "//ds:KeyInfo/*"), QStringList{"X509Data"});
        QCOMPARE(elementNames(d, "//ds:X509Data/*"), QStringList{"X509Certificate"});
        // fromBase64 skips the line feeds of the wrapped text, so the comparison is on the DER
        // octets. With no certificate element, value(0) gives an empty string and the comparison
        // fails.
        QCOMPARE(QByteArray::fromBase64(select(d, "//ds:X509Certificate").value(0).toLatin1()), m_cert.der());
        QVERIFY(select(d, "//ds:Signature//@Id").isEmpty());
        QVERIFY(select(d, "//ds:Object").isEmpty());

        // No prefix anywhere in it, the signature namespace declared on it as the default.
        const QString signature = text.mid(text.indexOf(QStringLiteral("<Signature")));
        QVERIFY(signature.startsWith(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
        // The text runs from the signature to the end of the document, so the root's closing tag
        // is searched as well.
        QVERIFY(!signature.contains(QRegularExpression(QStringLiteral("</?[A-Za-z]+:"))));

        QVERIFY(verified(text.toUtf8()));
    }

    void signatureIsOneRunOfTagsWithLongBase64Wrapped()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse(m_fixture);
        const QString text = signer.SignXml(doc);
        const QString signature = text.mid(text.indexOf(QStringLiteral("<Signature")));

        // Whitespace between tags only inside the two wrapped base64 texts.
        QString tags = signature;
        // What remains after the two removals is the markup plus the short texts, where any blank
        // between a closing and an opening bracket is a layout change.
        tags.remove(QRegularExpression(QStringLiteral("<SignatureValue>[^<]*</SignatureValue>")));
        tags.remove(QRegularExpression(QStringLiteral("<X509Certificate>[^<]*</X509Certificate>")));
        QVERIFY2(!tags.contains(QRegularExpression(QStringLiteral(">\\s+<"))), qPrintable(tags));

        // SHA-1 gives 20 octets, which is 28 base64 characters. That is under 64, so the digest
        // stays on one line with no line feeds around it.
        const QRegularExpression digest(QStringLiteral("<DigestValue>([A-Za-z0-9+/=]{28})</DigestValue>"));
        QVERIFY(digest.match(signature).hasMatch());

        // 2048-bit key: 344 characters as a line feed, five lines of 64 and one of 24.
        const QRegularExpression value(QStringLiteral("<SignatureValue>([^<]*)</SignatureValue>"));
        // This local string hides the helper function of the same name for the rest of the test.
        const QString wrapped = value.match(signature).captured(1);
        const QStringList lines = wrapped.split(u'\n');
        // Eight parts: an empty one before the leading line feed, five of 64, one of 24 (5 x 64 +
        // 24 = 344), and an empty one after the final line feed.
        QCOMPARE(lines.size(), 8);
        QVERIFY(lines.first().isEmpty() && lines.last().isEmpty());
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(lines.at(i).size(), 64);
        QCOMPARE(lines.at(6).size(), 24);

        // The certificate's length is not fixed here, so the pattern takes any number of full
        // lines and then a last one of 1 to 64 characters.
        const QRegularExpression certificate(QStringLiteral("<X509Certificate>\n(([A-Za-z0-9+/=]{64}\n)*[A-Za-z0-9+/=]{1,64}\n)</X509Certificate>"));
        QVERIFY(certificate.match(signature).hasMatch());
    }

    void resultTextAndDocument()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- note -->\n<a><b>x</b></a>\n");
        const QString text = signer.SignXml(doc);
        // Neither the XML declaration nor the comment before the root is in the text, and the line
        // feed after the root is gone too.
        QVERIFY(text.startsWith(QStringLiteral("<a><b>x</b><Signature")));
        QVERIFY(text.endsWith(QStringLiteral("</Signature></a>")));
        // The caller's document now holds the signed one: the same canonical form.
        QCOMPARE(QString::fromUtf8(xmlDocGetRootElement(doc.get())->last->name), QStringLiteral("Signature"));
        // Canonical form evens out differences of mere serialization, such as the declaration, so
        // this compares content only. Comments are left out on both sides, see canonical.
        QCOMPARE(canonical(doc.get()), canonical(parse(text.toUtf8()).get()));
        QVERIFY(verified(common::serializeXml(doc.get())));
    }

    void earlierSignatureIsReplaced_data()
    {
        // Together the rows fix which signature gives way: a direct child of the root, without a
        // prefix, in any letter case, and the last one if there are several. The count includes
        // the new signature, so 2 means that an old one stayed.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("signatures");     // Signature elements of any kind afterwards
        QTest::addColumn<QString>("keptMarker"); // text of an old signature that must stay; empty: none

        QTest::newRow("last child") << QByteArray("<a><b/><Signature>old</Signature></a>") << 1 << QString();
        QTest::newRow("any letter case") << QByteArray("<a><b/><SIGNATURE>old</SIGNATURE></a>") << 1 << QString();
        QTest::newRow("two: the last goes")
            << QByteArray("<a><Signature>first</Signature><b/><Signature>second</Signature></a>") << 2
            << QStringLiteral("first");
        QTest::newRow("prefixed stays")
            << QByteArray("<a xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:Signature>pre</ds:Signature></a>")
            << 2 << QStringLiteral("pre");
        QTest::newRow("deeper stays") << QByteArray("<a><b><Signature>deep</Signature></b></a>") << 2
                                      << QStringLiteral("deep");
    }

    void earlierSignatureIsReplaced()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, signatures);
        QFETCH(QString, keptMarker);
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse(document);
        const QString text = signer.SignXml(doc);
        // The space or bracket after the name keeps SignatureValue and SignatureMethod out of the
        // count, and closing tags don't match because of their slash.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("<(\\w+:)?(?i:signature)[ >]"))), signatures);
        // Markers are whole element texts: base64 of a fresh signature may hold the same letters.
        QVERIFY(!text.contains(QStringLiteral(">old<")) && !text.contains(QStringLiteral(">second<")));
        if (!keptMarker.isEmpty())
            QVERIFY(text.contains(QLatin1Char('>') + keptMarker + QLatin1Char('<')));
        XmlDocPtr signedDoc = parse(text.toUtf8());
        // The new signature goes at the end of the root, even where the old one stood before other
        // content or was kept.
        QCOMPARE(QString::fromUtf8(xmlDocGetRootElement(signedDoc.get())->last->name), QStringLiteral("Signature"));
        QVERIFY(verified(text.toUtf8()));
    }

    void latin1CharactersSurviveAndAreCovered()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse(m_fixture);
        const QString text = signer.SignXml(doc);
        QVERIFY(text.contains(QStringLiteral("Café en grano, año 2024 &lt;orgánico&gt;")));
        QVERIFY(text.contains(QStringLiteral("Peñarol")));
        QVERIFY(text.contains(QStringLiteral("N\u00ba 1")));

        // As posted: one octet per character, read back by the relay the same way.
        const QByteArray posted = text.toLatin1();
        // toLatin1 turns a character above U+00FF into a question mark, so an equal round trip
        // shows that nothing in the text lies beyond Latin-1.
        QCOMPARE(QString::fromLatin1(posted), text);
        // The text carries no encoding declaration, and XML without one is read as UTF-8, hence
        // the conversion back before the check.
        QVERIFY(verified(QString::fromLatin1(posted).toUtf8()));

        QString tampered = text;
        // One letter changed after signing alters the digest of the document, so both verifiers
        // have to reject it.
        tampered.replace(QStringLiteral("Peñarol"), QStringLiteral("Penarol"));
        QVERIFY(!test::verifySignature(tampered.toUtf8(), m_caFile).valid);
        QVERIFY(!test::verifyTextWithXmlsec1(tampered.toUtf8(), m_caFile).valid);
    }

    void charactersBeyondLatin1BecomeReferences()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        // The euro sign comes in once as a character in an attribute, once as a reference in the
        // text; both must leave as &#8364; (U+20AC). The last character takes two UTF-16 units in
        // a QString but must become the single reference &#128512;, not one for each half.
        XmlDocPtr doc = parse(QStringLiteral("<a t=\"\u20ac\">5 &#8364; \u2013 \U0001F600</a>").toUtf8());
        const QString text = signer.SignXml(doc);
        QVERIFY(text.startsWith(QStringLiteral("<a t=\"&#8364;\">5 &#8364; &#8211; &#128512;<Signature")));
        const QByteArray posted = text.toLatin1();
        // The document has no question mark of its own, so one here would mean a character lost in
        // the conversion.
        QVERIFY(!posted.contains('?'));
        QVERIFY(verified(QString::fromLatin1(posted).toUtf8()));
    }

    void stylesheetInstructionIsKept()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse("<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?><a>1</a>");
        const QString text = signer.SignXml(doc);
        // Unlike the comment in resultTextAndDocument, a processing instruction before the root is
        // kept, followed by a line feed.
        QVERIFY(text.startsWith(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?>\n<a>")));
        QVERIFY(verified(text.toUtf8()));
    }

    void sameDocumentSameKeySameText()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr first = parse(m_fixture);
        XmlDocPtr second = parse(m_fixture);
        // Equal texts are possible because PKCS#1 v1.5 signatures use no random data. They also
        // rule out anything in the output that varies between calls, such as a time or a generated
        // identifier.
        const QString text = signer.SignXml(first);
        QCOMPARE(signer.SignXml(second), text);
        QVERIFY(verified(text.toUtf8()));
    }

    void issuerSerialWhenAsked()
    {
        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName(kCommonName));
        TX509Signer signer;
        // The last argument asks for the issuer and serial, and 0 is the result for success.
        // SetAddX509Certificate isn't called here, yet the certificate element is still expected,
        // ahead of X509IssuerSerial.
        QCOMPARE(signer.AssignX509Certificate(certificate, true, true), 0);
        XmlDocPtr doc = parse("<a>1</a>");
        const QString text = signer.SignXml(doc);
        XmlDocPtr result = parse(text.toUtf8());
        QCOMPARE(elementNames(result.get(), "//ds:X509Data/*"), QStringList({"X509Certificate", "X509IssuerSerial"}));
        QCOMPARE(select(result.get(), "//ds:X509SerialNumber"), QStringList{certificate.SerialNumberDec()});
        QVERIFY(verified(text.toUtf8()));
    }

    void keyIsUnlockedOncePerRun()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr a = parse("<a>1</a>");
        XmlDocPtr b = parse("<a>2</a>");
        QVERIFY(verified(signer.SignXml(a).toUtf8()));
        TX509Signer other;
        QVERIFY(loadAndAssign(other));
        QVERIFY(verified(other.SignXml(b).toUtf8()));
        // Two signers and two documents, but a single prompt: the key unlocked for the first
        // signature serves the second. The count starts at zero because init forgot the keys and
        // replaced the prompt.
        QCOMPARE((*m_prompt)->asked, QStringList{QStringLiteral("Firma")});
    }

    void failuresThrow_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no certificate assigned") << "unassigned";
        QTest::newRow("pass phrase cancelled") << "cancelled";
        QTest::newRow("wrong pass phrase three times") << "wrong";
        QTest::newRow("nothing to sign") << "empty";
    }

    void failuresThrow()
    {
        QFETCH(QString, situation);
        TX509Signer signer;
        if (situation != QLatin1String("unassigned"))
            QVERIFY(loadAndAssign(signer));
        // An empty optional plays the user cancelling. The phrase is changed after the certificate
        // is assigned, so the error has to come from unlocking the key within SignXml.
        if (situation == QLatin1String("cancelled"))
            (*m_prompt)->phrase.reset();
        if (situation == QLatin1String("wrong"))
            (*m_prompt)->phrase = QStringLiteral("wrong");
        // The document already holds a signature, so a signer that removed the old one before it
        // failed would be caught by the comparison below.
        XmlDocPtr doc = situation == QLatin1String("empty") ? XmlDocPtr() : parse("<a>1<Signature/></a>");
        QVERIFY_THROWS_EXCEPTION(SignError, signer.SignXml(doc));
        // The caller's document is left as it was.
        if (doc)
            QCOMPARE(common::serializeXml(doc.get(), false), QByteArray("<a>1<Signature/></a>\n"));
        // The signer gives up after the third wrong answer. The count also shows that it did ask
        // again after the first two.
        if (situation == QLatin1String("wrong"))
            QCOMPARE((*m_prompt)->asked.size(), 3);
    }

    void signedMessageForIndependentCheck()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        // The message the DS writer produces (its reviewed golden file).
        XmlDocPtr doc = parse(readFile(QStringLiteral(NORVA_TEST_DATA_DIR "/ds_message/traslado/expected.xml")));
        const QString text = signer.SignXml(doc);
        const QString dir = QStringLiteral(NORVA_ARTIFACTS_DIR);
        QVERIFY(QDir().mkpath(dir));
        // As posted: ISO-8859-1 octets, so the file declares it.
        QVERIFY(test::TestPki::writeFile(dir + QStringLiteral("/signed_ds_message.xml"),
                                         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + text.toLatin1()));
        // All three files are written before the check, so a document that fails to verify is
        // still there to be examined.
        QVERIFY(test::TestPki::writeFile(dir + QStringLiteral("/signed_ds_message.cert.pem"), m_cert.pem()));
        QVERIFY(test::TestPki::writeFile(dir + QStringLiteral("/signed_ds_message.ca.pem"), m_pki->authority().pem()));
        const test::SignatureCheck check =
            test::verifyWithXmlsec1(dir + QStringLiteral("/signed_ds_message.xml"), m_caFile);
        QVERIFY2(check.valid, qPrintable(check.detail));
    }

    // A DS whose description, plates and names carried control characters:
    // the message the writer made of it signs and verifies.
    void messageOfPastedTextSignsAndVerifies()
    {
        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        XmlDocPtr doc = parse(readFile(QStringLiteral(NORVA_TEST_DATA_DIR "/ds_message/controles/expected.xml")));
        const QString text = signer.SignXml(doc);
        // A tab is a legal XML character and has to pass through signing unchanged, while the
        // signature covers it like any other text.
        QVERIFY(text.contains(QStringLiteral("<MERCADERIA>Repuestos para motores\t(12)</MERCADERIA>")));
        // The octets are Latin-1, so the declaration is needed: without it a parser would assume
        // UTF-8 and reject or misread letters above 127.
        const test::SignatureCheck check =
            test::verifyTextWithXmlsec1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + text.toLatin1(), m_caFile);
        QVERIFY2(check.valid, qPrintable(check.detail));
    }

    // The signed text of fixed documents, octet for octet as the signer has
    // always written it. The golden files hold it with the two texts that
    // depend on the key made for the run marked; they are rebuilt here from
    // the certificate and from an RSA signature of the golden SignedInfo.
    void signedTextMatchesGolden_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("issuerSerial");

        QTest::newRow("message") << "dae_ms" << "expected.xml" << false;
        // The same input serves this row and the next one; only the request for issuer and serial,
        // and with it the expected file, differs.
        QTest::newRow("comments, CDATA, namespaces, beyond Latin-1, old signature")
            << "mezcla" << "expected.xml" << false;
        QTest::newRow("issuer and serial") << "mezcla" << "expected_issuer_serial.xml" << true;
    }

    void signedTextMatchesGolden()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QFETCH(bool, issuerSerial);
        const QString dir = QStringLiteral(NORVA_TEST_DATA_DIR "/signer/") + folder + u'/';

        TX509Signer signer;
        QVERIFY(loadAndAssign(signer));
        // Replaces the assignment made by loadAndAssign, which never asks for issuer and serial.
        // The pointer is set because loadAndAssign has just succeeded.
        signer.AssignX509Certificate(*m_certificate, true, issuerSerial);
        XmlDocPtr doc = parse(readFile(dir + QStringLiteral("input.xml")));
        const QByteArray actual = signer.SignXml(doc).toUtf8();

        QByteArray golden = readFile(dir + expected);
        QVERIFY(golden.contains(kSignatureValueMark) && golden.contains(kCertificateMark));
        golden.replace(kCertificateMark, wrapped(m_cert.der().toBase64()));
        // SignedInfo on its own in canonical form: every namespace in scope
        // declared on it, the default first, then by prefix.
        const qsizetype from = golden.indexOf("<SignedInfo>");
        // Moves past the closing tag, so that the slice taken below includes it.
        const qsizetype to = golden.indexOf("</SignedInfo>") + qsizetype(strlen("</SignedInfo>"));
        QVERIFY(from > 0 && to > from);
        // Parsed only to learn which namespaces are in scope. The signature value is still a mark
        // at this point, which does no harm since it is plain text outside SignedInfo.
        const XmlDocPtr goldenDoc = parse(golden);
        QByteArray declarations;
        QMap<QByteArray, QByteArray> prefixed;
        // Last child of the root is Signature, its first child SignedInfo. This holds only because
        // there is no white space between the tags; the next line confirms it.
        xmlNode *signedInfo = xmlDocGetRootElement(goldenDoc.get())->last->children;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(signedInfo->name)), QByteArray("SignedInfo"));
        // Frees the array alone. The xmlNs entries in it belong to goldenDoc, which has to live as
        // long as they are read.
        const auto freeList = [](xmlNs **list) { xmlFree(list); };
        const std::unique_ptr<xmlNs *, decltype(freeList)> inScope(xmlGetNsList(goldenDoc.get(), signedInfo),
                                                                   freeList);
        // The array ends with a null entry, and the list itself is null when no namespace is in
        // scope.
        for (xmlNs **ns = inScope.get(); ns && *ns; ++ns) {
            const QByteArray uri(reinterpret_cast<const char *>((*ns)->href));
            // QMap iterates in key order, which gives the ordering by prefix that canonical form
            // requires, whatever order libxml2 returned.
            if ((*ns)->prefix)
                prefixed.insert(reinterpret_cast<const char *>((*ns)->prefix), uri);
            else
                declarations = " xmlns=\"" + uri + '"';
        }
        // With a default namespace D and a prefix p bound to U, the start tag becomes <SignedInfo
        // xmlns="D" xmlns:p="U">. A missing or misplaced declaration would change the signed
        // octets and so the whole signature value.
        for (auto it = prefixed.cbegin(); it != prefixed.cend(); ++it)
            declarations += " xmlns:" + it.key() + "=\"" + it.value() + '"';
        // The replacement works on the copy that mid returns; golden keeps its plain <SignedInfo>
        // tag, as the signer writes it.
        const QByteArray canonicalSignedInfo =
            golden.mid(from, to - from).replace("<SignedInfo>", "<SignedInfo" + declarations + '>');
        const QByteArray value = rsaSha1(m_cert.key, canonicalSignedInfo);
        // rsaSha1 returns an empty array on failure, which would otherwise show up only as a
        // confusing mismatch below.
        QVERIFY(!value.isEmpty());
        golden.replace(kSignatureValueMark, wrapped(value.toBase64()));

        QCOMPARE(actual, golden);
        QVERIFY(verified(actual));
    }

    void removeXmlDeclaration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("declaration") << "<?xml version=\"1.0\"?><a/>" << "<a/>";
        // The blanks around the declaration shrink to the one line feed expected before the root.
        QTest::newRow("after blanks") << "\n <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>" << "\n<a/>";
        QTest::newRow("none") << "<a/>" << "<a/>";
        // This instruction also begins with "<?xml", so testing for that prefix alone would remove
        // too much.
        QTest::newRow("stylesheet instruction") << "<?xml-stylesheet href=\"x\"?><a/>"
                                                << "<?xml-stylesheet href=\"x\"?><a/>";
        // Only a declaration at the start goes; the same characters further on are left alone.
        QTest::newRow("inside content") << "<a>&lt;?xml version</a><?xml version=\"1.0\"?>"
                                        << "<a>&lt;?xml version</a><?xml version=\"1.0\"?>";
    }

    void removeXmlDeclaration()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RemoveXmlDeclaration(text), expected);
    }

private:
    // Loads the certificate on first use and keeps it for later tests, so each new signer is given
    // the same object. It asks for the certificate element but not for issuer and serial; tests
    // that need those assign again.
    bool loadAndAssign(TX509Signer &signer)
    {
        if (!m_certificate) {
            m_certificate = std::make_unique<TX509Certificate>();
            if (!m_certificate->LoadByCommonName(kCommonName) || !m_certificate->HasPrivateKey())
                return false;
        }
        signer.AssignX509Certificate(*m_certificate, true, false);
        signer.SetAddX509Certificate(true);
        return true;
    }

    // Inclusive C14N 1.0 of the whole document, without comments. The null node set stands for all
    // nodes.
    static QByteArray canonical(xmlDoc *doc)
    {
        xmlChar *text = nullptr;
        const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &text);
        // Takes ownership at once, so the buffer from libxml2 is freed on either outcome.
        const common::XmlCharPtr owner(text);
        return size < 0 ? QByteArray() : QByteArray(reinterpret_cast<const char *>(text), size);
    }

    // Works like select but gives the local names of the matched nodes, in document order, so one
    // comparison covers presence, number and sequence of children.
    static QStringList elementNames(xmlDoc *doc, const char *expression)
    {
        QStringList names;
        xmlXPathContext *ctx = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
        xmlXPathRegisterNs(ctx, BAD_CAST "d", BAD_CAST "urn:norva:test:dae");
        xmlXPathObject *result = xmlXPathEvalExpression(BAD_CAST expression, ctx);
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                names << common::fromXmlChar(result->nodesetval->nodeTab[i]->name);
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(ctx);
        return names;
    }

    // Expects text in an encoding the document declares, or UTF-8 if it declares none; callers
    // convert the signed QString with toUtf8 for that reason.
    bool verified(const QByteArray &document) { return test::verifiedBothWays(document, m_caFile); }

    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    test::TestCertificate m_cert;
    // Holds the authority file and the PKCS#12 file, and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_caFile;
    QByteArray m_fixture;
    // Null until the first loadAndAssign; a member because it outlives the signers, which are
    // local to each test.
    std::unique_ptr<TX509Certificate> m_certificate;
    std::unique_ptr<test::ScopedPassPhrase> m_prompt;
};

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
NORVA_TEST_MAIN(X509SignerTest)
#include "x509_signer_test.moc"
