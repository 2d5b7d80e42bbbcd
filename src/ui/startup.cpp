#include "startup.h"

#include "enter_en_botones.h"
#include "principal.h"
#include "shared_objects.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QSaveFile>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <common/db/db_catalog.h>
#include <common/db/db_error.h>
#include <common/db/odbc_ini.h>
#include <common/db/transaction.h>
#include <common/file_descriptor.h>
#include <common/folders.h>
#include <common/nth_field.h>
#include <common/presenter.h>
#include <common/registry_store.h>
#include <common/text_routines.h>
#include <common/settings.h>
#include <model/catalogs/reference_data.h>
#include <model/config_ds.h>
#include <model/ds_esquema.h>
#include <model/escribo.h>

namespace norva::ui {

StartupAliases parseCommandLine(const QStringList &arguments)
{
    StartupAliases aliases;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            break;
        const QString upper = argument.toUpper();
        const QString key = common::NthField(upper, 1, QLatin1Char('='), true);
        if (key == QLatin1String("/ALIAS")) {
            aliases.ds = common::NthField(upper, 2, QLatin1Char('='), true);
            aliases.dsGiven = true;
        }
        else if (key == QLatin1String("/ALIAS_ADUANA"))
            aliases.aduana = common::NthField(upper, 2, QLatin1Char('='), true);
    }
    if (aliases.aduana.isEmpty())
        aliases.aduana = aliases.ds;
    return aliases;
}

void readCustomsAccountSettings()
{
    common::ReadIniSetting(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("USER"));
    common::ReadIniSetting(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("PASS"));
}

// The embedded default data source: a user source on the SQLite3 driver over
// ds.sqlite in the user's data folder, listed in [ODBC Data Sources]. The
// user's file keeps every other line and becomes readable by its owner only.
// The data folder and the database, made here, are the owner's alone (the
// driver would make the database readable by every user, and SQLite gives its
// journal the database's mode); ones already there keep their mode.
static void createDefaultDataSource(const QString &alias)
{
    const QString folder = common::ProgramDataFolder();
    const QString iniPath = common::userOdbcIniPath();
    const auto failure = [&](const QString &why) {
        return std::runtime_error(QStringLiteral("creating the data source %1 in %2: %3")
                                      .arg(alias, iniPath, why)
                                      .toStdString());
    };
    const auto systemFailure = [&](const char *what, const QString &path) {
        const int error = errno;
        return failure(QLatin1String(what) + path + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(error)));
    };
    if (!common::makeOwnFolder(folder))
        throw systemFailure("cannot create the folder ", folder);
    const QString database = folder + QStringLiteral("/ds.sqlite");
    const common::FileDescriptor empty(
        ::open(QFile::encodeName(database).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!empty && errno != EEXIST)
        throw systemFailure("cannot create the database ", database);

    // Bytes, not text: the other lines come back as they were, whatever their encoding.
    QList<QByteArray> lines;
    QFile current(iniPath);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            throw failure(current.errorString());
        const QByteArray text = current.readAll();
        lines = text.split('\n');
        if (text.endsWith('\n') || text.isEmpty())
            lines.removeLast();
    }
    const QByteArray listHeader("[ODBC Data Sources]");
    const QByteArray listed = alias.toUtf8() + "=SQLite3 ODBC Driver";
    QList<QByteArray> out;
    bool inList = false;
    for (const QByteArray &line : std::as_const(lines)) {
        out << line;
        if (line.startsWith(listHeader) && line.mid(listHeader.size()).trimmed().isEmpty()) {
            out << listed;
            inList = true;
        }
    }
    if (!inList)
        out << QByteArray() << listHeader << listed;
    out << QByteArray() << '[' + alias.toUtf8() + ']' << "Description=NORVA declarations" << "Driver=SQLite3"
        << "Database=" + QFile::encodeName(database) << "Timeout=5000";

    QSaveFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file.errorString());
    // Other sources of the file may hold passwords.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(out.join('\n') + '\n');
    if (!file.commit())
        throw failure(file.errorString());
    qInfo("norva: created the data source %s over %s/ds.sqlite in %s", qPrintable(alias), qPrintable(folder),
          qPrintable(iniPath));
}

std::optional<StartupConnections> openDatabases(const QStringList &arguments)
{
    const StartupAliases aliases = parseCommandLine(arguments);
    if (!aliases.dsGiven && !common::dataSourceDefined(aliases.ds))
        createDefaultDataSource(aliases.ds);

    common::TDBParameters request;
    request.Alias = aliases.ds;
    request.Username = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("USER"));
    request.Password = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("PASS"));

    StartupConnections connections;
    connections.ds = std::make_unique<common::DBConn>();
    if (!connections.ds->Connect(request)) {
        common::ShowError(QStringLiteral("No se pudo Conectar a base de datos DS"));
        return std::nullopt;
    }
    request.Alias = aliases.aduana;
    connections.aduana = std::make_unique<common::DBConn>();
    if (!connections.aduana->Connect(request)) {
        common::ShowError(QStringLiteral("No se pudo Conectar a base de datos Aduana"));
        return std::nullopt;
    }
    return connections;
}

