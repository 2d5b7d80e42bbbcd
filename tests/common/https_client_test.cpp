/*
 * Runs THttpsClient against local servers, a local proxy and a request capture, and checks the
 * octets sent, the text read back and the way failures are reported. Settings reach the client
 * through RegistryStore, which each test starts with an empty configuration folder; values and
 * trusted roots are set first and the client is created afterwards. A failed transfer shows as
 * status 0 with an empty answer, whereas an HTTP error status keeps its body. The exception is
 * GetStream, which leaves the earlier status in place.
 */
#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/text_routines.h>
#include <common/xml/xml_nodes.h>

#include "fakes/fake_http_server.h"
#include "fakes/hostile_http_server.h"
#include "fakes/local_proxy.h"
#include "fakes/test_pki.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norva;
using namespace norva::common;

namespace {

const QString kProxy = kProxyKey.toString();
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");

// Tests call this before creating the client. The value names, AUTENTICATION included, have to
// match letter for letter those that firstClientCreatesTheProxyKey finds in a new key.
void setProxy(const QString &host, int port, int authentication, const QString &user, const QString &password)
{
    RegistryStore store;
    store.writeString(kProxy, "HOST", host);
    store.writeInt(kProxy, "PORT", port);
    store.writeInt(kProxy, "AUTENTICATION", authentication);
    store.writeString(kProxy, "USER", user);
    store.writeString(kProxy, "PASS", password);
}

test::ScriptedAnswer ok(const QByteArray &body = "hola")
{
    return test::ScriptedAnswer{200, body, QStringLiteral("text/plain"), 0};
}

} // namespace

// Test data columns keep their values by meta type, so Framing is declared as one for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(norva::test::Framing)

class HttpsClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. libcurl's global set-up has to come before any client, and
    // proxy variables inherited from the shell would otherwise change the route of the requests.
    void initTestCase()
    {
        setProgramName("NORVA");
        m_curl = std::make_unique<CurlGlobal>();
        norva::test::clearProxyEnvironment();
    }

    // Runs before each test function and again before each data row, so limits or proxy values
    // written by one row do not reach the next. Assigning the new folder deletes the previous one.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        setTrustedRootsFile(QString());
    }

    // Runs even when a check has failed and left the test function early, which is why the proxy
    // variables are removed here and not at the end of the tests that set them.
    void cleanup()
    {
        for (const char *name : {"http_proxy", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        setTrustedRootsFile(QString());
    }

    void firstClientCreatesTheProxyKey()
    {
        // Creating the client is enough to write the defaults; no request is made in this test.
        THttpsClient client;
        RegistryStore store;
        QCOMPARE(store.valueNames(kProxy).size(), 5);
        for (const char *name : {"HOST", "USER", "PASS"}) {
            // Kind and content are checked separately: the value has to exist as text although it
            // is empty, which differs from a missing value, read as an empty optional.
            QCOMPARE(store.valueKind(kProxy, name), std::optional<ValueKind>(ValueKind::Text));
            QCOMPARE(store.readString(kProxy, name), std::optional<QString>(QString()));
        }
        for (const char *name : {"PORT", "AUTENTICATION"})
            QCOMPARE(store.readInt(kProxy, name), std::optional<qint32>(0));
        QVERIFY(client.proxy().host.isEmpty());
        // And the two time limits and the answer's size limit, with their defaults.
        QCOMPARE(store.readInt(kUserKey, "HTTPCONNECTTIMEOUT"), std::optional<qint32>(kDefaultConnectTimeout));
        QCOMPARE(store.readInt(kUserKey, "HTTPTIMEOUT"), std::optional<qint32>(kDefaultTimeout));
        // Written out as 64 * 1024 * 1024 = 67108864 octets, so a change of the default constant
        // shows up as a failure here.
        QCOMPARE(store.readInt(kUserKey, "HTTPMAXANSWER"), std::optional<qint32>(64 * 1024 * 1024));
        QCOMPARE(client.maxAnswer(), 64 * 1024 * 1024);
    }

    void emptyHostGoesDirect()
    {
        // Port, kind, user and password are filled in to show that an empty host alone turns the
        // proxy off.
        setProxy(QString(), 3128, 1, "user", "secret");
        // Not even the environment's proxy (a dead one here) is used.
        qputenv("http_proxy", "http://127.0.0.1:9");
        test::FakeHttpServer server;
        server.enqueue(ok());
        THttpsClient client;
        QVERIFY(client.proxy().host.isEmpty());
        QCOMPARE(client.Get(server.baseUrl() + "/x"), QStringLiteral("hola"));
        QCOMPARE(client.httpRes, 200);
        // A proxy adds Via to what it forwards, so its absence shows that the request came
        // directly.
        QVERIFY(server.requests().first().header("Via").isEmpty());
    }

    void proxySettingsAreUsed_data()
    {
        QTest::addColumn<bool>("proxyAsks");
        QTest::addColumn<int>("authentication");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passes");

        QTest::newRow("open proxy") << false << 0 << QString() << true;
        QTest::newRow("Basic") << true << 1 << "s3creto" << true;
        // Differs from the row above in the password alone, so the refusal can only come from the
        // credentials.
        QTest::newRow("Basic, wrong password") << true << 1 << "otra" << false;
        // The password is right, but kind 0 means that it is not offered to the proxy.
        QTest::newRow("none configured") << true << 0 << "s3creto" << false;
        QTest::newRow("unknown kind: curl's default (Basic)") << true << 7 << "s3creto" << true;
    }

    void proxySettingsAreUsed()
    {
        QFETCH(bool, proxyAsks);
        QFETCH(int, authentication);
        QFETCH(QString, password);
        QFETCH(bool, passes);
        // An empty user makes an open proxy; with "agente" it demands that user and the password
        // "s3creto".
        test::LocalProxy proxy(proxyAsks ? QStringLiteral("agente") : QString(), QStringLiteral("s3creto"));
        QVERIFY2(proxy.isRunning(), qPrintable(proxy.failure()));
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok());
        setProxy(QStringLiteral("127.0.0.1"), proxy.port(), authentication, QStringLiteral("agente"), password);
        // A NO_PROXY naming the server does not bypass the configured proxy.
        qputenv("no_proxy", "127.0.0.1,localhost");

        THttpsClient client;
        QCOMPARE(client.proxy().port, proxy.port());
        QCOMPARE(client.proxy().authentication, authentication);
        QCOMPARE(client.proxy().user, QStringLiteral("agente"));
        QCOMPARE(client.proxy().password, password);
        client.Get(server.baseUrl() + "/via");
        // The proxy refuses with 407 (or 401, as tinyproxy does for a wrong password).
        QCOMPARE(client.httpRes == 200, passes);
        QVERIFY(client.httpRes == 200 || client.httpRes == 401 || client.httpRes == 407);
        if (passes) {
            QCOMPARE(server.requests().size(), 1);
            QVERIFY(server.requests().first().header("Via").contains("norva-test-proxy"));
        } else {
            // After a refusal the client must not fall back to a direct connection, which the
            // server would have recorded.
            QVERIFY(server.requests().isEmpty());
        }
    }

    void errorStatusIsReportedNotThrown()
    {
        test::FakeHttpServer server;
        server.enqueue(test::ScriptedAnswer{404, "<h1>no hay</h1>", QStringLiteral("text/html"), 0});
        THttpsClient client;
        // A 404 is still an answer: the body comes back as text and the status goes to httpRes,
        // without an exception.
        QCOMPARE(client.Post(server.baseUrl() + "/falta", QByteArray("x")), QStringLiteral("<h1>no hay</h1>"));
        QCOMPARE(client.httpRes, 404);
    }

    void noServerGivesStatusZero()
    {
        // The inner scope shuts the server down again, leaving a port that was valid a moment ago
        // and on which nobody listens now.
        int port;
        {
            test::FakeHttpServer gone;
            port = gone.port();
        }
        THttpsClient client;
        QCOMPARE(client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
        QCOMPARE(client.httpRes, 0);
        QVERIFY(!client.errorText().isEmpty());
        // Only http and https.
        client.Get(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(client.httpRes, 0);
        // The content of a local file must not turn up as an answer either.
        QVERIFY(client.OutputStream().isEmpty());
    }

    void headerStep_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringList{"X-Uno: valor"} << "X-Uno" << "valor";
        // The line is cut at its colons into "X-Dos", "a" and "b", and only the first two pieces
        // are used, so the value sent is "a".
        QTest::newRow("second colon cuts") << QStringList{"X-Dos: a:b"} << "X-Dos" << "a";
        // Quotes protect the colon from the cut and are themselves removed, so the server receives
        // a:b.
        QTest::newRow("quoted colon stays") << QStringList{"X-Tres: \"a:b\""} << "X-Tres" << "a:b";
        QTest::newRow("blanks trimmed") << QStringList{"  X-Cuatro  :  v  "} << "X-Cuatro" << "v";
    }

    void headerStep()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, name);
        QFETCH(QString, value);
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok());
        THttpsClient client;
        client.Headers = lines;
        // Set together with Headers to show that lines given there and the dedicated fields travel
        // in the same request.
        client.SoapAction = QStringLiteral("urn:accion");
        client.Authorization = QStringLiteral("Bearer abc");
        client.Get(server.baseUrl() + "/h");
        QCOMPARE(client.httpRes, 200);
        const test::RecordedRequest request = server.requests().first();
        QCOMPARE(request.header(name), value);
        QCOMPARE(request.header("SOAPAction"), QStringLiteral("urn:accion"));
        QCOMPARE(request.header("Authorization"), QStringLiteral("Bearer abc"));
    }

    void lineBreakInAHeaderRefusesTheRequest_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("Headers line") << "Headers";
        QTest::newRow("SOAPAction") << "SoapAction";
        QTest::newRow("Authorization") << "Authorization";
        QTest::newRow("user agent") << "UserAgent";
        QTest::newRow("content type") << "ContentType";
    }

    void lineBreakInAHeaderRefusesTheRequest()
    {
        QFETCH(QString, field);
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok());
        THttpsClient client;
        // This holds a full CR LF, which would begin a header line of its own. Authorization below
        // gets a lone LF and ContentType a lone CR, so either character is enough for a refusal.
        const QString bad = QStringLiteral("x\r\nX-Injected: 1");
        if (field == QLatin1String("Headers"))
            client.Headers << QStringLiteral("X-Bad: ") + bad;
        else if (field == QLatin1String("SoapAction"))
            client.SoapAction = bad;
        else if (field == QLatin1String("Authorization"))
            client.Authorization = QStringLiteral("Basic\nabc");
        else if (field == QLatin1String("UserAgent"))
            client.UserAgent = bad;
        else
            client.ContentType = QStringLiteral("text/xml\r");
        QCOMPARE(client.Post(server.baseUrl() + "/p", QByteArray("cuerpo")), QString());
        QCOMPARE(client.httpRes, 0);
        QVERIFY2(client.errorText().contains(QStringLiteral("line break")), qPrintable(client.errorText()));
        // The check comes before anything is sent, so the server sees no request at all.
        QVERIFY(server.requests().isEmpty());
    }

    void postFileIsAWebFormBuiltInMemory_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("name only") << "MS.xml";
        QTest::newRow("with a folder") << "/tmp/carpeta/MS.xml";
        // The backslash counts as a folder separator on every platform; all three rows have to
        // yield "MS.xml".
        QTest::newRow("with a Windows folder") << "c:\\temp\\MS.xml";
    }

    void postFileIsAWebFormBuiltInMemory()
    {
        QFETCH(QString, fileName);
        QTemporaryDir temp;
        // Both variables point at an empty folder, so a temporary file left behind while building
        // the form would be found by the last check.
        qputenv("TEMP", temp.path().toLocal8Bit());
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok("recibido"));
        THttpsClient client;
        client.UserAgent = QStringLiteral("Tramacorp");
        client.ContentType = QStringLiteral("text/xml;charset=ISO-8859-1");
        // The octet f1 is not valid UTF-8 in this place, so any conversion to text and back as
        // UTF-8 would damage it. The final CR LF belongs to the content and has to survive too.
        const QByteArray body("<DAE>a\xf1o</DAE>\r\n");
        QCOMPARE(client.PostFile(server.baseUrl() + "/soap/asMS.exe", body, fileName), QStringLiteral("recibido"));
        QCOMPARE(client.httpRes, 200);
        qunsetenv("TEMP");
        qunsetenv("TMPDIR");

        const test::RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QStringLiteral("POST"));
        // The client's own ContentType must not replace this one: the server needs the boundary it
        // carries to split the form.
        QVERIFY(request.header("Content-Type").startsWith(QStringLiteral("multipart/form-data; boundary=")));
        QCOMPARE(request.header("User-Agent"), QStringLiteral("Tramacorp"));
        // libcurl can add Expect: 100-continue to a post by itself and then wait for the server's
        // consent; here it has to be absent.
        QVERIFY(request.header("Expect").isEmpty());
        QCOMPARE(request.form.size(), 2);
        QCOMPARE(request.part("upload")->content, QByteArray("Upload"));
        QVERIFY(request.part("upload")->fileName.isEmpty());
        // The equals sign is part of the field's name; "upload" and "upload=Upload" are two
        // separate fields.
        const test::FormPart *file = request.part("upload=Upload");
        QVERIFY(file);
        QCOMPARE(file->fileName, QStringLiteral("MS.xml"));
        QCOMPARE(file->content, body);
        // libcurl gives a part with a file name a content type unless told otherwise, so this one
        // has to be suppressed.
        QVERIFY(file->contentType.isEmpty());
        QVERIFY(QDir(temp.path()).isEmpty());
    }

    // Compares the form octet by octet, since a parsed form does not show the order of the parts,
    // the quoting or the line ends.
    void postFileOnTheWire()
    {
        test::RawRequestCapture capture;
        THttpsClient client;
        client.UserAgent = QStringLiteral("Tramacorp");
        client.ContentType = QStringLiteral("text/xml;charset=ISO-8859-1");
        client.PostFile(capture.baseUrl() + "/soap/asMS.exe", QByteArray("<a/>\r\n"), QStringLiteral("MS.xml"));
        QCOMPARE(client.httpRes, 200);
        const QByteArray wire = capture.request();
        // The first blank line ends the header. Its four octets, CR LF CR LF, belong to neither
        // half, hence split + 4 below.
        const qsizetype split = wire.indexOf("\r\n\r\n");
        const QByteArray head = wire.left(split);
        const QByteArray form = wire.mid(split + 4);
        // The boundary changes with each request, so it is read from the header: skip the 9
        // characters of "boundary=" and stop at the next CR.
        const QByteArray boundary = head.mid(head.indexOf("boundary=") + 9).split('\r').first();
        QVERIFY(head.startsWith("POST /soap/asMS.exe HTTP/1.1\r\n"));
        QVERIFY(head.contains("\r\nUser-Agent: Tramacorp\r\n"));
        QVERIFY(!head.contains("Expect:"));
        QVERIFY(!head.contains("text/xml"));
        // The content "<a/>\r\n" keeps its own line end and the delimiter brings another, so two
        // stand in a row before the last boundary.
        QCOMPARE(form, "--" + boundary + "\r\n"
                           "Content-Disposition: form-data; name=\"upload\"\r\n\r\n"
                           "Upload\r\n"
                           "--" + boundary + "\r\n"
                           "Content-Disposition: form-data; name=\"upload=Upload\"; filename=\"MS.xml\"\r\n\r\n"
                           "<a/>\r\n\r\n"
                           "--" + boundary + "--\r\n");
    }

    void postOfLinesEndsEachWithCrLf()
    {
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok());
        THttpsClient client;
        client.ContentType = QStringLiteral("text/plain");
        // The last line gets its CR LF as well, giving "uno\r\na\xf1o\r\n", while the Put of a
        // single text below adds nothing.
        client.Post(server.baseUrl() + "/l", QStringList{QStringLiteral("uno"), QStringLiteral("año")});
        client.Put(server.baseUrl() + "/l", QStringLiteral("tres"));
        const QList<test::RecordedRequest> requests = server.requests();
        QCOMPARE(requests.at(0).body, QByteArray("uno\r\na\xf1o\r\n"));
        QCOMPARE(requests.at(0).header("Content-Type"), QStringLiteral("text/plain"));
        QCOMPARE(requests.at(1).method, QStringLiteral("PUT"));
        QCOMPARE(requests.at(1).body, QByteArray("tres"));
    }

    void textBodyForms_data()
    {
        // QTEST reads the method and body columns by name at the end of the test; only form is
        // fetched beforehand.
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("form");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("Post of a text ends it with CR LF") << "POST" << 0 << QByteArray("tres\r\n");
        QTest::newRow("Put of lines ends each with CR LF") << "PUT" << 1 << QByteArray("uno\r\na\xf1o\r\n");
        // The length 5 is needed because the last octet is a null, at which the constructor would
        // otherwise stop.
        QTest::newRow("Put of octets sends them as they are") << "PUT" << 2 << QByteArray("a\xf1o\n\x00", 5);
        QTest::newRow("Put of a text adds nothing") << "PUT" << 3 << QByteArray("tres");
    }

    void textBodyForms()
    {
        QFETCH(int, form);
        test::FakeHttpServer server;
        server.enqueue(test::ScriptedAnswer{201, "hecho", QStringLiteral("text/plain"), 0});
        THttpsClient client;
        const QString url = server.baseUrl() + "/t";
        QString answer;
        // The type of the argument selects the overload: a text, a list of lines or octets. Post
        // and Put differ only in how they treat a single text.
        switch (form) {
        case 0: answer = client.Post(url, QStringLiteral("tres")); break;
        case 1: answer = client.Put(url, QStringList{QStringLiteral("uno"), QStringLiteral("año")}); break;
        case 2: answer = client.Put(url, QByteArray("a\xf1o\n\x00", 5)); break;
        default: answer = client.Put(url, QStringLiteral("tres")); break;
        }
        QCOMPARE(answer, QStringLiteral("hecho"));
        QCOMPARE(client.httpRes, 201);
        // value(0) yields an empty request when none arrived, so the comparisons fail instead of
        // reading past the list.
        const test::RecordedRequest request = server.requests().value(0);
        QTEST(request.method, "method");
        QTEST(request.body, "body");
    }

    // The stream is the client's own buffer: rewound on each call, overwritten
    // by the next, and it leaves the status of the request before alone.
    void getStreamKeepsTheStatusAndReusesItsBuffer()
    {
        test::FakeHttpServer server;
        server.enqueue(test::ScriptedAnswer{404, "falta", QStringLiteral("text/plain"), 0});
        server.enqueue(ok(QByteArray("primero\xf1")));
        server.enqueue(test::ScriptedAnswer{500, "x", QStringLiteral("text/plain"), 0});
        THttpsClient client;
        // Leaves 404 in httpRes, a value that neither stream answer below (200 and 500) could
        // produce.
        client.Get(server.baseUrl() + "/a");
        QCOMPARE(client.httpRes, 404);

        QIODevice &first = client.GetStream(server.baseUrl() + "/b");
        QCOMPARE(client.httpRes, 404);
        QCOMPARE(first.pos(), 0);
        // The stream hands out raw octets: f1 arrives undecoded.
        QCOMPARE(first.readAll(), QByteArray("primero\xf1"));

        QIODevice &second = client.GetStream(server.baseUrl() + "/c");
        // Both references name the same device, so the first answer has to be read before the next
        // call replaces it.
        QCOMPARE(&second, &first);
        QCOMPARE(second.pos(), 0);
        // Being shorter than the first answer, "x" would show any remainder left in the buffer.
        QCOMPARE(second.readAll(), QByteArray("x"));
        QCOMPARE(client.httpRes, 404);
        QCOMPARE(server.requests().value(2).method, QStringLiteral("GET"));
    }

    void textBodiesAreWrittenInWindows1252()
    {
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok());
        THttpsClient client;
        // The euro sign becomes 80, the en dash 96 and the n with tilde f1. Omega has no place in
        // the code page and becomes a question mark.
        client.Post(server.baseUrl() + "/l", QStringList{QStringLiteral("\u20AC 1 \u2013 \u00F1 \u03A9")});
        client.Put(server.baseUrl() + "/l", QStringLiteral("\u201Cs\u00ED\u201D"));
        const QList<test::RecordedRequest> requests = server.requests();
        QCOMPARE(requests.at(0).body, QByteArray("\x80 1 \x96 \xf1 ?\r\n"));
        // The curly quotes become 93 and 94, octets that are control characters in ISO-8859-1, so
        // this tells the two code pages apart.
        QCOMPARE(requests.at(1).body, QByteArray("\x93s\xed\x94"));
    }

    void answersAreReadInWindows1252_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("xmlCleaned");
        // The octets c3 91 are read one by one as U+00C3 and U+2018, not as one letter; the
        // cleaners then turn that pair into "N".
        QTest::newRow("UTF-8 N tilde") << QByteArray("\xc3\x91") << QStringLiteral("\u00C3\u2018") << "N" << "N";
        // The literal is split after b1 because the following "a" would otherwise be read as
        // another hexadecimal digit of the escape.
        QTest::newRow("UTF-8 accents") << QByteArray("Se\xc3\xb1" "alizaci\xc3\xb3n") << QStringLiteral("Se\u00C3\u00B1alizaci\u00C3\u00B3n")
                                       << "Senalizacion" << "Senalizacion";
        // The cleaners reduce the accented letters to N and n but keep the euro sign.
        QTest::newRow("Windows-1252 text") << QByteArray("\x80 \xd1u\xf1oa") << QStringLiteral("\u20AC \u00D1u\u00F1oa")
                                           << QStringLiteral("\u20AC Nunoa") << QStringLiteral("\u20AC Nunoa");
    }

    // What a server answers reaches the text cleaners as the code page reads it.
    void answersAreReadInWindows1252()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        test::FakeHttpServer server;
        server.setDefaultAnswer(ok(answer));
        THttpsClient client;
        QCOMPARE(client.Get(server.baseUrl() + "/a"), text);
        QCOMPARE(client.OutputString(), text);
        // OutputStream keeps the octets as received, while OutputString holds the decoded text.
        QCOMPARE(client.OutputStream(), answer);
        QTEST(CleanText(client.OutputString(), 0), "cleaned");
        QTEST(XmlCleanText(client.OutputString(), 0), "xmlCleaned");
    }

    void getIntoBytesAndServerCredentials()
    {
        test::FakeHttpServer server;
        // Null and ff octets must reach the caller's array unchanged, so the length is given
        // explicitly here too.
        server.enqueue(ok(QByteArray("\x00\x01\xff", 3)));
        THttpsClient client;
        QVERIFY(QDir().mkpath(QDir::currentPath()));
        QFile ini(QStringLiteral("ADUANA.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[CONFIG]\r\nUSER=aduana\r\nPASS=clave\r\n");
        // Closing writes the buffered text to disk before SetDnaPass needs it.
        ini.close();
        client.SetDnaPass();
        QByteArray bytes;
        client.Get(server.baseUrl() + "/f", bytes);
        QCOMPARE(bytes, QByteArray("\x00\x01\xff", 3));
        // Basic credentials are the Base64 form of user, colon and password, here aduana:clave
        // from the [CONFIG] section.
        QCOMPARE(server.requests().first().header("Authorization"),
                 QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("aduana:clave").toBase64()));
        ini.remove();
    }

    void tlsIsVerified_data()
    {
        QTest::addColumn<QString>("trust");      // "ca": the test CA; "system": the system's roots
        QTest::addColumn<QStringList>("names");  // names of the server's certificate
        QTest::addColumn<int>("daysValid");
        QTest::addColumn<int>("status");
        // Each row below departs from this one in a single point: the trusted roots, the names or
        // the validity.
        QTest::newRow("trusted, right name") << "ca" << QStringList{"localhost", "127.0.0.1"} << 30 << 200;
        QTest::newRow("unknown CA") << "system" << QStringList{"localhost", "127.0.0.1"} << 30 << 0;
        QTest::newRow("other host name") << "ca" << QStringList{"otro.example"} << 30 << 0;
        // With -1 the certificate ran from ten days ago until yesterday, so it is already out of
        // date.
        QTest::newRow("expired") << "ca" << QStringList{"localhost", "127.0.0.1"} << -1 << 0;
    }

    void tlsIsVerified()
    {
        QFETCH(QString, trust);
        QFETCH(QStringList, names);
        QFETCH(int, daysValid);
        QFETCH(int, status);
        QTemporaryDir dir;
        test::TestPki pki;
        test::CertSpec spec;
        spec.subject = {{"CN", names.first()}};
        for (const QString &name : names)
            (name.front().isDigit() ? spec.ipAddresses : spec.dnsNames) << name;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        spec.notBefore = now.addDays(-10);
        spec.notAfter = now.addDays(daysValid);
        const test::TestCertificate cert = pki.issue(spec);
        const QString certFile = dir.filePath("server.pem");
        const QString keyFile = dir.filePath("server.key");
        const QString caFile = dir.filePath("ca.pem");
        QVERIFY(test::TestPki::writeFile(certFile, cert.pem()));
        QVERIFY(test::TestPki::writeFile(keyFile, cert.key.pem()));
        QVERIFY(test::TestPki::writeFile(caFile, pki.authority().pem()));

        test::FakeHttpServer server(certFile, keyFile);
        QVERIFY(server.isRunning());
        server.setDefaultAnswer(ok("seguro"));
        // Has to come before the client's request; in the "system" row the setting made by init
        // stays, and the test CA is unknown.
        if (trust == QLatin1String("ca"))
            setTrustedRootsFile(caFile);
        THttpsClient client;
        const QString answer = client.Get(QStringLiteral("https://localhost:%1/").arg(server.port()));
        QCOMPARE(client.httpRes, status);
        QCOMPARE(answer, status == 200 ? QStringLiteral("seguro") : QString());
        // A rejected certificate ends the connection during the handshake, so no request reaches
        // the server.
        QCOMPARE(server.requests().size(), status == 200 ? 1 : 0);
    }

    void requestsEndAtTheTimeLimit()
    {
        RegistryStore().writeInt(kUserKey, "HTTPTIMEOUT", 1);
        test::FakeHttpServer server;
        server.setDefaultAnswer(test::ScriptedAnswer{200, "tarde", QStringLiteral("text/plain"), 3000});
        THttpsClient client;
        QCOMPARE(client.timeout(), 1);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(client.Get(server.baseUrl() + "/lento"), QString());
        // The limit is 1 second and the answer is held back for 3; 2500 ms leaves room for a slow
        // machine but fails if the client waited for the answer.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(client.httpRes, 0);
    }

    void noTimeLimitIsNotAnOption_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("applied");
        // For libcurl a total time of 0 means no limit, so zero must not be passed on; it is
        // replaced by the default, as negative values are.
        QTest::newRow("zero") << 0 << kDefaultTimeout;
        QTest::newRow("negative") << -5 << kDefaultTimeout;
        QTest::newRow("given") << 45 << 45;
    }

    void noTimeLimitIsNotAnOption()
    {
        QFETCH(int, stored);
        QFETCH(int, applied);
        RegistryStore().writeInt(kUserKey, "HTTPTIMEOUT", stored);
        RegistryStore().writeInt(kUserKey, "HTTPCONNECTTIMEOUT", stored);
        RegistryStore().writeInt(kUserKey, "HTTPMAXANSWER", stored);
        THttpsClient client;
        QCOMPARE(client.timeout(), applied);
        // The applied column covers the total time only. The other two settings fall back to
        // defaults of their own: 45 gives 45 in all three, and -5 gives three separate defaults.
        QCOMPARE(client.connectTimeout(), stored > 0 ? stored : kDefaultConnectTimeout);
        QCOMPARE(client.maxAnswer(), stored > 0 ? stored : kDefaultMaxAnswer);
    }

    void answerOverTheSizeLimitIsNone_data()
    {
        QTest::addColumn<test::Framing>("framing");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The column holds qint64 and the data stream checks the type, so the int constant is
        // widened first.
        const qint64 limit = kLimit;
        // The limit itself is allowed: 1048576 octets pass and 1048577 do not.
        QTest::newRow("length at the limit") << test::Framing::Length << limit << true;
        QTest::newRow("chunks up to the limit") << test::Framing::Chunked << limit << true;
        QTest::newRow("length one over") << test::Framing::Length << limit + 1 << false;
        QTest::newRow("length of 256 MiB") << test::Framing::Length << (qint64(256) << 20) << false;
        QTest::newRow("chunks of 256 MiB") << test::Framing::Chunked << (qint64(256) << 20) << false;
        // Without an announced length the end is marked by closing the connection, so the excess
        // can only be noticed by counting what arrives.
        QTest::newRow("no length, one over") << test::Framing::UntilClose << limit + 1 << false;
    }

    // Stops the transfer: a peer that never ends its answer cannot fill the memory.
    void answerOverTheSizeLimitIsNone()
    {
        QFETCH(test::Framing, framing);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        RegistryStore().writeInt(kUserKey, "HTTPMAXANSWER", kLimit);
        // Well above the 10 seconds checked below, so a transfer stopped by the time limit cannot
        // pass for one stopped by the size limit.
        RegistryStore().writeInt(kUserKey, "HTTPTIMEOUT", 20);
        test::HostileHttpServer server(framing, size);
        QVERIFY(server.isRunning());
        THttpsClient client;
        QCOMPARE(client.maxAnswer(), kLimit);
        QElapsedTimer timer;
        timer.start();
        const QString answer = client.Post(server.baseUrl() + "/grande", QByteArray("x"));
        QCOMPARE(client.httpRes, accepted ? 200 : 0);
        // Sizes of text and octets can be compared because the code page gives one character for
        // each octet.
        QCOMPARE(answer.size(), accepted ? size : 0);
        QCOMPARE(client.OutputStream().size(), accepted ? size : 0);
        if (!accepted) {
            // The message has to give both the limit and the name of the setting, so that a user
            // knows what to raise.
            QVERIFY2(client.errorText().contains(QString::number(kLimit))
                         && client.errorText().contains(QStringLiteral("HTTPMAXANSWER")),
                     qPrintable(client.errorText()));
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        }
        // The client stays usable.
        test::FakeHttpServer next;
        next.enqueue(ok());
        QCOMPARE(client.Get(next.baseUrl() + "/x"), QStringLiteral("hola"));
    }

    void answerCutShortIsNone_data()
    {
        QTest::addColumn<test::Framing>("framing");
        QTest::newRow("length not reached") << test::Framing::LengthCutShort;
        QTest::newRow("chunk broken") << test::Framing::ChunkCutShort;
        QTest::newRow("no last chunk") << test::Framing::NoLastChunk;
    }

    void answerCutShortIsNone()
    {
        QFETCH(test::Framing, framing);
        // 300000 octets are far below the default size limit, so only the broken framing can make
        // the request fail.
        test::HostileHttpServer server(framing, 300000);
        QVERIFY(server.isRunning());
        THttpsClient client;
        // Filled beforehand to prove that a failed request empties the caller's array instead of
        // leaving old content in it.
        QByteArray bytes = "left over";
        QCOMPARE(client.Get(server.baseUrl() + "/corto", bytes), QString());
        // The client must not repeat a request whose answer was cut short.
        QCOMPARE(server.requests(), 1);
        QCOMPARE(client.httpRes, 0);
        QVERIFY(bytes.isEmpty());
        QVERIFY(client.OutputStream().isEmpty());
        QVERIFY(!client.errorText().isEmpty());
    }

private:
    // An int, as writeInt takes it; 1 MiB keeps the accepted rows quick while the 256 MiB rows lie
    // far beyond it.
    static constexpr int kLimit = 1024 * 1024;

    // Has to outlive every client; the clients are local to the test functions, so they are gone
    // before it is destroyed.
    std::unique_ptr<CurlGlobal> m_curl;
    std::unique_ptr<QTemporaryDir> m_config;
};

NORVA_TEST_MAIN(HttpsClientTest)
#include "https_client_test.moc"
