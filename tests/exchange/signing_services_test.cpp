/*
 * Drives the signing clients against a scripted HTTP server on this machine. Firmador_extermo
 * picks a service by number: 1 and 2 wrap the text in a SOAP call, 3 posts it as a form body or as
 * a file. A test scripts the answer first, makes the call, then checks both what came back and the
 * request the server recorded. Failures surface as SoapError or SignError, and which of the two is
 * part of the contract. The library guard made in initTestCase spans the whole run; servers and
 * signers belong to a single test.
 */
#include <common/settings.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>
#include <exchange/library_guard.h>
#include <exchange/signing_services.h>
#include <exchange/x509_signer.h>

#include "fakes/fake_http_server.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norva;
using namespace norva::exchange;

namespace {

// Carries a signature with a non-empty SignatureValue, which the refused documents below lack. It
// has no line breaks, so tests can compare it octet for octet with what the signer returns.
const QByteArray kSigned =
    "<DAE xmlns=\"urn:x\"><A>1</A><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/>"
    "<SignatureValue>QUJDRA==</SignatureValue></Signature></DAE>";

// Builds the envelope of a successful call. The value is escaped, so a signed document travels as
// text inside the return element: "<DAE>" goes out as "&lt;DAE&gt;" and the client gets the markup
// back when it parses the envelope.
QByteArray soapAnswer(const QByteArray &operation, const QByteArray &value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<ns:" + operation + "Response xmlns:ns=\"urn:r\"><ns:return>"
           + QString::fromUtf8(value).toHtmlEscaped().toUtf8() + "</ns:return></ns:" + operation
           + "Response></soapenv:Body></soapenv:Envelope>";
}

// The text goes in unescaped, so callers must pass plain words without markup characters.
QByteArray soapFault(const QByteArray &text)
{
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>" + text
           + "</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
}

// A DOCTYPE of ten levels of ten entities: &l9; names a billion characters.
QByteArray laughs()
{
    // l0 is the two letters "ha", l1 is ten references to l0 and so 20 characters, l2 is 200, and
    // l9 comes to two thousand million. The result stops after the DOCTYPE, so the caller appends
    // the root element.
    QByteArray doctype = "<!DOCTYPE r [<!ENTITY l0 \"ha\">";
    for (int level = 1; level <= 9; ++level)
        doctype += "<!ENTITY l" + QByteArray::number(level) + " \""
                   + QByteArray("&l" + QByteArray::number(level - 1) + ';').repeated(10) + "\">";
    return doctype + "]>";
}

// The one element of the request's SOAP body holding the input text.
QString inputOf(const QByteArray &envelope, QString *operationNamespace = nullptr)
{
    // The nodes belong to doc and are freed with it on return, so only strings leave the function.
    // The envelope must have a root element.
    common::XmlDocPtr doc = common::parseXml(envelope);
    // Skips text nodes to reach the first element under the root, which is taken as the Body; an
    // envelope with a Header before it would be misread. The operation must follow the Body tag
    // without blanks, because its first child is taken as it is.
    xmlNode *body = xmlDocGetRootElement(doc.get())->children;
    while (body && body->type != XML_ELEMENT_NODE)
        body = body->next;
    xmlNode *operation = body ? body->children : nullptr;
    if (operationNamespace && operation && operation->ns)
        *operationNamespace = common::fromXmlChar(operation->ns->href);
    return common::XmlNodeText(operation ? operation->children : nullptr);
}

// Builds a WSDL with two decoys: another service that has the wanted port name, and the wanted
// service with another port listed first. A client that matches just the service or just the port
// ends at an address on port 1 instead of the given location.
QByteArray wsdl(const QString &service, const QString &port, const QString &location)
{
    return QStringLiteral("<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" name=\"x\">"
                          "<service name=\"Otro\"><port name=\"%2\"><soap:address location=\"http://127.0.0.1:1/otro\"/>"
                          "</port></service>"
                          "<service name=\"%1\"><port name=\"Otro\"><soap:address location=\"http://127.0.0.1:1/x\"/></port>"
                          "<port name=\"%2\"><soap:address location=\"%3\"/></port></service></definitions>")
        .arg(service, port, location)
        .toUtf8();
}

} // namespace

