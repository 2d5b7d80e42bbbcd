/*
 * Runs the program's start inside the test process and judges it by its exit code, the messages
 * shown and what it leaves on disk and in the databases. Some tests stop at openDatabases, which
 * yields the two connections; others go through runProgram, where a successful start stays in its
 * main window until a MainWindowCloser ends it. The recording presenter has to exist before the
 * start, or its messages are lost to the checks. The tests share the process environment, the
 * settings store, the ODBC files and the working folder, so what one of them changes there has to
 * be put back before the next.
 */
#include "support/file_writes.h"
#include "support/main_window_closer.h"
#include "support/recording_presenter.h"
#include "support/scoped_umask.h"
#include "support/test_main.h"

#include <common/db/kor_query.h>
#include <common/db/transaction.h>
#include <common/folders.h>
#include <common/registry_store.h>
#include <common/settings.h>

#include <QElapsedTimer>
#include <model/catalogs/reference_data.h>
#include <ui/shared_objects.h>
#include <ui/startup.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using namespace norva::ui;
using norva::test::PresenterCall;
using norva::test::TestEnvironment;

namespace {

// The ways a test makes the settings unusable: the first four spoil the store, the last the
// customs INI file. The value travels as test data, and the switch in
// settingsFaultEndsWithAMessage turns it into a state on disk.
enum class SettingsFault { StoreIsAFolder, StoreIsAPipe, StoreUnreadable, IntegerForText, IniIsAPipe };

// Has to name the very file RegistryStore writes: the unreadable-store case writes through
// RegistryStore and then changes owner or mode at this path.
QString storePath()
{
    return TestEnvironment::instance().root() + QStringLiteral("/config/Tramacorp/registry.ini");
}

// Lies in the work folder, not beside the store. The tests here use the path to put a pipe in the
// file's place and to remove it again.
QString customsIniPath()
{
    return TestEnvironment::instance().root() + QStringLiteral("/work/ADUANA.INI");
}

// A new account for one test: an empty data folder and the user's ODBC file
// as the test writes it; the test environment's own come back afterwards.
// The data folder is the same for every test: the driver manager keeps what it
// read of a data source for 20 seconds, so "DS" always names one database here.
class FreshAccount
{
public:
    // Saves the old state before touching anything. The fresh folder is emptied because its path
    // is the same for each account, and the data folder under it is not made, so the start has to
    // make it and its parents. The user's ODBC file keeps its content until setOdbcIni is called;
    // failedConnectionEndsWithItsMessage relies on that.
    FreshAccount()
        : m_odbcIni(TestEnvironment::instance().userOdbcIni())
        , m_dataHome(qgetenv("XDG_DATA_HOME"))
        , m_fresh(TestEnvironment::instance().root() + QStringLiteral("/fresh"))
    {
        QFile file(m_odbcIni);
        if (file.open(QIODevice::ReadOnly))
            m_saved = file.readAll();
        QDir(m_fresh).removeRecursively();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_fresh + QStringLiteral("/share")));
    }
    // Tests declare the account before their connections, so the connections, destroyed first, are
    // closed by the time the folder holding their database is removed. Keep that order in new
    // tests.
    ~FreshAccount()
    {
        qputenv("XDG_DATA_HOME", m_dataHome);
        QFile file(m_odbcIni);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(m_saved);
        QDir(m_fresh).removeRecursively();
    }
    // A copy would restore the environment and delete the fresh folder when it ended, while the
    // first object was still in use.
    FreshAccount(const FreshAccount &) = delete;
    FreshAccount &operator=(const FreshAccount &) = delete;

    // The user's ODBC file: none when odbcIni is null.
    void setOdbcIni(const QByteArray &odbcIni) const
    {
        QFile::remove(m_odbcIni);
        // Null and empty are different cases: QByteArray() leaves no file at all, while
        // QByteArray("") writes a file of zero bytes. The rows "no file" and "empty file" of
        // defaultDataSourceIsCreated depend on it.
        if (odbcIni.isNull())
            return;
        QFile file(m_odbcIni);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(odbcIni);
    }
    // A missing file reads as an empty array, so a comparison of two readings also holds when the
    // file existed at neither time.
    QByteArray odbcIni() const
    {
        QFile file(m_odbcIni);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The mask drops the file type and keeps the permission and special bits: 0100600 becomes
    // 0600. A missing file gives 0, which cannot pass for the expected 0600.
    unsigned odbcIniMode() const
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(m_odbcIni).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    // Where the embedded default keeps its database.
    QString defaultDatabase() const { return m_fresh + QStringLiteral("/share/norva/ds.sqlite"); }

private:
    QString m_odbcIni;
    QByteArray m_dataHome;
    QString m_fresh;
    // The whole content of the user's ODBC file before the test, kept as bytes so that it goes
    // back without any change of encoding.
    QByteArray m_saved;
};

