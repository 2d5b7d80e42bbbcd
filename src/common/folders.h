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

// One entry of the group database.
struct GroupEntry
{
    QString name;
    QStringList members; // the names it lists
};

// What decides whether an entry's group write reaches anyone but its owner.
struct GroupWriteFacts
{
    uid_t owner = 0;
    QString ownerName;                // empty when no account has the owner's id
    std::optional<gid_t> ownerGroup;  // the owner's primary group, from its own record
    gid_t group = 0;                  // the entry's group
    std::optional<GroupEntry> entry;  // what a look-up of that id answers; nothing when none
    QList<GroupEntry> listedEntries;  // every entry with that id the system lists
    QList<uid_t> primaryOf;           // the accounts the system lists with it as primary group
    bool accessListWriter = false;    // a user or group named in its access list may write
};

// True when a group write leaves the entry to its owner alone: the group is
// the owner's primary group by the owner's own record and is named as the
// owner (the private group that useradd -U, adduser and directory servers
// make), no entry with its id lists anyone else, no listed account but the
// owner has it as primary group, and no access list names another writer. A
// directory need not list its accounts, so the owner's record and the name
// decide; a shared primary group (users, a domain's users) is never taken
// for private, whatever members it lists.
bool groupWriteIsOwnersAlone(const GroupWriteFacts &facts);

// For its span, othersCanChange lists the accounts and groups at most once
// for each group id it meets, however many paths a command checks: a large
// directory is slow to list, and what it says stays for one command.
class GroupListingScope
{
public:
    GroupListingScope();
    ~GroupListingScope();
    GroupListingScope(const GroupListingScope &) = delete;
    GroupListingScope &operator=(const GroupListingScope &) = delete;

private:
    bool m_outermost; // a scope inside another keeps the outer one's listings
};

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
