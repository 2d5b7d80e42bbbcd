/*
 * Serves made-up accounts through the C library's own look-ups, for the whole process. The
 * constructor loads a name service module, puts it after the machine's files, names the temporary
 * folder in an environment variable and tests the chain with a probe account. After that hold()
 * rewrites the folder's passwd and group files, and listings() counts lines in a third file there.
 */
#include "account_directory.h"

#include <QFile>

#include <dlfcn.h>
#include <nss.h>
#include <pwd.h>

namespace norva::test {

namespace {

const char kFolderVariable[] = "NORVA_TEST_ACCOUNTS";

// Readable by every account: a check may run as one of the directory's.
bool writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write((lines.join(u'\n') + u'\n').toLocal8Bit()) >= 0
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

AccountDirectory::AccountDirectory()
{
    // Loaded by its full path under the name the library looks for, so the
    // name service finds it loaded already, wherever the build put it.
    if (!::dlopen(NORVA_NSS_MODULE, RTLD_NOW | RTLD_GLOBAL)) {
        m_failure = QStringLiteral("cannot load the directory stand-in: ") + QString::fromLocal8Bit(::dlerror());
        return;
    }
    // With "files" first, a machine's own account wins over one of the same name here.
    if (::__nss_configure_lookup("passwd", "files norvatest") != 0
        || ::__nss_configure_lookup("group", "files norvatest") != 0) {
        m_failure = QStringLiteral("cannot put the directory stand-in in the name service");
        return;
    }
    // QTemporaryDir makes its folder for the owner alone; without this a check under another
    // account could not reach the files.
    QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    qputenv(kFolderVariable, QFile::encodeName(m_folder.path()));
    const QString probe = QStringLiteral("norvaprobe");
    if (!hold({QStringLiteral("%1:x:64999:64999::/:/bin/false").arg(probe)}, {}) || !::getpwnam("norvaprobe"))
        m_failure = QStringLiteral("the name service does not ask the directory stand-in");
    // Drops the probe account, so the directory starts empty.
    hold({}, {});
}

AccountDirectory::~AccountDirectory()
{
    qunsetenv(kFolderVariable);
}

bool AccountDirectory::hold(const QStringList &accounts, const QStringList &groups)
{
    // listings() takes a missing file as zero, so removing it resets the count.
    QFile::remove(m_folder.filePath(QStringLiteral("listings")));
    return writeLines(m_folder.filePath(QStringLiteral("passwd")), accounts)
           && writeLines(m_folder.filePath(QStringLiteral("group")), groups);
}

int AccountDirectory::listings(const QString &database) const
{
    QFile file(m_folder.filePath(QStringLiteral("listings")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Whole lines are compared: the lines passwd, group, passwd give 2 for passwd and 1 for group.
    return QString::fromLatin1(file.readAll()).split(u'\n').count(database);
}

} // namespace norva::test
