/*
 * Checks who can write a key file or its folder, and that folders are made for the user alone. The
 * rule on group write is tested first on plain facts, then on accounts served by a test directory,
 * then on the real file system; the last two also let the other account try to write and require
 * the check to agree with the outcome. Those tests need root and are skipped without it.
 */
#include <common/folders.h>

#include "fakes/account_directory.h"
#include "fakes/other_user.h"
#include "support/scoped_umask.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace norva;
using namespace norva::common;

namespace {

unsigned modeOf(const QString &path)
{
    // lstat looks at a link itself and not at its target. On failure the result is 07777, which
    // matches none of the modes expected here, so a missing path fails the comparison.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 07777u;
}

bool setMode(const QString &path, mode_t mode)
{
    // chmod sets the mode exactly, whereas the mode of a newly made file or folder is cut by the
    // umask.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A folder with an empty key file in it, as the process's umask makes them.
bool makeKeyFolder(const QString &folder, const QString &key)
{
    QFile file(key);
    // The folder comes first, as the file is to be created in it. mkdir fails if the folder is
    // already there, so this works once per path.
    return QDir().mkdir(folder) && file.open(QIODevice::WriteOnly);
}

// Whether root's group holds root alone, as on a Debian system: no other
// account has it as primary group and it lists nobody else.
bool rootGroupIsPrivate()
{
    const group *root = ::getgrgid(0);
    if (!root)
        return false;
    // gr_mem ends with a null pointer. It names additional members only; accounts that have the
    // group as their primary one are not in it, so the account list is walked as well.
    for (char *const *member = root->gr_mem; *member; ++member) {
        if (qstrcmp(*member, "root") != 0)
            return false;
    }
    bool alone = true;
    ::setpwent();
    // An account with group 0 and a user id other than 0 shares the group. Another name for user
    // id 0 is still root and does not count.
    while (const passwd *pw = ::getpwent())
        alone = alone && (pw->pw_gid != 0 || pw->pw_uid == 0);
    ::endpwent();
    return alone;
}

} // namespace

class FoldersTest : public QObject
{
    Q_OBJECT

    std::optional<test::AccountDirectory> m_directory;

private Q_SLOTS:
    // Built once, before the first test. Tests that depend on it read failure() first, so that a
    // directory that could not be set up is reported with its cause.
    void initTestCase() { m_directory.emplace(); }

    // Taken together, the rows set the rule: group write is the owner's alone only if the group is
    // the owner's primary group and bears the owner's name, no other account is found in it by
    // membership or as primary group, and no access list names another writer. Each false row
    // breaks at least one of these.
    void groupWrite_data()
    {
        QTest::addColumn<int>("ownerGroup"); // -1: the owner has no record
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("name");   // of the entry a look-up of the id answers; empty: none
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("listedEntries"); // name:members of the other entries listed with the id
        QTest::addColumn<QList<int>>("primaryOf");      // of the accounts listed
        QTest::addColumn<bool>("accessList");
        QTest::addColumn<bool>("ownersAlone");

        // The owner is ana (1000); luis (1001) is another account.
        const QStringList none;
        // Nothing is listed, as a directory may not list its accounts. The look-up by id alone,
        // with the matching name and primary group, has to be enough.
        QTest::newRow("a directory's private group, no member listed, no account listed")
            << 1000 << 1000 << "ana" << none << none << QList<int>() << false << true;
        QTest::newRow("a local private group") << 1000 << 1000 << "ana" << none << QStringList{"ana:"}
                                               << QList<int>{1000} << false << true;
        QTest::newRow("a private group listing its owner")
            << 1000 << 1000 << "ana" << QStringList{"ana"} << none << QList<int>{1000} << false << true;
        // The member list names ana alone, but that proves little: other accounts may have users
        // as primary group without being listed. The name, which is not the owner's, decides.
        QTest::newRow("a shared primary group that lists only the owner")
            << 100 << 100 << "users" << QStringList{"ana"} << none << QList<int>() << false << false;
        QTest::newRow("a group that lists only the owner, not the owner's primary group")
            << 1000 << 3000 << "proyecto" << QStringList{"ana"} << none << QList<int>() << false << false;
        // The name fits, but ana's primary group is 1000 and not 3000, so a matching name alone is
        // not trusted.
        QTest::newRow("named as the owner, not the owner's primary group")
            << 1000 << 3000 << "ana" << none << none << QList<int>() << false << false;
        QTest::newRow("the owner's primary group named otherwise")
            << 1000 << 1000 << "equipo" << none << none << QList<int>{1000} << false << false;
        // Two entries can share one id, and a look-up by id answers just one of them. Here luis
        // appears only in the other, so the members of the listed entries must be counted too.
        QTest::newRow("a second entry with the id listing another account")
            << 1000 << 1000 << "ana" << none << QStringList{"ana:", "otra:luis"} << QList<int>{1000} << false << false;
        // No member is listed, yet luis (1001) has the group as his primary one and can write
        // through it.
        QTest::newRow("another account's primary group too")
            << 1000 << 1000 << "ana" << none << none << QList<int>{1000, 1001} << false << false;
        QTest::newRow("another member listed")
            << 1000 << 1000 << "ana" << QStringList{"ana", "luis"} << none << QList<int>() << false << false;
        // The empty name leaves the facts without an entry. What cannot be looked up is refused.
        QTest::newRow("unknown group") << 1000 << 1000 << QString() << none << none << QList<int>() << false << false;
        QTest::newRow("an owner without a record")
            << -1 << 1000 << "ana" << none << none << QList<int>() << false << false;
        // The same facts as an accepted private group apart from the access list, which lets
        // someone write whom the group says nothing about.
        QTest::newRow("a private group, an access list naming another writer")
            << 1000 << 1000 << "ana" << none << none << QList<int>{1000} << true << false;
    }

