#include <common/folders.h>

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
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 07777u;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Whether root's group holds root alone, as on a Debian system: no other
// account has it as primary group and it lists nobody else.
bool rootGroupIsPrivate()
{
    const group *root = ::getgrgid(0);
    if (!root)
        return false;
    for (char *const *member = root->gr_mem; *member; ++member) {
        if (qstrcmp(*member, "root") != 0)
            return false;
    }
    bool alone = true;
    ::setpwent();
    while (const passwd *pw = ::getpwent())
        alone = alone && (pw->pw_gid != 0 || pw->pw_uid == 0);
    ::endpwent();
    return alone;
}

} // namespace

class FoldersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupWrite_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QList<int>>("primaryOf");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<bool>("accessList");
        QTest::addColumn<bool>("ownersAlone");

        // The owner is ana (1000); luis (1001) is another account.
        QTest::newRow("private group") << true << QList<int>{1000} << QStringList() << false << true;
        QTest::newRow("private group listing its owner")
            << true << QList<int>{1000} << QStringList{"ana"} << false << true;
        QTest::newRow("the owner its one member") << true << QList<int>() << QStringList{"ana"} << false << true;
        QTest::newRow("another account's primary group too")
            << true << QList<int>{1000, 1001} << QStringList() << false << false;
        QTest::newRow("another account's primary group, the owner listed")
            << true << QList<int>{1001} << QStringList{"ana"} << false << false;
        QTest::newRow("another member listed")
            << true << QList<int>{1000} << QStringList{"ana", "luis"} << false << false;
        QTest::newRow("a group nobody is in") << true << QList<int>() << QStringList() << false << false;
        QTest::newRow("unknown group") << false << QList<int>() << QStringList() << false << false;
        QTest::newRow("private group, an access list naming another writer")
            << true << QList<int>{1000} << QStringList() << true << false;
    }

    void groupWrite()
    {
        QFETCH(bool, known);
        QFETCH(QList<int>, primaryOf);
        QFETCH(QStringList, members);
        QFETCH(bool, accessList);
        QFETCH(bool, ownersAlone);
        GroupWriteFacts facts;
        facts.owner = 1000;
        facts.ownerName = QStringLiteral("ana");
        if (known) {
            GroupFacts group;
            for (const int account : primaryOf)
                group.primaryOf.append(uid_t(account));
            group.members = members;
            facts.group = group;
        }
        facts.accessListWriter = accessList;
        QCOMPARE(groupWriteIsOwnersAlone(facts), ownersAlone);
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
        QVERIFY2(rootGroupIsPrivate(), "the test takes root's group for the user's private group, and here "
                                       "another account has it");
        QTemporaryDir top;
        QVERIFY(setMode(top.path(), 0755));
        why.replace("@top", top.path()).replace("@group", QString::fromLocal8Bit(::getgrgid(test::kOtherUser)->gr_name));

        const test::ScopedUmask accountMask(002);
        const QString carpeta = top.filePath("carpeta");
        const QString clave = carpeta + "/clave.pem";
        QVERIFY(QDir().mkpath(carpeta));
        QFile key(clave);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.close();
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
        QCOMPARE(modeOf(opened), mode);

        QCOMPARE(othersCanChange(clave).value_or(QString()), why);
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
        QVERIFY(QDir().mkdir(home) && setMode(home, 0775));
        const test::ScopedUmask accountMask{mode_t(mask)};
        const QStringList made{home + "/.local", home + "/.local/share", home + "/.local/share/norva",
                               home + "/.local/share/norva/certs"};
        QVERIFY(makeOwnFolder(made.last()));
        QCOMPARE(modeOf(home), 0775u);
        for (const QString &folder : made)
            QCOMPARE(modeOf(folder), 0700u);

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
            QVERIFY(QFile::link(top.filePath("destino"), way));
        } else {
            QFile file(way);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        errno = 0;
        QCOMPARE(makeOwnFolder(way + "/norva"), made);
        if (made) {
            QCOMPARE(modeOf(top.filePath("destino/norva")), 0700u);
        } else {
            QCOMPARE(errno, ENOTDIR);
            QVERIFY(!QFileInfo::exists(way + "/norva"));
        }
    }
};

NORVA_TEST_MAIN(FoldersTest)
#include "folders_test.moc"
