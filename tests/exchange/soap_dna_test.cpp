/*
 * Exercises RequestSoapDna, which joins messages, posts them to the relay path of their type and
 * can archive request and answer on disk. Certificate authority, imported certificate, pass phrase
 * and sample document are made once in initTestCase. Before each test init starts a new relay,
 * points the SERVIDOR setting at it and removes settings and archive files left by the previous
 * one. A test then sets what it needs, posts, and compares four things: the returned text, the
 * result fields of the TSoapDNA object, the requests the relay recorded and the archive files.
 */
#include <common/folders.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_signer.h>

#include "fakes/fake_relay.h"
#include "fakes/hostile_http_server.h"
#include "fakes/scripted_pass_phrase.h"
#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/recording_presenter.h"
#include "support/scoped_umask.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <sys/stat.h>

using namespace norva;
using namespace norva::exchange;

namespace {

// init deletes values under this key by name. A test that writes a further user setting has to add
// it there, or the value stays for the tests that follow.
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");

// A file that cannot be opened reads as empty, so a comparison with an empty array holds for an
// absent file as well as for an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of a file or folder, -1 when it is missing.
int modeOf(const QString &path)
{
    // The mask keeps the set-user, set-group and sticky bits too, so a comparison with 0700 also
    // shows that none of them is set.
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Keeps the calls in order instead of a number, so that an end before its begin would show.
class CountingCursor : public PostingCursor
{
public:
    void begin() override { calls << QStringLiteral("begin"); }
    void end() override { calls << QStringLiteral("end"); }
    QStringList calls;
};

} // namespace

// Lets the enum be a column of test data. It has to stand outside the namespaces and ahead of the
// first use.
Q_DECLARE_METATYPE(norva::test::Framing)

class SoapDnaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        common::setProgramName("NORVA");
        m_guard = std::make_unique<LibraryGuard>();
        m_pki = std::make_unique<test::TestPki>();
        QVERIFY(m_dir.isValid());
        // The authority certificate is needed as a file because the relays and the signature
        // checks take its path.
        m_caFile = m_dir.filePath("ca.pem");
        QVERIFY(test::TestPki::writeFile(m_caFile, m_pki->authority().pem()));