    void groupWrite()
    {
        QFETCH(int, ownerGroup);
        QFETCH(int, group);
        QFETCH(QString, name);
        QFETCH(QStringList, members);
        QFETCH(QStringList, listedEntries);
        QFETCH(QList<int>, primaryOf);
        QFETCH(bool, accessList);
        QFETCH(bool, ownersAlone);
        GroupWriteFacts facts;
        facts.owner = 1000;
        // A value of -1 leaves both the owner's name and primary group unset, as for an id without
        // a record.
        if (ownerGroup >= 0) {
            facts.ownerName = QStringLiteral("ana");
            facts.ownerGroup = gid_t(ownerGroup);
        }
        facts.group = gid_t(group);
        if (!name.isEmpty())
            facts.entry = GroupEntry{name, members};
        for (const QString &entry : listedEntries) {
            // "otra:luis" gives the name "otra" and the member "luis". For "ana:" the second part
            // is empty and is tested first, because splitting an empty text gives a list with one
            // empty name and not an empty list.
            const QString listed = entry.section(u':', 1);
            facts.listedEntries.append(
                GroupEntry{entry.section(u':', 0, 0), listed.isEmpty() ? QStringList() : listed.split(u',')});
        }
        for (const int account : primaryOf)
            facts.primaryOf.append(uid_t(account));
        facts.accessListWriter = accessList;
        QCOMPARE(groupWriteIsOwnersAlone(facts), ownersAlone);
    }

