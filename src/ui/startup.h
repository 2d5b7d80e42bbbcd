#pragma once

#include "shared_objects.h"

#include <common/db/db_conn.h>

#include <QStringList>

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

// The program body after the application object exists: Qt's own texts in
// Spanish, the databases, the
// shared objects, the main window over them, then the message loop. Answers
// the exit code.
int runProgram(const QStringList &arguments);

} // namespace norva::ui
