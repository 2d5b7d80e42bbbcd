#pragma once

#include "shared_objects.h"

#include <common/db/db_conn.h>
#include <exchange/library_guard.h>

#include <QStringList>

#include <future>
#include <memory>
#include <optional>

namespace norva::ui {

// The aliases chosen on the command line.
struct StartupAliases
{
    QString ds = QStringLiteral("DS");
    QString aduana;
    bool dsGiven = false; // "/ALIAS" was on the command line
};

// Reads "/ALIAS=" and "/ALIAS_ADUANA="; the scan stops at the first empty argument.
StartupAliases parseCommandLine(const QStringList &arguments);

// The two connections of a run.
struct StartupConnections
{
    std::unique_ptr<common::DBConn> ds;
    std::unique_ptr<common::DBConn> aduana;
};

// Opens the DS and customs databases. Without "/ALIAS", a missing data source
// "DS" is first created as the embedded default (SQLite over the user's data
// folder). On failure shows its message and answers no connections.
std::optional<StartupConnections> openDatabases(const QStringList &arguments);

// Start-up reads of the customs-system account, so their cache entries exist.
void readCustomsAccountSettings();

// After the databases are open: a DS database that doubles as the customs one
// gets the sample customs tables it lacks, then the shared objects are made and
// the DS schema is created when missing (else it takes one more upgrade step).
// The objects use the connections and go before them.
std::unique_ptr<ObjetosCompartidos> prepareSharedObjects(const StartupConnections &connections);

// The exchange libraries starting on a thread of their own.
using BibliotecasEnCamino = std::future<std::unique_ptr<exchange::LibraryGuard>>;

// Starts them, to overlap the opening of the databases. Only once the
// application object exists (it refuses otherwise): its constructor sets the
// locale and may unset DESKTOP_STARTUP_ID, which glibc forbids while another
// thread reads the environment, as these libraries do when they start.
BibliotecasEnCamino arrancoBibliotecas();

// The program body after the application object exists: Qt's own texts in
// Spanish, the databases, the shared objects (once the libraries given have
// started), the main window over them, then the message loop. Answers the
// exit code.
int runProgram(const QStringList &arguments, BibliotecasEnCamino bibliotecas = {});

} // namespace norva::ui