    void directoryGroupWrite_data()
    {
        QTest::addColumn<QStringList>("accounts"); // '+' first: listed, as local accounts are
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("group");      // of the key file, 0664
        QTest::addColumn<bool>("accessList"); // the other account is let write through one
        QTest::addColumn<QString>("other");   // the account that tries to write the key
        QTest::addColumn<QString>("why");     // empty: nobody but the owner and root can write

        // The folder's path is only known when the test runs, so @top stands for it until then.
        // The full text is compared, so a change in the message's wording must be made here too.
        const QString file = QStringLiteral("otros usuarios pueden escribir el archivo @top/carpeta/clave.pem ");
        // A passwd line in which %1 is the primary group. The rows change that number to move an
        // account into another group.
        const QString ana = QStringLiteral("dirana:x:2000:%1::/home/dirana:/bin/sh");
        const QString luis = QStringLiteral("dirluis:x:2001:%1::/home/dirluis:/bin/sh");
        const QStringList own{ana.arg(2000), luis.arg(2001)};
        const QStringList privateGroups{"dirana:x:2000:", "dirluis:x:2001:"};
        // These accounts appear when all are listed, while those without the plus can only be
        // found by asking for them. The check has to reach a correct answer for both kinds.
        const QStringList local{"+ana:x:2010:2010::/home/ana:/bin/sh", "+luis:x:2011:2011::/home/luis:/bin/sh"};
        QTest::newRow("a directory's private group, no member listed")
            << own << privateGroups << "dirana" << 2000 << false << "dirluis" << QString();
        QTest::newRow("a shared primary group that lists only the owner")
            << QStringList{ana.arg(3000), luis.arg(3000)} << QStringList{"usuarios:x:3000:dirana"} << "dirana" << 3000
            << false << "dirluis" << file + "(permisos 0664, grupo usuarios)";
        // proyecto lists just dirana, but dirluis has it as primary group (3000) and can write.
        // Nothing in the member list shows this.
        QTest::newRow("a group that lists only the owner, another account's primary group")
            << QStringList{ana.arg(2000), luis.arg(3000)} << privateGroups + QStringList{"proyecto:x:3000:dirana"}
            << "dirana" << 3000 << false << "dirluis" << file + "(permisos 0664, grupo proyecto)";
        // The directory gives dirluis the group named as dirana, and lists neither.
        QTest::newRow("named as the owner, not the owner's primary group")
            << QStringList{ana.arg(3000), luis.arg(2000)} << QStringList{"dirana:x:2000:", "usuarios:x:3000:"}
            << "dirana" << 2000 << false << "dirluis" << file + "(permisos 0664, grupo dirana)";
        // Both accounts have group 2000 as their primary one. The listing does not show dirluis,
        // so the group's name is what gives the sharing away.
        QTest::newRow("a group named otherwise")
            << QStringList{ana.arg(2000), luis.arg(2000)} << QStringList{"equipo:x:2000:"} << "dirana" << 2000 << false
            << "dirluis" << file + "(permisos 0664, grupo equipo)";
        QTest::newRow("a local private group")
            << local << QStringList{"+ana:x:2010:", "+luis:x:2011:"} << "ana" << 2010 << false << "luis" << QString();
        // What groupadd -o adds: another entry with the private group's id.
        QTest::newRow("a second local entry with the id")
            << local << QStringList{"+ana:x:2010:", "+otra:x:2010:luis", "+luis:x:2011:"} << "ana" << 2010 << false
            << "luis" << file + "(permisos 0664, grupo ana)";
        // Both accounts are listed with primary group 2010, so the group named ana is also how
        // luis gets to write.
        QTest::newRow("another local account's primary group")
            << QStringList{"+ana:x:2010:2010::/home/ana:/bin/sh", "+luis:x:2011:2010::/home/luis:/bin/sh"}
            << QStringList{"+ana:x:2010:"} << "ana" << 2010 << false << "luis" << file + "(permisos 0664, grupo ana)";
        QTest::newRow("a listed member")
            << own << QStringList{"dirana:x:2000:dirana,dirluis", "dirluis:x:2001:"} << "dirana" << 2000 << false
            << "dirluis" << file + "(permisos 0664, grupo dirana)";
        // The group is private, and the reason given names the access list instead of the group.
        QTest::newRow("an access list") << own << privateGroups << "dirana" << 2000 << true << "dirluis"
                                        << file + "(permisos 0664, lista de acceso)";
    }

    // Accounts a directory serves: the check runs as the key's owner, and
    // what it refuses is exactly what the other account, with the groups the
    // directory gives it, can write.
    void directoryGroupWrite()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, groups);
        QFETCH(QString, owner);
        QFETCH(int, group);
        QFETCH(bool, accessList);
        QFETCH(QString, other);
        QFETCH(QString, why);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QVERIFY2(m_directory->failure().isEmpty(), qPrintable(m_directory->failure()));
        QVERIFY(m_directory->hold(accounts, groups));
        // getpwnam may reuse its storage on the next call. The ids are copied out here, before the
        // writer is looked up below.
        const passwd *pw = ::getpwnam(owner.toLocal8Bit().constData());
        QVERIFY(pw);
        const uid_t ownerId = pw->pw_uid;
        const gid_t ownerGroup = pw->pw_gid;
        QTemporaryDir top;
        // QTemporaryDir makes its folder for the owner alone. The other account must be able to
        // pass through it, or its write would fail for a reason the test is not about.
        QVERIFY(setMode(top.path(), 0755));
        why.replace("@top", top.path());

        const QString carpeta = top.filePath("carpeta");
        const QString clave = carpeta + "/clave.pem";
        QVERIFY(makeKeyFolder(carpeta, clave));
        // The folder is closed to group writes, so the file's own permissions are all that can let
        // the other account in.
        QVERIFY(::chown(QFile::encodeName(carpeta).constData(), ownerId, gid_t(group)) == 0 && setMode(carpeta, 0755));
        QVERIFY(::chown(QFile::encodeName(clave).constData(), ownerId, gid_t(group)) == 0);
        if (accessList) {
            const passwd *writer = ::getpwnam(other.toLocal8Bit().constData());
            // The file starts at 0644. The access list then adds a writer, and its mask shows up
            // as the group bits, so the mode reads 0664 as in the rows without a list.
            QVERIFY(writer && setMode(clave, 0644));
            QVERIFY2(test::letOtherUserWrite(clave, writer->pw_uid), std::strerror(errno));
        } else {
            QVERIFY(setMode(clave, 0664));
        }
        QCOMPARE(modeOf(clave), 0664u);

