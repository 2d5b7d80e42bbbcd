#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/settings.h>
#include <common/support_downloads.h>

#include "fakes/fake_ftps_server.h"
#include "fakes/fake_http_server.h"
#include "fakes/test_pki.h"
#include "fakes/zip_maker.h"
#include "support/fixed_clock.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norva;
using namespace norva::common;
using norva::test::PresenterCall;
using norva::test::ZipItem;

namespace {

const QByteArray kKey = "-----BEGIN PUBLIC KEY-----\nclave de prueba\n-----END PUBLIC KEY-----\n";
const QString kFtpUser = QStringLiteral("soporte");
const QString kFtpPass = QStringLiteral("Cl4ve-FTP-91");
const QString kQuestion = QStringLiteral("Existe una version del SQL en este equipo, ¿Quiere volver a descargarlo?");

// Stands in for the OpenSSL check: a signature is the hash of the content and the key.
QByteArray firma(const QByteArray &content, const QByteArray &key = kKey)
{
    return QCryptographicHash::hash(content + key, QCryptographicHash::Sha256);
}

SignatureCheck verificador(const QByteArray &content, const QByteArray &signature, const QByteArray &key)
{
    if (!key.startsWith("-----BEGIN PUBLIC KEY-----"))
        return SignatureCheck::UnreadableKey;
    return signature == firma(content, key) ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

struct Start
{
    QString program;
    QStringList arguments;
    QString folder;
};

class RecordingStarter : public ProgramStarter
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder) override
    {
        starts.append({program, arguments, workingFolder});
        return true;
    }
    QList<Start> starts;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A program and its signature file, as an archive or as files.
QList<ZipItem> programa(const QString &name, const QByteArray &content, const QByteArray &signature)
{
    QList<ZipItem> items{{name, content, 0100755}};
    if (!signature.isNull())
        items.append({name + QStringLiteral(".sig"), signature, 0100644});
    return items;
}

enum class Archivo { Firmado, SinFirma, FirmaDeOtro, Salida, PaginaDeError };

QByteArray archivo(Archivo kind, const QString &name, const QByteArray &content)
{
    switch (kind) {
    case Archivo::Firmado:
        return test::makeZip(programa(name, content, firma(content)));
    case Archivo::SinFirma:
        return test::makeZip(programa(name, content, QByteArray()));
    case Archivo::FirmaDeOtro:
        return test::makeZip(programa(name, content, firma(content + "otro")));
    case Archivo::Salida:
        return test::makeZip(programa(name, content, firma(content)) + QList<ZipItem>{{"../fuera.txt", "x"}});
    case Archivo::PaginaDeError:
        break;
    }
    return "<html><body><h1>404 Not Found</h1></body></html>";
}

} // namespace

Q_DECLARE_METATYPE(Archivo)

class SupportDownloadsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CurlGlobal> m_curl;
    QTemporaryDir m_pkiDir;
    QString m_certFile;
    QString m_keyFile;
    QString m_otherCertFile;
    QString m_otherKeyFile;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_top;
    QString m_work;
    QString m_keyPath;
    QString m_previousFolder;
    std::shared_ptr<RecordingStarter> m_starter;
    std::shared_ptr<ProgramStarter> m_previousStarter;

    // The program's own INI file in the working folder, section CONEXION.
    void conexion(const QMap<QString, QString> &values)
    {
        QByteArray text = "[CONEXION]\n";
        for (auto it = values.begin(); it != values.end(); ++it)
            text += (it.key() + u'=' + it.value() + u'\n').toUtf8();
        QVERIFY(writeFile(m_work + "/NORVA.ini", text));
    }