        // The common name given here is the one signedMessagesReachTheRelayVerifiable loads the
        // certificate by.
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", "Despachante"}};
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString p12 = m_dir.filePath("d.p12");
        QVERIFY(test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "f", "Despachante", false)));
        // The phrase has to match the one the PKCS#12 file was made with a line earlier, and the
        // scoped prompt answer below repeats it. That answer is held in a member so that it lasts
        // beyond this method.
        CertificateStore().importPkcs12(p12, "f");
        m_prompt = std::make_unique<test::ScopedPassPhrase>(QStringLiteral("f"));
        QFile fixture(QStringLiteral(NORVA_TEST_DATA_DIR "/exchange/dae_ms.xml"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        m_fixture = fixture.readAll();
    }

    // Qt Test calls this before each data row, not just before each test function.
    void init()
    {
        // The new relay is built before the old one is released, so both hold a port for a moment
        // and the new address differs. This is why the setting is written again each time.
        m_relay = std::make_unique<test::FakeRelay>(m_caFile);
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", m_relay->baseUrl());
        common::RegistryStore store;
        // The values are deleted, not set to 0, so that the behaviour without a setting is what a
        // test meets unless it writes one.
        store.deleteValue(kUserKey, "DESA");
        store.deleteValue(kUserKey, "SAVEREQUESTWS");
        store.deleteValue(kUserKey, "HTTPMAXANSWER");
        // Undoes the authority that startTlsRelay sets for its test.
        common::setTrustedRootsFile(QString());
        QDir(TSoapDNA::intercambioFolder()).removeRecursively();
        // The line above removes a folder. This one is for archiveFolderThatCannotBeMade, which
        // leaves a plain file under the same name.
        QFile::remove(TSoapDNA::intercambioFolder());
    }

    // Takes things down in the reverse order of their making, so the library guard goes last.
    void cleanupTestCase()
    {
        m_relay.reset();
        m_prompt.reset();
        m_pki.reset();
        m_guard.reset();
    }

    void eachTypeGoesToItsPath_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("zipped");
        // The spelling of the paths is mixed and compared exactly, so do not even it out. The flag
        // marks the types whose message travels in a ZIP archive: MANIF, TELEDESP and DSCA.
        const QList<std::tuple<const char *, const char *, bool>> types = {
            {"VIAJES", "/soap/asviajes.exe", false},       {"STOCK", "/soap/AsStock.exe", false},
            {"FACTURAS", "/soap/asDoc.exe", false},        {"SOBRE", "/soap/asSobre.exe", false},
            {"RELIQUIDACION", "/soap/asReliquidacion.exe", false},
            {"ORIGEN", "/soap/asOrigen.exe", false},       {"MS", "/soap/asMS.exe", false},
            {"MANIF", "/soap/asManif.exe", true},          {"IMAGEN", "/soap/asImagen.exe", false},
            {"CONSOLIDA", "/soap/asConsolida.exe", false}, {"CONVALIDADA", "/soap/asconvalida.exe", false},
            {"DECRETO", "/soap/asdecreto.exe", false},     {"COURIER", "/soap/ascourier.exe", false},
            {"AMPARO", "/soap/asamparo.exe", false},       {"DERIVADO", "/soap/asDerivado.exe", false},
            {"TELEDESP", "/soap/asteledespX.exe", true},   {"DAS", "/soap/asdas.exe", false},
            {"TRAMITE", "/soap/astramite.exe", false},     {"CORREL", "/soap/asCorrel.exe", false},
            {"FORMDUA", "/soap/asFormDua.exe", false},     {"CEDULA", "/soap/asDocIdent.exe", false},
            {"DEX", "/soap/asDex.exe", false},             {"ASODUACERT", "/soap/AsAsoDuaCert.exe", false},
            {"DERIVADO_IMG", "/soap/asDerivadoImg.exe", false},
            {"DSCA", "/soap/asDsca.exe", true},            {"NOTIFICA", "/soap/asnotifica.exe", false},
        };
        for (const auto &[tipo, path, zipped] : types)
            QTest::newRow(tipo) << QString::fromLatin1(tipo) << QString::fromLatin1(path) << zipped;
        // The type is matched without regard to case; the path stays that of the upper-case row.
        QTest::newRow("lower case") << "ms" << "/soap/asMS.exe" << false;
    }

    void eachTypeGoesToItsPath()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, path);
        QFETCH(bool, zipped);
        TSoapDNA soap;
        // "OK" is what the fake relay answers when nothing is queued.
        QCOMPARE(soap.RequestSoapDna(tipo, {QStringLiteral("<a>ñ</a>"), QStringLiteral("<b/>")}, QString(), QString(), false),
                 QStringLiteral("OK"));
        QCOMPARE(soap.httpRes, 200);
        const QList<test::RelayRequest> requests = m_relay->requests();
        QCOMPARE(requests.size(), 1);
        const test::RelayRequest &request = requests.first();
        QCOMPARE(request.path, path);
        QCOMPARE(request.zipped, zipped);
        QCOMPARE(request.fileField, QStringLiteral("upload=Upload"));
        QCOMPARE(request.fileName, tipo.toUpper() + QStringLiteral(".xml"));
        QCOMPARE(request.fields, (QMap<QString, QString>{{"upload", "Upload"}}));
        // Each message of the list gets its own CRLF, the last one too, and ñ is sent as the
        // single ISO-8859-1 octet F1.
        QCOMPARE(request.message, QByteArray("<a>\xf1</a>\r\n<b/>\r\n"));
        if (zipped) {
            QCOMPARE(request.entries.size(), 1);
            QCOMPARE(request.entries.first().name, tipo + QStringLiteral(".xml"));
            // In the ZIP format 0x20 is the MS-DOS archive attribute and method 8 is deflate.
            QCOMPARE(request.entries.first().externalAttributes, 0x20u);
            QCOMPARE(request.entries.first().compressionMethod, 8);
        }
    }

    void signedMessagesReachTheRelayVerifiable_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("DS message") << "MS";
        QTest::newRow("association message, zipped") << "MANIF";
    }

    void signedMessagesReachTheRelayVerifiable()
    {
        QFETCH(QString, tipo);
        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName("Despachante"));
        QVERIFY(certificate.HasPrivateKey());
        TX509Signer signer;
        signer.AssignX509Certificate(certificate, true, false);
        signer.SetAddX509Certificate(true);
        // Parsed again from the stored octets for each row, so one signing cannot affect the next.
        common::XmlDocPtr doc = common::parseXml(m_fixture);
        const QString signedText = signer.SignXml(doc);

        m_relay->enqueue(test::ScriptedAnswer{200, "<Respuesta>Numerado a\xf1o</Respuesta>", "text/xml", 0});
        TSoapDNA soap;
        const QString answer = soap.RequestSoapDna(tipo, {signedText}, QString(), QString(), false);
        // The same answer is checked twice: the returned text is decoded, so the octet F1 has
        // become ñ, while ResponseStream keeps the octets as received.
        QCOMPARE(answer, QStringLiteral("<Respuesta>Numerado año</Respuesta>"));
        QCOMPARE(soap.ResponseStream, QByteArray("<Respuesta>Numerado a\xf1o</Respuesta>"));
        QCOMPARE(soap.httpRes, 200);

        const test::RelayRequest request = m_relay->requests().first();
        QVERIFY2(request.signatureValid, qPrintable(request.signatureDetail));
        // A second check, independent of the relay's own, by the xmlsec1 command. The message has
        // no XML declaration, so one is put in front: without it a parser assumes UTF-8, where F1
        // followed by a letter is an error.
        const test::SignatureCheck command = test::verifyTextWithXmlsec1(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + request.message, m_caFile);
        QVERIFY2(command.valid, qPrintable(command.detail));
        // Posting may add no more than the line end after the root element; a change inside the
        // signed text would break the digest.
        QCOMPARE(request.message, signedText.toLatin1() + "\r\n");
        // The literal is split because a hex escape takes in all hex digits that follow, and the
        // "a" of "arol" would be read as one.
        QVERIFY(request.message.contains("Pe\xf1" "arol"));
        QCOMPARE(request.header("User-Agent"), QStringLiteral("Tramacorp"));
        QVERIFY(request.header("Authorization").isEmpty());
    }

    // The setting and the argument each switch to the test path without the other.
    void testEnvironmentAddsDesa_data()
    {
        QTest::addColumn<int>("desaSetting");
        QTest::addColumn<bool>("desaArgument");
        QTest::addColumn<QString>("path");
        QTest::newRow("production") << 0 << false << "/soap/asMS.exe";
        QTest::newRow("DESA at 1") << 1 << false << "/soap/asMS.exe/desa";
        QTest::newRow("asked by the caller") << 0 << true << "/soap/asMS.exe/desa";
    }

    void testEnvironmentAddsDesa()
    {
        QFETCH(int, desaSetting);
        QFETCH(bool, desaArgument);
        QFETCH(QString, path);
        common::WriteUserSettingInt("DESA", desaSetting);
        TSoapDNA soap;
        soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), desaArgument);
        QCOMPARE(m_relay->requests().first().path, path);
    }

    void userAgentCarriesTheCustomsAccount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("agent");
        QTest::newRow("both") << "usuario" << "clave" << "BASIC " + QString::fromLatin1(QByteArray("usuario:clave").toBase64());
        // Blanks and line ends are cut from both parts before they are joined and encoded. A line
        // end left in the value would otherwise become part of the encoded account.
        QTest::newRow("trimmed") << " usuario\t" << "clave\r\n" << "BASIC " + QString::fromLatin1(QByteArray("usuario:clave").toBase64());
        QTest::newRow("no password") << "usuario" << "" << "Tramacorp";
        // The user is empty once trimmed, so this counts as having no account, as does an empty
        // password.
        QTest::newRow("blank user") << "   " << "clave" << "Tramacorp";
    }

    void userAgentCarriesTheCustomsAccount()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, agent);
        // The account travels over https only.
        startTlsRelay();
        TSoapDNA soap;
        soap.RequestSoapDna("MS", {"<a/>"}, user, password, false);
        // The same object posts again without an account and must return to the plain agent, which
        // shows that nothing is kept from the first call.
        soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false);
        const QList<test::RelayRequest> requests = m_relay->requests();
        QCOMPARE(requests.at(0).header("User-Agent"), agent);
        // The account goes in User-Agent; the usual header for it has to stay empty.
        QVERIFY(requests.at(0).header("Authorization").isEmpty());
        QCOMPARE(requests.at(1).header("User-Agent"), QStringLiteral("Tramacorp"));
    }

    void customsAccountIsNeverSentInClear_data()
    {
        QTest::addColumn<QString>("server"); // %1: the relay's port
        QTest::newRow("http") << "http://127.0.0.1:%1";
        QTest::newRow("no scheme") << "127.0.0.1:%1";
        QTest::newRow("https only in the path") << "http://127.0.0.1:%1/https://";
        QTest::newRow("empty") << "";
    }

    void customsAccountIsNeverSentInClear()
    {
        QFETCH(QString, server);
        // The archive is switched on so that the absence of the request file further down means
        // something: the refusal comes before the archive is written.
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        // The empty row has no placeholder to fill and is passed on as it is.
        const QString servidor = server.isEmpty() ? server : server.arg(QUrl(m_relay->baseUrl()).port());
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", servidor);
        test::ScopedRecordingPresenter presenter;
        TSoapDNA soap;
        QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, "usuario", "clave", false), QString());
        QCOMPARE(soap.httpRes, 0);
        QVERIFY(soap.ResponseStream.isEmpty());
        QVERIFY(m_relay->requests().isEmpty());
        const QStringList errors = presenter->texts(test::PresenterCall::Kind::Error);
        QCOMPARE(errors.size(), 1);
        // The error has to show the configured address in quotes; for the empty row that is a pair
        // of quotes with nothing between them.
        QVERIFY2(errors.first().contains(QStringLiteral("https")) && errors.first().contains(u'"' + servidor + u'"'),
                 qPrintable(errors.first()));
        QVERIFY(!QFile::exists(TSoapDNA::intercambioFolder() + "/MS_OU.xml"));

        // Without the account the same server still serves.
        if (!servidor.isEmpty()) {
            // Proves that the account caused the refusal and not the form of the address. It also
            // shows that an address without a scheme is reached over plain http.
            QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false), QStringLiteral("OK"));
            QCOMPARE(m_relay->requests().size(), 1);
        }
    }

    void answerCutShortOrTooLargeIsNoAnswer_data()
    {
        QTest::addColumn<test::Framing>("framing");
        QTest::addColumn<qint64>("size");
        QTest::newRow("length not reached") << test::Framing::LengthCutShort << qint64(200000);
        QTest::newRow("chunk broken") << test::Framing::ChunkCutShort << qint64(200000);
        // Four times the limit set in the test, 262144 octets against 65536. Chunked framing
        // announces no total length, so the limit has to be applied while the answer arrives.
        QTest::newRow("over the size limit") << test::Framing::Chunked << qint64(4 * 65536);
    }

    void answerCutShortOrTooLargeIsNoAnswer()
    {
        QFETCH(test::Framing, framing);
        QFETCH(qint64, size);
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        common::WriteUserSettingInt("HTTPMAXANSWER", 65536);
        test::HostileHttpServer relay(framing, size);
        QVERIFY(relay.isRunning());
        // Redirects the client from the relay made by init to the hostile one; the next init
        // writes the setting again.
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", relay.baseUrl());
        TSoapDNA soap;
        QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false), QString());
        // A broken answer is not asked for a second time, since the relay may already have taken
        // the message.
        QCOMPARE(relay.requests(), 1);
        // A partial answer leaves the same fields as no answer at all, so callers cannot mistake
        // the part that came for a reply.
        QCOMPARE(soap.httpRes, 0);
        QVERIFY(soap.ResponseStream.isEmpty());
        // None of what came reaches the archive.
        QCOMPARE(readFile(TSoapDNA::intercambioFolder() + "/MS_OU.xml"), QByteArray("<a/>\r\n"));
        QCOMPARE(readFile(TSoapDNA::intercambioFolder() + "/MS_IN.xml"), QByteArray());
    }

    void archiveIsForTheUserAlone()
    {
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        const QString folder = TSoapDNA::intercambioFolder();
        TSoapDNA soap;
        soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + "/MS_OU.xml"), 0600);
        QCOMPARE(modeOf(folder + "/MS_IN.xml"), 0600);

        // Found open to others: closed again at the next write.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // The mode given when a file is created has no effect on one that exists, so the second
        // write must set the mode explicitly for the check below to hold.
        QVERIFY(::chmod(QFile::encodeName(folder + "/MS_IN.xml").constData(), 0666) == 0);
        soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + "/MS_IN.xml"), 0600);
        // One line after two posts: the archive file is replaced each time, not appended to.
        QCOMPARE(readFile(folder + "/MS_IN.xml"), QByteArray("OK\r\n"));
    }

    void archiveMakesItsFoldersPrivate_data()
    {
        QTest::addColumn<int>("mask");
        // With these masks a plain mkdir would give 0775 and 0755, so 0700 can only come from a
        // mode chosen by the code.
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 022") << 022;
    }

    // On an account without a data folder, each folder the first archived
    // message makes is the user's alone; the home that was there keeps its mode.
    void archiveMakesItsFoldersPrivate()
    {
        QFETCH(int, mask);
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        const QTemporaryDir account;
        const QString home = account.filePath("home");
        // The mode is set by chmod because the one mkdir gives depends on the mask of whoever runs
        // the tests.
        QVERIFY(QDir().mkdir(home) && ::chmod(QFile::encodeName(home).constData(), 0755) == 0);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // Puts the variable back on each way out, including the early return of a failed
        // comparison; otherwise the following tests would use the temporary home.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
        // Set after the home folder is made, so it governs just the folders the archive makes.
        const test::ScopedUmask accountMask{mode_t(mask)};

        TSoapDNA soap;
        soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false);
        QCOMPARE(readFile(TSoapDNA::intercambioFolder() + "/MS_OU.xml"), QByteArray("<a/>\r\n"));
        QCOMPARE(modeOf(home), 0755);
        // None of these four existed before the post, so each level has to be private and not just
        // the innermost.
        for (const char *made : {"/.local", "/.local/share", "/.local/share/norva", "/.local/share/norva/Intercambio"})
            QCOMPARE(modeOf(home + made), 0700);
    }

    void archiveIsOffUntilAskedFor()
    {
        TSoapDNA soap;
        soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false);
        // init deleted the value, so finding 0 here shows that the post itself stored the default.
        QCOMPARE(common::RegistryStore().readInt(kUserKey, "SAVEREQUESTWS"), std::optional<qint32>(0));
        QVERIFY(!QDir(TSoapDNA::intercambioFolder()).exists());
    }

    void archiveKeepsRequestAndAnswer()
    {
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        const QString folder = TSoapDNA::intercambioFolder();
        QCOMPARE(folder, common::ProgramDataFolder() + QStringLiteral("/Intercambio"));
        // The single LF in this answer is archived as CRLF, and one more CRLF closes the file:
        // "uno\ndos" becomes "uno\r\ndos\r\n".
        m_relay->enqueue(test::ScriptedAnswer{200, "uno\ndos", "text/plain", 0});
        TSoapDNA soap;
        soap.RequestSoapDna("ms", {"<a>ñ</a>"}, QString(), QString(), false);
        QCOMPARE(readFile(folder + "/MS_OU.xml"), QByteArray("<a>\xf1</a>\r\n"));
        QCOMPARE(readFile(folder + "/MS_IN.xml"), QByteArray("uno\r\ndos\r\n"));

        // Also when the post fails, the request file written before it.
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", QStringLiteral("http://127.0.0.1:9"));
        // Uses the same object after a successful post, so the checks that follow also prove that
        // the status and the octets of the first answer are cleared.
        QCOMPARE(soap.RequestSoapDna("MS", {"<b/>"}, QString(), QString(), false), QString());
        QCOMPARE(soap.httpRes, 0);
        QVERIFY(soap.ResponseStream.isEmpty());
        QCOMPARE(soap.transportFailure, common::TransportFailure::Refused);
        QVERIFY2(!soap.transportError.isEmpty(), "no reason given");
        QCOMPARE(readFile(folder + "/MS_OU.xml"), QByteArray("<b/>\r\n"));
        // The file held the answer of the first post; it must not remain beside a request it does
        // not belong to.
        QCOMPARE(readFile(folder + "/MS_IN.xml"), QByteArray());
    }

    // A request the archive cannot keep is not posted; an answer it cannot
    // keep is returned all the same, with the reason.
    void archiveFileThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("request") << QStringLiteral("MS_OU.xml");
        QTest::newRow("answer") << QStringLiteral("MS_IN.xml");
    }

    void archiveFileThatCannotBeWritten()
    {
        QFETCH(QString, file);
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        // A folder in the file's place: the write fails as on a full disk.
        QVERIFY(QDir().mkpath(TSoapDNA::intercambioFolder() + u'/' + file));
        m_relay->enqueue(test::ScriptedAnswer{200, "<r/>", "text/xml", 0});
        TSoapDNA soap;
        if (file == QLatin1String("MS_OU.xml")) {
            // Here the failure is thrown, in contrast to the answer row, where it is reported in
            // archiveError and the text is still returned.
            QVERIFY_THROWS_EXCEPTION(ArchiveError, soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false));
            QVERIFY(m_relay->requests().isEmpty());
            // The address field is still empty, so the call stopped before it got as far as
            // choosing where to post.
            QVERIFY(soap.url.isEmpty());
        } else {
            QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false), QStringLiteral("<r/>"));
            QCOMPARE(m_relay->requests().size(), 1);
            QCOMPARE(soap.httpRes, 200);
            QVERIFY2(soap.archiveError.contains(file), qPrintable(soap.archiveError));
        }
    }

    // The post stays ISO-8859-1 for the relay; the archive files are text
    // files of the code page and keep the answer's octets as they came.
    void encodingsOfThePostAndTheArchive()
    {
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        const QString folder = TSoapDNA::intercambioFolder();
        // Read as Windows-1252, octet 80 is the euro sign, C3 and 91 are two separate characters
        // although together they would be one in UTF-8, and 81 has no character and is kept as
        // U+0081.
        m_relay->enqueue(test::ScriptedAnswer{200, "\x80 \xc3\x91 \x81", "text/plain", 0});
        TSoapDNA soap;
        const QString answer = soap.RequestSoapDna(
            "MS", {QStringLiteral("<a>\u00F1 \u20AC \u03A9 \U0001F600</a>")}, QString(), QString(), false);
        // What ISO-8859-1 lacks is sent as a decimal character reference, so nothing is lost:
        // U+20AC is 8364, U+03A9 is 937 and U+1F600 is 128512.
        QCOMPARE(m_relay->requests().first().message, QByteArray("<a>\xf1 &#8364; &#937; &#128512;</a>\r\n"));
        QCOMPARE(answer, QStringLiteral("\u20AC \u00C3\u2018 \u0081"));
        // The archive copy differs from the post: the euro has an octet in the code page, while
        // the other two become one question mark each.
        QCOMPARE(readFile(folder + "/MS_OU.xml"), QByteArray("<a>\xf1 \x80 ? ?</a>\r\n"));
        QCOMPARE(readFile(folder + "/MS_IN.xml"), QByteArray("\x80 \xc3\x91 \x81\r\n"));
    }

    void unknownTypePostsNowhere()
    {
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        TSoapDNA soap;
        QCOMPARE(soap.RequestSoapDna("XYZ", {"<a/>"}, QString(), QString(), true), QString());
        QCOMPARE(soap.httpRes, 0);
        QVERIFY(m_relay->requests().isEmpty());
        // Both archive files are made even though nothing was posted, so their presence is no
        // proof that a message was sent.
        QVERIFY(QFile::exists(TSoapDNA::intercambioFolder() + "/XYZ_OU.xml"));
        QVERIFY(QFile::exists(TSoapDNA::intercambioFolder() + "/XYZ_IN.xml"));
    }

    void archiveFolderThatCannotBeMade()
    {
        common::WriteUserSettingInt("SAVEREQUESTWS", 1);
        const QString folder = TSoapDNA::intercambioFolder();
        // The parent must exist first, or the file that blocks the folder could not be written.
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(test::TestPki::writeFile(folder, "a file in the way"));
        test::ScopedRecordingPresenter presenter;
        TSoapDNA soap;
        // A folder that cannot be made does not stop the post. This differs from a request file
        // that cannot be written, which raises ArchiveError.
        QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false), QStringLiteral("OK"));
        const QString message = QStringLiteral("Se establecio guardar archivos de Intercambio y no se pudo crear ") + folder;
        // The message appears twice because the archive is tried once for the request and once for
        // the answer.
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error), QStringList({message, message}));
        QCOMPARE(m_relay->requests().size(), 1);
    }

    void cursorShowsWhilePosting()
    {
        auto cursor = std::make_shared<CountingCursor>();
        // The cursor is shared by the whole program, so the previous one is kept and put back
        // after the post.
        auto previous = setPostingCursor(cursor);
        {
            TSoapDNA soap;
            soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false);
            QVERIFY(!soap.wsConnected()); // no "WS" data source here, and it goes on
        }
        // Restored ahead of the comparison, because a failed comparison returns from the test at
        // once.
        setPostingCursor(previous);
        // Exactly one pair: the wait cursor is shown once for a post and taken away again.
        QCOMPARE(cursor->calls, QStringList({"begin", "end"}));
    }

