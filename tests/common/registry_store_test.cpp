#include <common/registry_store.h>

#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using norva::common::RegistryError;
using norva::common::RegistryStore;
using norva::common::ValueKind;

namespace {

const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class RegistryStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QCOMPARE(RegistryStore().readString(kUserKey, "CERT1"), std::nullopt);

        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        QCOMPARE(RegistryStore().readString(kUserKey, "CERT1"), QString("uno"));
    }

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
        QTest::newRow("backslash at the end") << "B\\" << "ends with \\";
        QTest::newRow("escape look-alikes") << "E" << "\\n is not a line break, \\\" neither";
        QTest::newRow("line breaks") << "L\nF" << "one\ntwo\r\nthree\r";
        QTest::newRow("brackets and equal signs") << "[X]=" << "[Software\\Other]\n\"A\"=\"B\"";
        QTest::newRow("looks like an integer") << "D" << "dword:00000005";
        QTest::newRow("blanks kept") << " N " << "  v  ";
        QTest::newRow("not ASCII") << "Descripción" << "Año ñ € \u4e2d";
    }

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
        QCOMPARE(store.readString(kUserKey, "N"), std::nullopt);
    }

    void fileIsRegLike()
    {
        RegistryStore store;
        store.writeString(kUserKey, "CERT\"1", "a\\b\nc");
        store.writeInt(kUserKey, "DESA", 26);
        store.writeInt(kUserKey, "NEG", -2);

        const QByteArray text = readAll(store.filePath());
        QCOMPARE(text,
                 QByteArray("[Software\\Tramacorp\\NORVA]\n"
                            "\"CERT\\\"1\"=\"a\\\\b\\nc\"\n"
                            "\"DESA\"=dword:0000001a\n"
                            "\"NEG\"=dword:fffffffe\n"
                            "\n"));
    }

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
        QCOMPARE(text.count('['), 1);
    }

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
        QVERIFY(store.keyExists(kUserKey));
        QVERIFY(store.keyExists("Software"));
        QVERIFY(!store.keyExists("Software\\Tramacorp\\NORVA\\Ini\\CONEXION\\X"));
        QVERIFY(!store.keyExists("Software\\Tramacorp\\NORV"));
        QVERIFY(store.valueNames("Software\\Tramacorp\\NORVA\\Ini\\CONEXION").isEmpty());
    }

    void deleteValueRemovesOnlyThatValue()
    {
        RegistryStore store;
        store.writeString(kUserKey, "A", "1");
        store.writeString(kUserKey, "B", "2");
        store.deleteValue(kUserKey, "a");
        store.deleteValue(kUserKey, "missing");
        store.deleteValue("Software\\Missing", "B");
        QCOMPARE(store.valueNames(kUserKey), QStringList({"B"}));
        store.deleteValue(kUserKey, "B");
        QVERIFY(store.keyExists(kUserKey));
        QVERIFY(store.valueNames(kUserKey).isEmpty());
    }

    void twoStoresSeeEachOthersWrites()
    {
        RegistryStore first;
        RegistryStore second;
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
        QCOMPARE(QDir(m_config->path() + "/Tramacorp").entryList(QDir::Files | QDir::Hidden),
                 QStringList({"registry.ini"}));
    }

    void keyPathWithLineBreakIsRefused()
    {
        RegistryStore store;
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.writeString("A\nB", "X", "1"));
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.createKey("A\r"));
        QVERIFY(!QFile::exists(store.filePath()));
    }

    void unreadableFileIsAnError()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        RegistryStore store;
        store.writeString(kUserKey, "A", "1");
        QVERIFY(QFile::setPermissions(store.filePath(), QFile::WriteOwner));
        QVERIFY_THROWS_EXCEPTION(RegistryError, (void)store.readString(kUserKey, "A"));
        QVERIFY(QFile::setPermissions(store.filePath(), QFile::ReadOwner | QFile::WriteOwner));
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

NORVA_TEST_MAIN(RegistryStoreTest)
#include "registry_store_test.moc"
