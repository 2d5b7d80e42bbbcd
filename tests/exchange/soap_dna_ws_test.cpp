/*
 * Connects a soap client to the "WS" data source and sends one request through it, expecting the
 * "OK" that a fake HTTP server is scripted to answer.
 */
#include <common/settings.h>
#include <exchange/library_guard.h>
#include <exchange/soap_dna.h>

#include "fakes/fake_http_server.h"
#include "support/test_main.h"

#include <QTest>

using namespace norva;
using namespace norva::exchange;

// The relay client's own connection to the "WS" data source, when it exists.
class SoapDnaWsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensItsOwnDatabase()
    {
        common::setProgramName("NORVA");
        LibraryGuard guard;
        test::TestEnvironment::instance().createDataSource(QStringLiteral("WS"));
        test::FakeHttpServer relay;
        relay.setDefaultAnswer(test::ScriptedAnswer{200, "OK", "text/xml", 0});
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", relay.baseUrl());

        // The data source and the SERVIDOR setting are both in place before the client is built,
        // because wsConnected is checked right after construction.
        TSoapDNA soap;
        QVERIFY(soap.wsConnected());
        QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false), QStringLiteral("OK"));
    }
};

NORVA_DB_TEST_MAIN(SoapDnaWsTest)
#include "soap_dna_ws_test.moc"
