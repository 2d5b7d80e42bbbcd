#pragma once

#include <QString>

namespace norva::common {

// The files that list the ODBC data sources, as unixODBC finds them.
QString userOdbcIniPath();   // $ODBCINI, else ~/.odbc.ini
QString systemOdbcIniPath(); // $ODBCSYSINI/odbc.ini, else /etc/odbc.ini

// Points the driver manager at $HOME/.odbc.ini when ODBCINI is unset: unixODBC
// would otherwise take the home folder of the password file, not $HOME.
// Runs before the first ODBC call.
void pinUserOdbcIni();

// The driver description of a data source in the [ODBC Data Sources] lists:
// the user's first, then the system's; empty when neither names it.
QString dataSourceDescription(const QString &alias);

// Whether the driver manager finds a data source of that name: a section of
// the user's file or of the system's, named without regard to case.
bool dataSourceDefined(const QString &alias);

// The SQL dialect of a driver description; the last match wins.
QString dialectOfDescription(const QString &description);

} // namespace norva::common
