/*
 * Runs the two calls that fetch and start a support program, DownloadRemoteSupport over HTTPS and
 * DownloadSqlTool over FTPS, against local fake servers. A test writes NORVA.ini into a fresh
 * working folder, publishes or installs an archive built by publicar(), makes one call, and then
 * compares the messages shown, the files left and the program started. The tests share folders,
 * settings and the recording starter through members that init() builds anew for each row, while
 * cleanup() puts back what belongs to the whole process. Where a second account plays a part, the
 * test first tries that account's change for real, so that a refusal is measured against what the
 * account can do.
 */
#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/support_downloads.h>

#include "fakes/account_directory.h"
#include "fakes/fake_ftps_server.h"
#include "fakes/fake_http_server.h"
#include "fakes/other_user.h"
#include "fakes/test_pki.h"
#include "fakes/zip_maker.h"
#include "support/fixed_clock.h"
#include "support/recording_presenter.h"
#include "support/scoped_umask.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace norva;
using namespace norva::common;
using norva::test::PresenterCall;
using norva::test::ZipItem;

namespace {

// verificador() looks at the first line alone, but firma() hashes the whole text, so a key with
// another body gives another signature.
const QByteArray kKey = "-----BEGIN PUBLIC KEY-----\nclave de prueba\n-----END PUBLIC KEY-----\n";
// A key whose private half someone else holds.
const QByteArray kOtherKey = "-----BEGIN PUBLIC KEY-----\notra\n";
const QString kFtpUser = QStringLiteral("soporte");
// sqlTool() searches the messages and the settings folder for this text, so it must not be a word
// that could turn up there by chance.
const QString kFtpPass = QStringLiteral("Cl4ve-FTP-91");
const QString kQuestion = QStringLiteral("Existe una version del SQL en este equipo, ¿Quiere volver a descargarlo?");
// What an archive from elsewhere would put where the program reads its settings.
const QByteArray kForeignIni = "[CONEXION]\nCLAVEPUBLICA=/tmp/otra.pem\n";

// Stands in for the OpenSSL check: a signature is the hash of the content and the key.
QByteArray firma(const QByteArray &content, const QByteArray &key = kKey)
{
    // There is no private half here: signing and checking both hash with the public text, so a
    // test signs as somebody else just by passing another key.
    return QCryptographicHash::hash(content + key, QCryptographicHash::Sha256);
}

// What the publisher signs: the archive's name, a line feed, the archive.
QByteArray firmaDe(const QString &archiveName, const QByteArray &archive)
{
    // The name is part of what is signed. An archive signed as sql.zip therefore fails as 1.zip
    // even with the same octets, which is what FirmadoComoOtro relies on.
    return firma(archiveName.toUtf8() + '\n' + archive);
}

// Handed to the download calls as their signature check. It has three answers because they lead to
// different messages: keySetting() expects one text for a file that is no key, and other tests
// expect another for a signature that does not fit.
SignatureCheck verificador(const QByteArray &content, const QByteArray &signature, const QByteArray &key)
{
    // Comes before the comparison, so a file that is no key is reported as such and not as a wrong
    // signature.
    if (!key.startsWith("-----BEGIN PUBLIC KEY-----"))
        return SignatureCheck::UnreadableKey;
    return signature == firma(content, key) ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

// A missing or unreadable file reads as empty, the same as an empty one, so a comparison with
// expected content fails instead of stopping the test early.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates in place and follows links, so a file that exists keeps its owner and mode. A new file
// gets its mode from the umask, and the group tests count on that: 0666 less 002 gives 0664.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives the permission bits together with setuid, setgid and sticky. When the path cannot be
// examined the result is 07777, a value no test expects, so a missing file fails the comparison.
unsigned modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 07777u;
}

// chmod() does not pass through the umask, so a test gets the exact mode it asks for, unlike with
// mkdir() or open().
bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What another user does with the system calls at hand: put its own octets
// in a file's place, in the file itself or as a new file.
bool overwrite(const QByteArray &path, const QByteArray &bytes)
{
    // Without O_CREAT this needs write permission on the file itself, and it keeps the file's
    // owner and mode. It is the change that a mode of 0666 allows.
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC);
    const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // After a failed open() the descriptor is -1, and close() fails on it too, so the result is
    // false in either case.
    return ::close(fd) == 0 && ok;
}

// Needs rights on the folder rather than on the file, and the new file belongs to the caller. The
// default mode of 0644 lets the user running the test read what the other account put there.
bool replace(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0644)
{
    ::unlink(path.constData());
    // The result of unlink() is not looked at because the file may not be there yet. If it is
    // there and could not be removed, as with somebody else's file in a sticky folder, O_EXCL
    // makes this open() fail.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// One recorded start. The program's octets are read at that moment, so a test can tell what would
// have run even if the file changes afterwards.
struct Start
{
    QString program;
    QStringList arguments;
    QString folder;
    QByteArray content; // of the program when it was started
};

// Takes the system starter's place through setProgramStarter(). Nothing runs, and the test sees
// which program, arguments and folder the call chose.
class RecordingStarter : public ProgramStarter
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder) override
    {
        // The hook comes before the content is read, so a swap that reaches the path being started
        // shows in the record.
        if (beforeStart)
            beforeStart();
        starts.append({program, arguments, workingFolder, readFile(program)});
        // Reports success whatever the file holds, so no message in a test that uses this starter
        // can come from a failed start.
        return true;
    }
    QList<Start> starts;
    // What another process does right before the program starts.
    std::function<void()> beforeStart;
};

// The kinds fall into two groups. Those without a fitting signature are refused before anything of
// them lands in the working folder; Salida, Danado and NoEsZip carry a fitting one and are stopped
// by the extraction.
enum class Archivo {
    Firmado,
    SinFirma,
    FirmaDeOtro,     // another key
    FirmadoComoOtro, // the right key, for the other program's archive
    Salida,          // signed, with an entry leading out
    Danado,          // signed, with a damaged entry
    NoEsZip,         // signed, not an archive
    // The same octets as NoEsZip but unsigned, so it is refused for the missing signature and not
    // for being no archive.
    PaginaDeError,
};

// The signature covers the exact octets of the archive beside it, so the two must come from one
// call of publicar().
struct Publicado
{
    QByteArray zip;
    QByteArray sig; // null: none published
};

// The archive as the server publishes it, with the program and what an
// archive may bring into the working folder: settings and a print template.
Publicado publicar(Archivo kind, const QString &archiveName, const QString &program, const QByteArray &content)
{
    // In the modes, 0100000 marks a regular file and the rest are its permissions. The 0666
    // entries ask for write access for everyone, so that remoteSupport() can see the extraction
    // take it away. There are four entries, a number the ZIPMAXENTRIES row depends on.
    QList<ZipItem> items{{program, content, 0100755},
                         {"NORVA.ini", kForeignIni, 0100666},
                         {"DS.Cabezal.html", "<html>plantilla</html>", 0100666},
                         {"LEEME.txt", "MARCA-" + QByteArray("leame ").repeated(20), 0100644, true}};
    // The path climbs out of the working folder, so the file would land beside it as
    // m_top/fuera.txt, where the tests look for it.
    if (kind == Archivo::Salida)
        items.append(ZipItem{"../fuera.txt", "x"});
    QByteArray zip = test::makeZip(items);
    // Changes the first letter of the text in LEEME.txt but not the checksum recorded for it, so
    // this entry fails with a CRC error. The mark has to stand uncompressed in the archive to be
    // found.
    if (kind == Archivo::Danado)
        zip[zip.indexOf("MARCA-")] = 'X';
    // The whole archive is replaced, so what was built above no longer matters for these two
    // kinds.
    if (kind == Archivo::NoEsZip || kind == Archivo::PaginaDeError)
        zip = "<html><body><h1>404 Not Found</h1></body></html>";
    // The name of the other program's archive: sql.zip when 1.zip is built, and 1.zip otherwise.
    const QString otherName = archiveName == QLatin1String("1.zip") ? "sql.zip" : "1.zip";
    // Signing comes last, over the final octets. A damaged or climbing entry is therefore covered
    // by the signature, and the extraction has to find it by itself.
    switch (kind) {
    case Archivo::SinFirma:
    case Archivo::PaginaDeError:
        // Null and not just empty: servir() and sqlTool() ask isNull() to decide whether a
        // signature file exists.
        return {zip, QByteArray()};
    case Archivo::FirmaDeOtro:
        return {zip, firma(archiveName.toUtf8() + '\n' + zip, kOtherKey)};
    case Archivo::FirmadoComoOtro:
        return {zip, firmaDe(otherName, zip)};
    // Firmado, Salida, Danado and NoEsZip: a fitting signature over whatever the archive holds by
    // now.
    default:
        return {zip, firmaDe(archiveName, zip)};
    }
}

