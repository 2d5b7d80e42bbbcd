#include "other_user.h"

#include <QFile>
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

bool asOtherUser(const std::function<bool()> &act)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool became = ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0
                            && ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
        ::_exit(became && act() ? 0 : 1);
    }
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool giveToOtherUser(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

bool giveToSharedGroup(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), uid_t(-1), kOtherUser) == 0;
}

bool letOtherUserWrite(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        return false;
    // The kernel's form: the version, then the entries in the order of their tags.
    QByteArray list(sizeof(posix_acl_xattr_header), '\0');
    qToLittleEndian<quint32>(POSIX_ACL_XATTR_VERSION, list.data());
    const auto entry = [&list](quint16 tag, quint16 perm, quint32 id) {
        char bytes[sizeof(posix_acl_xattr_entry)];
        qToLittleEndian<quint16>(tag, bytes);
        qToLittleEndian<quint16>(perm, bytes + 2);
        qToLittleEndian<quint32>(id, bytes + 4);
        list.append(bytes, sizeof bytes);
    };
    const quint16 named = S_ISDIR(st.st_mode) ? ACL_READ | ACL_WRITE | ACL_EXECUTE : ACL_READ | ACL_WRITE;
    const quint16 group = (st.st_mode >> 3) & 7;
    entry(ACL_USER_OBJ, (st.st_mode >> 6) & 7, quint32(ACL_UNDEFINED_ID));
    entry(ACL_USER, named, kOtherUser);
    entry(ACL_GROUP_OBJ, group, quint32(ACL_UNDEFINED_ID));
    entry(ACL_MASK, named | group, quint32(ACL_UNDEFINED_ID));
    entry(ACL_OTHER, st.st_mode & 7, quint32(ACL_UNDEFINED_ID));
    return ::lsetxattr(encoded.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) == 0;
}

} // namespace norva::test