// The permission bits of a file or folder in octal; empty when it is missing.
QString modeOf(const QString &path)
{
    struct stat st = {};
    // Base 8 without a leading zero, so test data write "700" and not "0700". A special bit would
    // appear as a fourth digit, for example "2755", and fail the comparison.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                  : QString();
}

// The embedded default's lines, after what the user's file held.
QByteArray defaultSource(const QString &database)
{
    // Compared byte for byte with what the start writes, so a changed key, order or time-out there
    // has to be changed here too. The leading line break puts a blank line between this section
    // and a text that already ends its last line.
    return "\n[DS]\nDescription=NORVA declarations\nDriver=SQLite3\nDatabase=" + QFile::encodeName(database)
           + "\nTimeout=5000\n";
}

} // namespace

// Lets the enum be a column of test data, which is stored in a QVariant. The macro specializes a
// Qt template, so it has to stand outside the anonymous namespace and ahead of the addColumn and
// QFETCH that use the type.
Q_DECLARE_METATYPE(SettingsFault)

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tests that spoil or lock a database get an alias to themselves: NUEVA receives a newer
    // schema, OCUPADA a held lock, PRIMERA a rival first start. PRUEBA is shared by the tests that
    // need a source that opens, and REF stands for separate customs data.
    void initTestCase()
    {
        TestEnvironment::instance().createDataSource(QStringLiteral("PRUEBA"));
        TestEnvironment::instance().createDataSource(QStringLiteral("REF"));
        TestEnvironment::instance().createDataSource(QStringLiteral("NUEVA"));
        TestEnvironment::instance().createDataSource(QStringLiteral("OCUPADA"));
        TestEnvironment::instance().createDataSource(QStringLiteral("PRIMERA"));
    }

    // Aliases come out in upper case, and a customs alias that is not given follows the DS alias.
    // The third expected value, dsGiven, tells a DS alias that was named from one that was
    // assumed, which decides whether the start may make a default source.
    void parseCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("ds");
        QTest::addColumn<QString>("aduana");
        QTest::addColumn<bool>("dsGiven");
        QTest::newRow("none") << QStringList() << "DS" << "DS" << false;
        QTest::newRow("alias lower case") << QStringList{"/alias=prueba"} << "PRUEBA" << "PRUEBA" << true;
        QTest::newRow("aduana only") << QStringList{"/ALIAS_ADUANA=REFDATA"} << "DS" << "REFDATA" << false;
        // Blanks are trimmed around the name as well as the value: "/ALIAS = a " is still
        // recognised as the DS alias and gives "A".
        QTest::newRow("both, blanks trimmed") << QStringList{"/ALIAS = a ", "/ALIAS_ADUANA= b"} << "A" << "B" << true;
        QTest::newRow("later wins") << QStringList{"/ALIAS=a", "/ALIAS=b"} << "B" << "B" << true;
        // The option counts as given even without a value, so the alias is empty instead of
        // falling back to "DS", and the customs alias follows it.
        QTest::newRow("no equal sign") << QStringList{"/ALIAS"} << "" << "" << true;
        // Same aliases as with no arguments, but dsGiven is true: naming "DS" is a choice of the
        // user's, and no default is made for it.
        QTest::newRow("named DS") << QStringList{"/ALIAS=ds"} << "DS" << "DS" << true;
        // An empty argument ends the scan, so the customs alias behind it is not seen and follows
        // "A". In the next row the empty argument comes first, and the result is that of no
        // arguments at all.
        QTest::newRow("empty stops the scan") << QStringList{"/ALIAS=a", "", "/ALIAS_ADUANA=b"} << "A" << "A" << true;
        QTest::newRow("alias after an empty one") << QStringList{"", "/ALIAS=a"} << "DS" << "DS" << false;
        QTest::newRow("other ignored") << QStringList{"-x", "/ALIASX=c"} << "DS" << "DS" << false;
    }
    void parseCommandLine()
    {
        QFETCH(QStringList, arguments);
        // The qualified name is needed: inside the class, the test slot of the same name hides the
        // free function.
        const StartupAliases aliases = norva::ui::parseCommandLine(arguments);
        QTEST(aliases.ds, "ds");
        QTEST(aliases.aduana, "aduana");
        QTEST(aliases.dsGiven, "dsGiven");
    }

    void opensBothConnections_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("ds");
        QTest::addColumn<QString>("aduana");
        QTest::newRow("alias for both") << QStringList{"/alias=prueba"} << "PRUEBA" << "PRUEBA";
        QTest::newRow("own customs alias") << QStringList{"/ALIAS=prueba", "/ALIAS_ADUANA=ref"} << "PRUEBA"
                                           << "REF";
    }
    // Both aliases are given in lower case and expected in upper case. With no customs alias the
    // second connection opens the same source as the first. An opening that succeeds shows no
    // message.
    void opensBothConnections()
    {
        QFETCH(QStringList, arguments);
        norva::test::ScopedRecordingPresenter recorder;
        auto connections = openDatabases(arguments);
        QVERIFY(connections);
        QVERIFY(connections->ds->IsConnected());
        QVERIFY(connections->aduana->IsConnected());
        QTEST(connections->ds->Alias, "ds");
        QTEST(connections->aduana->Alias, "aduana");
        QVERIFY(recorder->calls().isEmpty());
    }

    // The bare "/ALIAS" gives an empty alias that still counts as given, so it has to fail like an
    // unknown name. In the last row the DS source opens, which shows that a failure of the customs
    // connection alone also ends the start, under its own message.
    void failedConnectionEndsWithItsMessage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("ds") << QStringList{"/ALIAS=NOPE"} << "No se pudo Conectar a base de datos DS";
        QTest::newRow("no alias") << QStringList{"/ALIAS"} << "No se pudo Conectar a base de datos DS";
        QTest::newRow("aduana") << QStringList{"/ALIAS=PRUEBA", "/ALIAS_ADUANA=NOPE"}
                                << "No se pudo Conectar a base de datos Aduana";
    }
    void failedConnectionEndsWithItsMessage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The ODBC file stays as the environment has it, so PRUEBA can still be found. With the
        // data folder empty, a default made by mistake would show both in the ODBC file and as a
        // new database.
        const FreshAccount account;
        const QByteArray odbcIni = account.odbcIni();
        norva::test::ScopedRecordingPresenter recorder;
        // The whole start: a failure ends the run with a non-zero exit code.
        QVERIFY(runProgram(arguments) != 0);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList{message});
        // A data source named on the command line is the user's choice: no
        // default is made in its place.
        QCOMPARE(account.odbcIni(), odbcIni);
        QVERIFY(!QFile::exists(account.defaultDatabase()));
    }

    // Without "/ALIAS" and without a data source "DS", the start makes the
    // embedded default in the user's ODBC file, keeping every line it held.
    void defaultDataSourceIsCreated_data()
    {
        QTest::addColumn<QByteArray>("before");
        // The expected text keeps a mark for the default's section because the database path is
        // known only once the account exists; the test fills it in.
        QTest::addColumn<QByteArray>("after"); // %1: the default's lines
        const QByteArray list = "[ODBC Data Sources]\n";
        const QByteArray listed = "DS=SQLite3 ODBC Driver\n";
        const QByteArray oficina = "\n[OFICINA]\nDriver=PostgreSQL Unicode\n";
        // Two places are written. The DS line goes directly below an existing list header; where
        // there is none, a new list is appended after a blank line. The [DS] section goes to the
        // end in both cases.
        QTest::newRow("no file") << QByteArray() << "\n" + list + listed + "%1";
        QTest::newRow("empty file") << QByteArray("") << "\n" + list + listed + "%1";
        QTest::newRow("other source listed") << list + "OFICINA=PostgreSQL Unicode\n" + oficina
                                             << list + listed + "OFICINA=PostgreSQL Unicode\n" + oficina + "%1";
        // The header is recognised despite the blanks and the CR behind it, and those stay as they
        // were. The inserted line ends in a plain LF even among CR LF lines.
        QTest::newRow("list header with trailing blanks")
            << QByteArray("[ODBC Data Sources] \t\r\nOFICINA=PostgreSQL Unicode\r\n")
            << "[ODBC Data Sources] \t\r\n" + listed + "OFICINA=PostgreSQL Unicode\r\n%1";
        // The last line has to be ended first, or the new header would be glued to it: one line
        // break closes "Driver=PostgreSQL Unicode", the second makes the blank line.
        QTest::newRow("no list, no final line break")
            << QByteArray("[OFICINA]\nDriver=PostgreSQL Unicode")
            << "[OFICINA]\nDriver=PostgreSQL Unicode\n\n" + list + listed + "%1";
        // The section name has to match as a whole: [DSX] begins with DS but does not count as the
        // source.
        QTest::newRow("another source named DSX") << QByteArray("[DSX]\nDriver=SQLite3\n")
                                                  << "[DSX]\nDriver=SQLite3\n\n" + list + listed + "%1";
        // Another encoding than UTF-8 stays byte for byte.
        QTest::newRow("other source in Latin-1") << QByteArray("[OFICINA]\nDescription=Compa\xf1\xed" "a\n")
                                                 << "[OFICINA]\nDescription=Compa\xf1\xed" "a\n\n" + list + listed + "%1";
    }
    void defaultDataSourceIsCreated()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const FreshAccount account;
        account.setOdbcIni(before);
        norva::test::ScopedRecordingPresenter recorder;
        const auto connections = openDatabases({});
        QVERIFY2(connections, qPrintable(recorder->texts(PresenterCall::Kind::Error).join(QLatin1Char('\n'))));
        QCOMPARE(connections->ds->Alias, QStringLiteral("DS"));
        QCOMPARE(connections->aduana->Alias, QStringLiteral("DS"));
        QVERIFY(recorder->calls().isEmpty());
        // Comparing the whole file shows both that the default was added and that no earlier byte
        // was lost, moved or converted.
        QCOMPARE(account.odbcIni(), after.replace("%1", defaultSource(account.defaultDatabase())));
        // The file may hold other sources' passwords.
        QCOMPARE(account.odbcIniMode(), 0600u);
        // The connection is the default's SQLite file.
        norva::common::TKorQuery q(*connections->ds);
        // SQLite leaves a new database at zero bytes until something is written, so a table has to
        // be made before the file size can prove that the connection uses this path.
        q.SQL = QStringList{QStringLiteral("create table probe (id integer)")};
        q.ExecSQL();
        QVERIFY(QFileInfo(account.defaultDatabase()).size() > 0);
    }

    // The embedded database holds the user's declarations: made by the start,
    // it and its folder, with every parent it had to make, are the owner's
    // alone, as is the journal SQLite makes beside it. A folder and a database
    // already there keep their mode.
    void embeddedDatabaseIsPrivate_data()
    {
        // The modes of what the start makes have to be the same under both umasks. Left to the
        // umask, a file asked for with 0666 would become 644 under 022 and 664 under 002; both
        // rows expect 600.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("folderMode");
        QTest::addColumn<QString>("databaseMode");
        // A usual account's umask, under which the driver makes files readable by all.
        QTest::newRow("made by the start") << false << 022 << "700" << "600";
        // An account with a group of its own.
        QTest::newRow("made by the start, umask 002") << false << 002 << "700" << "600";
        QTest::newRow("already there") << true << 022 << "755" << "644";
    }
    void embeddedDatabaseIsPrivate()
    {
        QFETCH(bool, existing);
        QFETCH(int, mask);
        QFETCH(QString, folderMode);
        QFETCH(QString, databaseMode);
        const FreshAccount account;
        account.setOdbcIni(QByteArray());
        // The paths checked are, from the inside out, fresh/share/norva/ds.sqlite,
        // fresh/share/norva, fresh/share and fresh. The start has to make all of them when the
        // account is new.
        const QString database = account.defaultDatabase();
        const QString folder = QFileInfo(database).path();
        const QString dataHome = QFileInfo(folder).path();
        // The umask belongs to the whole process, so it is set for this scope. It has to be in
        // force before the start makes the folders and the database.
        const norva::test::ScopedUmask accountMask{mode_t(mask)};
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            // Set explicitly, because the modes given by mkpath and open depend on the umask. The
            // database made below is an empty file, which SQLite accepts as a new database.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            QFile file(database);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(database).constData(), 0644), 0);
        }
        norva::test::ScopedRecordingPresenter recorder;
        const auto connections = openDatabases({});
        QVERIFY2(connections, qPrintable(recorder->texts(PresenterCall::Kind::Error).join(QLatin1Char('\n'))));
        QCOMPARE(modeOf(folder), folderMode);
        QCOMPARE(modeOf(database), databaseMode);
        // In the other case the test itself made the parent folders, so their modes say nothing
        // about the start.
        if (!existing) {
            QCOMPARE(modeOf(dataHome), folderMode);
            QCOMPARE(modeOf(QFileInfo(dataHome).path()), folderMode);
            // The support copies go beside it, on a way nobody else can change.
            QCOMPARE(norva::common::othersCanChange(folder + QStringLiteral("/soporte")).value_or(QString()), QString());
        }

        // A write in progress keeps its journal beside the database.
        norva::common::TKorQuery q(*connections->ds);
        q.SQL = QStringList{QStringLiteral("create table probe (id integer)")};
        q.ExecSQL();
        // The table is made before the transaction, so the insert is the one open write. SQLite
        // removes its journal when the transaction ends, so the checks on it have to run while tx
        // is in scope. The journal takes the mode of its database, hence the same expected value.
        norva::common::Transaction tx(*connections->ds);
        q.Close();
        q.SQL = QStringList{QStringLiteral("insert into probe (id) values (1)")};
        q.ExecSQL();
        QVERIFY(QFile::exists(database + QStringLiteral("-journal")));
        QCOMPARE(modeOf(database + QStringLiteral("-journal")), databaseMode);
    }

    // Started from a desktop menu on a new account (no ODBC file, no data
    // folder): the program comes up on the default it made.
    void freshAccountComesUp()
    {
        const FreshAccount account;
        account.setOdbcIni(QByteArray());
        norva::test::ScopedRecordingPresenter recorder;
        const norva::test::MainWindowCloser closer;
        const int rc = runProgram({});
        const QStringList texts = recorder->texts(PresenterCall::Kind::Error);
        QVERIFY2(rc == 0, qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(closer.closed());
        QCOMPARE(texts, QStringList{QStringLiteral("Id de casilla invalido. Definir en Configuracion")});
        // Has to happen while the account lives, since its ODBC file is what leads "DS" to the new
        // database. The table names are put in lower case below so that their spelling does not
        // matter.
        auto db = TestEnvironment::instance().connect(QStringLiteral("DS"));
        QStringList tablas;
        db->GetTableNames(tablas);
        for (QString &t : tablas)
            t = t.toLower();
        QVERIFY2(tablas.contains(QLatin1String("ds000001")), qPrintable(tablas.join(QLatin1Char(','))));
        QVERIFY(QFile::exists(account.defaultDatabase()));
    }

    // The first start on a new account reads a dozen settings, each of which
    // leaves its entry in the settings cache: the store is written once for
    // all of them, and a later start, which finds them, writes nothing.
    void newAccountWritesItsSettingsOnce()
    {
        const FreshAccount account;
        account.setOdbcIni(QByteArray());
        // The store's folder lies inside the account's fresh folder, so it has to be made after
        // the account has emptied it. The guard, declared later than the account, puts the
        // variable back before that folder is removed.
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        const QString freshConfig = TestEnvironment::instance().root() + QStringLiteral("/fresh/config");
        QVERIFY(QDir().mkpath(freshConfig + QStringLiteral("/Tramacorp")));
        QVERIFY(QFile::setPermissions(freshConfig + QStringLiteral("/Tramacorp"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(freshConfig));
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", configHome); });
        QFile casilla(QStringLiteral("casilla.dna"));
        QVERIFY(casilla.open(QIODevice::WriteOnly));
        casilla.write("1234\n");
        casilla.close();
        // The file must not outlast the test, even when a check returns early:
        // mainWindowRunsUntilClosed expects the message shown when no place id can be found.
        const auto noCasilla = qScopeGuard([] { QFile::remove(QStringLiteral("casilla.dna")); });
        // Starts counting once the folder exists and before the first start, so that the first
        // start's write is included.
        norva::test::FileWrites writes(freshConfig + QStringLiteral("/Tramacorp"), QStringLiteral("registry.ini"));
        QVERIFY2(writes.error().isEmpty(), qPrintable(writes.error()));

        // The first pass fills the settings and expects one write, the second finds them and
        // expects none. take() gives the writes since it was last called, so the second figure is
        // not a running total.
        for (const int expected : {1, 0}) {
            norva::test::ScopedRecordingPresenter recorder;
            const norva::test::MainWindowCloser closer;
            const int rc = runProgram({});
            QVERIFY2(rc == 0, qPrintable(recorder->texts(PresenterCall::Kind::Error).join(QLatin1Char('\n'))));
            QVERIFY(closer.closed());
            QCOMPARE(writes.take(), expected);
        }
        // Every entry the reads made is there.
        const norva::common::RegistryStore store;
        // Compared as a list, so an extra name or another order fails as well. The store is read
        // while XDG_CONFIG_HOME still points to the fresh folder.
        QCOMPARE(store.valueNames(QStringLiteral("Software\\Tramacorp\\ADUANA\\Ini\\CONFIG")),
                 (QStringList{QStringLiteral("USER"), QStringLiteral("PASS")}));
        const QString conexion = QStringLiteral("Software\\Tramacorp\\") + norva::common::programName()
                                 + QStringLiteral("\\Ini\\CONEXION");
        for (const char *name : {"USER", "PASS", "SERVIDOR"})
            QCOMPARE(store.readString(conexion, QLatin1String(name)), QString());
    }

    // A data source "DS" the driver manager finds is used as it is.
    void existingDataSourceIsLeftAlone_data()
    {
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("section");
        QTest::newRow("user source") << false << "[DS]";
        // Source names match without regard to case: [ds] has to be found for "DS", or a second
        // section would be added beside it.
        QTest::newRow("user source, other case") << false << "[ds]";
        QTest::newRow("system source") << true << "[DS]";
    }
    void existingDataSourceIsLeftAlone()
    {
        QFETCH(bool, system);
        QFETCH(QString, section);
        const FreshAccount account;
        // The user's own source, on the database the default would use (see FreshAccount).
        const QString database = account.defaultDatabase();
        // SQLite makes a missing database file but not the folder it belongs in.
        QVERIFY(QDir().mkpath(QFileInfo(database).path()));
        const QString source = section + QStringLiteral("\nDriver=SQLite3\nDatabase=%1\n").arg(database);
        // The system file serves the whole test run, so its content is read first and written back
        // after the start.
        const QString systemIni = TestEnvironment::instance().systemOdbcIni();
        QFile systemFile(systemIni);
        QVERIFY(systemFile.open(QIODevice::ReadOnly));
        const QByteArray systemBefore = systemFile.readAll();
        systemFile.close();
        // In the system case the user's file holds an unrelated source, so "DS" can be found only
        // through the system file, and the comparison at the end would show any default added to
        // the user's.
        const QByteArray userBefore = system ? QByteArray("[OFICINA]\nDriver=PostgreSQL Unicode\n") : source.toUtf8();
        account.setOdbcIni(userBefore);
        if (system) {
            QVERIFY(systemFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            systemFile.write(source.toUtf8());
            systemFile.close();
        }
        norva::test::ScopedRecordingPresenter recorder;
        // Kept as a plain value so that the connections close at once, and checked further down: a
        // failing QVERIFY leaves the test, and the system file has to be put back before that.
        const bool opened = openDatabases({}).has_value();
        QVERIFY(systemFile.open(QIODevice::ReadOnly));
        const QByteArray systemAfter = systemFile.readAll();
        systemFile.close();
        if (system) {
            QVERIFY(systemFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            systemFile.write(systemBefore);
            systemFile.close();
        }
        QVERIFY(opened);
        QVERIFY(recorder->calls().isEmpty());
        QCOMPARE(account.odbcIni(), userBefore);
        QCOMPARE(systemAfter, system ? source.toUtf8() : systemBefore);
    }

    // Qt's own buttons (message boxes, file dialog, pass-phrase prompt) speak
    // the program's language from the start on, also in the box of a failed start.
    void qtOwnTextsAreSpanish_data()
    {
        QTest::addColumn<QDialogButtonBox::StandardButton>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << QDialogButtonBox::Ok << "Aceptar";
        QTest::newRow("Cancel") << QDialogButtonBox::Cancel << "Cancelar";
        // The text includes the shortcut mark, so the comparison covers the mnemonic too.
        QTest::newRow("Yes") << QDialogButtonBox::Yes << "&S\u00ed";
        QTest::newRow("Open") << QDialogButtonBox::Open << "Abrir";
    }
    void qtOwnTextsAreSpanish()
    {
        QFETCH(QDialogButtonBox::StandardButton, button);
        QFETCH(QString, text);
        norva::test::ScopedRecordingPresenter recorder;
        // A start that fails at its first connection is enough, which shows that the translation
        // is installed before the databases are opened. It stays installed after runProgram
        // returns, so the box made next picks it up.
        QVERIFY(runProgram({QStringLiteral("/ALIAS=NOPE")}) != 0);
        QDialogButtonBox box(button);
        QCOMPARE(box.button(button)->text(), text);
    }

    void settingsFaultEndsWithAMessage_data()
    {
        QTest::addColumn<SettingsFault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("store is a folder") << SettingsFault::StoreIsAFolder << "it is a folder";
        QTest::newRow("store is a pipe") << SettingsFault::StoreIsAPipe << "not a regular file";
        // Just the file name is expected, because the wording depends on who runs the test: root
        // meets a file with a foreign owner, another user one without read permission.
        QTest::newRow("store unreadable") << SettingsFault::StoreUnreadable << "registry.ini";
        QTest::newRow("integer where text is expected") << SettingsFault::IntegerForText << "is not text";
        QTest::newRow("INI file is a pipe") << SettingsFault::IniIsAPipe << "ADUANA.INI";
    }
    void settingsFaultEndsWithAMessage()
    {
        QFETCH(SettingsFault, fault);
        QFETCH(QString, reason);
        const QByteArray store = QFile::encodeName(storePath());
        QVERIFY(QDir().mkpath(TestEnvironment::instance().root() + QStringLiteral("/config/Tramacorp")));
        // An earlier test may have left a store here, and neither a folder nor a pipe can be made
        // under a name already taken.
        QFile::remove(storePath());
        switch (fault) {
        case SettingsFault::StoreIsAFolder: QVERIFY(QDir().mkpath(storePath())); break;
        // Opening a pipe for reading blocks until somebody writes to it, so a start that did not
        // look at the file type first would hang here.
        case SettingsFault::StoreIsAPipe: QCOMPARE(::mkfifo(store.constData(), 0600), 0); break;
        case SettingsFault::StoreUnreadable:
            // Writes a valid store first, so that access to it is the one thing wrong.
            norva::common::RegistryStore().writeInt(QStringLiteral("Software\\Tramacorp\\X"), QStringLiteral("A"), 1);
            // Root reads every file, but refuses one that another user owns.
            if (::geteuid() == 0)
                QCOMPARE(::chown(store.constData(), 65534, 65534), 0);
            else
                QCOMPARE(::chmod(store.constData(), 0), 0);
            break;
        case SettingsFault::IntegerForText:
            // USER is among the settings the start reads as text, so an integer stored under that
            // name meets the type check.
            norva::common::RegistryStore().writeInt(QStringLiteral("Software\\Tramacorp\\ADUANA\\Ini\\CONFIG"),
                                                    QStringLiteral("USER"), 5);
            break;
        case SettingsFault::IniIsAPipe:
            QCOMPARE(::mkfifo(QFile::encodeName(customsIniPath()).constData(), 0600), 0);
            break;
        }

        norva::test::ScopedRecordingPresenter recorder;
        const int rc = runProgram({QStringLiteral("/ALIAS=prueba")});
        // The start ends with its reason instead of an abort or a wait.
        QDir(storePath()).removeRecursively();
        // Removes the file or pipe; the line above deals with the folder. All of it comes before
        // the checks, since a failing one leaves the test and later starts would meet the spoiled
        // settings.
        QFile::remove(storePath());
        QFile::remove(customsIniPath());
        QCOMPARE(rc, 1);
        QCOMPARE(recorder->calls().size(), 1);
        const PresenterCall &call = recorder->calls().constFirst();
        QCOMPARE(call.kind, PresenterCall::Kind::SystemError);
        QCOMPARE(call.description, QStringLiteral("Inicio del programa"));
        QVERIFY2(call.errorText.contains(reason), qPrintable(call.errorText));
    }

    // A database a newer program wrote: the start says so and ends before it
    // writes to it.
    void newerSchemaEndsTheStart()
    {
        {
            // Builds the smallest database that counts as newer: a configuration row at step 8,
            // while the message has to give 7 as well. The connection closes with this block, so
            // it cannot stand in the way of the start.
            auto db = TestEnvironment::instance().connect(QStringLiteral("NUEVA"));
            norva::common::TKorQuery q(*db);
            for (const char *sql : {"create table configds (ult_act integer, ruc varchar(12), nombre varchar(100), "
                                    "nro_envio integer, nro_mensaje integer, cap_trans varchar(200), "
                                    "cap_consig varchar(200))",
                                    "insert into configds (ult_act, ruc, nombre, nro_envio, nro_mensaje) "
                                    "values (8, '', '', 1, 1)",
                                    "create table ds000007 (id integer, id_contenedor integer, orden integer, "
                                    "precinto varchar(20))"}) {
                q.Close();
                q.SQL = QStringList{QString::fromLatin1(sql)};
                q.ExecSQL();
            }
        }
        norva::test::ScopedRecordingPresenter recorder;
        QVERIFY(runProgram({QStringLiteral("/ALIAS=NUEVA")}) != 0);
        const QStringList errors = recorder->texts(PresenterCall::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(QLatin1String("paso de esquema 8")) && errors.front().contains(QLatin1String("7")),
                 qPrintable(errors.front()));
        // Not one repair ran: ds000007 lacks precintoA, as the newer program left it.
        auto db = TestEnvironment::instance().connect(QStringLiteral("NUEVA"));
        QStringList tablas;
        db->GetTableNames(tablas);
        for (QString &t : tablas)
            t = t.toLower();
        tablas.sort();
        // A start that went on would have made ds000001, so its absence shows that it stopped
        // before the schema work. The step read below must still be 8, not lowered to one this
        // program knows.
        QVERIFY2(!tablas.contains(QLatin1String("ds000001")), qPrintable(tablas.join(QLatin1Char(','))));
        norva::common::TKorQuery q(*db);
        q.SQL = QStringList{QStringLiteral("select ult_act from configds")};
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("ult_act")).AsInteger(), 8);
    }

    // Another workstation holds a table the start must repair: the start ends
    // within its lock time-out, naming the table.
    void busyTableEndsTheStartNamingIt()
    {
        if (TestEnvironment::instance().engine() != norva::test::Engine::Postgresql)
            QSKIP("a lock time-out is PostgreSQL's; SQLite has one file lock and its own busy time-out");
        {
            // Brings the database to the full schema first and closes its connections, so the
            // column dropped below is the one thing left to repair.
            norva::test::ScopedRecordingPresenter recorder;
            auto connections = openDatabases({QStringLiteral("/ALIAS=OCUPADA")});
            QVERIFY(connections);
            QVERIFY(prepareSharedObjects(*connections));
        }
        auto otro = TestEnvironment::instance().connect(QStringLiteral("OCUPADA"));
        norva::common::TKorQuery q(*otro);
        q.SQL = QStringList{QStringLiteral("alter table ds000002 drop column paisdestino")};
        q.ExecSQL();
        norva::common::RegistryStore().writeInt(QStringLiteral("Software\\Tramacorp\\") + norva::common::programName(),
                                                QStringLiteral("LOCKTIMEOUT"), 1);
        // The insert stays uncommitted while the program starts. In PostgreSQL it holds a lock on
        // ds000002 that conflicts with the one ALTER TABLE needs, so the repair has to wait and
        // run into its time-out. The dropped column was committed before, and is therefore visible
        // to the start.
        norva::common::Transaction tx(*otro);
        q.Close();
        q.SQL = QStringList{QStringLiteral("insert into ds000002 (id, nrolin) values (99, 1)")};
        q.ExecSQL();

        norva::test::ScopedRecordingPresenter recorder;
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(runProgram({QStringLiteral("/ALIAS=OCUPADA")}) != 0);
        // The bound leaves room for the rest of the start on top of the lock wait; a start that
        // waited for the other transaction would not end at all, as that one is held by this same
        // test.
        QVERIFY2(reloj.elapsed() < 8000, qPrintable(QString::number(reloj.elapsed())));
        const QStringList errors = recorder->texts(PresenterCall::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(QLatin1String("ds000002")), qPrintable(errors.front()));
        norva::common::RegistryStore().writeInt(QStringLiteral("Software\\Tramacorp\\") + norva::common::programName(),
                                                QStringLiteral("LOCKTIMEOUT"), 10);
    }

    // Two workstations start on a new database at once: the one behind ends
    // within its lock time-out with one message, nothing half-made of its own,
    // and starts once the other's first start is done.
    void firstStartBehindAnotherEndsWithOneMessage()
    {
        const QString key = QStringLiteral("Software\\Tramacorp\\") + norva::common::programName();
        norva::common::RegistryStore().writeInt(key, QStringLiteral("LOCKTIMEOUT"), 1);
        // Deletes the entry instead of writing a value, so later reads find no short time-out. As
        // a guard it also runs when a check ends the test early.
        const auto restore = qScopeGuard(
            [key] { norva::common::RegistryStore().deleteValue(key, QStringLiteral("LOCKTIMEOUT")); });
        auto otro = TestEnvironment::instance().connect(QStringLiteral("PRIMERA"));
        {
            // The other workstation's first start, all made but not committed.
            norva::common::Transaction primerInicio(*otro);
            // Follows the order of a first start: customs data, shared objects, then schema, with
            // one connection in both roles. Until the commit, PostgreSQL hides these tables from
            // the program but makes its own attempt to create them wait; SQLite holds the lock on
            // the whole file.
            norva::model::loadReferenceData(*otro, norva::model::referenceDataDir());
            auto objetos = crear_objetos(*otro, *otro);
            creo_esquema_ds(*objetos, *otro);

            norva::test::ScopedRecordingPresenter recorder;
            QElapsedTimer reloj;
            reloj.start();
            QVERIFY(runProgram({QStringLiteral("/ALIAS=PRIMERA")}) != 0);
            QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
            // Joins both texts of a call, so a message counts whichever of the two it was put in.
            // The comparison with a one-entry list rules out a second message.
            QStringList shown;
            for (const PresenterCall &call : recorder->calls())
                shown << call.text + call.errorText;
            const QString words = QStringLiteral("Otro puesto est\u00e1 creando la base de datos: intente de nuevo.");
            QVERIFY2(shown == QStringList{words}, qPrintable(shown.join(QStringLiteral("\n---\n"))));
            QCOMPARE(recorder->calls().constFirst().kind, PresenterCall::Kind::Error);
            // Until here the other first start could still be undone. After the commit, the run
            // below finds a finished database and no lock in its way.
            primerInicio.commit();
        }

        norva::test::ScopedRecordingPresenter recorder;
        const norva::test::MainWindowCloser closer;
        const int rc = runProgram({QStringLiteral("/ALIAS=PRIMERA")});
        QVERIFY2(rc == 0, qPrintable(recorder->texts(PresenterCall::Kind::Error).join(QLatin1Char('\n'))));
        QVERIFY(closer.closed());
    }

    void mainWindowRunsUntilClosed()
    {
        norva::test::ScopedRecordingPresenter recorder;
        const norva::test::MainWindowCloser closer;
        // Returns only after the window has closed, which the closer sees to; without it the test
        // would wait for a user.
        const int rc = runProgram({QStringLiteral("/ALIAS=prueba")});
        QStringList shown;
        for (const PresenterCall &call : recorder->calls())
            shown << call.text;
        QVERIFY2(rc == 0, qPrintable(shown.join(QLatin1Char('\n'))));
        QVERIFY(closer.closed());
        QCOMPARE(closer.title(), QStringLiteral("Declaracion Simplificada de Movimientos "));
        // A new database has no place id, and the working folder no "casilla.dna".
        QStringList texts;
        for (const PresenterCall &call : recorder->calls())
            texts << call.text;
        // The missing place id is reported but does not fail the start, as rc is 0 all the same.
        // The trailing blank in the title compared above is part of the expected text.
        QCOMPARE(texts, QStringList{QStringLiteral("Id de casilla invalido. Definir en Configuracion")});
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated .moc has to be included
// below it for its slots to be found and run.
NORVA_DB_WIDGET_TEST_MAIN(StartupTest)
#include "startup_test.moc"