// Answers the archive's address and its signature's.
void servir(test::FakeHttpServer &server, const Publicado &publicado, int status = 200)
{
    // The publication is captured by value because the handler is called after this function has
    // returned.
    server.setHandler([publicado, status](const test::RecordedRequest &request) -> test::ScriptedAnswer {
        // The given status belongs to the archive alone. A signature that exists is answered with
        // 200 even when the archive gets an error status.
        if (request.path.endsWith(QLatin1String(".sig")))
            return publicado.sig.isNull() ? test::ScriptedAnswer{404, "no existe", "text/plain", 0}
                                          : test::ScriptedAnswer{200, publicado.sig, "application/octet-stream", 0};
        return {status, publicado.zip, "application/zip", 0};
    });
}

// Where the key lies, and so what another user can do to it.
enum class Clave {
    ArchivoAbierto,  // a file open to everyone's writing
    ArchivoAjeno,    // a file of another user
    CarpetaAjena,    // in a folder of another user
    CarpetaAbierta,  // in a folder open to everyone's writing
    EnlaceAjeno,     // behind another user's link in a sticky folder
    CarpetaPegajosa, // in a sticky folder open to everyone
    CarpetaPropia,   // in this user's folders
};

// The working folder that holds the program's own INI file.
enum class Trabajo {
    IniAbierto,     // its NORVA.ini is open to everyone's writing
    Abierta,        // open to everyone's writing
    Ajena,          // another user's
    PegajosaSinIni, // sticky, without a NORVA.ini: the settings are in the Windows folder
    PegajosaConIni, // sticky, with this user's NORVA.ini
    Propia,         // this user's
};

// Where the data folder of the private copies leads.
enum class Datos {
    EnlaceAjeno, // a link into another user's folder
    Abierta,     // inside a folder open to everyone's writing
    Propia,      // this user's folders
    PorHacer,    // not made yet, in a home whose group another account has too
    HechaEnMedio, // not made yet in a sticky folder, where another account makes it
                  // between the first look and the making of the copy's folders
};

// What an account with umask 002 leaves open to its group, and how another
// account comes to share that group.
enum class Compartido {
    Nada,              // everything in the user's private group
    Clave,             // the key file, in a group another account has
    Ini,               // NORVA.ini, in a group another account has
    Trabajo,           // the working folder, in a group another account has
    ListaCarpetaClave, // the key's folder, with an access list naming another user
    Local,             // ~/.local, in a group another account has
};

} // namespace

// A macro, since a skip ends only the function it is in.
#define REQUIRE_ROOT()                                                                                                 \
    do {                                                                                                               \
        if (::geteuid() != 0)                                                                                          \
            QSKIP("acting as another user needs root");                                                                \
    } while (false)

// QTest keeps the values of a table column as meta types, so the enums must be declared as such.
// The macro specializes a Qt template and has to stand outside any namespace.
Q_DECLARE_METATYPE(Archivo)
Q_DECLARE_METATYPE(Clave)
Q_DECLARE_METATYPE(Trabajo)
Q_DECLARE_METATYPE(Datos)
Q_DECLARE_METATYPE(Compartido)

class SupportDownloadsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CurlGlobal> m_curl;
    // Filled once by initTestCase() and used for the whole run, unlike m_config and m_top, which
    // init() replaces for each row.
    QTemporaryDir m_pkiDir;
    QString m_certFile;
    QString m_keyFile;
    // Comes from an authority that is not in the roots file, for the server whose certificate must
    // be refused.
    QString m_otherCertFile;
    QString m_otherKeyFile;
    // The row's XDG_CONFIG_HOME. The user settings land here, and sqlTool() searches its files for
    // the password.
    std::unique_ptr<QTemporaryDir> m_config;
    // Holds the working folder, the key and most other folders of a row. A temporary folder is
    // made 0700, so another account reaches nothing inside before openTop().
    std::unique_ptr<QTemporaryDir> m_top;
    // Also the current folder while a row runs, since the download calls are not told a folder.
    QString m_work;
    // Lies beside the working folder and not in it, because a key inside is refused, as
    // keySetting() shows.
    QString m_keyPath;
    // What conexion() last wrote to NORVA.ini. The archives bring a NORVA.ini of their own, and
    // comparing with this shows whether it took the place of the real one.
    QByteArray m_ini;
    QString m_previousFolder;
    std::shared_ptr<RecordingStarter> m_starter;
    std::shared_ptr<ProgramStarter> m_previousStarter;
    // Read before the first row and put back after each one. If the variable was unset it comes
    // back empty, which Qt's standard paths treat alike.
    QByteArray m_dataHome;
    QByteArray m_sysconf;
    // Made in initTestCase() and not with the object. Tests use hold() to say which accounts and
    // groups it has, and listings() to ask how often the lists were read.
    std::optional<test::AccountDirectory> m_directory;

    // Folders the other user must be able to reach.
    void openTop() { QVERIFY(setMode(m_top->path(), 0755)); }

    // Gives the path, or an empty string on failure, which the callers test for. The mode is set
    // on the last folder alone: for "ajena/norva" the outer folder keeps what the umask gave it.
    QString mkdir(const QString &name, mode_t mode)
    {
        const QString path = m_top->filePath(name);
        if (!QDir().mkpath(path) || !setMode(path, mode))
            return QString();
        return path;
    }

    // The program's own INI file in the working folder, section CONEXION.
    void conexion(const QMap<QString, QString> &values)
    {
        // The file is written anew each time, so a second call in one test drops the earlier
        // values. QMap sorts its keys, so the order of the lines does not depend on the caller.
        m_ini = "[CONEXION]\n";
        for (auto it = values.begin(); it != values.end(); ++it)
            m_ini += (it.key() + u'=' + it.value() + u'\n').toUtf8();
        // A failed check here leaves only this helper. The row is marked as failed, but the test
        // function goes on after the call; the same holds for the other helpers that check
        // something.
        QVERIFY(writeFile(m_work + "/NORVA.ini", m_ini));
    }

    // Goes to the store under m_config, so a bound set here is gone with the next row. It must be
    // set before the download call, which reads it.
    void userValue(const QString &name, int value)
    {
        RegistryStore().writeInt("Software\\Tramacorp\\NORVA", name, value);
    }

    // A program installed before: itself, its signed archive and the signature.
    void instalado(const QString &archiveName, const QString &program, const QByteArray &content)
    {
        // The archive is always a good one; a test that needs a faulty installation spoils one of
        // the three files afterwards.
        const Publicado p = publicar(Archivo::Firmado, archiveName, program, content);
        // The same octets as in the archive. A program that differs from the signed one is
        // refused, as installedProgramIsChecked() shows.
        QVERIFY(writeFile(m_work + u'/' + program, content));
        QVERIFY(writeFile(m_work + u'/' + archiveName, p.zip));
        QVERIFY(writeFile(m_work + u'/' + archiveName + ".sig", p.sig));
    }

    // Hidden and system entries are listed too, so a temporary file left behind or a link leading
    // nowhere counts as a difference. The fixed order by name lets two lists be compared directly.
    QStringList workFiles() const
    {
        return QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }

    // Worked out at each call, because some tests point XDG_DATA_HOME elsewhere after init().
    QString privateFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/norva/soporte";
    }

    // What each program started held, one after another.
    QByteArray startedContents() const
    {
        // With no start the result is empty, which the refusal tests compare with. The bar between
        // the parts keeps two starts from looking like one.
        QByteArrayList contents;
        for (const Start &start : m_starter->starts)
            contents.append(start.content);
        return contents.join('|');
    }

    // The program started is the private copy of the signed one.
    void checkStarted(const QString &program, const QByteArray &content)
    {
        // When the count is not 1 the macro leaves the function here, so first() is not called on
        // an empty list.
        QCOMPARE(m_starter->starts.size(), 1);
        const Start start = m_starter->starts.first();
        QCOMPARE(start.program, privateFolder() + u'/' + program);
        QCOMPARE(start.arguments, QStringList());
        // The copy lies in the private folder but runs in the working folder, where its settings
        // and templates are.
        QCOMPARE(start.folder, m_work);
        QCOMPARE(start.content, content);
        // With 0700 on the file and on its folder, another account can neither change the copy nor
        // put a different file under its name.
        QCOMPARE(modeOf(start.program), 0700u);
        QCOMPARE(modeOf(privateFolder()), 0700u);
    }