private:
    // Replaces the relay by one on https, with a certificate of the test CA.
    void startTlsRelay()
    {
        test::CertSpec spec;
        spec.subject = {{"CN", "127.0.0.1"}};
        // The client connects to a numeric address, so the certificate has to list it as an IP
        // address for the host check to succeed.
        spec.ipAddresses << QStringLiteral("127.0.0.1");
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString certFile = m_dir.filePath("relay.pem");
        const QString keyFile = m_dir.filePath("relay.key");
        QVERIFY(test::TestPki::writeFile(certFile, cert.pem()));
        QVERIFY(test::TestPki::writeFile(keyFile, cert.key.pem()));
        // Takes the place of the relay made by init. Its port is new and its scheme is https,
        // hence the setting is written once more below.
        m_relay = std::make_unique<test::FakeRelay>(m_caFile, certFile, keyFile);
        QVERIFY(m_relay->isRunning());
        QVERIFY(m_relay->baseUrl().startsWith(QLatin1String("https://")));
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", m_relay->baseUrl());
        // Without this the client has no reason to accept a certificate issued by the test
        // authority. init takes it back before the next test.
        common::setTrustedRootsFile(m_caFile);
    }

    // Declared first and so destroyed last, should the members still be set when the test object
    // goes.
    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    std::unique_ptr<test::ScopedPassPhrase> m_prompt;
    std::unique_ptr<test::FakeRelay> m_relay;
    // Holds the certificates and keys of the run and removes them from disk when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    QString m_caFile;
    QByteArray m_fixture;
};

NORVA_TEST_MAIN(SoapDnaTest)
#include "soap_dna_test.moc"
