/*
 * Runs the settings functions against real files and a real registry store. Before each test,
 * init() makes three empty temporary folders: the user's configuration, the system configuration
 * (the "Windows folder" of the rows) and the working folder. A test then writes an INI file or a
 * registry value, calls the function, and uses RegistryStore to see what the call left behind.
 * ReadIniFile answers from the file alone, while ReadIniSetting puts a cache in the registry
 * before it, so calling both tells a stale cache from a wrong file. The program name is state of
 * the whole process and part of the registry keys, so a test that changes it has to put it back.
 */
#include <common/registry_store.h>
#include <common/settings.h>

#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace norva::common;

namespace {

// Ends in the program name, so it only fits while setProgramName("NORVA") is in force.
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");
// Cache key of section DS: the user key, then Ini, then the section name. As it lies below
// kUserKey, creating it makes kUserKey exist too, which the KeyBelowOnly case uses.
const QString kDsCache = QStringLiteral("Software\\Tramacorp\\NORVA\\Ini\\DS");

// Makes missing folders first, so a row may name "sub/cfg.ini". Opening with WriteOnly empties an
// existing file, which lets a test replace NORVA.INI halfway through. A relative path lands in
// m_work, the current folder since init().
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// What the registry holds before the call under test. KeyOnly creates kUserKey itself;
// KeyBelowOnly creates only kDsCache, so that kUserKey exists as a mere parent.
enum class Stored { Nothing, KeyOnly, KeyBelowOnly, Text, Integer };

} // namespace

// Lets QTest::addColumn and QFETCH carry a Stored in a QVariant. It stands outside the unnamed
// namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Stored)

