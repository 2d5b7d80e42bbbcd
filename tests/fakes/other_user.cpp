/*
 * Lets a privileged test act as another user and hand files over to it. asOtherUser and asAccount
 * fork a child that changes its ids for good and reports yes or no through its exit status, so the
 * parent keeps its own rights. ScopedEffectiveUser instead switches the effective ids of the
 * running process and sets them back at the end. The remaining functions change the owner, group
 * or access list of a path.
 */
#include "other_user.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cerrno>

#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace norva::test {

QString otherUserName()
{
    const passwd *pw = ::getpwuid(kOtherUser);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(kOtherUser);
}

namespace {

bool runAs(uid_t user, gid_t group, const QList<gid_t> &groups, const std::function<bool()> &act)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The user id changes last, since without root's rights the groups could no longer be set.
        // act runs only when all three calls succeeded, and _exit skips the exit handlers and
        // stream buffers copied from the parent.
        const bool became = ::setgroups(size_t(groups.size()), groups.constData()) == 0
                            && ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0;
        ::_exit(became && act() ? 0 : 1);
    }
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    // A child ended by a signal did not exit normally, so it counts as false too.
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool asOtherUser(const std::function<bool()> &act)
{
    return runAs(kOtherUser, kOtherUser, {}, act);
}

bool asAccount(const QString &name, const std::function<bool()> &act)
{
    // Looked up before the fork: the child of a threaded process makes system calls only.
    const QByteArray encoded = name.toLocal8Bit();
    const passwd *pw = ::getpwnam(encoded.constData());
    if (!pw)
        return false;
    const uid_t user = pw->pw_uid;
    const gid_t group = pw->pw_gid;
    // count goes in as the room for 64 groups and comes back as the number found; an account with
    // more gives -1 and so false.
    QList<gid_t> groups(64);
    int count = int(groups.size());
    if (::getgrouplist(encoded.constData(), group, groups.data(), &count) < 0)
        return false;
    groups.resize(count);
    return runAs(user, group, groups, act);
}

// Only the effective user id is switched; the real and saved ones stay, which lets the destructor
// go back.
ScopedEffectiveUser::ScopedEffectiveUser(uid_t user, gid_t group)
    : m_user(::geteuid())
    , m_group(::getegid())
    , m_groups(::getgroups(0, nullptr))
{
    // The groups while the user is still privileged, the user last.
    m_ok = ::getgroups(int(m_groups.size()), m_groups.data()) == m_groups.size() && ::setgroups(1, &group) == 0
           && ::setegid(group) == 0 && ::seteuid(user) == 0;
}

ScopedEffectiveUser::~ScopedEffectiveUser()
{
    // The user first, which gives back the right to set the groups.
    (void)::seteuid(m_user);
    (void)::setegid(m_group);
    (void)::setgroups(size_t(m_groups.size()), m_groups.constData());
}

bool giveToOtherUser(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

bool giveToSharedGroup(const QString &path)
{
    // An owner of -1 leaves the owner as it is.
    return ::lchown(QFile::encodeName(path).constData(), uid_t(-1), kOtherUser) == 0;
}

bool letOtherUserWrite(const QString &path, uid_t user)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        return false;
    // The kernel's form: the version, then the entries in the order of their tags.
    QByteArray list(sizeof(posix_acl_xattr_header), '\0');
    qToLittleEndian<quint32>(POSIX_ACL_XATTR_VERSION, list.data());
    // Eight bytes per entry, little-endian: the tag at 0, the rights at 2, the id at 4.
    const auto entry = [&list](quint16 tag, quint16 perm, quint32 id) {
        char bytes[sizeof(posix_acl_xattr_entry)];
        qToLittleEndian<quint16>(tag, bytes);
        qToLittleEndian<quint16>(perm, bytes + 2);
        qToLittleEndian<quint32>(id, bytes + 4);
        list.append(bytes, sizeof bytes);
    };
    const quint16 named = S_ISDIR(st.st_mode) ? ACL_READ | ACL_WRITE | ACL_EXECUTE : ACL_READ | ACL_WRITE;
    // A file of mode 0644 has group rights 4 and named rights 6, so the mask becomes 6 | 4 = 6.
    // The mask limits both entries; one taken from the group alone would deny the named user its
    // write right.
    const quint16 group = (st.st_mode >> 3) & 7;
    entry(ACL_USER_OBJ, (st.st_mode >> 6) & 7, quint32(ACL_UNDEFINED_ID));
    entry(ACL_USER, named, user);
    entry(ACL_GROUP_OBJ, group, quint32(ACL_UNDEFINED_ID));
    entry(ACL_MASK, named | group, quint32(ACL_UNDEFINED_ID));
    entry(ACL_OTHER, st.st_mode & 7, quint32(ACL_UNDEFINED_ID));
    return ::lsetxattr(encoded.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) == 0;
}

} // namespace norva::test