private Q_SLOTS:
    void initTestCase()
    {
        setProgramName(QStringLiteral("NORVA"));
        m_curl = std::make_unique<CurlGlobal>();
        test::clearProxyEnvironment();
        m_previousFolder = QDir::currentPath();

        test::TestPki pki;
        test::CertSpec spec;
        spec.subject = {{"CN", "127.0.0.1"}};
        spec.ipAddresses = {"127.0.0.1"};
        spec.dnsNames = {"localhost"};
        const test::TestCertificate cert = pki.issue(spec);
        m_certFile = m_pkiDir.filePath("server.pem");
        m_keyFile = m_pkiDir.filePath("server.key");
        QVERIFY(test::TestPki::writeFile(m_certFile, cert.pem()));
        QVERIFY(test::TestPki::writeFile(m_keyFile, cert.key.pem()));
        QVERIFY(test::TestPki::writeFile(m_pkiDir.filePath("ca.pem"), pki.authority().pem()));
        setTrustedRootsFile(m_pkiDir.filePath("ca.pem"));

        // The same names from an authority nobody trusts.
        test::TestPki other;
        const test::TestCertificate otherCert = other.issue(spec);
        m_otherCertFile = m_pkiDir.filePath("other.pem");
        m_otherKeyFile = m_pkiDir.filePath("other.key");
        QVERIFY(test::TestPki::writeFile(m_otherCertFile, otherCert.pem()));
        QVERIFY(test::TestPki::writeFile(m_otherKeyFile, otherCert.key.pem()));
    }

    void cleanupTestCase() { setTrustedRootsFile(QString()); }

    void init()
    {
        // A new settings store each time: the INI values read are cached there.
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        m_top = std::make_unique<QTemporaryDir>();
        m_work = m_top->filePath("work");
        QVERIFY(QDir().mkpath(m_work));
        QVERIFY(QDir::setCurrent(m_work));
        m_keyPath = m_top->filePath("soporte.pem");
        QVERIFY(writeFile(m_keyPath, kKey));
        m_starter = std::make_shared<RecordingStarter>();
        m_previousStarter = setProgramStarter(m_starter);
    }

    void cleanup()
    {
        setProgramStarter(m_previousStarter);
        QDir::setCurrent(m_previousFolder);
    }

    void remoteSupport_data()
    {
        QTest::addColumn<bool>("presente");
        QTest::addColumn<int>("status");
        QTest::addColumn<Archivo>("archivo");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("descargas");

        const QString noInicia = QStringLiteral("No se inicia 1.exe: ");
        QTest::newRow("already there: started without download")
            << true << 200 << Archivo::Firmado << QString() << 0;
        QTest::newRow("downloaded, extracted and started") << false << 200 << Archivo::Firmado << QString() << 1;
        QTest::newRow("error page saved as the archive")
            << false << 404 << Archivo::PaginaDeError << "El .zip no puedo ser descomprimido" << 1;
        QTest::newRow("archive with an entry leading out")
            << false << 200 << Archivo::Salida << "El .zip no puedo ser descomprimido" << 1;
        QTest::newRow("unsigned") << false << 200 << Archivo::SinFirma << noInicia + "no tiene firma (1.exe.sig)" << 1;
        QTest::newRow("signed with another key")
            << false << 200 << Archivo::FirmaDeOtro << noInicia + "su firma no es valida" << 1;
    }

    void remoteSupport()
    {
        QFETCH(bool, presente);
        QFETCH(int, status);
        QFETCH(Archivo, archivo);
        QFETCH(QString, error);
        QFETCH(int, descargas);

        const QByteArray content = "programa de soporte remoto";
        test::FakeHttpServer server(m_certFile, m_keyFile);
        QVERIFY(server.isRunning());
        // Made once: the entries carry the time they were made.
        const QByteArray respuesta = ::archivo(archivo, "1.exe", content);
        server.setDefaultAnswer({status, respuesta, "application/zip", 0});
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        if (presente) {
            QVERIFY(writeFile(m_work + "/1.exe", content));
            QVERIFY(writeFile(m_work + "/1.exe.sig", firma(content)));
        }

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);

        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(server.requests().size(), descargas);
        if (descargas > 0) {
            QCOMPARE(server.requests().first().path, QStringLiteral("/web/remotos/1.zip"));
            QCOMPARE(readFile(m_work + "/1.zip"), respuesta);
        }
        QVERIFY(!QFileInfo::exists(m_top->filePath("fuera.txt")));
        QCOMPARE(m_starter->starts.size(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty()) {
            const Start start = m_starter->starts.first();
            QCOMPARE(start.program, m_work + "/1.exe");
            QCOMPARE(start.arguments, QStringList());
            QCOMPARE(start.folder, m_work);
            QCOMPARE(readFile(start.program), content);
        }
    }

    // The server answers the archive's address with nothing: the empty answer
    // is saved and fails as an archive.
    void remoteSupportFromAnUnreachableServer()
    {
        conexion({{"SERVIDOR", "https://127.0.0.1:9"}, {"CLAVEPUBLICA", m_keyPath}});
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList{"El .zip no puedo ser descomprimido"});
        QVERIFY(m_starter->starts.isEmpty());
    }

    // A link in the archive's place is not written through.
    void archiveIsNotWrittenThroughALink()
    {
        test::FakeHttpServer server(m_certFile, m_keyFile);
        server.setDefaultAnswer({200, archivo(Archivo::Firmado, "1.exe", "p"), "application/zip", 0});
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        QVERIFY(writeFile(m_top->filePath("destino"), "intacto"));
        QVERIFY(QFile::link(m_top->filePath("destino"), m_work + "/1.zip"));
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                 QStringList{"No se pudo guardar en disco | Ruta: " + m_work});
        QCOMPARE(readFile(m_top->filePath("destino")), QByteArray("intacto"));
        QVERIFY(m_starter->starts.isEmpty());
    }

    void keySetting_data()
    {
        QTest::addColumn<QString>("clave"); // @top, @work: the folders of the test
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("error");

        const QString noInicia = QStringLiteral("No se inicia 1.exe: ");
        QTest::newRow("none configured") << QString() << QByteArray()
                                         << noInicia + "no hay clave publica configurada para verificar su firma "
                                                       "(CLAVEPUBLICA en CONEXION)";
        const QString ruta = noInicia + "la clave publica para verificar su firma debe indicarse con su ruta "
                                        "completa, fuera de la carpeta de trabajo";
        QTest::newRow("relative name") << "soporte.pem" << kKey << ruta;
        QTest::newRow("in the working folder") << "@work/soporte.pem" << kKey << ruta;
        QTest::newRow("missing") << "@top/no-existe.pem" << QByteArray()
                                 << noInicia + "no se pudo leer la clave publica @top/no-existe.pem";
        QTest::newRow("not a key") << "@top/otra.pem" << QByteArray("texto")
                                   << noInicia + "el archivo @top/otra.pem no es una clave publica";
        QTest::newRow("good") << "@top/otra.pem" << kKey << QString();
    }

    // The key comes from the deployment, never from where downloads land.
    void keySetting()
    {
        QFETCH(QString, clave);
        QFETCH(QByteArray, contenido);
        QFETCH(QString, error);
        const QString top = m_top->path();
        clave.replace("@top", top).replace("@work", m_work);
        error.replace("@top", top);
        if (!contenido.isNull())
            QVERIFY(writeFile(QDir(m_work).absoluteFilePath(clave), contenido));
        conexion({{"CLAVEPUBLICA", clave}});
        QVERIFY(writeFile(m_work + "/1.exe", "p"));
        QVERIFY(writeFile(m_work + "/1.exe.sig", firma("p")));

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(m_starter->starts.size(), error.isEmpty() ? 1 : 0);
    }

    void sqlTool_data()
    {
        QTest::addColumn<bool>("presente");
        QTest::addColumn<bool>("respuesta"); // to the question, when there is one
        QTest::addColumn<QString>("servidor"); // tls, plain, untrusted, none
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("remoto");   // the remote file's name
        QTest::addColumn<Archivo>("archivo");
        QTest::addColumn<QString>("error");    // the start of the message
        QTest::addColumn<QString>("inicia");   // the program started: old, new, none

        const QString exe = QStringLiteral("Error al descargar el EXE, Mensaje: ");
        const QString z = QStringLiteral("sql.zip");
        QTest::newRow("No starts the program there without connecting")
            << true << false << "tls" << kFtpPass << z << Archivo::Firmado << QString() << "old";
        QTest::newRow("OK keeps the old one and downloads")
            << true << true << "tls" << kFtpPass << z << Archivo::Firmado << QString() << "new";
        QTest::newRow("not there: downloaded without a question")
            << false << false << "tls" << kFtpPass << z << Archivo::Firmado << QString() << "new";
        QTest::newRow("unreachable server") << false << false << "none" << kFtpPass << z << Archivo::Firmado << exe
                                            << "none";
        QTest::newRow("server without TLS") << false << false << "plain" << kFtpPass << z << Archivo::Firmado << exe
                                            << "none";
        QTest::newRow("certificate of an unknown authority")
            << false << false << "untrusted" << kFtpPass << z << Archivo::Firmado << exe << "none";
        QTest::newRow("wrong password") << false << false << "tls" << "otra" << z << Archivo::Firmado << exe << "none";
        QTest::newRow("no archive on the server")
            << false << false << "tls" << kFtpPass << "otro.zip" << Archivo::Firmado
            << "No se pudo obtener archivo del FTP, error: " << "none";
        QTest::newRow("not an archive") << false << false << "tls" << kFtpPass << z << Archivo::PaginaDeError
                                        << "No se pudo descomprimir, error: " << "none";
        QTest::newRow("archive with an entry leading out")
            << false << false << "tls" << kFtpPass << z << Archivo::Salida << "No se pudo descomprimir, error: "
            << "none";
        QTest::newRow("downloaded unsigned") << false << false << "tls" << kFtpPass << z << Archivo::SinFirma
                                             << "No se inicia sql.exe: no tiene firma (sql.exe.sig)" << "none";
    }

    void sqlTool()
    {
        QFETCH(bool, presente);
        QFETCH(bool, respuesta);
        QFETCH(QString, servidor);
        QFETCH(QString, password);
        QFETCH(QString, remoto);
        QFETCH(Archivo, archivo);
        QFETCH(QString, error);
        QFETCH(QString, inicia);

        const QByteArray viejo = "herramienta SQL vieja";
        const QByteArray nuevo = "herramienta SQL nueva";
        const QString root = m_top->filePath("ftp");
        QVERIFY(QDir().mkpath(root + "/programas"));
        QVERIFY(writeFile(root + "/programas/" + remoto, ::archivo(archivo, "sql.exe", nuevo)));
        std::unique_ptr<test::FakeFtpsServer> server;
        if (servidor != QLatin1String("none")) {
            const bool tls = servidor != QLatin1String("plain");
            const bool trusted = servidor == QLatin1String("tls");
            server = std::make_unique<test::FakeFtpsServer>(root, kFtpUser, password,
                                                            tls ? (trusted ? m_certFile : m_otherCertFile) : QString(),
                                                            tls ? (trusted ? m_keyFile : m_otherKeyFile) : QString());
            QVERIFY2(server->isRunning(), qPrintable(server->failure()));
        }
        conexion({{"FTP", QStringLiteral("127.0.0.1:%1").arg(server ? server->port() : 9)},
                  {"FTPUSER", kFtpUser},
                  {"FTPPASS", kFtpPass},
                  {"CLAVEPUBLICA", m_keyPath}});
        if (presente) {
            QVERIFY(writeFile(m_work + "/sql.exe", viejo));
            QVERIFY(writeFile(m_work + "/sql.exe.sig", firma(viejo)));
        }

        test::ScopedFixedClock clock(QDateTime(QDate(2024, 3, 7), QTime(15, 30, 12)));
        test::ScopedRecordingPresenter recorder;
        recorder->queueConfirm(respuesta);
        DownloadSqlTool(verificador);

        QCOMPARE(recorder->texts(PresenterCall::Kind::Confirm), presente ? QStringList{kQuestion} : QStringList());
        const QStringList errores = recorder->texts(PresenterCall::Kind::Error);
        QCOMPARE(errores.size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty()) {
            QVERIFY2(errores.first().startsWith(error), qPrintable(errores.first()));
            // The message says why, and never with the password.
            QVERIFY2(errores.first().size() > error.size() || error.startsWith("No se inicia"),
                     qPrintable(errores.first()));
            QVERIFY(!errores.first().contains(kFtpPass));
        }
        QVERIFY(!QFileInfo::exists(m_top->filePath("fuera.txt")));

        const bool descarga = !presente || respuesta;
        QCOMPARE(QFileInfo::exists(m_work + "/sql.old_20240307_1530"), presente && respuesta);
        if (presente && respuesta)
            QCOMPARE(readFile(m_work + "/sql.old_20240307_1530"), viejo);
        if (server) {
            const QStringList events = server->events();
            const bool logIn = descarga && servidor == QLatin1String("tls") && password == kFtpPass;
            // The plain server never sees the account.
            QCOMPARE(events.contains("LOGIN " + kFtpUser), logIn);
            QCOMPARE(events.contains("SENT programas/sql.zip"), logIn && remoto == QLatin1String("sql.zip"));
        }

        if (inicia == QLatin1String("none")) {
            QVERIFY(m_starter->starts.isEmpty());
        } else {
            QCOMPARE(m_starter->starts.size(), 1);
            QCOMPARE(m_starter->starts.first().program, m_work + "/sql.exe");
            QCOMPARE(m_starter->starts.first().arguments, QStringList());
            QCOMPARE(readFile(m_work + "/sql.exe"), inicia == QLatin1String("old") ? viejo : nuevo);
        }
        // The support account's password is read from the file each time, never kept.
        QDirIterator it(m_config->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(!readFile(it.next()).contains(kFtpPass.toUtf8()));
    }

    // A link where the archive is saved is removed, not written through.
    void sqlArchiveIsNotWrittenThroughALink()
    {
        const QString root = m_top->filePath("ftp");
        QVERIFY(QDir().mkpath(root + "/programas"));
        QVERIFY(writeFile(root + "/programas/sql.zip", archivo(Archivo::Firmado, "sql.exe", "nueva")));
        test::FakeFtpsServer server(root, kFtpUser, kFtpPass, m_certFile, m_keyFile);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        conexion({{"FTP", QStringLiteral("127.0.0.1:%1").arg(server.port())},
                  {"FTPUSER", kFtpUser},
                  {"FTPPASS", kFtpPass},
                  {"CLAVEPUBLICA", m_keyPath}});
        QVERIFY(writeFile(m_top->filePath("destino"), "intacto"));
        QVERIFY(QFile::link(m_top->filePath("destino"), m_work + "/sql.zip"));
        test::ScopedRecordingPresenter recorder;
        DownloadSqlTool(verificador);
        QCOMPARE(recorder->calls().size(), 0);
        QCOMPARE(readFile(m_top->filePath("destino")), QByteArray("intacto"));
        QVERIFY(!QFileInfo(m_work + "/sql.zip").isSymLink());
        QCOMPARE(m_starter->starts.size(), 1);
    }
};

NORVA_TEST_MAIN(SupportDownloadsTest)
#include "support_downloads_test.moc"
