/*
 * Checks a settings store that keeps keys, text values and integers in one text file below the
 * user's configuration folder. Each test points XDG_CONFIG_HOME at a temporary folder, makes
 * changes through store objects and then reads them back through other stores or straight from the
 * file. Store objects share what they see: a write by one shows up in the next read of another,
 * also across processes, and a live batch holds back the writes of them all until it is written or
 * ends. Further tests provoke failures with full disks, size limits, links and foreign owners, and
 * check that errors are raised and existing content survives.
 */
#include <common/registry_store.h>

#include "support/file_writes.h"
#include "support/scoped_umask.h"
#include "support/small_disk.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using norva::common::RegistryError;
using norva::common::RegistryStore;
using norva::common::RegistryWriteBatch;
using norva::common::ValueKind;
using norva::test::SmallDisk;

namespace {

const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");

// Also empty when the file cannot be opened, so a test that compares two results has to know that
// one of them is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives -1 when the path cannot be examined, which equals no mode. The mask keeps the set-id and
// sticky bits, so an unexpected one fails a comparison as well.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The system calls take bytes in the file name encoding. The pointer from constData() on the
// result lives only until the end of the full expression, so it must be used in the same call.
QByteArray path8(const QString &path)
{
    return QFile::encodeName(path);
}

// Limits the size of files this process writes, for the life of the object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error code that the store can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. Lowering the hard one could not be undone without
        // privileges, and the destructor has to raise the limit again.
        const struct rlimit limit {bytes, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit a second time, possibly in the middle of another test.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_before {};
    void (*m_handler)(int) = nullptr;
};

// The first two faults need a small disk mounted over the store's folder; the last needs only a
// limit on this process.
enum class Fault { DiskFull, ReadOnlyDisk, FileSizeLimit };

// A run of every kind of change, the way a program's start makes them.
void changes(RegistryStore &store)
{
    store.writeString(kUserKey, "A", "1");
    store.writeInt(kUserKey, "DESA", 1);
    store.createKey("Software\\Tramacorp\\NORVA\\Ini\\CONEXION");
    // An empty text is a value of its own and differs from a missing one.
    store.writeString("Software\\Tramacorp\\NORVA\\Ini\\CONEXION", "SERVIDOR", QString());
    store.writeString(kUserKey, "B", "2");
    // Changes the value "A" written above, since names ignore case. At the end the user key holds
    // A = "uno" and B = 7, and DESA is gone.
    store.writeString(kUserKey, "a", "uno");
    store.writeInt(kUserKey, "B", 7);
    store.deleteValue(kUserKey, "DESA");
    // The quotes and the line break have to be escaped in the file.
    store.writeString("Software\\Tramacorp\\Proxy", "HOST", "proxy \"local\"\n");
}
enum class NotAFile { Folder, Pipe, FolderIsAFile };
// The order matches the array of file names in linksAreNeverFollowed, which is indexed by these
// values.
enum class Link { StoreFile, TemporaryFile, LockFile };

} // namespace

// Makes the enums usable as test data columns; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(NotAFile)
Q_DECLARE_METATYPE(Link)

class RegistryStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. The new folder keeps tests apart and away from
    // the settings of the account that runs them.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    }

    void filePathFollowsConfigHome()
    {
        QCOMPARE(RegistryStore().filePath(), m_config->path() + "/Tramacorp/registry.ini");
        RegistryStore().writeString(kUserKey, "CERT1", "uno");

        QTemporaryDir other;
        qputenv("XDG_CONFIG_HOME", other.path().toLocal8Bit());
        // The variable is looked up again for a new store, so this one sees the other, empty
        // folder although the process has already used the first.
        QCOMPARE(RegistryStore().readString(kUserKey, "CERT1"), std::nullopt);

        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        QCOMPARE(RegistryStore().readString(kUserKey, "CERT1"), QString("uno"));
    }

    // Reading a store that does not exist gives no value rather than an error, and neither reading
    // nor deleting may create the file.
    void missingFileReadsEmptyAndStaysMissing()
    {
        RegistryStore store;
        QVERIFY(!store.keyExists(kUserKey));
        QCOMPARE(store.readString(kUserKey, "X"), std::nullopt);
        QCOMPARE(store.readInt(kUserKey, "X"), std::nullopt);
        QCOMPARE(store.valueKind(kUserKey, "X"), std::nullopt);
        store.deleteValue(kUserKey, "X");
        QVERIFY(!QFile::exists(store.filePath()));
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "SALIDA" << "c:\\van\\salida";
        QTest::newRow("empty") << "EMPTY" << "";
        QTest::newRow("quotes") << "Q\"N" << "say \"hi\"";
        // A backslash at the end must be doubled in the file, or it would escape the closing
        // quote.
        QTest::newRow("backslash at the end") << "B\\" << "ends with \\";
        QTest::newRow("escape look-alikes") << "E" << "\\n is not a line break, \\\" neither";
        QTest::newRow("line breaks") << "L\nF" << "one\ntwo\r\nthree\r";
        QTest::newRow("brackets and equal signs") << "[X]=" << "[Software\\Other]\n\"A\"=\"B\"";
        // Quotes mark a text in the file and integers stand without them, so this text must not
        // come back as the number 5.
        QTest::newRow("looks like an integer") << "D" << "dword:00000005";
        QTest::newRow("blanks kept") << " N " << "  v  ";
        QTest::newRow("not ASCII") << "Descripción" << "Año ñ € \u4e2d";
    }

    // The value stands between two neighbours, so a badly escaped name or text that spills into
    // another line also shows up as a damaged neighbour. Each write uses a new store, which makes
    // every value pass through the file or whatever the stores share.
    void textRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        RegistryStore().writeString(kUserKey, "BEFORE", "b");
        RegistryStore().writeString(kUserKey, name, value);
        RegistryStore().writeInt(kUserKey, "AFTER", 7);

        const RegistryStore store;
        QCOMPARE(store.readString(kUserKey, name), value);
        QCOMPARE(store.valueKind(kUserKey, name), ValueKind::Text);
        QCOMPARE(store.valueNames(kUserKey), QStringList({"BEFORE", name, "AFTER"}));
        QCOMPARE(store.readString(kUserKey, "BEFORE"), QString("b"));
        QCOMPARE(store.readInt(kUserKey, "AFTER"), 7);
    }

    void intRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("minus one") << -1;
        QTest::newRow("largest") << INT_MAX;
        QTest::newRow("smallest") << INT_MIN;
    }

    void intRoundTrip()
    {
        QFETCH(int, value);
        RegistryStore().writeInt(kUserKey, "N", value);
        const RegistryStore store;
        QCOMPARE(store.readInt(kUserKey, "N"), value);
        QCOMPARE(store.valueKind(kUserKey, "N"), ValueKind::Integer);
        // An integer is not converted when read as text: the kind has to match, or the result is
        // no value.
        QCOMPARE(store.readString(kUserKey, "N"), std::nullopt);
    }

    void fileIsRegLike()
    {
        RegistryStore store;
        store.writeString(kUserKey, "CERT\"1", "a\\b\nc");
        store.writeInt(kUserKey, "DESA", 26);
        store.writeInt(kUserKey, "NEG", -2);

        const QByteArray text = readAll(store.filePath());
        // Integers take eight hexadecimal digits: 26 is 0000001a, and -2 is fffffffe in two's
        // complement. A quote, a backslash and a line break become two characters each, and a
        // blank line closes the key.
        QCOMPARE(text,
                 QByteArray("[Software\\Tramacorp\\NORVA]\n"
                            "\"CERT\\\"1\"=\"a\\\\b\\nc\"\n"
                            "\"DESA\"=dword:0000001a\n"
                            "\"NEG\"=dword:fffffffe\n"
                            "\n"));
    }

    // Lines that make no sense are skipped without failing the rest: a value above any key, a text
    // without its closing quote and a number that is not hexadecimal. CR LF line ends and comment
    // lines are accepted.
    void readsHandWrittenFile()
    {
        const QString path = m_config->path() + "/Tramacorp/registry.ini";
        QVERIFY(QDir().mkpath(m_config->path() + "/Tramacorp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; written by hand\r\n"
                   "\"ORPHAN\"=\"no key above\"\r\n"
                   "[Software\\Tramacorp\\Proxy]\r\n"
                   "\"Host\"=\"proxy.local\"\r\n"
                   "\"Port\"=dword:00000C38\r\n"
                   "\"Broken\"=\"no closing quote\r\n"
                   "\"BadNumber\"=dword:xyz\r\n"
                   "\r\n"
                   "[Software\\Tramacorp\\NORVA]\r\n"
                   "\"DESA\"=dword:1\r\n");
        file.close();

        const RegistryStore store;
        QCOMPARE(store.readString("Software\\Tramacorp\\Proxy", "host"), QString("proxy.local"));
        // Hexadecimal C38 is 12*256 + 3*16 + 8 = 3128. Capital digits are accepted, and so is the
        // short "dword:1" further down.
        QCOMPARE(store.readInt("Software\\Tramacorp\\Proxy", "PORT"), 3128);
        QCOMPARE(store.valueNames("Software\\Tramacorp\\Proxy"), QStringList({"Host", "Port"}));
        QCOMPARE(store.readInt(kUserKey, "DESA"), 1);
    }

    void namesIgnoreCaseAndKeepFirstSpelling()
    {
        RegistryStore store;
        store.writeString("Software\\Tramacorp\\Norva", "Cert", "a");
        store.writeString("SOFTWARE\\TRAMACORP\\NORVA", "CERT", "b");
        store.writeInt("software\\tramacorp\\norva", "cert", 3);

        QCOMPARE(store.valueNames(kUserKey), QStringList({"Cert"}));
        QCOMPARE(store.readInt(kUserKey, "cErT"), 3);
        const QByteArray text = readAll(store.filePath());
        QCOMPARE(text.count("[Software\\Tramacorp\\Norva]"), 1);
        // A single bracket in the whole file proves that the three spellings did not make three
        // keys.
        QCOMPARE(text.count('['), 1);
    }

    // A name has one value of one kind: writing text over an integer leaves no integer to read.
    void writingReplacesTheKind()
    {
        RegistryStore store;
        store.writeInt(kUserKey, "DESA", 1);
        store.writeString(kUserKey, "desa", "1");
        QCOMPARE(store.valueKind(kUserKey, "DESA"), ValueKind::Text);
        QCOMPARE(store.readInt(kUserKey, "DESA"), std::nullopt);
        QCOMPARE(store.readString(kUserKey, "DESA"), QString("1"));
    }

    void keysExistWithTheirSubkeys()
    {
        RegistryStore store;
        store.createKey("Software\\Tramacorp\\NORVA\\Ini\\CONEXION");
        QVERIFY(store.keyExists("software\\tramacorp\\norva\\ini\\conexion"));
        // Parents exist through their subkeys, without a line of their own having been asked for.
        QVERIFY(store.keyExists(kUserKey));
        QVERIFY(store.keyExists("Software"));
        QVERIFY(!store.keyExists("Software\\Tramacorp\\NORVA\\Ini\\CONEXION\\X"));
        // Paths are compared by whole parts; "NORV" is only the beginning of a name and no parent.
        QVERIFY(!store.keyExists("Software\\Tramacorp\\NORV"));
        QVERIFY(store.valueNames("Software\\Tramacorp\\NORVA\\Ini\\CONEXION").isEmpty());
    }

    void deleteValueRemovesOnlyThatValue()
    {
        RegistryStore store;
        store.writeString(kUserKey, "A", "1");
        store.writeString(kUserKey, "B", "2");
        store.deleteValue(kUserKey, "a");
        // Deleting a value or using a key that does not exist is accepted and changes nothing.
        store.deleteValue(kUserKey, "missing");
        store.deleteValue("Software\\Missing", "B");
        QCOMPARE(store.valueNames(kUserKey), QStringList({"B"}));
        store.deleteValue(kUserKey, "B");
        // The key outlives its last value.
        QVERIFY(store.keyExists(kUserKey));
        QVERIFY(store.valueNames(kUserKey).isEmpty());
    }

    void twoStoresSeeEachOthersWrites()
    {
        RegistryStore first;
        RegistryStore second;
        // Reads before there is anything, so the first store must notice afterwards that the file
        // has appeared and changed rather than rely on this result.
        QCOMPARE(first.readString(kUserKey, "A"), std::nullopt);
        first.writeString(kUserKey, "A", "from first");
        second.writeString(kUserKey, "B", "from second");
        QCOMPARE(first.readString(kUserKey, "B"), QString("from second"));
        QCOMPARE(second.readString(kUserKey, "A"), QString("from first"));
    }

    void fileAndFolderAreTheUsersAlone()
    {
        RegistryStore store;
        store.writeString(kUserKey, "CERT1", "x");
        store.writeString(kUserKey, "CERT2", "y");
        QCOMPARE(modeOf(m_config->path() + "/Tramacorp"), 0700);
        QCOMPARE(modeOf(store.filePath()), 0600);
        QCOMPARE(modeOf(store.filePath() + ".lock"), 0600);
        // The lock file stays between writes, but no temporary file may be left over.
        QCOMPARE(QDir(m_config->path() + "/Tramacorp").entryList(QDir::Files | QDir::Hidden),
                 QStringList({"registry.ini", "registry.ini.lock"}));
    }

    // A folder made with mode 0777 would end as 0775 or 0755 under these masks, so the expected
    // 0700 cannot come from the mask.
    void madeFoldersAreTheUsersAlone_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 022") << 022;
    }

    // On an account without a settings folder, each folder the first write
    // makes is the user's alone; the home that was there keeps its mode.
    void madeFoldersAreTheUsersAlone()
    {
        QFETCH(int, mask);
        const QString home = m_config->path() + "/home";
        // The mode is set separately because the mode of a new folder depends on the umask.
        QVERIFY(QDir().mkdir(home) && ::chmod(path8(home).constData(), 0755) == 0);
        // Names a folder that does not exist yet, so the write has to make two levels.
        qputenv("XDG_CONFIG_HOME", path8(home + "/.config"));
        const norva::test::ScopedUmask accountMask{mode_t(mask)};
        RegistryStore().writeString(kUserKey, "CERT1", "x");
        QCOMPARE(modeOf(home), 0755);
        QCOMPARE(modeOf(home + "/.config"), 0700);
        QCOMPARE(modeOf(home + "/.config/Tramacorp"), 0700);
    }

    void failedWriteKeepsTheStore_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("disk full") << Fault::DiskFull;
        QTest::newRow("read-only disk") << Fault::ReadOnlyDisk;
        QTest::newRow("file size limit") << Fault::FileSizeLimit;
    }

    // Puts two values in the store, brings on a fault, and checks that the failed third write left
    // the file, the readable values and the folder as they were.
    void failedWriteKeepsTheStore()
    {
        QFETCH(Fault, fault);
        const QString folder = m_config->path() + "/Tramacorp";
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<SmallDisk> disk;
        if (fault != Fault::FileSizeLimit) {
            // Mounted before the first write, so the store's file lies on the small disk from the
            // start.
            disk = std::make_unique<SmallDisk>(folder);
            if (!disk->mounted())
                QSKIP(qPrintable("this machine cannot mount a small tmpfs: " + disk->error()));
        }

        RegistryStore store;
        store.writeInt(kUserKey, "DESA", 1);
        store.writeString(kUserKey, "SALIDA", "/van/salida");
        const QByteArray before = readAll(store.filePath());
        // Without this, an unreadable file would give two empty results and the comparison below
        // would pass.
        QVERIFY(!before.isEmpty());

        {
            // The block ends the size limit before the checks. It is empty for the other two
            // faults, which stay in force while the store is read.
            std::unique_ptr<FileSizeLimit> limit;
            switch (fault) {
            case Fault::DiskFull: QVERIFY(disk->fill()); break;
            case Fault::ReadOnlyDisk: QVERIFY(disk->makeReadOnly()); break;
            // The room above the present size is 16 bytes, far too little for the 8192 characters
            // written below.
            case Fault::FileSizeLimit: limit = std::make_unique<FileSizeLimit>(before.size() + 16); break;
            }
            QVERIFY_THROWS_EXCEPTION(RegistryError,
                                     store.writeString(kUserKey, "CERT1", QString(8192, u'c')));
        }

        QCOMPARE(readAll(store.filePath()), before);
        QCOMPARE(store.readInt(kUserKey, "DESA"), 1);
        // The refused value must not linger in memory either: a later read has to agree with the
        // file.
        QCOMPARE(store.readString(kUserKey, "CERT1"), std::nullopt);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // The file that takes up the space on the full disk does not belong to the store.
        left.removeAll("filler");
        QCOMPARE(left, QStringList({"registry.ini", "registry.ini.lock"}));
    }

    // Held writes are read back at once and reach the file in one write,
    // leaving it as the same writes one by one leave it.
    void batchWritesTheFileOnce()
    {
        QTemporaryDir oneByOne;
        // The same changes are first made without a batch in a folder of their own, to give the
        // bytes to compare with.
        qputenv("XDG_CONFIG_HOME", oneByOne.path().toLocal8Bit());
        RegistryStore reference;
        changes(reference);
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());

        const QString folder = m_config->path() + "/Tramacorp";
        QVERIFY(QDir().mkpath(folder));
        // The watched folder must exist before the counting starts, which is why it is made above.
        // Each take() gives the writes since the previous one.
        norva::test::FileWrites writes(folder, "registry.ini");
        QVERIFY2(writes.error().isEmpty(), qPrintable(writes.error()));
        RegistryStore store;
        {
            RegistryWriteBatch batch;
            changes(store);
            // New store objects see the held values, so these belong to the process and not to the
            // store that wrote them.
            QCOMPARE(RegistryStore().readString(kUserKey, "A"), QString("uno"));
            QCOMPARE(RegistryStore().readInt(kUserKey, "B"), 7);
            QCOMPARE(RegistryStore().valueKind(kUserKey, "DESA"), std::nullopt);
            QVERIFY(RegistryStore().keyExists("Software\\Tramacorp\\NORVA\\Ini\\CONEXION"));
            QCOMPARE(writes.take(), 0);
            batch.write();
            QCOMPARE(writes.take(), 1);
            // Compares bytes, so the order of keys and values and the spelling of names have to
            // match as well.
            QCOMPARE(readAll(store.filePath()), readAll(reference.filePath()));
            // Once written, the batch holds nothing more.
            store.writeString(kUserKey, "C", "3");
            QCOMPARE(writes.take(), 1);
        }
        // The end of a batch that was already written adds no write of its own.
        QCOMPARE(writes.take(), 0);
        QCOMPARE(modeOf(store.filePath()), 0600);
    }

    // The end of a batch writes what it still holds; a batch made while
    // another lives holds nothing of its own.
    void batchEndWritesWhatItHolds()
    {
        const QString folder = m_config->path() + "/Tramacorp";
        QVERIFY(QDir().mkpath(folder));
        norva::test::FileWrites writes(folder, "registry.ini");
        RegistryStore store;
        {
            RegistryWriteBatch outer;
            store.writeString(kUserKey, "A", "1");
            {
                RegistryWriteBatch inner;
                store.writeString(kUserKey, "B", "2");
                // Has no effect on the file while the outer batch lives: the count below is still
                // zero, and both values arrive together when the outer one ends.
                inner.write();
            }
            QCOMPARE(writes.take(), 0);
            QCOMPARE(store.readString(kUserKey, "B"), QString("2"));
        }
        QCOMPARE(writes.take(), 1);
        QCOMPARE(store.valueNames(kUserKey), QStringList({"A", "B"}));
    }

    // Another program that writes the store while a batch holds changes
    // keeps its values: the batch sees them and writes over them only what
    // it changed itself.
    void batchKeepsAnotherProgramsWrites()
    {
        RegistryStore store;
        store.writeString(kUserKey, "A", "before");
        RegistryWriteBatch batch;
        store.writeString(kUserKey, "A", "held");
        store.writeString(kUserKey, "H", "held");
        {
            // The other program's whole store, put in place as it writes it.
            QFile other(store.filePath() + ".other");
            QVERIFY(other.open(QIODevice::WriteOnly));
            // This content has a different A, a new O and no H, which covers a conflict, an
            // addition and a value that only the batch knows.
            other.write("[Software\\Tramacorp\\NORVA]\n\"A\"=\"other\"\n\"O\"=\"other\"\n\n");
            other.close();
            // Renaming swaps the whole file in one step, so the store never meets a half-written
            // one.
            QVERIFY(::rename(path8(other.fileName()).constData(), path8(store.filePath()).constData()) == 0);
        }
        // A read during the batch lays the held changes over the current file: O comes from the
        // other program and A from the batch.
        QCOMPARE(store.readString(kUserKey, "O"), QString("other"));
        QCOMPARE(store.readString(kUserKey, "A"), QString("held"));
        batch.write();
        const RegistryStore after(store.filePath());
        QCOMPARE(after.readString(kUserKey, "A"), QString("held"));
        QCOMPARE(after.readString(kUserKey, "H"), QString("held"));
        QCOMPARE(after.readString(kUserKey, "O"), QString("other"));
    }

    // A batch that cannot be written fails as a single write does and leaves the file as it was.
    void failedBatchWriteKeepsTheStore()
    {
        RegistryStore store;
        store.writeString(kUserKey, "A", "1");
        const QByteArray before = readAll(store.filePath());
        RegistryWriteBatch batch;
        store.writeString(kUserKey, "CERT1", QString(8192, u'c'));
        {
            // Covers only the write. The file at its present size still fits, but not with the
            // 8192 characters added.
            const FileSizeLimit limit(before.size() + 16);
            QVERIFY_THROWS_EXCEPTION(RegistryError, batch.write());
        }
        QCOMPARE(readAll(store.filePath()), before);
        // The held value is dropped when the write fails, although the batch is still alive, so
        // readers do not see something the file lacks.
        QCOMPARE(store.readString(kUserKey, "CERT1"), std::nullopt);
    }

    void twoProcessesKeepEveryValue()
    {
        // Writers in other processes, each adding values of its own at the same time.
        const QString filePath = RegistryStore().filePath();
        RegistryStore().writeString(kUserKey, "START", "0");
        constexpr int kWriters = 4;
        constexpr int kValues = 40;
        std::vector<pid_t> children;
        for (int writer = 0; writer < kWriters; ++writer) {
            // Every write reads the whole file, changes it and puts it back. Without a lock across
            // processes, two writers starting from the same content would each lose the other's
            // value.
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                int rc = 0;
                // No exception may leave the child's branch: it would unwind into the test
                // framework, and the copy of the test program would carry on there. The child
                // leaves by _exit for the same reason, which also skips the destructor that
                // deletes the shared folder.
                try {
                    RegistryStore store(filePath);
                    for (int i = 0; i < kValues; ++i)
                        store.writeInt(kUserKey, QString("W%1_%2").arg(writer).arg(i), i);
                } catch (...) {
                    rc = 1;
                }
                ::_exit(rc);
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            // Tells a writer that failed from one whose values were lost: the first shows up here,
            // the second in the count below.
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        const RegistryStore store;
        // START plus 4 writers with 40 values each, 161 in all.
        QCOMPARE(store.valueNames(kUserKey).size(), 1 + kWriters * kValues);
        for (int writer = 0; writer < kWriters; ++writer)
            for (int i = 0; i < kValues; ++i)
                QCOMPARE(store.readInt(kUserKey, QString("W%1_%2").arg(writer).arg(i)), i);
    }

    void largeStoreReadsQuickly()
    {
        // Tens of thousands of values in one key, read many times between two writes.
        constexpr int kValues = 50000;
        const QString path = m_config->path() + "/Tramacorp/registry.ini";
        QVERIFY(QDir().mkpath(m_config->path() + "/Tramacorp"));
        // The file is built directly, because making it with 50000 separate writes would take up
        // the time that is being measured.
        QByteArray text = "[Software\\Tramacorp\\NORVA]\n";
        for (int i = 0; i < kValues; ++i)
            text += "\"CERT" + QByteArray::number(i) + "\"=\"Titular " + QByteArray::number(i) + "\"\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(text), text.size());
        }
        // Sets the mode the store itself uses, so the first read has nothing to narrow.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // A file last changed an hour ago.
        const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path8(path).constData(), times, 0), 0);

        // Seconds per read when each read parses the file, or parses it in
        // quadratic time; milliseconds for all of them when the parse is kept.
        QElapsedTimer timer;
        timer.start();
        RegistryStore store;
        for (int i = 0; i < 2000; ++i) {
            // Spreads the reads over the file: 7919 shares no factor with 50000, so all 2000
            // numbers differ. For example, i = 7 gives 55433 % 50000 = 5433.
            const int n = (i * 7919) % kValues;
            QCOMPARE(store.readString(kUserKey, QString("cert%1").arg(n)), QString("Titular %1").arg(n));
            // Tested on every pass, so a slow store stops the test soon after ten seconds instead
            // of going through all the reads.
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString("%1 reads took %2 ms").arg(i + 1).arg(timer.elapsed())));
        }
        // A write must not lose the large content, and the time limit below includes it.
        store.writeInt(kUserKey, "HTTPTIMEOUT", 30);
        QCOMPARE(store.readInt(kUserKey, "HTTPTIMEOUT"), 30);
        QCOMPARE(store.valueNames(kUserKey).size(), kValues + 1);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString("took %1 ms").arg(timer.elapsed())));
    }

    void editOfTheSameSizeIsSeen()
    {
        // Another program rewrites the file in place, keeping its size and time stamp.
        RegistryStore store;
        store.writeString(kUserKey, "SERVIDOR", "https://uno");
        // Gives the store a chance to keep the parsed file, which the edit below then makes out of
        // date.
        QCOMPARE(store.readString(kUserKey, "SERVIDOR"), QString("https://uno"));
        struct stat before {};
        QCOMPARE(::stat(path8(store.filePath()).constData(), &before), 0);

        QByteArray text = readAll(store.filePath());
        // Both texts have the same length, so the size does not give the edit away.
        text.replace("https://uno", "https://dos");
        {
            QFile file(store.filePath());
            // Opened for reading and writing, the file is not cut to zero first and remains the
            // same file on disk.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(text), text.size());
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        // Puts the old modification time back. The change time, which programs cannot set, still
        // moves, so size and modification time alone are not enough to recognise this edit.
        QCOMPARE(::utimensat(AT_FDCWD, path8(store.filePath()).constData(), times, 0), 0);

        QCOMPARE(store.readString(kUserKey, "SERVIDOR"), QString("https://dos"));
        QCOMPARE(RegistryStore().readString(kUserKey, "SERVIDOR"), QString("https://dos"));
    }

    void widerModesAreNarrowed_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("folder everyone may write") << 0777 << 0600;
        QTest::newRow("folder the group may write") << 0770 << 0600;
        QTest::newRow("file everyone may write") << 0700 << 0666;
        QTest::newRow("file others may read") << 0700 << 0644;
    }

    void widerModesAreNarrowed()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        RegistryStore store;
        // The first write makes the folder and file with narrow modes, which are then widened by
        // hand.
        store.writeInt(kUserKey, "DESA", 1);
        const QString folder = m_config->path() + "/Tramacorp";
        QCOMPARE(::chmod(path8(folder).constData(), mode_t(folderMode)), 0);
        QCOMPARE(::chmod(path8(store.filePath()).constData(), mode_t(fileMode)), 0);

        // A read is enough to bring the modes back to 0700 and 0600, and it still returns the
        // value.
        QCOMPARE(store.readInt(kUserKey, "DESA"), 1);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(store.filePath()), 0600);
    }

    void storeOfAnotherUserIsRefused_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder") << true;
        QTest::newRow("file") << false;
    }

    void storeOfAnotherUserIsRefused()
    {
        QFETCH(bool, folder);
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        RegistryStore store;
        store.writeInt(kUserKey, "DESA", 1);
        const QString path = folder ? m_config->path() + "/Tramacorp" : store.filePath();
        // The test runs as root here, so any other user id makes the path foreign. Root can still
        // read the bytes, which the comparison at the end needs.
        QCOMPARE(::chown(path8(path).constData(), 65534, 65534), 0);
        const QByteArray before = readAll(store.filePath());

        // Written out instead of using the macro because the message has to name the path at
        // fault, the folder or the file.
        try {
            (void)store.readInt(kUserKey, "DESA");
            QFAIL("read a store of another user");
        } catch (const RegistryError &e) {
            QVERIFY2(QString(e.what()).contains(path + " belongs to another user"), e.what());
        }
        // Writing is refused as well, and the foreign file keeps its bytes.
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.writeInt(kUserKey, "DESA", 0));
        QCOMPARE(readAll(store.filePath()), before);
    }

    // The second column tells whether a write still succeeds. A link in place of the store or lock
    // file is an error, while one under the temporary name does not stop the write.
    void linksAreNeverFollowed_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<bool>("writes");
        QTest::newRow("store file") << Link::StoreFile << false;
        QTest::newRow("temporary file") << Link::TemporaryFile << true;
        QTest::newRow("lock file") << Link::LockFile << false;
    }

    void linksAreNeverFollowed()
    {
        QFETCH(Link, link);
        QFETCH(bool, writes);
        const QString folder = m_config->path() + "/Tramacorp";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString target = m_config->path() + "/target";
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone else's file\n");
        file.close();

        // Indexed by the value of Link, so both lists have to keep the same order.
        static const char *const names[] = {"registry.ini", "registry.ini.new", "registry.ini.lock"};
        QVERIFY(QFile::link(target, folder + "/" + names[int(link)]));

        RegistryStore store;
        if (writes) {
            store.writeString(kUserKey, "SALIDA", "/van");
            QCOMPARE(store.readString(kUserKey, "SALIDA"), QString("/van"));
        } else {
            QVERIFY_THROWS_EXCEPTION(RegistryError, store.writeString(kUserKey, "SALIDA", "/van"));
        }
        // Reading is checked only for the store file itself; for the lock file the test asks
        // nothing about reads.
        if (link == Link::StoreFile)
            QVERIFY_THROWS_EXCEPTION(RegistryError, (void)store.readString(kUserKey, "SALIDA"));
        // Holds for every row: whether the write failed or succeeded, the file behind the link was
        // not touched.
        QCOMPARE(readAll(target), QByteArray("someone else's file\n"));
    }

    void storeThatIsNotAFileIsAnError_data()
    {
        QTest::addColumn<NotAFile>("kind");
        QTest::newRow("store file is a folder") << NotAFile::Folder;
        QTest::newRow("store file is a pipe") << NotAFile::Pipe;
        QTest::newRow("store folder is a file") << NotAFile::FolderIsAFile;
    }

    // Something is there but is no regular file. That must be an error for reads and writes alike,
    // unlike a missing file, which simply reads as empty.
    void storeThatIsNotAFileIsAnError()
    {
        QFETCH(NotAFile, kind);
        const QString folder = m_config->path() + "/Tramacorp";
        const QString file = folder + "/registry.ini";
        switch (kind) {
        // Makes the whole path as folders, so registry.ini itself becomes one.
        case NotAFile::Folder: QVERIFY(QDir().mkpath(file)); break;
        case NotAFile::Pipe:
            QVERIFY(QDir().mkpath(folder));
            // Opening a pipe for reading normally waits for a writer, so a store that opened it
            // plainly would hang instead of failing.
            QCOMPARE(::mkfifo(path8(file).constData(), 0600), 0);
            break;
        case NotAFile::FolderIsAFile: {
            // Opening for writing creates an empty file where the folder should be, and the end of
            // the block closes it.
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            break;
        }
        }
        RegistryStore store;
        QVERIFY_THROWS_EXCEPTION(RegistryError, (void)store.readString(kUserKey, "A"));
        QVERIFY_THROWS_EXCEPTION(RegistryError, (void)store.keyExists(kUserKey));
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.writeString(kUserKey, "A", "1"));
    }

    // A key stands on one line between brackets, so a break in its path would split that line.
    // Value names are different: they are quoted and escaped, and may contain breaks.
    void keyPathWithLineBreakIsRefused()
    {
        RegistryStore store;
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.writeString("A\nB", "X", "1"));
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.createKey("A\r"));
        // The refusal comes before anything is written, so the file was never created.
        QVERIFY(!QFile::exists(store.filePath()));
    }

    // A file without read permission must not pass for an empty store, because the next write
    // would then replace all its values with just one.
    void unreadableFileIsAnError()
    {
        // Permission bits do not stop root from reading, so the error could not be provoked.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        RegistryStore store;
        store.writeString(kUserKey, "A", "1");
        QVERIFY(QFile::setPermissions(store.filePath(), QFile::WriteOwner));
        QVERIFY_THROWS_EXCEPTION(RegistryError, (void)store.readString(kUserKey, "A"));
        QVERIFY(QFile::setPermissions(store.filePath(), QFile::ReadOwner | QFile::WriteOwner));
    }

private:
    // Replaced by each init, which deletes the previous folder together with the store in it.
    std::unique_ptr<QTemporaryDir> m_config;
};

NORVA_TEST_MAIN(RegistryStoreTest)
#include "registry_store_test.moc"