// Qt Test runs a slot once for each row its _data twin adds, and QFETCH picks the columns by name,
// so a renamed column has to change in both.
class SigningServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        common::setProgramName("NORVA");
        m_guard = std::make_unique<LibraryGuard>();
    }

    // Releases the guard at the end of the run instead of leaving it to the destructor of the test
    // object.
    void cleanupTestCase() { m_guard.reset(); }

    // The two services differ in what they expect: the action of service 1 joins namespace and
    // operation with "#", while that of service 2 has no relation to its body namespace. The
    // quotes are part of the header value.
    void soapServicesGetTheTextOnOneLine_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("operationNamespace");
        QTest::newRow("service 1, RPC") << 1 << "\"urn:GetFirmaPortTypeIntf-IGetFirmaPortType#firmarArchivo\""
                                        << "urn:GetFirmaPortTypeIntf-IGetFirmaPortType";
        QTest::newRow("service 2, document") << 2 << "\"urn:firmarArchivo\"" << "http://src";
    }

    void soapServicesGetTheTextOnOneLine()
    {
        QFETCH(int, id);
        QFETCH(QString, action);
        QFETCH(QString, operationNamespace);
        test::FakeHttpServer server;
        server.enqueue(test::ScriptedAnswer{200, soapAnswer("firmarArchivo", kSigned), "text/xml", 0});
        TX509Signer signer;
        // The input has three CRLF pairs, one of them at the very end, and all are gone from the
        // text the server gets. The bare ampersand is not valid XML, so the text must travel as
        // escaped characters and not as markup.
        const QString result = signer.Firmador_extermo(id, server.baseUrl() + "/firma",
                                                       QStringLiteral("<DAE>\r\n<A>año & más</A>\r\n</DAE>\r\n"));
        QCOMPARE(result, QString::fromUtf8(kSigned));

        const test::RecordedRequest request = server.requests().first();
        QCOMPARE(request.path, QStringLiteral("/firma"));
        QCOMPARE(request.header("SOAPAction"), action);
        QCOMPARE(request.header("Content-Type"), QStringLiteral("text/xml; charset=utf-8"));
        QString ns;
        QCOMPARE(inputOf(request.body, &ns), QStringLiteral("<DAE><A>año & más</A></DAE>"));
        QCOMPARE(ns, operationNamespace);
    }

    // Each service reads its own setting. The setting here holds just the server part, and the
    // expected path is what the client adds to it.
    void emptyAddressUsesTheDefaultEndpoint_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("path");
        QTest::newRow("service 1") << 1 << "GetFirmaDefaultAddress" << "/ws2/firmador.exe/soap/IGetFirmaPortType";
        QTest::newRow("service 2") << 2 << "FirmaDefaultAddress" << "/firmador/services/Firma.FirmaHttpSoap11Endpoint/";
    }

    void emptyAddressUsesTheDefaultEndpoint()
    {
        QFETCH(int, id);
        QFETCH(QString, setting);
        QFETCH(QString, path);
        test::FakeHttpServer server;
        // The answer has to be a signed one although the result is ignored, or the call would
        // throw before the path is checked.
        server.enqueue(test::ScriptedAnswer{200, soapAnswer("firmarArchivo", kSigned), "text/xml", 0});
        // Must be written before the call, which looks the address up because the one passed to it
        // is empty.
        common::WriteIniSetting(QString(), "CONEXION", setting, server.baseUrl());
        TX509Signer signer;
        signer.Firmador_extermo(id, QString(), QStringLiteral("<DAE/>"));
        QCOMPARE(server.requests().first().path, path);
    }

    void formServicePostsBase64OfTheUrlEncodedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        // Blanks become "+", accents are encoded from their UTF-8 octets, as in ñ to %C3%B1, and
        // the final CRLF is dropped before encoding.
        QTest::newRow("blanks, markup, accents")
            << QStringLiteral("<A x=\"1\">a\u00F1o & m\u00E1s</A>\r\n")
            << QByteArray("%3CA+x%3D%221%22%3Ea%C3%B1o+%26+m%C3%A1s%3C%2FA%3E");
        // Reduced to the code page first: the euro is in it, omega is not.
        QTest::newRow("euro kept") << QStringLiteral("5\u20AC") << QByteArray("5%E2%82%AC");
        // The second character takes two UTF-16 units yet yields a single question mark, so the
        // reduction counts characters and not units: two characters in, two %3F out.
        QTest::newRow("outside the code page") << QStringLiteral("\u03A9\U0001F600") << QByteArray("%3F%3F");
    }

    void formServicePostsBase64OfTheUrlEncodedText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        test::FakeHttpServer server;
        server.enqueue(test::ScriptedAnswer{200, kSigned, "text/xml", 0});
        TX509Signer signer;
        const QString result = signer.Firmador_extermo(3, server.baseUrl() + "/firmar", text);
        QCOMPARE(result, QString::fromUtf8(kSigned));
        // Base64 is applied to the percent-encoded text, and the line end is added after it. For
        // the euro row "5%E2%82%AC" is posted as "NSVFMiU4MiVBQw==" and CRLF.
        QCOMPARE(server.requests().first().body, encoded.toBase64() + "\r\n");
    }

    // For services 1 and 2 a fault or an error status is a SoapError, and a proper answer without
    // a signature is a SignError. Service 3 reports both cases as SignError.
    void nothingUnsignedIsEverReturned_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error"); // "sign" or "soap"
        QTest::newRow("1: SOAP fault") << 1 << 500 << soapFault("certificado vencido") << "soap";
        QTest::newRow("1: not signed") << 1 << 200 << soapAnswer("firmarArchivo", "<DAE><A>1</A></DAE>") << "sign";
        QTest::newRow("2: error text") << 2 << 200 << soapAnswer("firmarArchivo", "ERROR: sin clave") << "sign";
        QTest::newRow("2: error status") << 2 << 503 << QByteArray("busy") << "soap";
        QTest::newRow("3: error status with page") << 3 << 500 << QByteArray("<html>error</html>") << "sign";
        QTest::newRow("3: page without signature") << 3 << 200 << QByteArray("<html>error</html>") << "sign";
        QTest::newRow("3: empty answer") << 3 << 200 << QByteArray() << "sign";
        // The Signature element and its namespace are right, so the empty value alone has to cause
        // the refusal.
        QTest::newRow("3: signature without value")
            << 3 << 200
            << QByteArray("<a><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue/></Signature></a>")
            << "sign";
        // These two rows script an answer that would be accepted, which leaves the service number
        // as the sole reason to refuse.
        QTest::newRow("no service 0") << 0 << 200 << kSigned << "sign";
        QTest::newRow("no service 4") << 4 << 200 << kSigned << "sign";
    }

    void nothingUnsignedIsEverReturned()
    {
        QFETCH(int, id);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        test::FakeHttpServer server;
        server.setDefaultAnswer(test::ScriptedAnswer{status, answer, "text/xml", 0});
        TX509Signer signer;
        // The macro needs the exception type at compile time, so the row carries a word and the
        // test branches on it.
        if (error == QLatin1String("soap"))
            QVERIFY_THROWS_EXCEPTION(SoapError, signer.Firmador_extermo(id, server.baseUrl() + "/f", "<DAE/>"));
        else
            QVERIFY_THROWS_EXCEPTION(SignError, signer.Firmador_extermo(id, server.baseUrl() + "/f", "<DAE/>"));
        // An unknown service number must be refused before anything is sent, so the text does not
        // leave the machine.
        if (id < 1 || id > 3)
            QVERIFY(server.requests().isEmpty());
    }

    void wsdlNamesTheEndpoint_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("where"); // "http", "file" or "default"
        QTest::newRow("service 1, WSDL over http") << 1 << "http";
        QTest::newRow("service 1, default WSDL document") << 1 << "default";
        QTest::newRow("service 2, WSDL file") << 2 << "file";
    }

    void wsdlNamesTheEndpoint()
    {
        QFETCH(int, id);
        QFETCH(QString, where);
        test::FakeHttpServer server;
        // These are the names the client searches for in the WSDL; they differ per service and
        // must match exactly for the address to be found.
        const QString service = id == 1 ? QStringLiteral("IGetFirmaPortTypeservice") : QStringLiteral("Firma");
        const QString port = id == 1 ? QStringLiteral("IGetFirmaPortTypePort") : QStringLiteral("FirmaHttpSoap11Endpoint");
        const QByteArray document = wsdl(service, port, server.baseUrl() + QStringLiteral("/servicio"));
        QTemporaryDir dir;
        QString addr;
        if (where == QLatin1String("file")) {
            addr = dir.filePath(QStringLiteral("correo.xml"));
            // The file closes at the end of this block, which flushes it before the client opens
            // it. The folder lives until the test ends.
            QFile file(addr);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
        } else {
            // Queued ahead of the SOAP answer, because the client fetches the WSDL first and posts
            // to the address found in it afterwards.
            server.enqueue(test::ScriptedAnswer{200, document, "text/xml", 0});
            if (where == QLatin1String("http"))
                addr = server.baseUrl() + QStringLiteral("/wsdl");
            else
                common::WriteIniSetting(QString(), "CONEXION", "GetFirmaDefaultAddress", server.baseUrl());
        }
        server.enqueue(test::ScriptedAnswer{200, soapAnswer("firmarArchivo", kSigned), "text/xml", 0});
        const QString signedText = id == 1 ? ClienteGetFirma(true, addr)->firmarArchivo(QStringLiteral("<DAE/>"))
                                           : ClienteFirma(true, addr)->firmarArchivo(QStringLiteral("<DAE/>"));
        QCOMPARE(signedText, QString::fromUtf8(kSigned));
        const QList<test::RecordedRequest> requests = server.requests();
        // This path appears nowhere but in the location of the WSDL, so reaching it proves that
        // the address was read from there.
        QCOMPARE(requests.last().path, QStringLiteral("/servicio"));
        // With an empty address the WSDL is fetched under "wsdl/", not under the "soap/" path that
        // a direct call uses by default.
        if (where == QLatin1String("default"))
            QCOMPARE(requests.first().path, QStringLiteral("/ws2/firmador.exe/wsdl/IGetFirmaPortType"));
    }

    void wsdlWithoutThePortRaises_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("other port only") << 200 << wsdl("IGetFirmaPortTypeservice", "Otro", "http://127.0.0.1:1/a");
        QTest::newRow("not found") << 404 << QByteArray("<html/>");
        QTest::newRow("document type") << 200 << QByteArray("<!DOCTYPE d [<!ENTITY e \"x\">]><definitions/>");
    }

    void wsdlWithoutThePortRaises()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, document);
        test::FakeHttpServer server;
        server.setDefaultAnswer(test::ScriptedAnswer{status, document, "text/xml", 0});
        // The error comes from making the client, before any operation is called on it.
        QVERIFY_THROWS_EXCEPTION(SoapError, ClienteGetFirma(true, server.baseUrl() + "/wsdl"));
        // One request means that a bad WSDL is neither fetched again nor replaced by a post to
        // some default address.
        QCOMPARE(server.requests().size(), 1);
    }

    void fileFormPostsTheOctetsAsAFile_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("named") << "mensaje.xml" << "mensaje.xml";
        QTest::newRow("unnamed becomes File") << "" << "File";
    }

    void fileFormPostsTheOctetsAsAFile()
    {
        QFETCH(QString, filename);
        QFETCH(QString, sentName);
        test::FakeHttpServer server;
        server.enqueue(test::ScriptedAnswer{200, kSigned, "text/xml", 0});
        TX509Signer signer;
        // These octets are ISO-8859-1 with a CRLF inside. Unlike the text form, the file form must
        // leave both as they are: no recoding and no joining of lines.
        const QByteArray octets("<DAE>\r\n<A>a\xF1o</A></DAE>");
        QCOMPARE(signer.Firmador_extermo(3, server.baseUrl() + "/firmar", filename, octets), QString::fromUtf8(kSigned));
        const QList<test::RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        const test::RecordedRequest &request = requests.first();
        QCOMPARE(request.form.size(), 2);
        // The file is the last of the two form parts. An empty name is sent as "File", so the part
        // has a file name in either case.
        QCOMPARE(request.form.last().fileName, sentName);
        QCOMPARE(request.form.last().content, octets);
    }

    void fileFormNeverReturnsUnsigned_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // The answer is a signed document, so the status of 500 alone must refuse it.
        QTest::newRow("3: error status") << 3 << 500 << kSigned;
        QTest::newRow("3: answer without signature") << 3 << 200 << QByteArray("<DAE><A>1</A></DAE>");
        QTest::newRow("3: empty answer") << 3 << 200 << QByteArray();
        QTest::newRow("service 1 takes no file") << 1 << 200 << kSigned;
        QTest::newRow("service 2 takes no file") << 2 << 200 << kSigned;
        QTest::newRow("no service 0") << 0 << 200 << kSigned;
    }

    void fileFormNeverReturnsUnsigned()
    {
        QFETCH(int, id);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        test::FakeHttpServer server;
        server.setDefaultAnswer(test::ScriptedAnswer{status, answer, "text/xml", 0});
        TX509Signer signer;
        QVERIFY_THROWS_EXCEPTION(SignError, signer.Firmador_extermo(id, server.baseUrl() + "/f", "m.xml", "<DAE/>"));
        // Just service 3 accepts a file; for other numbers the call has to fail before it posts.
        if (id != 3)
            QVERIFY(server.requests().isEmpty());
    }

    // With the exchange libraries started: an answer with a document type
    // (here the "billion laughs") is refused at once, never expanded.
    void answerWithDocumentTypeRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("service 1") << 1;
        QTest::newRow("service 2") << 2;
        QTest::newRow("service 3") << 3;
    }

    void answerWithDocumentTypeRefused()
    {
        // soapAnswer escapes the ampersand, so the reference is restored afterwards, and the XML
        // declaration is cut because it may not follow a DOCTYPE. For service 3 the real signature
        // is moved into the new document, so that a lack of signature cannot be the reason for the
        // refusal.
        QFETCH(int, id);
        // The envelope of the SOAP services, or the signed document of the form service.
        const QByteArray answer =
            id == 3 ? laughs() + "<DAE><A>&l9;</A>" + kSigned.mid(kSigned.indexOf("<Signature")).replace("</DAE>", "")
                          + "</DAE>"
                    : laughs() + soapAnswer("firmarArchivo", "&l9;").replace("&amp;l9;", "&l9;")
                          .replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "");
        test::FakeHttpServer server;
        server.setDefaultAnswer(test::ScriptedAnswer{200, answer, "text/xml", 0});
        TX509Signer signer;
        // Uses try instead of the macro because the message counts here: it must name the document
        // type, or the call might have failed for another reason.
        try {
            signer.Firmador_extermo(id, server.baseUrl() + "/f", "<DAE/>");
            QFAIL("the answer was read");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("document type declaration")), e.what());
        }
    }

    void serviceThatCannotBeReached()
    {
        int port;
        {
            // Lends a port number that was just in use. The server closes at the end of the block,
            // so a later connection finds nobody listening.
            test::FakeHttpServer gone;
            port = gone.port();
        }
        const QString addr = QStringLiteral("http://127.0.0.1:%1/f").arg(port);
        TX509Signer signer;
        QVERIFY_THROWS_EXCEPTION(SoapError, signer.Firmador_extermo(1, addr, "<DAE/>"));
        QVERIFY_THROWS_EXCEPTION(SoapError, signer.Firmador_extermo(2, addr, "<DAE/>"));
        QVERIFY_THROWS_EXCEPTION(SignError, signer.Firmador_extermo(3, addr, "<DAE/>"));
    }

    void otherOperations()
    {
        test::FakeHttpServer server;
        // The answers are queued in the order of the two calls below. Neither is signed, which
        // shows that these operations hand back the text without looking for a signature.
        server.enqueue(test::ScriptedAnswer{200, soapAnswer("decirHola", "Hola Ana"), "text/xml", 0});
        server.enqueue(test::ScriptedAnswer{200, soapAnswer("Crear_Parametros", "listo"), "text/xml", 0});
        QCOMPARE(ClienteFirma(server.baseUrl())->decirHola("Ana"), QStringLiteral("Hola Ana"));
        QCOMPARE(ClienteGetFirma(server.baseUrl())->Crear_Parametros("x", "y"), QStringLiteral("listo"));
        QCOMPARE(server.requests().at(1).header("SOAPAction"),
                 QStringLiteral("\"urn:GetFirmaPortTypeIntf-IGetFirmaPortType#Crear_Parametros\""));
    }

private:
    std::unique_ptr<LibraryGuard> m_guard;
};

NORVA_TEST_MAIN(SigningServicesTest)
#include "signing_services_test.moc"
