#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace norva::common {

// Stand-in for the Windows folder: "/etc/norva", or NORVA_SYSCONF_DIR when set.
QString WindowsDirectory();

// TEMP, else TMPDIR, else the platform's temporary folder.
QString TempFolder();

// Shared program data of this user: $XDG_DATA_HOME/norva.
QString ProgramDataFolder();

// Makes folder and each missing folder on its way, one by one, each 0700
// whatever the umask: the program's own folders are the user's alone. Folders
// already there keep their mode. False, the reason left in errno, when one
// cannot be made or something that is not a folder is in the way.
bool makeOwnFolder(const QString &folder);

// What the account database says of a group.
struct GroupFacts
{
    QList<uid_t> primaryOf; // the accounts whose primary group it is
    QStringList members;    // the names its entry lists
};

// What decides whether an entry's group write reaches anyone but its owner.
struct GroupWriteFacts
{
    uid_t owner = 0;
    QString ownerName;               // empty when no account has the owner's id
    std::optional<GroupFacts> group; // the owning group; nothing when the database lacks it
    bool accessListWriter = false;   // a user or group named in its access list may write
};

// True when a group write leaves the entry to its owner alone: the group holds
// the owner and nobody else, as the owner's primary group or with the owner as
// its one listed member (the private group of each account that useradd -U
// makes), and no access list names another writer.
bool groupWriteIsOwnersAlone(const GroupWriteFacts &facts);

// Why someone other than this program's user or root could change what path
// leads to: the file or folder there, a folder on its way or a link on it
// (links followed) belongs to another user or is open to others' writing.
// Nothing when only this user and root can. A group write counts as closed
// when groupWriteIsOwnersAlone says so. A folder with the sticky bit counts
// as closed, since only the owner of an entry there may replace it and every
// entry is held to the same rule. A part that is missing ends the check:
// whatever is made there later is made in folders closed to others.
std::optional<QString> othersCanChange(const QString &path);

} // namespace norva::common