static std::unique_ptr<ObjetosCompartidos> preparoObjetos(const StartupConnections &connections, bool primero)
{
    // A first start makes the DS schema and the tables of the catalogs on the
    // DS database in one transaction: one commit instead of one per statement,
    // and nothing half-made when it fails.
    std::optional<common::Transaction> primerInicio;
    if (primero)
        primerInicio.emplace(*connections.ds);
    // The sample data stand in for the customs authority's tables only where
    // the DS database doubles as the customs one; a customs database named
    // on its own is never filled with them. On a first start they go into its
    // transaction, so the whole first start is one commit.
    const bool unaBase = connections.aduana->Alias == connections.ds->Alias;
    common::DBConn *aduanaInicio = primerInicio && unaBase ? connections.ds.get() : connections.aduana.get();
    if (unaBase) {
        try {
            common::JoinableTransaction tx(*aduanaInicio);
            model::loadReferenceData(*aduanaInicio, model::referenceDataDir());
            tx.commit();
        } catch (const std::exception &e) {
            // Waiting for another workstation's first start: the tables it
            // makes are not there to work with.
            if (const auto *db = dynamic_cast<const common::DbError *>(&e); primero && db && db->isLockTimeout())
                throw;
            // The catalogs then work with what the database has, through
            // their own connection. A first start begins again without what
            // the failed load left behind.
            aduanaInicio = connections.aduana.get();
            const bool rehago = primerInicio.has_value();
            primerInicio.reset();
            common::ShowSystemError(QStringLiteral("Tt"), QStringLiteral("Datos de referencia de aduana"), &e,
                                    QString());
            if (rehago)
                primerInicio.emplace(*connections.ds);
        }
    }
    // Until the commit the customs tables just made are seen only through the
    // DS connection; the customs catalogs read them through it, and through
    // their own connection once committed.
    auto objetos = crear_objetos(*connections.ds, *aduanaInicio);
    creo_esquema_ds(*objetos, *connections.ds);
    if (primerInicio) {
        // The place id a user has in "casilla.dna" goes in with the schema:
        // still one commit, and a first start that fails keeps neither.
        objetos->config_ds->cargo();
        idlugarDeCasilla(*objetos->config_ds);
        primerInicio->commit();
        if (aduanaInicio != connections.aduana.get())
            crear_catalogos_aduana(*objetos, *connections.ds, *connections.aduana);
    }
    return objetos;
}

std::unique_ptr<ObjetosCompartidos> prepareSharedObjects(const StartupConnections &connections)
{
    // The schema work of the start never waits without end behind another
    // workstation's open transaction.
    const int espera = common::schemaLockTimeoutSeconds();
    const common::ScopedLockTimeout limiteDs(*connections.ds, espera);
    const common::ScopedLockTimeout limiteAduana(*connections.aduana, espera);
    const bool primero = !model::esquema::creado(*connections.ds);
    try {
        return preparoObjetos(connections, primero);
    } catch (const common::DbError &e) {
        // Behind another workstation's first start: its tables are not
        // committed yet, so every later step here would fail on them.
        if (primero)
            throw model::ocupado(e, model::TrabajoOcupado::PrimerInicio);
        throw;
    }
}

// Qt's own dialogs and buttons (files, message boxes, prompts) speak the
// program's language. Installed once per process.
static void loadQtTranslations()
{
    static const QString name = QStringLiteral("qtbase_es");
    if (qApp->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *translator = new QTranslator(qApp);
    translator->setObjectName(name);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(name, folder)) {
        qWarning("norva: Qt's Spanish texts (%s.qm) are not in %s", qPrintable(name), qPrintable(folder));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

BibliotecasEnCamino arrancoBibliotecas()
{
    if (!QCoreApplication::instance())
        throw std::logic_error("the exchange libraries start once the application object exists");
    return std::async(std::launch::async, [] { return std::make_unique<exchange::LibraryGuard>(); });
}

int runProgram(const QStringList &arguments, BibliotecasEnCamino bibliotecas)
{
    // The font database (fontconfig's configuration and caches) is read on a
    // thread of its own while the databases open, so the main window's first
    // text finds it ready instead of waiting for it. Its functions are
    // thread-safe; the thread ends before the program body does.
    const std::jthread fuentes([] { QFontDatabase::families(); });
    loadQtTranslations();
    instaloEnterEnBotones();
    common::UseDayMonthYearDates();
    // The settings the start makes (the cache entries of every value it reads)
    // reach the file in one write, not one each.
    common::RegistryWriteBatch ajustesDelInicio;
    std::optional<StartupConnections> connections;
    try {
        readCustomsAccountSettings();
        connections = openDatabases(arguments);
    } catch (const std::exception &e) {
        // Settings that cannot be read end the start with the reason.
        common::ShowSystemError(QStringLiteral("Tt"), QStringLiteral("Inicio del programa"), &e, QString());
        return 1;
    }
    if (!connections)
        return 1; // a failed start is never reported as success
    // The shared objects are the first to use the libraries, which outlive them.
    const std::unique_ptr<exchange::LibraryGuard> bibliotecasListas =
        bibliotecas.valid() ? bibliotecas.get() : nullptr;
    // Declared after the connections, so they go first: the objects use the
    // connections and the window uses the objects.
    std::unique_ptr<ObjetosCompartidos> objetos;
    std::unique_ptr<TPrincipal> principal;
    try {
        objetos = prepareSharedObjects(*connections);
        principal = std::make_unique<TPrincipal>(*objetos);
        principal->cargo_config();
        ajustesDelInicio.write();
    } catch (const model::esquema::EsquemaMasNuevo &e) {
        // Not a fault of this program: the user is told which version to use.
        common::ShowError(QString::fromUtf8(e.what()));
        return 1;
    } catch (const std::exception &e) {
        // A database the start cannot prepare ends the run, with the reason
        // (another workstation's work on it in the program's words alone).
        common::ShowSystemError(QStringLiteral("Tt"), QStringLiteral("Inicio del programa"), &e, QString());
        return 1;
    }
    principal->show();
    return QApplication::exec();
}

} // namespace norva::ui
