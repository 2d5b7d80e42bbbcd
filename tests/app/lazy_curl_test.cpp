#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/settings.h>

#include "fakes/fake_http_server.h"
#include "support/test_main.h"

#include <QTest>

#include <algorithm>
#include <memory>

#include <dlfcn.h>

using namespace norva;
using namespace norva::common;

namespace {

// Whether this process has libcurl loaded; nothing is loaded to find out.
bool libcurlLoaded()
{
    void *library = ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
    if (library)
        ::dlclose(library);
    return library != nullptr;
}

} // namespace

// Linked as the program is: libcurl opens at the first request, not before.
class LazyCurlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setProgramName(QStringLiteral("NORVA"));
        norva::test::clearProxyEnvironment();
    }

    // The start's guard and the relay client's HTTP client, made and ended
    // without a request, leave the library unloaded.
    void nothingLoadsItBeforeARequest()
    {
        QVERIFY(!libcurlLoaded());
        {
            const CurlGlobal guard;
            const THttpsClient client;
            QVERIFY(!libcurlLoaded());
        }
        QVERIFY(!libcurlLoaded());
    }

    // A client made before the library opened makes its request through it,
    // with its options and its answer intact, and a client made after works alike.
    void theFirstRequestLoadsIt()
    {
        const CurlGlobal guard;
        test::FakeHttpServer server;
        QVERIFY(server.isRunning());
        server.enqueue(test::ScriptedAnswer{201, "primero", QStringLiteral("text/plain"), 0});
        server.enqueue(test::ScriptedAnswer{200, "segundo", QStringLiteral("text/plain"), 0});
        THttpsClient antes;
        antes.Headers << QStringLiteral("X-Prueba: 1");
        QVERIFY(!libcurlLoaded());
        QCOMPARE(antes.Post(server.baseUrl() + QStringLiteral("/a"), QByteArray("cuerpo")), QStringLiteral("primero"));
        QCOMPARE(antes.httpRes, 201);
        QVERIFY(libcurlLoaded());
        THttpsClient despues;
        QCOMPARE(despues.PostFile(server.baseUrl() + QStringLiteral("/b"), QByteArray("archivo"), QStringLiteral("MS.xml")),
                 QStringLiteral("segundo"));
        QCOMPARE(despues.httpRes, 200);
        const QList<test::RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].body, QByteArray("cuerpo"));
        QCOMPARE(requests[0].header(QStringLiteral("X-Prueba")), QStringLiteral("1"));
        const auto archivo = std::find_if(requests[1].form.cbegin(), requests[1].form.cend(),
                                          [](const test::FormPart &p) { return p.fileName == QLatin1String("MS.xml"); });
        QVERIFY(archivo != requests[1].form.cend());
        QCOMPARE(archivo->content, QByteArray("archivo"));
    }
};

NORVA_TEST_MAIN(LazyCurlTest)
#include "lazy_curl_test.moc"
