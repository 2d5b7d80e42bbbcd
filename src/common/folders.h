#pragma once

#include <QString>

namespace norva::common {

// Stand-in for the Windows folder: "/etc/norva", or NORVA_SYSCONF_DIR when set.
QString WindowsDirectory();

// TEMP, else TMPDIR, else the platform's temporary folder.
QString TempFolder();

// Shared program data of this user: $XDG_DATA_HOME/norva.
QString ProgramDataFolder();

} // namespace norva::common