class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. Without it the name would come from the test binary, and
    // no key above would match.
    void initTestCase() { setProgramName("NORVA"); }

    // QTest calls this before each data row as well as before each test, so a value cached by one
    // row can't answer the next. Assigning the new folders deletes the previous ones from disk.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        m_sysconf = std::make_unique<QTemporaryDir>();
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid() && m_sysconf->isValid() && m_work->isValid());
        // The paths differ for each test, so these tests only pass if the variables are looked up
        // again after init() and not remembered from the first use.
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        qputenv("NORVA_SYSCONF_DIR", m_sysconf->path().toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_work->path()));
    }

    // An empty name brings back the default, here the binary settings_test in upper case.
    void defaultProgramNameIsTheUpperCasedBinaryName()
    {
        setProgramName(QString());
        const QString name = programName();
        // Put back before the comparison: a failing QCOMPARE leaves the function at once, and the
        // later tests would run under the wrong name.
        setProgramName("NORVA");
        QCOMPARE(name, QString("SETTINGS_TEST"));
    }

    // The value sits directly under kUserKey and is found by a name in another case. Under another
    // program name the same read looks below a different key and finds nothing.
    void userSettingLivesUnderTheProgramKey()
    {
        WriteUserSetting("CERT211234560018", "Juan Pérez");
        QCOMPARE(RegistryStore().readString(kUserKey, "CERT211234560018"), QString("Juan Pérez"));
        QCOMPARE(ReadUserSetting("cert211234560018"), QString("Juan Pérez"));

        setProgramName("OTHER");
        const QString other = ReadUserSetting("CERT211234560018");
        setProgramName("NORVA");
        QCOMPARE(other, QString());
    }

    // A read must not leave a key as a side effect. QCOMPARE takes a null and an empty QString as
    // equal, so this doesn't tell the two apart.
    void readUserSettingOfMissingValueCreatesNothing()
    {
        QCOMPARE(ReadUserSetting("MailClient"), QString());
        QVERIFY(!RegistryStore().keyExists(kUserKey));
    }

    // An integer isn't turned into the text "1": the wrong kind of value throws.
    void readUserSettingOfIntegerIsAnError()
    {
        WriteUserSettingInt("DESA", 1);
        QVERIFY_THROWS_EXCEPTION(RegistryError, ReadUserSetting("DESA"));
    }

    // The rule behind the rows: when the user key exists but holds no integer of that name, the
    // read returns 0 and also writes that 0. Without the key it returns 0 and writes nothing. Text
    // "5" is not parsed; it is replaced by the integer 0.
    void readUserSettingInt_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("zeroWritten");
        QTest::newRow("no key") << Stored::Nothing << 0 << false;
        QTest::newRow("key without the value") << Stored::KeyOnly << 0 << true;
        QTest::newRow("key made by a key below it") << Stored::KeyBelowOnly << 0 << true;
        QTest::newRow("value stored as text") << Stored::Text << 0 << true;
        QTest::newRow("integer value") << Stored::Integer << 5 << false;
    }

    void readUserSettingInt()
    {
        QFETCH(Stored, stored);
        QFETCH(int, expected);
        QFETCH(bool, zeroWritten);
        RegistryStore store;
        // The value is stored in lower case and read below in upper case, so each row also relies
        // on value names being matched without case.
        switch (stored) {
        case Stored::Nothing: break;
        case Stored::KeyOnly: store.createKey(kUserKey); break;
        case Stored::KeyBelowOnly: store.createKey(kDsCache); break;
        case Stored::Text: store.writeString(kUserKey, "tipo_planilla", "5"); break;
        case Stored::Integer: store.writeInt(kUserKey, "tipo_planilla", 5); break;
        }

        QCOMPARE(ReadUserSettingInt("TIPO_PLANILLA"), expected);
        if (zeroWritten) {
            // The kind is checked as well as the number, since in the text row the value existed
            // before and has to change from text to integer.
            QCOMPARE(store.valueKind(kUserKey, "tipo_planilla"), ValueKind::Integer);
            QCOMPARE(store.readInt(kUserKey, "tipo_planilla"), 0);
        } else if (stored == Stored::Nothing) {
            QVERIFY(!store.keyExists(kUserKey));
        } else {
            QCOMPARE(store.readInt(kUserKey, "tipo_planilla"), 5);
        }
    }

    // Only the integer 1 means the test environment: 2 doesn't, and neither does 1 stored as text.
    void isTestEnvironment_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("missing") << Stored::Nothing << 0 << false;
        QTest::newRow("one") << Stored::Integer << 1 << true;
        QTest::newRow("two") << Stored::Integer << 2 << false;
        QTest::newRow("one as text") << Stored::Text << 1 << false;
    }

    void isTestEnvironment()
    {
        QFETCH(Stored, stored);
        QFETCH(int, value);
        QFETCH(bool, expected);
        // Stored::Nothing falls through both branches, so the value column has no effect in that
        // row.
        if (stored == Stored::Integer)
            WriteUserSettingInt("DESA", value);
        else if (stored == Stored::Text)
            WriteUserSetting("DESA", QString::number(value));
        QCOMPARE(IsTestEnvironment(), expected);
    }

    // The first lookup copies X1 into the registry. After the file changes to X2, ReadIniSetting
    // still gives X1 and only ReadIniFile sees X2.
    void iniValueIsCachedAndTheCacheWins()
    {
        writeFile("NORVA.INI", "[DS]\nDECLARANTEENVIO=X1\n");
        QCOMPARE(ReadIniSetting(QString(), "DS", "DECLARANTEENVIO"), QString("X1"));
        QCOMPARE(RegistryStore().readString(kDsCache, "DECLARANTEENVIO"), QString("X1"));

        writeFile("NORVA.INI", "[DS]\nDECLARANTEENVIO=X2\n");
        QCOMPARE(ReadIniSetting(QString(), "DS", "DECLARANTEENVIO"), QString("X1"));
        QCOMPARE(ReadIniFile(QString(), "DS", "DECLARANTEENVIO"), QString("X2"));
    }

    // For a named file its base name takes the place of the program name in the cache key, so
    // ADUANA.INI leaves nothing under NORVA's own key.
    void namedFileCachesUnderItsBaseName()
    {
        writeFile("ADUANA.INI", "[CONFIG]\nUSER=aduana\n");
        QCOMPARE(ReadIniSetting("ADUANA.INI", "CONFIG", "USER"), QString("aduana"));
        QCOMPARE(RegistryStore().readString("Software\\Tramacorp\\ADUANA\\Ini\\CONFIG", "USER"),
                 QString("aduana"));
        QVERIFY(!RegistryStore().keyExists(kUserKey));
    }

    // Each row looks for a key in section DS. The search begins after the first line that is
    // exactly [DS] in any case, runs to the end of the file, and stops at the first line of the
    // key, even if its value is empty.
    void iniLines_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("[DS]\nDECLARANTEENVIO=X1\n") << "DECLARANTEENVIO" << "X1";
        // A blank ends the key just as the equal sign does. Only that one character is dropped, so
        // "DECLARANTEENVIO = X1" gives "= X1".
        QTest::newRow("blanks around the equal sign")
            << QByteArray("[DS]\nDECLARANTEENVIO = X1\n") << "DECLARANTEENVIO" << "= X1";
        QTest::newRow("value not trimmed") << QByteArray("[DS]\nK=  v  \n") << "K" << "  v  ";
        QTest::newRow("equal sign in the value") << QByteArray("[DS]\nK=a=b\n") << "K" << "a=b";
        // The empty first line decides; the search doesn't go on to "later".
        QTest::newRow("empty value") << QByteArray("[DS]\nK=\nK=later\n") << "K" << "";
        QTest::newRow("key of other case") << QByteArray("[DS]\nk=v\n") << "K" << "v";
        QTest::newRow("section header of other case") << QByteArray("[ds]\nK=v\n") << "K" << "v";
        QTest::newRow("first line of the key wins") << QByteArray("[DS]\nK=1\nK=2\n") << "K" << "1";
        // A following header doesn't close the section: [OTRO] is passed over like any other line,
        // and its K answers for DS.
        QTest::newRow("key only in a later section")
            << QByteArray("[DS]\nA=1\n[OTRO]\nK=later\n") << "K" << "later";
        QTest::newRow("key before the section is skipped")
            << QByteArray("K=before\n[DS]\nK=inside\n") << "K" << "inside";
        QTest::newRow("key of a longer name is not the key")
            << QByteArray("[DS]\nKEY2=x\nKEY=y\n") << "KEY" << "y";
        // The header has to fill its whole line, so a blank before it or a comment after it hides
        // the section and the result is empty.
        QTest::newRow("header with a blank before it") << QByteArray(" [DS]\nK=v\n") << "K" << "";
        QTest::newRow("header with a comment after it") << QByteArray("[DS] ;x\nK=v\n") << "K" << "";
        QTest::newRow("only the first header counts")
            << QByteArray("A=0\n[DS]\nB=1\n[DS]\nK=v\n") << "K" << "v";
        QTest::newRow("no such section") << QByteArray("[OTRO]\nK=v\n") << "K" << "";
        QTest::newRow("no such key") << QByteArray("[DS]\nA=v\n") << "K" << "";
        QTest::newRow("CR LF line ends") << QByteArray("[DS]\r\nK=v\r\nL=w\r\n") << "K" << "v";
        QTest::newRow("UTF-8") << QByteArray("[DS]\nK=Año Ñandú\n") << "K" << "Año Ñandú";
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[DS]\nK=v\n") << "K" << "v";
        // The byte F1 followed by "o" is not valid UTF-8, so despite the BOM the text is read as
        // Windows-1252, where F1 is ñ. In the next row C3 B1 is valid UTF-8 for the same letter.
        QTest::newRow("UTF-8 BOM before Windows-1252")
            << QByteArray("\xEF\xBB\xBF[DS]\nK=A\xF1o\n") << "K" << "Año";
        QTest::newRow("UTF-8 BOM before UTF-8")
            << QByteArray("\xEF\xBB\xBF[DS]\nK=A\xC3\xB1o\n") << "K" << "Año";
        QTest::newRow("UTF-8 BOM alone") << QByteArray("\xEF\xBB\xBF") << "K" << "";
        // The length is given because the literal holds zero bytes, at which a QByteArray made
        // from a plain C string would end. 28 is the 2 bytes of the BOM plus 13 characters of 2
        // bytes.
        QTest::newRow("UTF-16 LE with BOM")
            << QByteArray("\xFF\xFE[\0D\0S\0]\0\r\0\n\0K\0=\0A\0\xF1\0o\0\r\0\n\0", 28) << "K" << "Año";
        QTest::newRow("UTF-16 BE with BOM")
            << QByteArray("\xFE\xFF\0[\0D\0S\0]\0\n\0K\0=\0v", 18) << "K" << "v";
        QTest::newRow("Windows-1252") << QByteArray("[DS]\nK=A\xF1o\n") << "K" << "Año";
        // 93, 80, 94 and 96 are characters that Latin-1 doesn't have. 81 is unassigned in
        // Windows-1252 and comes through as U+0081.
        QTest::newRow("Windows-1252 above Latin-1")
            << QByteArray("[DS]\nK=\x93\x80 5\x94 \x96 \x81\n") << "K" << QStringLiteral("\u201C\u20AC 5\u201D \u2013 \u0081");
        QTest::newRow("no line end at the end") << QByteArray("[DS]\nK=v") << "K" << "v";
        QTest::newRow("NUL ends the value") << QByteArray("[DS]\nK=ab\0cd\n", 13) << "K" << "ab";
        // The key's line is cut right after K and counts as the key with an empty value, so the
        // K=v below it is not used.
        QTest::newRow("NUL right after the key") << QByteArray("[DS]\nK\0=x\nK=v\n", 14) << "K" << "";
        // In UTF-16 each ASCII character has a zero byte, so only a whole zero unit may end the
        // value: "a" stays and "b" is dropped.
        QTest::newRow("NUL ends a UTF-16 value")
            << QByteArray("\xFF\xFE[\0D\0S\0]\0\n\0K\0=\0a\0\0\0b\0", 22) << "K" << "a";
    }

    // The file is read directly first, then through the still empty cache; both have to agree.
    void iniLines()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeFile("NORVA.INI", contents);
        QCOMPARE(ReadIniFile(QString(), "DS", key), expected);
        QCOMPARE(ReadIniSetting(QString(), "DS", key), expected);
    }

    // An empty file name means the program's own INI file. The working folder is tried before the
    // Windows folder, and file names match without case, as CFG.INI finds cfg.ini.
    void iniFileLocation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("inWork");
        QTest::addColumn<QString>("inSysconf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own file in the working folder") << "" << "NORVA.ini" << "" << "work";
        QTest::newRow("own file in the Windows folder") << "" << "" << "NORVA.ini" << "sysconf";
        QTest::newRow("working folder first") << "" << "NORVA.ini" << "NORVA.ini" << "work";
        QTest::newRow("own file named in lower case") << "" << "norva.ini" << "" << "work";
        QTest::newRow("named file of other case") << "ADUANA.INI" << "" << "Aduana.ini" << "sysconf";
        QTest::newRow("named file with a folder") << "sub/CFG.INI" << "sub/cfg.ini" << "" << "work";
        // In the Windows folder only the base name is looked for. The CFG.INI placed directly in
        // the working folder isn't taken, because there the name still asks for sub/.
        QTest::newRow("folder left out in the Windows folder")
            << "sub/CFG.INI" << "CFG.INI" << "CFG.INI" << "sysconf";
        // A named file that is missing doesn't fall back to the program's own NORVA.INI.
        QTest::newRow("no file") << "ADUANA.INI" << "NORVA.INI" << "" << "";
    }

    void iniFileLocation()
    {
        QFETCH(QString, file);
        QFETCH(QString, inWork);
        QFETCH(QString, inSysconf);
        QFETCH(QString, expected);
        // The value in each file names its folder, so the expected text shows which file was read.
        if (!inWork.isEmpty())
            writeFile(m_work->filePath(inWork), "[DS]\nK=work\n");
        if (!inSysconf.isEmpty())
            writeFile(m_sysconf->filePath(inSysconf), "[DS]\nK=sysconf\n");
        QCOMPARE(ReadIniFile(file, "DS", "K"), expected);
        QCOMPARE(ReadIniSetting(file, "DS", "K"), expected);
    }

    void missingKeyLeavesAnEmptyCacheValue()
    {
        // There is no INI file yet. Even so, the lookup leaves an empty value in the cache, named
        // as this caller spells the key.
        QCOMPARE(ReadIniSetting(QString(), "DS", "Declaranteenvio"), QString());
        RegistryStore store;
        QCOMPARE(store.valueNames(kDsCache), QStringList({"Declaranteenvio"}));
        QCOMPARE(store.readString(kDsCache, "DECLARANTEENVIO"), QString());

        // An empty cached value falls back to the file; the first spelling stays.
        writeFile("NORVA.INI", "[DS]\nDECLARANTEENVIO=X1\n");
        QCOMPARE(ReadIniSetting(QString(), "DS", "Declaranteenvio"), QString("X1"));
        QCOMPARE(store.valueNames(kDsCache), QStringList({"Declaranteenvio"}));
        QCOMPARE(store.readString(kDsCache, "DECLARANTEENVIO"), QString("X1"));
    }

    void passwordsAreNeverCached_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("PASS") << "PASS";
        QTest::newRow("ends in PASS") << "FTPPASS";
        QTest::newRow("lower case") << "ftppass";
    }

    // The cache gets the key's name with an empty value. Empty counts as not cached, so each
    // lookup goes back to the file and sees "changed" at once.
    void passwordsAreNeverCached()
    {
        QFETCH(QString, key);
        writeFile("NORVA.INI", "[CONEXION]\n" + key.toUtf8() + "=s3cret\n");
        QCOMPARE(ReadIniSetting(QString(), "CONEXION", key), QString("s3cret"));

        const QString cacheKey = "Software\\Tramacorp\\NORVA\\Ini\\CONEXION";
        QCOMPARE(RegistryStore().valueNames(cacheKey), QStringList({key}));
        QCOMPARE(RegistryStore().readString(cacheKey, key), QString());

        writeFile("NORVA.INI", "[CONEXION]\n" + key.toUtf8() + "=changed\n");
        QCOMPARE(ReadIniSetting(QString(), "CONEXION", key), QString("changed"));

        // Searches the raw bytes of the registry file, so a password kept anywhere in it would be
        // found, not just one under the expected key.
        QFile registry(RegistryStore().filePath());
        QVERIFY(registry.open(QIODevice::ReadOnly));
        const QByteArray stored = registry.readAll();
        QVERIFY(!stored.contains("s3cret") && !stored.contains("changed"));
    }

    // PASSWORDHINT contains PASS but doesn't end in it, so it is cached like any other value.
    void keyEndingInPassWordOnlyAsSuffix()
    {
        writeFile("NORVA.INI", "[CONEXION]\nPASSWORDHINT=h\n");
        QCOMPARE(ReadIniSetting(QString(), "CONEXION", "PASSWORDHINT"), QString("h"));
        QCOMPARE(RegistryStore().readString("Software\\Tramacorp\\NORVA\\Ini\\CONEXION",
                                            "PASSWORDHINT"),
                 QString("h"));
    }

    // After the write the cache says /otra/salida while the file still says /van/out.
    void writeIniSettingWritesTheCacheOnly()
    {
        writeFile("NORVA.INI", "[VAN]\nSALIDA=/van/out\n");
        WriteIniSetting(QString(), "VAN", "Salida", "/otra/salida");
        QCOMPARE(RegistryStore().valueNames("Software\\Tramacorp\\NORVA\\Ini\\VAN"),
                 QStringList({"Salida"}));
        QCOMPARE(ReadIniSetting(QString(), "VAN", "SALIDA"), QString("/otra/salida"));
        QCOMPARE(ReadIniFile(QString(), "VAN", "SALIDA"), QString("/van/out"));

        // Writing an empty value undoes the override, as the next lookup falls back to the file.
        // Naming NORVA.INI reaches the same cache as the empty name, because its base name is the
        // program name.
        WriteIniSetting("NORVA.INI", "VAN", "SALIDA", QString());
        QCOMPARE(ReadIniSetting(QString(), "VAN", "SALIDA"), QString("/van/out"));
    }

    void iniFileThatCannotBeReadIsAnError_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("pipe") << true;
        QTest::newRow("no read permission") << false;
    }

    void iniFileThatCannotBeReadIsAnError()
    {
        QFETCH(bool, pipe);
        const QString path = m_work->filePath("ADUANA.INI");
        if (pipe) {
            // Opening a pipe for reading normally blocks until someone opens it for writing.
            // Nobody does here, so a plain blocking open would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            writeFile(path, "[CONFIG]\nUSER=u\n");
            // Leaves the owner write permission only, so the file is found but can't be opened for
            // reading.
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        }
        // Neither waits for a writer nor passes for a missing file.
        QVERIFY_THROWS_EXCEPTION(IniFileError, ReadIniFile("ADUANA.INI", "CONFIG", "USER"));
        QVERIFY_THROWS_EXCEPTION(IniFileError, ReadIniSetting("ADUANA.INI", "CONFIG", "USER"));
    }

    // A file of exactly kMaxIniFileSize is still read; one octet more is refused. The casts to
    // qint64 come before the shifts because 64 << 30 doesn't fit a 32-bit int.
    void iniFileOverTheBound_data()
    {
        QTest::addColumn<QString>("file");   // as the caller names it
        QTest::addColumn<QString>("placed"); // where it lies, under the working or the Windows folder
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");

        QTest::newRow("own file at the bound") << "" << "work/NORVA.ini" << kMaxIniFileSize << false;
        QTest::newRow("own file one octet over") << "" << "work/NORVA.ini" << kMaxIniFileSize + 1 << true;
        QTest::newRow("own file of 256 MiB") << "" << "work/NORVA.ini" << (qint64(256) << 20) << true;
        QTest::newRow("named file of 64 GiB in the Windows folder")
            << "ADUANA.INI" << "sysconf/ADUANA.INI" << (qint64(64) << 30) << true;
        QTest::newRow("named file with a folder, one octet over")
            << "sub/CFG.INI" << "work/sub/CFG.INI" << kMaxIniFileSize + 1 << true;
    }

    // An INI file larger than any real one is refused unread, with its name:
    // a file of 64 GiB costs no memory and no time.
    void iniFileOverTheBound()
    {
        QFETCH(QString, file);
        QFETCH(QString, placed);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        QString path = placed;
        // The row's first folder name is replaced by the real temporary path, which the expected
        // message below needs in full.
        path.replace("work", m_work->path()).replace("sysconf", m_sysconf->path());
        // The key's line at the end, the rest left as a hole in the file.
        const QByteArray tail = "\n[DS]\nK=v\n";
        writeFile(path, "[OTRO]\n");
        QFile ini(path);
        // ReadWrite keeps the content, and the resize leaves room for exactly the tail: at the
        // bound, 1048576 - 10 = 1048566, and writing 10 octets gives 1048576. The hole reads as
        // zero bytes, so the tail starts with a line end to put [DS] on a line of its own.
        QVERIFY(ini.open(QIODevice::ReadWrite) && ini.resize(size - tail.size()) && ini.seek(size - tail.size())
                && ini.write(tail) == tail.size());
        // Closing flushes QFile's buffer; before that the size on disk could still lack the tail.
        ini.close();
        QCOMPARE(QFileInfo(path).size(), size);

        if (!refused) {
            QCOMPARE(ReadIniSetting(file, "DS", "K"), QString("v"));
            return;
        }
        // The limit is spelled out here, so a change of kMaxIniFileSize needs this text changed
        // too.
        const QString message = "cannot read " + path + ": it is larger than 1048576 octets, the limit of an INI file";
        // Both ways of reading have to refuse with the same message; going through the cache must
        // not hide the error.
        for (const bool cached : {false, true}) {
            try {
                (void)(cached ? ReadIniSetting(file, "DS", "K") : ReadIniFile(file, "DS", "K"));
                QFAIL("read an INI file over the bound");
            } catch (const IniFileError &e) {
                QCOMPARE(QString::fromLocal8Bit(e.what()), message);
            }
        }
    }

    // Write permission for others always refuses the file, unless the cache already answers. Write
    // permission for the group refuses it only when another account has that group: 0664 passes in
    // the third row and fails in the fourth.
    void trustedValueOnlyFromAFileNobodyElseCanChange_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("sharedGroup"); // the file's group is another account's too
        QTest::addColumn<bool>("cachedBefore");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::addColumn<QString>("why");      // of the refusal, after the mode

        QTest::newRow("closed to others") << 0644u << false << false << "/claves/soporte.pem" << QString();
        QTest::newRow("open to everyone") << 0666u << false << false << QString() << QString();
        // The test runs as root, whose group holds root alone.
        QTest::newRow("open to the user's own group")
            << 0664u << false << false << "/claves/soporte.pem" << QString();
        // @group is filled in by the test, since the name of the group differs between systems.
        QTest::newRow("open to a group another account has")
            << 0664u << true << false << QString() << ", grupo @group";
        // The cache is the user's own, and wins as for every value.
        QTest::newRow("open to everyone, cached before")
            << 0666u << false << true << "/cache/soporte.pem" << QString();
    }

    // A refused file gives nothing to the cache either, so a later read
    // does not take its value.
    void trustedValueOnlyFromAFileNobodyElseCanChange()
    {
        QFETCH(uint, mode);
        QFETCH(bool, sharedGroup);
        QFETCH(bool, cachedBefore);
        QFETCH(QString, expected);
        QFETCH(QString, why);
        const QString cacheKey = "Software\\Tramacorp\\NORVA\\Ini\\CONEXION";
        const QString path = m_work->filePath("NORVA.ini");
        writeFile(path, "[CONEXION]\nCLAVEPUBLICA=/claves/soporte.pem\n");
        // Sets the mode outright, because the one a new file gets depends on the umask of whoever
        // runs the test.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (sharedGroup) {
            if (::geteuid() != 0)
                QSKIP("giving a file to another group needs root");
            // nogroup, which nobody and others have as primary group.
            const group *shared = ::getgrgid(65534);
            QVERIFY(shared);
            why.replace("@group", QString::fromLocal8Bit(shared->gr_name));
            // uid_t(-1) leaves the owner as it is, so only the group changes.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), shared->gr_gid), 0);
        }
        if (cachedBefore)
            WriteIniSetting(QString(), "CONEXION", "CLAVEPUBLICA", "/cache/soporte.pem");

        // The second round runs with whatever the first left in the cache: an accepted value has
        // to stay the same, and a refused file has to be refused again.
        for (int lookup = 0; lookup < 2; ++lookup) {
            if (!expected.isEmpty()) {
                QCOMPARE(ReadTrustedIniSetting(QString(), "CONEXION", "CLAVEPUBLICA"), expected);
                QCOMPARE(RegistryStore().readString(cacheKey, "CLAVEPUBLICA"), expected);
                continue;
            }
            try {
                (void)ReadTrustedIniSetting(QString(), "CONEXION", "CLAVEPUBLICA");
                QFAIL("a value from a file others can write");
            } catch (const UntrustedIniFileError &e) {
                QCOMPARE(e.file, path);
                // The mode is printed in octal after a fixed 0, so 0666, which is 438 in decimal,
                // appears as "permisos 0666". With the shared group its name follows inside the
                // same brackets.
                QCOMPARE(e.reason, QStringLiteral("otros usuarios pueden escribir el archivo %1 (permisos 0%2%3)")
                                       .arg(path)
                                       .arg(mode, 0, 8)
                                       .arg(why));
            }
            QCOMPARE(RegistryStore().readString(cacheKey, "CLAVEPUBLICA"), QString());
        }
    }

    // A folder with the INI file's name counts as a missing file and gives an empty value, unlike
    // a pipe, which throws.
    void iniFolderReadsAsNoFile()
    {
        QVERIFY(QDir().mkpath(m_work->filePath("ADUANA.INI")));
        QCOMPARE(ReadIniFile("ADUANA.INI", "CONFIG", "USER"), QString());
    }

    // An integer in the cache is neither converted to "5" nor passed over in favour of the file.
    void integerInTheCacheIsAnError()
    {
        RegistryStore().writeInt(kDsCache, "K", 5);
        QVERIFY_THROWS_EXCEPTION(RegistryError, ReadIniSetting(QString(), "DS", "K"));
    }

    void programVersion_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << -1 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("major") << 1 << "1";
        QTest::newRow("major and minor") << 2 << "1.0";
        QTest::newRow("all four") << 4 << "1.0.0.1";
        QTest::newRow("more than four") << 5 << "1.0.0.1";
    }

    void programVersion()
    {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(ProgramVersion(n), expected);
    }

private:
    // Each QTemporaryDir removes its folder when destroyed, so they are members and last until the
    // next init() or the end of the run.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_sysconf;
    std::unique_ptr<QTemporaryDir> m_work;
};

// The .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
NORVA_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