private Q_SLOTS:
    void initTestCase()
    {
        setProgramName(QStringLiteral("NORVA"));
        m_curl = std::make_unique<CurlGlobal>();
        m_directory.emplace();
        test::clearProxyEnvironment();
        // This value and the two after it must be read before the first init() and the tests
        // change them, as cleanup() goes back to them after each row.
        m_previousFolder = QDir::currentPath();
        m_dataHome = qgetenv("XDG_DATA_HOME");
        m_sysconf = qgetenv("NORVA_SYSCONF_DIR");

        test::TestPki pki;
        test::CertSpec spec;
        spec.subject = {{"CN", "127.0.0.1"}};
        // The servers are reached by address, so the address has to stand in the certificate as an
        // IP entry for the name check to pass.
        spec.ipAddresses = {"127.0.0.1"};
        spec.dnsNames = {"localhost"};
        const test::TestCertificate cert = pki.issue(spec);
        m_certFile = m_pkiDir.filePath("server.pem");
        m_keyFile = m_pkiDir.filePath("server.key");
        QVERIFY(test::TestPki::writeFile(m_certFile, cert.pem()));
        QVERIFY(test::TestPki::writeFile(m_keyFile, cert.key.pem()));
        QVERIFY(test::TestPki::writeFile(m_pkiDir.filePath("ca.pem"), pki.authority().pem()));
        // From here on server certificates are checked against the test authority. Without this
        // the fake servers would be refused and no download could succeed.
        setTrustedRootsFile(m_pkiDir.filePath("ca.pem"));

        // The same names from an authority nobody trusts.
        test::TestPki other;
        // Made from the same spec, so the names fit and the unknown authority is the one reason
        // left to refuse it.
        const test::TestCertificate otherCert = other.issue(spec);
        m_otherCertFile = m_pkiDir.filePath("other.pem");
        m_otherKeyFile = m_pkiDir.filePath("other.key");
        QVERIFY(test::TestPki::writeFile(m_otherCertFile, otherCert.pem()));
        QVERIFY(test::TestPki::writeFile(m_otherKeyFile, otherCert.key.pem()));
    }

    // The roots file lies in m_pkiDir and is deleted with it, so the setting must not go on naming
    // it.
    void cleanupTestCase() { setTrustedRootsFile(QString()); }

    // Runs before each row of a table, so no row sees the files, the settings or the recorded
    // starts of another.
    void init()
    {
        // A new settings store each time: the INI values read are cached there.
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        m_top = std::make_unique<QTemporaryDir>();
        m_work = m_top->filePath("work");
        QVERIFY(QDir().mkpath(m_work));
        // The calls under test take no folder as an argument and work in the current one.
        QVERIFY(QDir::setCurrent(m_work));
        // This folder lies outside m_top unless a test moves it, so a copy made by an earlier row
        // could still be there.
        QDir(privateFolder()).removeRecursively();
        m_keyPath = m_top->filePath("soporte.pem");
        QVERIFY(writeFile(m_keyPath, kKey));
        // A new starter for each row begins with an empty list of starts. The one in use before is
        // kept for cleanup().
        m_starter = std::make_shared<RecordingStarter>();
        m_previousStarter = setProgramStarter(m_starter);
    }

    // QTest calls this after a failed or skipped row as well, so the state of the process is put
    // back even when a test stops half way.
    void cleanup()
    {
        setProgramStarter(m_previousStarter);
        // The HechaEnMedio row sets this hook. Left in place, it would go on making folders in the
        // middle of later tests.
        setBeforeMakingCopyFolder(nullptr);
        // Leaves the working folder before the next init() replaces m_top and deletes the old
        // folder with everything in it.
        QDir::setCurrent(m_previousFolder);
        qputenv("XDG_DATA_HOME", m_dataHome);
        qputenv("NORVA_SYSCONF_DIR", m_sysconf);
    }

    void remoteSupport_data()
    {
        QTest::addColumn<bool>("presente");
        QTest::addColumn<int>("status");
        QTest::addColumn<Archivo>("archivo");
        QTest::addColumn<QString>("error");
        // The number of requests the server must get: one for the archive and one for its
        // signature, or none when the program is already installed.
        QTest::addColumn<int>("descargas");

        const QString noInicia = QStringLiteral("No se inicia 1.exe: ");
        const QString sinFirma = noInicia + "no tiene firma (1.zip.sig)";
        const QString invalida = noInicia + "la firma de 1.zip no es valida";
        const QString noDescomprime = QStringLiteral("El .zip no puedo ser descomprimido: ");
        QTest::newRow("already there: started without download")
            << true << 200 << Archivo::Firmado << QString() << 0;
        QTest::newRow("downloaded, verified, extracted and started")
            << false << 200 << Archivo::Firmado << QString() << 2;
        // An error page is refused for having no signature. That is why two requests are expected
        // here: the signature is asked for whatever status the archive came with.
        QTest::newRow("error page") << false << 404 << Archivo::PaginaDeError << sinFirma << 2;
        QTest::newRow("unsigned") << false << 200 << Archivo::SinFirma << sinFirma << 2;
        QTest::newRow("signed with another key") << false << 200 << Archivo::FirmaDeOtro << invalida << 2;
        QTest::newRow("signed as the SQL tool's archive") << false << 200 << Archivo::FirmadoComoOtro << invalida << 2;
        // This row and the next get past the signature and fail in the extraction, whose message
        // names the entry at fault.
        QTest::newRow("signed, with an entry leading out")
            << false << 200 << Archivo::Salida << noDescomprime + "entries refused: ../fuera.txt (outside the folder)"
            << 2;
        QTest::newRow("signed, with a damaged entry")
            << false << 200 << Archivo::Danado << noDescomprime + "entries refused: LEEME.txt (damaged: CRC error)"
            << 2;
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
        const Publicado publicado = publicar(archivo, "1.zip", "1.exe", content);
        servir(server, publicado, status);
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        if (presente)
            instalado("1.zip", "1.exe", content);
        // Taken after the settings and any installed files are in place, so a refusal has to leave
        // exactly this list.
        const QStringList before = workFiles();

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);

        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(server.requests().size(), descargas);
        // The order matters too: the archive is asked for first, then its signature under the same
        // path with .sig added.
        if (descargas > 0) {
            QCOMPARE(server.requests().at(0).path, QStringLiteral("/web/remotos/1.zip"));
            QCOMPARE(server.requests().at(1).path, QStringLiteral("/web/remotos/1.zip.sig"));
        }
        QVERIFY(!QFileInfo::exists(m_top->filePath("fuera.txt")));
        if (error.startsWith(QLatin1String("No se inicia"))) {
            // Refused before anything of it landed: settings and templates stay as they were.
            QCOMPARE(workFiles(), before);
            QCOMPARE(readFile(m_work + "/NORVA.ini"), m_ini);
        } else if (descargas > 0) {
            // Rows that fail in the extraction come through here as well: the signed archive and
            // its signature stay on disk although nothing was started.
            QCOMPARE(readFile(m_work + "/1.zip"), publicado.zip);
            QCOMPARE(readFile(m_work + "/1.zip.sig"), publicado.sig);
        }
        if (error.isEmpty()) {
            checkStarted("1.exe", content);
            // An installed program was written by the test itself, so only a download says
            // something about the modes the extraction gives.
            if (!presente) {
                // Nobody else may change what came out.
                QCOMPARE(modeOf(m_work + "/DS.Cabezal.html"), 0644u);
                QCOMPARE(modeOf(m_work + "/1.exe"), 0755u);
            }
        } else {
            QVERIFY(m_starter->starts.isEmpty());
        }
    }

    void remoteSupportOnlyOverHttps_data()
    {
        QTest::addColumn<QString>("scheme"); // of SERVIDOR; empty: not set
        QTest::newRow("http") << "http";
        QTest::newRow("HTTP in capitals") << "HTTP";
        // Without SERVIDOR the address is empty, and the message quotes it as an empty pair of
        // marks.
        QTest::newRow("no server set") << QString();
    }

    // Nothing is asked of a server reached in the clear.
    void remoteSupportOnlyOverHttps()
    {
        QFETCH(QString, scheme);
        // A server without a certificate, which would answer if it were asked. Zero requests then
        // means that the address was refused and not that the server could not be reached.
        test::FakeHttpServer server;
        QVERIFY(server.isRunning());
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", "p"));
        const QString address = scheme.isEmpty() ? QString() : scheme + QStringLiteral("://127.0.0.1:%1").arg(server.port());
        conexion({{"SERVIDOR", address}, {"CLAVEPUBLICA", m_keyPath}});

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                 QStringList{"No se pudo descargar: los programas de soporte solo se descargan por https y el "
                             "servidor es \"" + address + "\""});
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(workFiles(), QStringList{"NORVA.ini"});
        QVERIFY(m_starter->starts.isEmpty());
    }

    void remoteSupportFromAnUnreachableServer()
    {
        // The test counts on nothing listening on this local port, so that the connection fails at
        // once.
        conexion({{"SERVIDOR", "https://127.0.0.1:9"}, {"CLAVEPUBLICA", m_keyPath}});
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        const QStringList errors = recorder->texts(PresenterCall::Kind::Error);
        QCOMPARE(errors.size(), 1);
        // The fixed start of the message is 22 characters long, so anything longer gives a reason
        // after it. The wording of the reason is not compared.
        QVERIFY2(errors.first().startsWith("No se pudo descargar: ") && errors.first().size() > 22,
                 qPrintable(errors.first()));
        QCOMPARE(workFiles(), QStringList{"NORVA.ini"});
        QVERIFY(m_starter->starts.isEmpty());
    }

    void boundsFromTheUserSettings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("error"); // its start; empty: started

        // The setting is written as 0, and the program of 1500 octets is still extracted and
        // started: 0 selects the default and is not a limit of no octets.
        QTest::newRow("extracted octets: default") << "ZIPMAXSIZE" << 0 << QString();
        // The program alone holds 1500 octets, more than the 1000 allowed, even though one
        // repeated letter compresses to far less.
        QTest::newRow("extracted octets over the setting")
            << "ZIPMAXSIZE" << 1000 << "El .zip no puedo ser descomprimido: @work/1.zip extracts to more "
                                                                                         "than 1000 octets, the limit";
        // The four entries come from publicar(): the program, NORVA.ini, the template and
        // LEEME.txt.
        QTest::newRow("entries over the setting")
            << "ZIPMAXENTRIES" << 3 << "El .zip no puedo ser descomprimido: @work/1.zip lists 4 entries, "
                                                                                          "more than the limit of 3";
        // Each entry costs at least 30 octets of local header and 46 in the directory, so four of
        // them make 304 and the archive is over 200 before any content.
        QTest::newRow("archive over the answer limit")
            << "HTTPMAXANSWER" << 200 << "No se pudo descargar: the answer is larger than 200 octets";
    }

    void boundsFromTheUserSettings()
    {
        QFETCH(QString, value);
        QFETCH(int, bound);
        QFETCH(QString, error);
        // The marks stand in for paths because a table function runs before init(), when the row's
        // folders do not exist yet.
        error.replace("@work", m_work);
        test::FakeHttpServer server(m_certFile, m_keyFile);
        const QByteArray content(1500, 'p');
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", content));
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        userValue(value, bound);

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        const QStringList errors = recorder->texts(PresenterCall::Kind::Error);
        if (error.isEmpty()) {
            QCOMPARE(errors, QStringList());
            checkStarted("1.exe", content);
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
            // The program and NORVA.ini are the first two entries of the archive, so these two
            // checks would notice an extraction that stopped half way and left its files.
            QVERIFY(!QFileInfo::exists(m_work + "/1.exe"));
            QCOMPARE(readFile(m_work + "/NORVA.ini"), m_ini);
            QVERIFY(m_starter->starts.isEmpty());
        }
    }

    void swappedProgramDoesNotRun_data()
    {
        QTest::addColumn<bool>("presente");
        QTest::addColumn<bool>("afterCheck"); // swapped right after the signature check, else right before the start
        // Whether the signed program is started in spite of the swap; when false, the call must
        // refuse the changed file.
        QTest::addColumn<bool>("starts");

        QTest::newRow("downloaded, swapped before the start") << false << false << true;
        QTest::newRow("already there, swapped before the start") << true << false << true;
        // Here the swap comes before the program in the folder is compared with the signed one, so
        // the call sees the change and refuses. In the two rows above the private copy already
        // exists and the swap no longer touches what starts.
        QTest::newRow("already there, swapped after the check") << true << true << false;
    }

    // Another process that may write the working folder puts its own program
    // in the checked one's place: the program started is still the signed one.
    void swappedProgramDoesNotRun()
    {
        QFETCH(bool, presente);
        QFETCH(bool, afterCheck);
        QFETCH(bool, starts);
        const QByteArray content = "programa firmado";
        const QByteArray malicioso = "#!/bin/sh\necho otro\n";
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", content));
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        if (presente)
            instalado("1.zip", "1.exe", content);
        const QString target = m_work + "/1.exe";
        // Removing the file first makes the path name a new file, so a program still held open
        // would keep its old octets. The paths and content are copied into the lambda because the
        // starter keeps it.
        const auto swap = [target, malicioso] { QFile::remove(target); writeFile(target, malicioso); };
        if (!afterCheck)
            m_starter->beforeStart = swap;
        // Finds the moment right after the check by wrapping it: the verdict is reached on the
        // true octets, then the file is swapped, and only then does the call learn the verdict.
        const SignatureVerifier swapping = [&](const QByteArray &c, const QByteArray &s, const QByteArray &k) {
            const SignatureCheck result = verificador(c, s, k);
            if (afterCheck)
                swap();
            return result;
        };

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(swapping);
        if (starts) {
            QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList());
            checkStarted("1.exe", content);
        } else {
            QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                     QStringList{"No se inicia 1.exe: no es el programa firmado en 1.zip"});
            QVERIFY(m_starter->starts.isEmpty());
        }
    }

    // The private copy is a program the system runs, in the working folder.
    void privateCopyRuns()
    {
        QVERIFY(writeFile(m_keyPath, kKey));
        conexion({{"CLAVEPUBLICA", m_keyPath}});
        // A script shows that it ran without any program having to be built. Its output has a
        // relative name, so the file also shows in which folder it was started.
        instalado("1.zip", "1.exe", "#!/bin/sh\necho corrio > corrio.txt\n");
        // Without the recording starter the program is really started. cleanup() puts the earlier
        // starter back.
        setProgramStarter(nullptr);
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList());
        // The script may still be at work when the call returns, so the file is looked for again
        // and again for up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_work + "/corrio.txt"), QByteArray("corrio\n"), 10000);
    }

    // A link in the archive's place is not written through.
    void archiveIsNotWrittenThroughALink()
    {
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", "p"));
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        QVERIFY(writeFile(m_top->filePath("destino"), "intacto"));
        // If the download wrote through the link, it would overwrite a file outside the working
        // folder that the user has rights to.
        QVERIFY(QFile::link(m_top->filePath("destino"), m_work + "/1.zip"));
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        // This download reports the link and stops. The SQL tool's download removes it and goes
        // on, as sqlArchiveIsNotWrittenThroughALink() shows; the two must not be expected to act
        // alike.
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                 QStringList{"No se pudo guardar en disco | Ruta: " + m_work});
        QCOMPARE(readFile(m_top->filePath("destino")), QByteArray("intacto"));
        QVERIFY(m_starter->starts.isEmpty());
    }

    void keySetting_data()
    {
        QTest::addColumn<QString>("clave"); // @top, @work: the folders of the test
        // What the key file holds. With a null value no file is written, which is how the missing
        // key comes about.
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("error");

        const QString noInicia = QStringLiteral("No se inicia 1.exe: ");
        QTest::newRow("none configured") << QString() << QByteArray()
                                         << noInicia + "no hay clave publica configurada para verificar su firma "
                                                       "(CLAVEPUBLICA en CONEXION)";
        const QString ruta = noInicia + "la clave publica para verificar su firma debe indicarse con su ruta "
                                        "completa, fuera de la carpeta de trabajo";
        QTest::newRow("relative name") << "soporte.pem" << kKey << ruta;
        // The content is the right key, so the place alone is refused. An archive can bring files
        // into the working folder, and a key found there could have come with the very archive it
        // should check.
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
        // A full path stays as it is here, while a relative one is taken from the working folder,
        // where the call would look for it.
        if (!contenido.isNull())
            QVERIFY(writeFile(QDir(m_work).absoluteFilePath(clave), contenido));
        conexion({{"CLAVEPUBLICA", clave}});
        // With the program installed no server is needed, and conexion() names none.
        instalado("1.zip", "1.exe", "p");

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(m_starter->starts.size(), error.isEmpty() ? 1 : 0);
    }

    void keyOthersCanChangeIsRefused_data()
    {
        QTest::addColumn<Clave>("clave");
        QTest::addColumn<bool>("cambiada"); // the other user put its key in the key's place
        QTest::addColumn<QString>("error");

        const QString noConfia = QStringLiteral("No se inicia 1.exe: no se confia en la clave publica ");
        const QString invalida = QStringLiteral("No se inicia 1.exe: la firma de 1.zip no es valida");
        QTest::newRow("file open to everyone")
            << Clave::ArchivoAbierto << true
            << noConfia + "@top/claves/soporte.pem: otros usuarios pueden escribir el archivo "
                          "@top/claves/soporte.pem (permisos 0666)";
        QTest::newRow("file of another user")
            << Clave::ArchivoAjeno << true
            << noConfia + "@top/claves/soporte.pem: el archivo @top/claves/soporte.pem es del usuario @other";
        QTest::newRow("in a folder of another user")
            << Clave::CarpetaAjena << true
            << noConfia + "@top/claves/soporte.pem: la carpeta @top/claves es del usuario @other";
        QTest::newRow("in a folder open to everyone")
            << Clave::CarpetaAbierta << true
            << noConfia + "@top/claves/soporte.pem: otros usuarios pueden escribir en la carpeta @top/claves "
                          "(permisos 0777)";
        // The message names the link and not the folder behind it: whoever owns the link can point
        // it at another folder later, however well the present one is kept.
        QTest::newRow("behind another user's link in a sticky folder")
            << Clave::EnlaceAjeno << true
            << noConfia + "@top/comun/enlace/soporte.pem: el enlace @top/comun/enlace es del usuario @other";
        // Nobody but an entry's owner replaces it there.
        QTest::newRow("in a sticky folder") << Clave::CarpetaPegajosa << false << invalida;
        // In this row and the one before, the key cannot be changed and is accepted. The error
        // then comes from the archive, which is signed with the other key.
        QTest::newRow("in this user's folders") << Clave::CarpetaPropia << false << invalida;
    }

    // Another user who can change the key puts its own there and publishes an
    // archive signed with it: the key is refused, whatever it now holds.
    void keyOthersCanChangeIsRefused()
    {
        QFETCH(Clave, clave);
        QFETCH(bool, cambiada);
        QFETCH(QString, error);
        REQUIRE_ROOT();
        openTop();
        const QString top = m_top->path();
        error.replace("@top", top).replace("@other", test::otherUserName());

        const QString claves = mkdir("claves", clave == Clave::CarpetaAbierta ? 0777 : 0755);
        QVERIFY(!claves.isEmpty());
        QString keyPath = claves + "/soporte.pem";
        QVERIFY(writeFile(keyPath, kKey));
        QByteArray link;
        QByteArray theirs;
        // Each case gives the other account one way to change the key and leaves the rest with
        // this user, so the message has to name exactly that one.
        switch (clave) {
        case Clave::ArchivoAbierto: QVERIFY(setMode(keyPath, 0666)); break;
        case Clave::ArchivoAjeno: QVERIFY(test::giveToOtherUser(keyPath)); break;
        case Clave::CarpetaAjena: QVERIFY(test::giveToOtherUser(claves)); break;
        // At first the link leads to this user's own folder and the right key. The other account
        // owns the link, though, and can point it at suyas, where it keeps a key of its own.
        case Clave::EnlaceAjeno: {
            const QString comun = mkdir("comun", 01777);
            const QString suyas = mkdir("suyas", 0755);
            QVERIFY(!comun.isEmpty() && !suyas.isEmpty() && test::giveToOtherUser(suyas));
            QVERIFY(QFile::link(claves, comun + "/enlace"));
            QVERIFY(test::giveToOtherUser(comun + "/enlace"));
            keyPath = comun + "/enlace/soporte.pem";
            link = QFile::encodeName(comun + "/enlace");
            theirs = QFile::encodeName(suyas);
            break;
        }
        case Clave::CarpetaPegajosa: {
            const QString comun = mkdir("comun", 01777);
            QVERIFY(!comun.isEmpty());
            keyPath = comun + "/soporte.pem";
            QVERIFY(writeFile(keyPath, kKey));
            break;
        }
        default: break;
        }
        // The names are encoded out here, so the code run as the other account is left with plain
        // system calls.
        const QByteArray key = QFile::encodeName(keyPath);
        // Used in the EnlaceAjeno case alone; in the others no folder of the other account was
        // set.
        const QByteArray theirKey = theirs + "/soporte.pem";
        const bool changed = test::asOtherUser([&] {
            switch (clave) {
            case Clave::ArchivoAbierto:
            case Clave::ArchivoAjeno: return overwrite(key, kOtherKey);
            // The key is put in suyas first, and then the link is replaced. Removing it works in
            // spite of the sticky bit because the other account owns the link.
            case Clave::EnlaceAjeno:
                return replace(theirKey, kOtherKey) && ::unlink(link.constData()) == 0
                       && ::symlink(theirs.constData(), link.constData()) == 0;
            // The two folder cases succeed here because the folder can be written. CarpetaPegajosa
            // and CarpetaPropia also come here and fail on the folder's rights, as the table
            // expects.
            default: return replace(key, kOtherKey);
            }
        });
        // Confirms the setup itself. Without this, a refusal could be expected where the other
        // account had no way to change the key, or the reverse.
        QCOMPARE(changed, cambiada);

        // The other user's archive, signed with its key.
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::FirmaDeOtro, "1.zip", "1.exe", "programa del otro usuario"));
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())}, {"CLAVEPUBLICA", keyPath}});
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        // Compared before the message, so if the other account's program did start, the failure
        // shows its content.
        QCOMPARE(startedContents(), QByteArray());
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList{error});
    }

    void iniOthersCanChangeNamesNoKey_data()
    {
        QTest::addColumn<Trabajo>("trabajo");
        QTest::addColumn<bool>("cambiado"); // the other user put its NORVA.ini in the working folder
        QTest::addColumn<QString>("error");

        const QString noConfia =
            QStringLiteral("No se inicia 1.exe: no se confia en @work/NORVA.ini, que indica la clave publica: ");
        const QString invalida = QStringLiteral("No se inicia 1.exe: la firma de 1.zip no es valida");
        QTest::newRow("NORVA.ini open to everyone")
            << Trabajo::IniAbierto << true
            << noConfia + "otros usuarios pueden escribir el archivo @work/NORVA.ini (permisos 0666)";
        QTest::newRow("working folder open to everyone")
            << Trabajo::Abierta << true
            << noConfia + "otros usuarios pueden escribir en la carpeta @work (permisos 0777)";
        QTest::newRow("working folder of another user")
            << Trabajo::Ajena << true << noConfia + "la carpeta @work es del usuario @other";
        QTest::newRow("sticky working folder, NORVA.ini made by another user")
            << Trabajo::PegajosaSinIni << true << noConfia + "el archivo @work/NORVA.ini es del usuario @other";
        // The INI file is accepted here and still names this user's key, so the refusal comes from
        // the archive's signature.
        QTest::newRow("sticky working folder with this user's NORVA.ini")
            << Trabajo::PegajosaConIni << false << invalida;
        QTest::newRow("this user's working folder") << Trabajo::Propia << false << invalida;
    }

    // With nothing cached, another user who can write the working folder's
    // NORVA.ini names a key it holds the private half of: the INI file is
    // refused for the key, and that user's archive does not run.
    void iniOthersCanChangeNamesNoKey()
    {
        QFETCH(Trabajo, trabajo);
        QFETCH(bool, cambiado);
        QFETCH(QString, error);
        REQUIRE_ROOT();
        openTop();
        error.replace("@work", m_work).replace("@other", test::otherUserName());

        // A key of this user's that the other user signs with: only the INI file names it.
        const QString suya = m_top->filePath("vieja.pem");
        // The key file would pass by its place, owner and mode, and it fits the archive the server
        // offers. Doubt about the INI file that names it is what has to stop the start.
        QVERIFY(writeFile(suya, kOtherKey));
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::FirmaDeOtro, "1.zip", "1.exe", "programa del otro usuario"));
        const QString servidor = QStringLiteral("https://127.0.0.1:%1").arg(server.port());
        conexion({{"SERVIDOR", servidor}, {"CLAVEPUBLICA", m_keyPath}});
        switch (trabajo) {
        case Trabajo::IniAbierto: QVERIFY(setMode(m_work + "/NORVA.ini", 0666)); break;
        case Trabajo::Abierta: QVERIFY(setMode(m_work, 0777)); break;
        case Trabajo::Ajena: QVERIFY(test::giveToOtherUser(m_work)); break;
        // The settings move to the folder named by NORVA_SYSCONF_DIR, and the working folder is
        // left without a NORVA.ini. The sticky bit guards entries that exist, but it does not keep
        // another account from making this one.
        case Trabajo::PegajosaSinIni: {
            const QString windows = mkdir("etc", 0755);
            QVERIFY(!windows.isEmpty() && QFile::rename(m_work + "/NORVA.ini", windows + "/NORVA.ini"));
            qputenv("NORVA_SYSCONF_DIR", QFile::encodeName(windows));
            QVERIFY(setMode(m_work, 01777));
            break;
        }
        case Trabajo::PegajosaConIni: QVERIFY(setMode(m_work, 01777)); break;
        case Trabajo::Propia: break;
        }

        const QByteArray ini = QFile::encodeName(m_work + "/NORVA.ini");
        const QByteArray theirs =
            "[CONEXION]\nSERVIDOR=" + servidor.toUtf8() + "\nCLAVEPUBLICA=" + suya.toUtf8() + '\n';
        const bool changed = test::asOtherUser([&] {
            // At 0666 the file is written in place and stays this user's. In the other cases a new
            // file has to take its place, which depends on the rights on the folder.
            return trabajo == Trabajo::IniAbierto ? overwrite(ini, theirs) : replace(ini, theirs);
        });
        QCOMPARE(changed, cambiado);

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(startedContents(), QByteArray());
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList{error});
    }

    void dataFolderOthersCanChangeIsRefused_data()
    {
        QTest::addColumn<Datos>("datos");
        QTest::addColumn<QString>("error"); // empty: the signed program starts

        const QString noConfia =
            QStringLiteral("No se inicia 1.exe: no se confia en la carpeta @top/datos/norva/soporte: ");
        // The way is followed through the link: the link is this user's own, and the message names
        // the folder it leads into. Both ajena and ajena/norva belong to the other account, and
        // the outer one is reported.
        QTest::newRow("a link into another user's folder")
            << Datos::EnlaceAjeno << noConfia + "la carpeta @top/ajena es del usuario @other";
        QTest::newRow("inside a folder open to everyone")
            << Datos::Abierta << noConfia + "otros usuarios pueden escribir en la carpeta @top/datos (permisos 0777)";
        QTest::newRow("this user's folders") << Datos::Propia << QString();
        // The folders made on the way are this user's alone.
        QTest::newRow("not made yet, in a home whose group another account has") << Datos::PorHacer << QString();
        QTest::newRow("made by another account between the first look and the making")
            << Datos::HechaEnMedio
            << "No se inicia 1.exe: no se confia en la carpeta @top/pegajosa/datos/norva/soporte: la carpeta "
               "@top/pegajosa/datos es del usuario @other";
    }

    // Another user who can change the way to the private copy swaps its folder
    // for one holding its own program, between the check and the start: what
    // it put there never runs. The account's umask is 002, and another account
    // may have its group.
    void dataFolderOthersCanChangeIsRefused()
    {
        QFETCH(Datos, datos);
        QFETCH(QString, error);
        REQUIRE_ROOT();
        openTop();
        const QString top = m_top->path();
        error.replace("@top", top).replace("@other", test::otherUserName());

        QString home = mkdir("datos", datos == Datos::Abierta ? 0777 : 0755);
        QVERIFY(!home.isEmpty());
        if (datos == Datos::HechaEnMedio) {
            // Nothing else can be made there meanwhile but by another account.
            const QString pegajosa = mkdir("pegajosa", 01777);
            QVERIFY(!pegajosa.isEmpty());
            home = pegajosa + "/datos";
            const QByteArray made = QFile::encodeName(home);
            // The hook runs inside the call under test, after its first look found no folder. The
            // path is copied into the lambda, which outlives this block.
            setBeforeMakingCopyFolder([made] {
                // The mode is set again with chmod() because the umask takes bits away from the
                // one given to mkdir().
                test::asOtherUser([&] { return ::mkdir(made.constData(), 0777) == 0 && ::chmod(made.constData(), 0777) == 0; });
            });
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        // The folder the other user replaces, in a folder it may write.
        QString swapped = home + "/norva";
        if (datos == Datos::PorHacer) {
            // What this user makes gets the group, as when it is the user's primary group.
            QVERIFY(test::giveToSharedGroup(home) && setMode(home, 02755));
            // Neither .local nor share exists yet, so the call has to make them. If they came out
            // writable for the group, the other account could swap what is inside.
            qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
            swapped = home + "/.local/share/norva";
        }
        if (datos == Datos::EnlaceAjeno) {
            const QString ajena = mkdir("ajena/norva", 0755);
            QVERIFY(!ajena.isEmpty() && test::giveToOtherUser(ajena) && test::giveToOtherUser(top + "/ajena"));
            QVERIFY(QFile::link(ajena, home + "/norva"));
            swapped = ajena + "/soporte";
        }
        const QByteArray folder = QFile::encodeName(swapped);
        // The folder is moved aside and not deleted: rename() needs rights on the parent folder,
        // while deleting would need them on the content as well.
        const QByteArray aside = folder + ".vieja";
        // Usually norva is swapped and soporte has to be made inside it. Behind the link the
        // swapped folder is soporte itself, so both paths are the same and the second mkdir()
        // below is left out.
        const QByteArray soporte = datos == Datos::EnlaceAjeno ? folder : folder + "/soporte";
        const QByteArray program = soporte + "/1.exe";
        const QByteArray theirs = "#!/bin/sh\necho otro\n";
        bool swappedIt = false;
        // Tries the whole swap in four steps as the other account: move the folder away, make a
        // new one, make soporte in it where needed, and put a program under the expected name.
        m_starter->beforeStart = [&] {
            swappedIt = test::asOtherUser([&] {
                return ::rename(folder.constData(), aside.constData()) == 0 && ::mkdir(folder.constData(), 0755) == 0
                       && (soporte == folder || ::mkdir(soporte.constData(), 0755) == 0)
                       && replace(program, theirs, 0755);
            });
        };
        conexion({{"CLAVEPUBLICA", m_keyPath}});
        instalado("1.zip", "1.exe", "programa firmado");

        // Set once the test's own folders are ready, so the umask acts on what the call makes.
        const test::ScopedUmask accountMask(002);
        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(startedContents(), error.isEmpty() ? QByteArray("programa firmado") : QByteArray());
        // False in two ways. In the refused rows nothing is started, so the hook does not run at
        // all; in the Propia and PorHacer rows it runs, and the other account is denied the
        // rename.
        QVERIFY(!swappedIt);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        if (error.isEmpty())
            checkStarted("1.exe", "programa firmado");
    }

    void groupOfTheUserAloneIsTrusted_data()
    {
        QTest::addColumn<Compartido>("compartido");
        QTest::addColumn<QString>("abierto"); // what the other account can write; empty: nothing
        QTest::addColumn<QString>("error");   // empty: the program starts
        QTest::addColumn<int>("grupos");      // the group ids the press meets

        const QString clave = QStringLiteral("No se inicia 1.exe: no se confia en la clave publica @key: ");
        const QString ini =
            QStringLiteral("No se inicia 1.exe: no se confia en @work/NORVA.ini, que indica la clave publica: ");
        QTest::newRow("everything in the user's own group") << Compartido::Nada << QString() << QString() << 1;
        QTest::newRow("key file in a group another account has")
            << Compartido::Clave << "@key"
            << clave + "otros usuarios pueden escribir el archivo @key (permisos 0664, grupo @group)" << 2;
        QTest::newRow("NORVA.ini in a group another account has")
            << Compartido::Ini << "@work/NORVA.ini"
            << ini + "otros usuarios pueden escribir el archivo @work/NORVA.ini (permisos 0664, grupo @group)" << 2;
        QTest::newRow("working folder in a group another account has")
            << Compartido::Trabajo << "@work/otro"
            << ini + "otros usuarios pueden escribir en la carpeta @work (permisos 0775, grupo @group)" << 1;
        QTest::newRow("key folder with an access list naming another user")
            << Compartido::ListaCarpetaClave << "@top/claves/otra.pem"
            << clave + "otros usuarios pueden escribir en la carpeta @top/claves (permisos 0775, lista de acceso)" << 1;
        QTest::newRow("~/.local in a group another account has")
            << Compartido::Local << "@home/.local/otro"
            << "No se inicia 1.exe: no se confia en la carpeta @home/.local/share/norva/soporte: otros usuarios "
               "pueden escribir en la carpeta @home/.local (permisos 0775, grupo @group)"
            << 2;
    }

    // An account whose umask is 002, with a private group of its own: its
    // folders are 0775 and its files 0664, ~/.local and ~/.local/share made
    // so by the first start of before or by any other program. Group write
    // counts as the user's own exactly while the group holds the user alone;
    // what is refused is what the other account can write. However many
    // paths the press checks, it lists the accounts and groups once for each
    // group id it meets.
    void groupOfTheUserAloneIsTrusted()
    {
        QFETCH(Compartido, compartido);
        QFETCH(QString, abierto);
        QFETCH(QString, error);
        QFETCH(int, grupos);
        QVERIFY2(m_directory->failure().isEmpty(), qPrintable(m_directory->failure()));
        REQUIRE_ROOT();
        openTop();
        // Comes before the folders and files are made, because it is what gives them 0775 and
        // 0664. The three mode checks further down confirm it.
        const test::ScopedUmask accountMask(002);
        const QString home = m_top->filePath("home");
        const QString key = m_top->filePath("claves/soporte.pem");
        QVERIFY(QDir().mkpath(home + "/.local/share") && QDir().mkpath(m_top->filePath("claves")));
        // init() made the working folder under whatever umask was in force then, so its mode is
        // set by hand.
        QVERIFY(setMode(m_work, 0775) && writeFile(key, kKey));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", "programa firmado"));
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())}, {"CLAVEPUBLICA", key}});
        QCOMPARE(modeOf(home + "/.local/share"), 0775u);
        QCOMPARE(modeOf(m_work + "/NORVA.ini"), 0664u);
        QCOMPARE(modeOf(key), 0664u);

        // The group cases change the group and leave the mode alone. The same 0664 or 0775 that
        // was harmless in the user's own group then lets another account write.
        switch (compartido) {
        case Compartido::Nada: break;
        case Compartido::Clave: QVERIFY(test::giveToSharedGroup(key)); break;
        case Compartido::Ini: QVERIFY(test::giveToSharedGroup(m_work + "/NORVA.ini")); break;
        case Compartido::Trabajo: QVERIFY(test::giveToSharedGroup(m_work)); break;
        // With an access list the group bits of the mode show the list's mask, so a folder set to
        // 0755 reads as 0775 once the list lets another user write. The message therefore blames
        // the list and names no group.
        case Compartido::ListaCarpetaClave:
            QVERIFY(setMode(m_top->filePath("claves"), 0755) && test::letOtherUserWrite(m_top->filePath("claves")));
            break;
        case Compartido::Local: QVERIFY(test::giveToSharedGroup(home + "/.local")); break;
        }
        // The messages give the group by name and not by number, so the name is looked up from the
        // id.
        const QString group = QString::fromLocal8Bit(::getgrgid(test::kOtherUser)->gr_name);
        for (QString *text : {&abierto, &error})
            text->replace("@key", key).replace("@work", m_work).replace("@top", m_top->path()).replace("@home", home)
                .replace("@group", group);
        // When abierto is empty this path is empty too, and open() fails on it, which is the false
        // that the row expects.
        const QByteArray written = QFile::encodeName(abierto);
        QCOMPARE(test::asOtherUser([&] {
                     // O_CREAT lets one attempt serve for files and folders: @key is opened as it
                     // is, while a name such as @work/otro is made in the folder in question.
                     // Without O_TRUNC the key and the settings keep their content for the call.
                     const int fd = ::open(written.constData(), O_WRONLY | O_CREAT, 0644);
                     return fd >= 0 && ::close(fd) == 0;
                 }),
                 !abierto.isEmpty());

        test::ScopedRecordingPresenter recorder;
        QVERIFY(m_directory->hold({}, {}));
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        if (error.isEmpty())
            checkStarted("1.exe", "programa firmado");
        else
            QVERIFY(m_starter->starts.isEmpty());
        // A user is in a group either by being named in its entry or by having it as primary
        // group. Both lists are needed to know that a group holds nobody else, so they are read
        // equally often.
        QCOMPARE(m_directory->listings("group"), grupos);
        QCOMPARE(m_directory->listings("passwd"), grupos);
    }

    void ordinaryAccountStartsIt_data()
    {
        QTest::addColumn<QStringList>("accounts"); // '+' first: listed, as local accounts are
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("mask");

        const QStringList directory{"dirana:x:2000:2000::/home/dirana:/bin/sh"};
        // The entry names no member because the account has 2000 as its primary group, the fourth
        // field of its own entry.
        const QStringList directoryGroup{"dirana:x:2000:"};
        const QStringList local{"+ana:x:2010:2010::/home/ana:/bin/sh"};
        const QStringList localGroup{"+ana:x:2010:"};
        QTest::newRow("a directory's account, umask 002") << directory << directoryGroup << 002;
        QTest::newRow("a directory's account, umask 077") << directory << directoryGroup << 077;
        QTest::newRow("a local account, umask 002") << local << localGroup << 002;
        QTest::newRow("a local account, umask 077") << local << localGroup << 077;
    }

    // One press by an ordinary account in its private group, as it meets it:
    // ~/.local and ~/.local/share left 0775 by other programs, its working
    // folder, NORVA.ini and key as its umask makes them. A directory lists
    // none of its accounts: look-ups by name and id alone must serve.
    void ordinaryAccountStartsIt()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, groups);
        QFETCH(int, mask);
        REQUIRE_ROOT();
        openTop();
        QVERIFY2(m_directory->failure().isEmpty(), qPrintable(m_directory->failure()));
        QVERIFY(m_directory->hold(accounts, groups));
        // From "+ana:x:2010:2010::/home/ana:/bin/sh" the first field is "+ana", and without the
        // plus sign the name is "ana".
        const QString name = accounts.first().section(u':', 0, 0).remove(u'+');
        const passwd *pw = ::getpwnam(name.toLocal8Bit().constData());
        QVERIFY(pw);
        // Copied out at once, since getpwnam() may return storage that the next look-up
        // overwrites.
        const uid_t user = pw->pw_uid;
        const gid_t group = pw->pw_gid;
        const QString home = m_top->filePath("home");
        QVERIFY(QDir().mkdir(home) && setMode(home, 0755));
        // What the account owns before its first press; the settings are its own too.
        for (const QString &owned : {home, m_work, m_config->path()})
            QVERIFY(::chown(QFile::encodeName(owned).constData(), user, group) == 0);
        QVERIFY(setMode(m_work, 0775));
        // The authority of the test server is for everyone to read.
        QVERIFY(setMode(m_pkiDir.path(), 0755) && setMode(m_pkiDir.filePath("ca.pem"), 0644));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", "programa firmado"));

        test::ScopedRecordingPresenter recorder;
        {
            // The block bounds the change of account: the setup before it and the checks after it
            // run as root, and the umask is put back at its end too.
            const test::ScopedEffectiveUser asAccount(user, group);
            // If the change of account failed unnoticed, the test would run on as root and pass
            // without showing anything about an ordinary account.
            QVERIFY(asAccount.ok());
            const test::ScopedUmask accountMask{mode_t(mask)};
            // Made by the account itself, so it owns them. The mode is set apart from that because
            // a umask of 077 would give 0700.
            for (const char *left : {"/.local", "/.local/share"})
                QVERIFY(QDir().mkdir(home + left) && setMode(home + left, 0775));
            const QString key = home + "/soporte.pem";
            QVERIFY(writeFile(key, kKey));
            conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())}, {"CLAVEPUBLICA", key}});
            // 0666 less the umask gives 0664 under 002 and 0600 under 077, so both a key its group
            // can write and a private one are accepted.
            QCOMPARE(modeOf(key), mask == 002 ? 0664u : 0600u);
            DownloadRemoteSupport(verificador);
        }
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList());
        checkStarted("1.exe", "programa firmado");
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(privateFolder()).constData(), &st) == 0);
        // Shows that the folder was made with the account's rights and not with root's.
        QCOMPARE(st.st_uid, user);
        // The call leaves the mode of a folder that was already there alone, even one its group
        // can write.
        QCOMPARE(modeOf(home + "/.local/share"), 0775u);
    }

    void downloadMakesItsFoldersPrivate_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 022") << 022;
    }

    // On an account without a data folder, each folder the first download
    // makes is the user's alone; the home that was there keeps its mode.
    void downloadMakesItsFoldersPrivate()
    {
        QFETCH(int, mask);
        const QString home = m_top->filePath("home");
        QVERIFY(QDir().mkdir(home) && setMode(home, 0755));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
        test::FakeHttpServer server(m_certFile, m_keyFile);
        servir(server, publicar(Archivo::Firmado, "1.zip", "1.exe", "programa firmado"));
        conexion({{"SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(server.port())},
                  {"CLAVEPUBLICA", m_keyPath}});
        // The settings file is the user's alone whatever the group: the
        // folders the download makes are what this row looks at.
        const test::ScopedUmask accountMask{mode_t(mask)};

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList());
        checkStarted("1.exe", "programa firmado");
        QCOMPARE(modeOf(home), 0755u);
        // Had the folders been left to the umask, they would be 0775 under 002 and 0755 under 022.
        // Getting 0700 under both shows that the call sets the mode itself.
        for (const char *made : {"/.local", "/.local/share", "/.local/share/norva", "/.local/share/norva/soporte"})
            QCOMPARE(modeOf(home + made), 0700u);
    }

    void installedProgramIsChecked_data()
    {
        QTest::addColumn<QString>("falta");     // the file of the installation removed
        QTest::addColumn<QByteArray>("programa"); // what the working folder's program holds
        QTest::addColumn<QString>("error");

        QTest::newRow("the signed one") << QString() << QByteArray("p") << QString();
        QTest::newRow("changed since") << QString() << QByteArray("cambiado")
                                       << "No se inicia 1.exe: no es el programa firmado en 1.zip";
        // An unchanged program is refused too when its archive or signature is gone, because
        // nothing is left that shows it to be the signed one.
        QTest::newRow("without its archive") << "1.zip" << QByteArray("p")
                                             << "No se inicia 1.exe: falta 1.zip para verificar su firma";
        QTest::newRow("without the signature") << "1.zip.sig" << QByteArray("p")
                                               << "No se inicia 1.exe: no tiene firma (1.zip.sig)";
    }

    void installedProgramIsChecked()
    {
        QFETCH(QString, falta);
        QFETCH(QByteArray, programa);
        QFETCH(QString, error);
        // No SERVIDOR is set: a program that fails its check is refused and not downloaded again.
        conexion({{"CLAVEPUBLICA", m_keyPath}});
        instalado("1.zip", "1.exe", "p");
        if (!falta.isEmpty())
            QVERIFY(QFile::remove(m_work + u'/' + falta));
        // Written over the installed program in each row. Where the row holds "p" the content
        // stays as it was.
        QVERIFY(writeFile(m_work + "/1.exe", programa));

        test::ScopedRecordingPresenter recorder;
        DownloadRemoteSupport(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        if (error.isEmpty())
            checkStarted("1.exe", "p");
        else
            QVERIFY(m_starter->starts.isEmpty());
    }

    void sqlTool_data()
    {
        QTest::addColumn<bool>("presente");
        QTest::addColumn<bool>("respuesta"); // to the question, when there is one
        QTest::addColumn<QString>("servidor"); // tls, plain, untrusted, none
        // The password the server expects. NORVA.ini holds kFtpPass in each row, so any other
        // value here makes the log-in fail.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("remoto");   // the remote file's name
        QTest::addColumn<Archivo>("archivo");
        QTest::addColumn<QString>("error");    // the start of the message
        QTest::addColumn<QString>("inicia");   // the program started: old, new, none

        const QString exe = QStringLiteral("Error al descargar el EXE, Mensaje: ");
        const QString z = QStringLiteral("sql.zip");
        const QString noInicia = QStringLiteral("No se inicia sql.exe: ");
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
        // The archive is published under another name, so connecting and logging in work and just
        // the file asked for is missing.
        QTest::newRow("no archive on the server")
            << false << false << "tls" << kFtpPass << "otro.zip" << Archivo::Firmado
            << "No se pudo obtener archivo del FTP, error: " << "none";
        QTest::newRow("signed, not an archive") << false << false << "tls" << kFtpPass << z << Archivo::NoEsZip
                                                << "No se pudo descomprimir, error: " << "none";
        QTest::newRow("signed, with an entry leading out")
            << false << false << "tls" << kFtpPass << z << Archivo::Salida << "No se pudo descomprimir, error: "
            << "none";
        QTest::newRow("downloaded unsigned") << false << false << "tls" << kFtpPass << z << Archivo::SinFirma
                                             << noInicia + "no tiene firma (sql.zip.sig)" << "none";
        QTest::newRow("signed as the remote-support archive")
            << false << false << "tls" << kFtpPass << z << Archivo::FirmadoComoOtro
            << noInicia + "la firma de sql.zip no es valida" << "none";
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
        const Publicado publicado = publicar(archivo, "sql.zip", "sql.exe", nuevo);
        QVERIFY(writeFile(root + "/programas/" + remoto, publicado.zip));
        if (!publicado.sig.isNull())
            QVERIFY(writeFile(root + "/programas/" + remoto + ".sig", publicado.sig));
        std::unique_ptr<test::FakeFtpsServer> server;
        if (servidor != QLatin1String("none")) {
            // Three kinds of server come out of two conditions: no certificate at all for "plain",
            // one from the unknown authority for "untrusted", and the good one for "tls".
            const bool tls = servidor != QLatin1String("plain");
            const bool trusted = servidor == QLatin1String("tls");
            server = std::make_unique<test::FakeFtpsServer>(root, kFtpUser, password,
                                                            tls ? (trusted ? m_certFile : m_otherCertFile) : QString(),
                                                            tls ? (trusted ? m_keyFile : m_otherKeyFile) : QString());
            QVERIFY2(server->isRunning(), qPrintable(server->failure()));
        }
        // Without a server the settings name the same unused port as in
        // remoteSupportFromAnUnreachableServer().
        conexion({{"FTP", QStringLiteral("127.0.0.1:%1").arg(server ? server->port() : 9)},
                  {"FTPUSER", kFtpUser},
                  {"FTPPASS", kFtpPass},
                  {"CLAVEPUBLICA", m_keyPath}});
        if (presente)
            instalado("sql.zip", "sql.exe", viejo);
        const QStringList before = workFiles();

        // The old program is renamed with the clock's date, hour and minute, so the clock is fixed
        // to know the name in advance. The seconds are dropped: 15:30:12 ends up as 1530.
        test::ScopedFixedClock clock(QDateTime(QDate(2024, 3, 7), QTime(15, 30, 12)));
        test::ScopedRecordingPresenter recorder;
        // The answer is queued in each row, though when the program is not installed no question
        // comes up and it stays unused.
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
            // The server's address and account may be part of the reason shown, but the password
            // must not be, even when the log-in is what failed.
            QVERIFY(!errores.first().contains(kFtpPass));
        }
        QVERIFY(!QFileInfo::exists(m_top->filePath("fuera.txt")));
        if (error.startsWith(QLatin1String("No se inicia")) || error.startsWith(QLatin1String("Error al descargar el EXE")))
            QCOMPARE(workFiles(), before);

        // An installed program with the answer No is the one case without a download.
        const bool descarga = !presente || respuesta;
        QCOMPARE(QFileInfo::exists(m_work + "/sql.old_20240307_1530"), presente && respuesta);
        if (presente && respuesta)
            QCOMPARE(readFile(m_work + "/sql.old_20240307_1530"), viejo);
        if (server) {
            const QStringList events = server->events();
            // A log-in needs a download, a certificate from the known authority and the right
            // password. In the rows where one of these is lacking the event must be absent.
            const bool logIn = descarga && servidor == QLatin1String("tls") && password == kFtpPass;
            // The plain server never sees the account.
            QCOMPARE(events.contains("LOGIN " + kFtpUser), logIn);
            QCOMPARE(events.contains("SENT programas/sql.zip"), logIn && remoto == QLatin1String("sql.zip"));
        }

        if (inicia == QLatin1String("none")) {
            QVERIFY(m_starter->starts.isEmpty());
        } else {
            checkStarted("sql.exe", inicia == QLatin1String("old") ? viejo : nuevo);
            // The private copy was compared just above; this looks at the file in the working
            // folder, which must hold the same program.
            QCOMPARE(readFile(m_work + "/sql.exe"), inicia == QLatin1String("old") ? viejo : nuevo);
        }
        // The support account's password is read from the file each time, never kept.
        QDirIterator it(m_config->path(), QDir::Files, QDirIterator::Subdirectories);
        // The user settings lie below this folder, and values read from NORVA.ini are cached
        // there. FTPPASS must not be among them in any file.
        while (it.hasNext())
            QVERIFY(!readFile(it.next()).contains(kFtpPass.toUtf8()));
    }

    void sqlDownloadStopsAtTheLimit_data()
    {
        // Whether the server tells the file's size beforehand. If it does not, the limit can be
        // noticed only by counting what arrives.
        QTest::addColumn<bool>("announcesSize");
        QTest::newRow("size announced") << true;
        QTest::newRow("size learnt while receiving") << false;
    }

    // A file server sending far more than the limit is cut off, and nothing
    // of it stays.
    void sqlDownloadStopsAtTheLimit()
    {
        QFETCH(bool, announcesSize);
        const QString root = m_top->filePath("ftp");
        QVERIFY(QDir().mkpath(root + "/programas"));
        // 8 << 20 is 8388608 octets, 128 times the limit set below. That is more than the buffers
        // along the way can be expected to hold, so the server cannot finish sending before the
        // client leaves.
        QByteArray big(8 << 20, '\0');
        for (qsizetype i = 0; i < big.size(); i += 4096)
            big[i] = char(i / 4096);
        QVERIFY(writeFile(root + "/programas/sql.zip", big));
        // The signature fits, so the size is the one reason left to refuse the file.
        QVERIFY(writeFile(root + "/programas/sql.zip.sig", firmaDe("sql.zip", big)));
        test::FakeFtpsServer server(root, kFtpUser, kFtpPass, m_certFile, m_keyFile, announcesSize);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        conexion({{"FTP", QStringLiteral("127.0.0.1:%1").arg(server.port())},
                  {"FTPUSER", kFtpUser},
                  {"FTPPASS", kFtpPass},
                  {"CLAVEPUBLICA", m_keyPath}});
        // The setting that bounds HTTP answers in boundsFromTheUserSettings() bounds the FTP
        // transfer as well.
        userValue("HTTPMAXANSWER", 65536);

        test::ScopedRecordingPresenter recorder;
        DownloadSqlTool(verificador);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                 QStringList{"No se pudo obtener archivo del FTP, error: the file is larger than 65536 octets, the "
                             "limit set by HTTPMAXANSWER"});
        QVERIFY(!server.events().contains("SENT programas/sql.zip"));
        QCOMPARE(workFiles(), QStringList{"NORVA.ini"});
        QVERIFY(m_starter->starts.isEmpty());
    }

    // A link where the archive is saved is removed, not written through.
    void sqlArchiveIsNotWrittenThroughALink()
    {
        const QString root = m_top->filePath("ftp");
        QVERIFY(QDir().mkpath(root + "/programas"));
        const Publicado publicado = publicar(Archivo::Firmado, "sql.zip", "sql.exe", "nueva");
        QVERIFY(writeFile(root + "/programas/sql.zip", publicado.zip));
        QVERIFY(writeFile(root + "/programas/sql.zip.sig", publicado.sig));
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
        // No call of any kind: the link is dealt with silently, and there is no question because
        // sql.exe is not installed.
        QCOMPARE(recorder->calls().size(), 0);
        QCOMPARE(readFile(m_top->filePath("destino")), QByteArray("intacto"));
        // This would hold for a missing file too; the start checked in the next line shows that
        // the download went through.
        QVERIFY(!QFileInfo(m_work + "/sql.zip").isSymLink());
        QCOMPARE(m_starter->starts.size(), 1);
    }
};

// Q_OBJECT in a source file needs its meta-object code included after the class is complete, which
// is why the include below closes the file.
NORVA_TEST_MAIN(SupportDownloadsTest)
#include "support_downloads_test.moc"