        std::optional<QString> refused;
        {
            // Only the check runs as the owner. The block ends before the next steps because
            // taking on the other account needs root again.
            const test::ScopedEffectiveUser asOwner(ownerId, ownerGroup);
            QVERIFY(asOwner.ok());
            refused = othersCanChange(clave);
        }
        // No refusal is compared as an empty text, which is how the table writes "nobody else can
        // write".
        QCOMPARE(refused.value_or(QString()), why);
        const QByteArray written = QFile::encodeName(clave);
        const bool wrote = test::asAccount(other, [&] {
            // Without O_CREAT or O_TRUNC this only asks whether the existing file may be opened
            // for writing; its content stays as it is.
            const int fd = ::open(written.constData(), O_WRONLY);
            return fd >= 0 && ::close(fd) == 0;
        });
        // The write must succeed exactly where the check refused, which catches both a check that
        // lets too much pass and one that refuses without cause.
        QCOMPARE(wrote, !why.isEmpty());
    }

    // However many paths a command checks and however often they meet a
    // group, the accounts and groups are listed once for each group id.
    void listsOncePerGroupId()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder another group needs root");
        QVERIFY2(m_directory->failure().isEmpty(), qPrintable(m_directory->failure()));
        QVERIFY(m_directory->hold({}, {}));
        QTemporaryDir top;
        QVERIFY(setMode(top.path(), 0755));
        const QString a = top.filePath("a");
        const QString b = top.filePath("a/b");
        // The folders are opened to their group, as a path nobody else could write would give no
        // reason to look the group up.
        QVERIFY(QDir().mkpath(b) && setMode(a, 0775) && setMode(b, 0775));
        const QString other = top.filePath("otra");
        QVERIFY(QDir().mkdir(other) && setMode(other, 0775));
        // A user id of -1 leaves the owner as it is. Only the group changes, which gives the test
        // its second group id.
        QVERIFY(::chown(QFile::encodeName(other).constData(), uid_t(-1), test::kOtherUser) == 0);
        {
            // The listings are kept for as long as this object lives, so the four checks below
            // share them.
            const GroupListingScope oneCommand;
            for (const QString &path : {b + "/clave.pem", a + "/NORVA.ini", other + "/x", b})
                othersCanChange(path);
        }
        // Four paths meet two group ids, the one of a and a/b and the one of otra, so two listings
        // are expected and not four or more.
        QCOMPARE(m_directory->listings("group"), 2);
        QCOMPARE(m_directory->listings("passwd"), 2);
    }

    void groupWriteOnTheFileSystem_data()
    {
        QTest::addColumn<bool>("folder"); // the folder is opened to the group, else the file in it
        QTest::addColumn<QString>("grant"); // own: left in the user's group; shared: another group; list
        QTest::addColumn<QString>("why");   // empty: nobody but the user and root can write

        const QString folder = QStringLiteral("otros usuarios pueden escribir en la carpeta @top/carpeta");
        const QString file = QStringLiteral("otros usuarios pueden escribir el archivo @top/carpeta/clave.pem");
        QTest::newRow("folder in the user's own group") << true << "own" << QString();
        QTest::newRow("file in the user's own group") << false << "own" << QString();
        QTest::newRow("folder in a group another account has")
            << true << "shared" << folder + " (permisos 0775, grupo @group)";
        QTest::newRow("file in a group another account has")
            << false << "shared" << file + " (permisos 0664, grupo @group)";
        QTest::newRow("folder another user may write through its access list")
            << true << "list" << folder + " (permisos 0775, lista de acceso)";
        QTest::newRow("file another user may write through its access list")
            << false << "list" << file + " (permisos 0664, lista de acceso)";
    }

    // What an account with umask 002 makes: folders 0775 and files 0664. The
    // check refuses exactly what the other account can write.
    void groupWriteOnTheFileSystem()
    {
        QFETCH(bool, folder);
        QFETCH(QString, grant);
        QFETCH(QString, why);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        // The test runs as root, so root's group stands in for a private group. If another account
        // had it, the rows marked "own" would expect the wrong result.
        QVERIFY2(rootGroupIsPrivate(), "the test takes root's group for the user's private group, and here "
                                       "another account has it");
        QTemporaryDir top;
        QVERIFY(setMode(top.path(), 0755));
        why.replace("@top", top.path()).replace("@group", QString::fromLocal8Bit(::getgrgid(test::kOtherUser)->gr_name));

        // Must be in force before the folder and the file are made: 0777 without 002 gives 0775,
        // and 0666 without 002 gives 0664. Nothing sets these modes afterwards in the "own" rows.
        const test::ScopedUmask accountMask(002);
        const QString carpeta = top.filePath("carpeta");
        const QString clave = carpeta + "/clave.pem";
        QVERIFY(makeKeyFolder(carpeta, clave));
        const QString opened = folder ? carpeta : clave;
        const unsigned mode = folder ? 0775u : 0664u;
        QCOMPARE(modeOf(opened), mode);
        if (grant == "shared")
            QVERIFY(test::giveToSharedGroup(opened));
        if (grant == "list") {
            // Only the named user writes: the group bits come back as the list's mask.
            QVERIFY(setMode(opened, mode & ~S_IWGRP));
            QVERIFY2(test::letOtherUserWrite(opened), std::strerror(errno));
        }
        // The mode is the same for all three grants, so the bits alone cannot tell the check who
        // may write; it has to look at the group and the access list.
        QCOMPARE(modeOf(opened), mode);

        // The key file is the path checked in the folder rows too: whoever can write in its folder
        // can put another file in its place.
        QCOMPARE(othersCanChange(clave).value_or(QString()), why);
        // Write access to a folder shows in making a new file there, write access to a file in
        // opening the one that exists. O_CREAT below serves the first case and changes nothing in
        // the second.
        const QByteArray written = QFile::encodeName(folder ? carpeta + "/otra.pem" : clave);
        const bool wrote = test::asOtherUser([&] {
            const int fd = ::open(written.constData(), O_WRONLY | O_CREAT, 0644);
            return fd >= 0 && ::close(fd) == 0;
        });
        QCOMPARE(wrote, !why.isEmpty());
    }

    void madeFoldersAreTheUsersAlone_data()
    {
        QTest::addColumn<int>("mask");
        // The values are octal. With 002 a plain mkdir would give 0775 and with 022 it would give
        // 0755, so 0700 in these rows has to come from makeOwnFolder itself.
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
    }

    // Each folder made, the target and every missing parent, is 0700 whatever
    // the umask; one already there keeps its mode.
    void madeFoldersAreTheUsersAlone()
    {
        QFETCH(int, mask);
        QTemporaryDir top;
        const QString home = top.filePath("home");
        // Exists before the call, with a mode wider than 0700, to show that a parent already there
        // is not tightened.
        QVERIFY(QDir().mkdir(home) && setMode(home, 0775));
        const test::ScopedUmask accountMask{mode_t(mask)};
        // Listed from the top down: one call with the last path has to make all four.
        const QStringList made{home + "/.local", home + "/.local/share", home + "/.local/share/norva",
                               home + "/.local/share/norva/certs"};
        QVERIFY(makeOwnFolder(made.last()));
        QCOMPARE(modeOf(home), 0775u);
        for (const QString &folder : made)
            QCOMPARE(modeOf(folder), 0700u);

        // Opened up by hand, then the same call again: it must succeed with everything in place
        // and leave 0755 alone.
        QVERIFY(setMode(made.at(1), 0755));
        QVERIFY(makeOwnFolder(made.last()));
        QCOMPARE(modeOf(made.at(1)), 0755u);
    }

    void somethingInTheWay_data()
    {
        QTest::addColumn<bool>("link"); // a link to a folder, else a file
        QTest::addColumn<bool>("made");
        QTest::newRow("a file") << false << false;
        QTest::newRow("a link to a folder") << true << true;
    }

    void somethingInTheWay()
    {
        QFETCH(bool, link);
        QFETCH(bool, made);
        QTemporaryDir top;
        const QString way = top.filePath("camino");
        if (link) {
            QVERIFY(QDir().mkdir(top.filePath("destino")));
            // The link called camino leads to the folder destino, so it can serve as a parent; a
            // plain file in the same place cannot.
            QVERIFY(QFile::link(top.filePath("destino"), way));
        } else {
            QFile file(way);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Cleared so that the ENOTDIR compared below can only come from this call.
        errno = 0;
        QCOMPARE(makeOwnFolder(way + "/norva"), made);
        if (made) {
            // The new folder is looked up by its real path, which shows that it was made behind
            // the link and with the same 0700.
            QCOMPARE(modeOf(top.filePath("destino/norva")), 0700u);
        } else {
            // makeOwnFolder only answers false; the cause is left in errno, so nothing that could
            // change errno may come between the call and this line.
            QCOMPARE(errno, ENOTDIR);
            QVERIFY(!QFileInfo::exists(way + "/norva"));
        }
    }
};

NORVA_TEST_MAIN(FoldersTest)
#include "folders_test.moc"
