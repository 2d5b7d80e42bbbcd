#pragma once

#include <QString>

#include <optional>

namespace norva::common {

// Stand-in for the Windows folder: "/etc/norva", or NORVA_SYSCONF_DIR when set.
QString WindowsDirectory();

// TEMP, else TMPDIR, else the platform's temporary folder.
QString TempFolder();

// Shared program data of this user: $XDG_DATA_HOME/norva.
QString ProgramDataFolder();

// Why someone other than this program's user or root could change what path
// leads to: the file or folder there, a folder on its way or a link on it
// (links followed) belongs to another user or is open to others' writing.
// Nothing when only this user and root can. A folder with the sticky bit
// counts as closed, since only the owner of an entry there may replace it and
// every entry is held to the same rule. A part that is missing ends the check:
// whatever is made there later is made in folders closed to others.
std::optional<QString> othersCanChange(const QString &path);

} // namespace norva::common
