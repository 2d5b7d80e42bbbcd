/*
 * Names the program's folders, makes private ones, and finds out whether other users could change
 * a path. For that check othersCanChange walks down from the root, following links itself, and
 * hands each entry to othersCanChangeEntry, which weighs owner, mode bits and access list. Where
 * the group may write, groupWriteFacts collects what the system says of the group and
 * groupWriteIsOwnersAlone judges it. Group listings are kept per thread while a GroupListingScope
 * lives. An empty result means no reason was found; otherwise it is a Spanish message.
 */
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace norva::common {

QString WindowsDirectory()
{
    const QString dir = qEnvironmentVariable("NORVA_SYSCONF_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/norva") : dir;
}

QString TempFolder()
{
    // TEMP goes before TMPDIR, and an empty variable is passed over.
    for (const char *name : {"TEMP", "TMPDIR"}) {
        const QString dir = qEnvironmentVariable(name);
        if (!dir.isEmpty())
            return dir;
    }
    return QDir::tempPath();
}

QString ProgramDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/norva");
}

// On failure errno holds the reason. A folder that already exists is accepted with the owner and
// mode it has.
bool makeOwnFolder(const QString &folder)
{
    // Cleaning removes "..", "." and doubled slashes, so each part cut at a slash below is a plain
    // prefix of the path.
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    // From the top down, so that each folder made is made 0700 and its parent
    // too, never with the mode the umask would give.
    qsizetype end = 0;
    while (end >= 0) {
        // For "/a/b" the slash found is at 2, giving "/a"; the next search gives -1, which takes
        // the whole path and ends the loop.
        end = path.indexOf(u'/', end + 1);
        const QByteArray part = QFile::encodeName(end < 0 ? path : path.left(end));
        struct stat st;
        if (::stat(part.constData(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            if (::mkdir(part.constData(), 0700) == 0)
                continue;
            // Made by someone else meanwhile: what is there now is judged below.
            if (errno != EEXIST || ::stat(part.constData(), &st) != 0)
                return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

// Tells whether group write permission reaches nobody but the owner. The group must be the owner's
// primary group and bear his name, and neither a member list nor another account's primary group
// may bring in anyone else. For owner "op" with primary group "op" and no members this is true;
// one other member makes it false. A missing owner name or group entry also gives false.
bool groupWriteIsOwnersAlone(const GroupWriteFacts &facts)
{
    if (facts.accessListWriter || facts.ownerName.isEmpty() || facts.ownerGroup != facts.group || !facts.entry
        || facts.entry->name != facts.ownerName)
        return false;
    const auto othersListed = [&facts](const GroupEntry &entry) {
        return std::any_of(entry.members.cbegin(), entry.members.cend(),
                           [&facts](const QString &member) { return member != facts.ownerName; });
    };
    if (othersListed(*facts.entry) || std::any_of(facts.listedEntries.cbegin(), facts.listedEntries.cend(), othersListed))
        return false;
    // For an empty list this is true, so the answer then rests on the tests above.
    return std::all_of(facts.primaryOf.cbegin(), facts.primaryOf.cend(),
                       [&facts](uid_t account) { return account == facts.owner; });
}

namespace {

// What listing the accounts and groups says of one group id.
struct GroupListing
{
    QList<GroupEntry> entries;
    QList<uid_t> primaryOf;
};

// Has a value only while a GroupListingScope lives on this thread. Listing runs through every
// group and account, so the result is kept for each group id.
thread_local std::optional<QHash<gid_t, GroupListing>> t_listings;

GroupEntry groupEntry(const group &gr)
{
    // The names are copied because the system reuses the record's storage at its next group call.
    GroupEntry entry{QString::fromLocal8Bit(gr.gr_name), {}};
    for (char *const *member = gr.gr_mem; *member; ++member)
        entry.members.append(QString::fromLocal8Bit(*member));
    return entry;
}

// Needs an open GroupListingScope, as t_listings is used without a test. The reference points into
// the hash, and a later insert may move it, so callers copy what they need.
const GroupListing &listingOf(gid_t gid)
{
    auto found = t_listings->constFind(gid);
    if (found != t_listings->cend())
        return *found;
    // Every entry of the id, not only the first a look-up answers: a second
    // one (groupadd -o) may list other accounts.
    GroupListing listing;
    ::setgrent();
    while (const group *gr = ::getgrent()) {
        if (gr->gr_gid == gid)
            listing.entries.append(groupEntry(*gr));
    }
    ::endgrent();
    ::setpwent();
    while (const passwd *pw = ::getpwent()) {
        if (pw->pw_gid == gid)
            listing.primaryOf.append(pw->pw_uid);
    }
    ::endpwent();
    return *t_listings->insert(gid, std::move(listing));
}

} // namespace

GroupListingScope::GroupListingScope()
    : m_outermost(!t_listings)
{
    // A nested scope shares the outer one's listings and leaves them in place when it ends.
    if (m_outermost)
        t_listings.emplace();
}

GroupListingScope::~GroupListingScope()
{
    if (m_outermost)
        t_listings.reset();
}

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

QString userName(uid_t uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

GroupWriteFacts groupWriteFacts(const struct stat &st)
{
    GroupWriteFacts facts;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    // The owner's own record needs no listing, which a directory may not give.
    if (const passwd *pw = ::getpwuid(st.st_uid)) {
        facts.ownerName = QString::fromLocal8Bit(pw->pw_name);
        facts.ownerGroup = pw->pw_gid;
    }
    if (const group *gr = ::getgrgid(st.st_gid))
        facts.entry = groupEntry(*gr);
    const GroupListing &listing = listingOf(st.st_gid);
    facts.listedEntries = listing.entries;
    facts.primaryOf = listing.primaryOf;
    return facts;
}

// Who may write an entry as its access list says; nothing when it has none
// and the mode bits tell all.
struct AccessListWrite
{
    bool owningGroup = false;
    bool named = false; // a user or group named in the list
};

std::optional<AccessListWrite> accessListWrite(const QByteArray &path)
{
    static const char kName[] = "system.posix_acl_access";
    // With a header of 4 octets and entries of 8, this holds 127 entries. A longer list answers
    // ERANGE, and its size is then asked for.
    QByteArray value(1024, Qt::Uninitialized);
    ssize_t n = ::lgetxattr(path.constData(), kName, value.data(), size_t(value.size()));
    if (n < 0 && errno == ERANGE) {
        n = ::lgetxattr(path.constData(), kName, nullptr, 0);
        if (n > 0) {
            value.resize(n);
            n = ::lgetxattr(path.constData(), kName, value.data(), size_t(value.size()));
        }
    }
    // Without a list, or on a file system that has none, the mode bits decide.
    if (n < 0 && (errno == ENODATA || errno == ENOTSUP))
        return std::nullopt;
    // A list that cannot be read might name anyone.
    AccessListWrite unknown{true, true};
    // The cast keeps the comparison signed, so a negative n from a failed read also ends here.
    if (n < qsizetype(sizeof(posix_acl_xattr_header)))
        return unknown;
    value.truncate(n);
    const char *data = value.constData();
    if (qFromLittleEndian<quint32>(data) != POSIX_ACL_XATTR_VERSION)
        return unknown;
    constexpr qsizetype kEntry = sizeof(posix_acl_xattr_entry);
    // The mask bounds every entry but the owner's and the others'.
    quint16 mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    quint16 owningGroup = 0;
    quint16 named = 0;
    // Each entry holds its tag at octet 0, its permissions at 2 and an id at 4. The id is not
    // read, since it does not matter here who is named.
    for (qsizetype at = sizeof(posix_acl_xattr_header); at + kEntry <= n; at += kEntry) {
        const quint16 tag = qFromLittleEndian<quint16>(data + at);
        const quint16 perm = qFromLittleEndian<quint16>(data + at + 2);
        if (tag == ACL_MASK)
            mask = perm;
        else if (tag == ACL_GROUP_OBJ)
            owningGroup = perm;
        else if (tag == ACL_USER || tag == ACL_GROUP)
            named |= perm;
    }
    // The mask is applied after the loop, whatever its place in the list. A named user with 6
    // (read and write) under a mask of 5 keeps 4, so he cannot write.
    return AccessListWrite{(owningGroup & mask & ACL_WRITE) != 0, (named & mask & ACL_WRITE) != 0};
}

QString entryName(const struct stat &st, const QString &path)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("la carpeta ") + path;
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("el enlace ") + path;
    return QStringLiteral("el archivo ") + path;
}

// Why others could change the entry itself; nothing when they cannot.
std::optional<QString> othersCanChangeEntry(const struct stat &st, const QString &path, const QByteArray &encoded)
{
    // An owner can change the mode at will, so an owner other than root or the current user is
    // reported even when no write bit is set.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return entryName(st, path) + QStringLiteral(" es del usuario ") + userName(st.st_uid);
    // A link's own mode means nothing; only its folder decides who replaces it.
    if (S_ISLNK(st.st_mode) || !(st.st_mode & (S_IWGRP | S_IWOTH)) || (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
        return std::nullopt;
    // Only entries that group or others may write get here. Links are out, and so are sticky
    // folders, where a user cannot remove or rename what others own.
    QString mode = QStringLiteral(" (permisos %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // When everybody may write, the group's members make no difference.
    if (!(st.st_mode & S_IWOTH)) {
        // With an access list the group bits show its mask: the list says who writes.
        const std::optional<AccessListWrite> list = accessListWrite(encoded);
        // The write bit was then only the mask's, and no group or named user gets it.
        if (list && !list->named && !list->owningGroup)
            return std::nullopt;
        GroupWriteFacts facts = groupWriteFacts(st);
        facts.accessListWriter = list && list->named;
        if (groupWriteIsOwnersAlone(facts))
            return std::nullopt;
        // Inserted before the closing bracket: " (permisos 0775)" becomes " (permisos 0775, grupo
        // x)".
        mode.insert(mode.size() - 1, facts.accessListWriter ? QStringLiteral(", lista de acceso")
                                                           : QStringLiteral(", grupo ") + groupName(st.st_gid));
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("otros usuarios pueden escribir en la carpeta ") + path + mode;
    return QStringLiteral("otros usuarios pueden escribir el archivo ") + path + mode;
}

} // namespace

// Returns the first reason found from the root down. Folders on the way count too, because whoever
// can write one can replace what lies in it.
std::optional<QString> othersCanChange(const QString &path)
{
    const GroupListingScope listings;
    // The parts keep their "..", which may only be resolved once the links before them have been
    // followed.
    QStringList pending = QDir::current().absoluteFilePath(path).split(u'/', Qt::SkipEmptyParts);
    struct stat st;
    if (::lstat("/", &st) != 0)
        return QStringLiteral("no se pudo revisar /: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (const auto why = othersCanChangeEntry(st, QStringLiteral("/"), QByteArrayLiteral("/")))
        return why;
    // The folder reached so far, without links; empty for the root.
    QString reached;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            // From "/a/b" this leaves "/a", and from "/a" the root. For the root itself
            // lastIndexOf gives -1, which is raised to 0.
            reached.truncate(qMax(0, reached.lastIndexOf(u'/')));
            continue;
        }
        const QString next = reached + u'/' + part;
        const QByteArray encoded = QFile::encodeName(next);
        if (::lstat(encoded.constData(), &st) != 0) {
            // Nothing exists from here on, and all folders above have passed.
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            return QStringLiteral("no se pudo revisar ") + next + QStringLiteral(": ")
                   + QString::fromLocal8Bit(std::strerror(errno));
        }
        if (const auto why = othersCanChangeEntry(st, next, encoded))
            return why;
        if (!S_ISLNK(st.st_mode)) {
            reached = next;
            continue;
        }
        // The limit also ends links that lead back to themselves.
        if (++links > kMaxLinks)
            return QStringLiteral("demasiados enlaces en ") + path;
        // The extra octet shows a cut target: readlink cuts silently, so a full buffer means there
        // may be more. Some file systems report a link's size as 0, hence the 4096.
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            return QStringLiteral("no se pudo revisar el enlace ") + next;
        target.truncate(n);
        const QString text = QFile::decodeName(target);
        if (text.startsWith(u'/'))
            reached.clear();
        // The target's parts go before those still to come, and a relative target starts from the
        // link's own folder. For "/a/l/c" with l pointing to "../b", pending becomes "..", "b",
        // "c", and the walk goes on through "/b" to "/b/c".
        pending = text.split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return std::nullopt;
}

} // namespace norva::common
