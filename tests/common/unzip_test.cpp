/*
 * Builds ZIP archives, many of them malformed on purpose, unpacks them with TUnzip and checks both
 * the files on disk and the error text. Before each row init() makes two folders side by side, one
 * to extract into and one that extraction must not touch. Tests go through extract(), or fill in
 * TUnzip themselves when they need their own octets or limits. Two kinds of failure are told
 * apart: a bad entry is skipped and named while the others come out, but a bad archive is refused
 * before anything is written.
 */
#include <common/zip/unzip.h>

#include "fakes/zip_maker.h"
#include "support/address_space_bound.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <new>

#include <sys/stat.h>

using namespace norva;
using norva::common::TUnzip;
using norva::common::ZipError;
using norva::common::kDefaultMaxEntries;
using norva::common::kDefaultMaxExtractSize;
using norva::test::ZipItem;

namespace {

// A file that is missing or can't be opened gives the same empty array as an empty file. The tests
// therefore compare with content that isn't empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as a failure. The file is closed on return, so TUnzip finds the complete
// archive when it opens it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// The temporary folder is owned by m_dir; giving it a new value in init() deletes the files of the
// previous row.
class UnzipTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_work;    // the extraction folder
    QString m_outside; // beside it: nothing may land here

    // Extracts the archive into the work folder; the error's text, empty when none.
    QString extract(const QList<ZipItem> &items, const QStringList &masks = {QStringLiteral("*.*")})
    {
        // The archive lies beside the work folder, not in it, so a listing of the work folder
        // shows just what was extracted.
        const QString archive = m_dir->filePath(QStringLiteral("a.zip"));
        if (!writeFile(archive, test::makeZip(items)))
            return QStringLiteral("could not write the archive");
        TUnzip unzip;
        unzip.FileSpec = masks;
        unzip.ArchiveFile = archive;
        unzip.ExtractDir = m_work;
        try {
            unzip.Extract();
        } catch (const ZipError &e) {
            // ZipError alone is turned into text. Other exceptions pass through to the test, which
            // smallArchiveTakesNoMemoryOfTheLimit relies on to see std::bad_alloc.
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // QDir::System is needed to list dangling links and special files such as FIFOs, which QDir
    // leaves out otherwise.
    QStringList outsideFiles() const
    {
        return QDir(m_outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

private Q_SLOTS:
    // Runs before every row, not just once per test. Fixing the umask at 022 keeps the modes
    // expected by permissionBitsAreKept independent of the shell that starts the program.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_work = m_dir->filePath(QStringLiteral("work"));
        m_outside = m_dir->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(m_work));
        QVERIFY(QDir().mkpath(m_outside));
        ::umask(022);
    }

    void entriesLandInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // where it lands, below the work folder

        QTest::newRow("plain") << "a.txt" << "a.txt";
        QTest::newRow("in a folder") << "sub/dir/b.txt" << "sub/dir/b.txt";
        // A backslash separates folders as a slash does. Otherwise the result would be a single
        // file with a backslash in its name.
        QTest::newRow("Windows separators") << "sub\\c.txt" << "sub/c.txt";
        QTest::newRow("current folder parts") << "./sub/./d.txt" << "sub/d.txt";
    }

    void entriesLandInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(extract({{name, "contenido"}}), QString());
        QCOMPARE(readFile(m_work + u'/' + path), QByteArray("contenido"));
    }

    // The mode is the Unix one with the file type in its upper bits: 0120000 is a symbolic link
    // and 0010000 a FIFO. The content of a link entry is the path it points to. Mode 0 gives no
    // type.
    void unsafeEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<QByteArray>("content");

        // Absolute names point at the folder beside the work folder, so a fault shows there.
        QTest::newRow("parent") << "../outside/x" << 0u << QByteArray("malo");
        // One step down and two up. A check of the first part of the name would miss it, as would
        // one that merely looks for a leading "..".
        QTest::newRow("parent further in") << "sub/../../outside/x" << 0u << QByteArray("malo");
        QTest::newRow("parent, Windows separators") << "..\\outside\\x" << 0u << QByteArray("malo");
        // The test puts the real path in place of "@outside", because the data slot runs before
        // init() has made the folder for the row.
        QTest::newRow("absolute") << "@outside/x" << 0u << QByteArray("malo");
        QTest::newRow("drive") << "C:\\x" << 0u << QByteArray("malo");
        QTest::newRow("link") << "enlace" << 0120777u << QByteArray("@outside/x");
        QTest::newRow("link in a folder") << "sub/enlace" << 0120777u << QByteArray("../../outside");
        QTest::newRow("fifo") << "tubo" << 0010644u << QByteArray();
    }

    // The archive's other entries come out; the unsafe one is named in the error.
    void unsafeEntriesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(unsigned, mode);
        QFETCH(QByteArray, content);
        name.replace(QLatin1String("@outside"), m_outside);
        content.replace("@outside", m_outside.toUtf8());

        // The refused entry stands between two good ones, so the second good file proves that
        // extraction went on after the refusal.
        const QString error = extract({{"antes.txt", "1"}, {name, content, mode}, {"despues.txt", "2"}});
        QVERIFY2(error.startsWith(QLatin1String("entries refused: ")) && error.contains(name), qPrintable(error));
        QCOMPARE(outsideFiles(), QStringList());
        QCOMPARE(readFile(m_work + "/antes.txt"), QByteArray("1"));
        QCOMPARE(readFile(m_work + "/despues.txt"), QByteArray("2"));
        QStringList links;
        // Links are asked about first because isFile() and isDir() follow them and would take a
        // link for its target. A FIFO is neither a file nor a folder and is caught by the second
        // half.
        for (const QFileInfo &fi : QDir(m_work).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (fi.isSymLink() || !(fi.isFile() || fi.isDir()))
                links << fi.fileName();
        QCOMPARE(links, QStringList());
        // Both the drive row with its "C:" removed and a name cut down to its last part could end
        // up in the root folder.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/x")));
    }

    void existingLinksAreNotFollowed_data()
    {
        QTest::addColumn<QString>("link");  // made in the work folder, pointing outside
        QTest::addColumn<QString>("entry");

        QTest::newRow("link in the file's place") << "a.txt" << "a.txt";
        QTest::newRow("link in a folder's place") << "sub" << "sub/a.txt";
        // The target does not exist, so a check that follows links reports the place as free, and
        // creating the file would then make it outside the work folder.
        QTest::newRow("dangling link in the file's place") << "nuevo.txt" << "nuevo.txt";
    }

    void existingLinksAreNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(QString, entry);
        // The file that a followed link would overwrite. Its content is compared afterwards, since
        // a listing alone would not show the change.
        QVERIFY(writeFile(m_outside + "/a.txt", "original"));
        const QString target = link == QLatin1String("sub") ? m_outside
                             : link == QLatin1String("a.txt") ? m_outside + "/a.txt"
                                                              : m_outside + "/nuevo.txt";
        QVERIFY(QFile::link(target, m_work + u'/' + link));

        const QString error = extract({{entry, "reemplazo"}, {"otro.txt", "bien"}});
        QVERIFY2(error.contains(entry), qPrintable(error));
        QCOMPARE(readFile(m_outside + "/a.txt"), QByteArray("original"));
        // Catches the dangling link case: had the link been followed, nuevo.txt would be listed
        // here too.
        QCOMPARE(outsideFiles(), QStringList{"a.txt"});
        QCOMPARE(readFile(m_work + "/otro.txt"), QByteArray("bien"));
    }

    void permissionBitsAreKept_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<unsigned>("expected");

        QTest::newRow("program") << 0100755u << 0755u;
        QTest::newRow("private") << 0100600u << 0600u;
        // Of 07755 the leading 7 is setuid, setgid and sticky together; 0755 remains.
        QTest::newRow("setuid, setgid and sticky dropped") << 0107755u << 0755u;
        // Write permission for group and others is 022, and 0777 without it is 0755. In the next
        // row 0664 becomes 0644 in the same way.
        QTest::newRow("written by anyone: group and other write dropped") << 0100777u << 0755u;
        QTest::newRow("group write dropped") << 0100664u << 0644u;
        // Without a Unix mode the file gets the usual 0666 less the umask 022, which is 0644.
        QTest::newRow("made on MS-DOS: the umask's default") << 0u << 0644u;
    }

    void permissionBitsAreKept()
    {
        QFETCH(unsigned, mode);
        QFETCH(unsigned, expected);
        QCOMPARE(extract({{"prog", "#!/bin/sh\n", mode}}), QString());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_work + "/prog").constData(), &st), 0);
        // The mask 07777 includes the three special bits, so a setuid bit left on would show as
        // 04755 and fail the comparison.
        QCOMPARE(unsigned(st.st_mode & 07777), expected);
    }

    void damagedEntryIsReportedAndTheOthersComeOut_data()
    {
        QTest::addColumn<bool>("stored");

        QTest::newRow("stored: check sum") << true;
        QTest::newRow("deflated: stream broken") << false;
    }

    // The damaged entry is named in the error and the file it would replace
    // stays as it was; the entries after it come out whole.
    void damagedEntryIsReportedAndTheOthersComeOut()
    {
        QFETCH(bool, stored);
        const QByteArray sano = QByteArray("contenido sano ").repeated(50);
        // The marker occurs in b.txt alone, and can be found in the archive when that entry is
        // stored uncompressed.
        const QByteArray danado = QByteArray("MARCA-") + QByteArray("dato danado ").repeated(50);
        QByteArray archive = test::makeZip({{"a.txt", sano, 0, true}, {"b.txt", danado, 0, stored}, {"c.txt", sano, 0, true}});
        if (stored) {
            const qsizetype at = archive.indexOf("MARCA-");
            QVERIFY(at > 0);
            // One changed octet leaves the length right, so nothing but the check sum can reveal
            // the damage.
            archive[at] = 'X';
        } else {
            // The first octets of b.txt's deflated stream, right after its name.
            const qsizetype from = archive.indexOf("b.txt") + 5;
            // When the name isn't found, indexOf gives -1 and the sum is 4, which fails here
            // before the loop can change the wrong octets.
            QVERIFY(from > 5);
            for (qsizetype i = from; i < from + 4; ++i)
                archive[i] = char(~archive[i]);
        }
        QVERIFY(writeFile(m_dir->filePath("a.zip"), archive));
        // An older file waits in the damaged entry's place. It would be lost if extraction emptied
        // the target before the new content had proved good.
        QVERIFY(writeFile(m_work + "/b.txt", "anterior"));

        TUnzip unzip;
        unzip.FileSpec = {QStringLiteral("*.*")};
        unzip.ArchiveFile = m_dir->filePath("a.zip");
        unzip.ExtractDir = m_work;
        QString error;
        try {
            unzip.Extract();
        } catch (const ZipError &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.startsWith("entries refused: b.txt (damaged"), qPrintable(error));
        QCOMPARE(readFile(m_work + "/a.txt"), sano);
        QCOMPARE(readFile(m_work + "/c.txt"), sano);
        QCOMPARE(readFile(m_work + "/b.txt"), QByteArray("anterior"));
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // fail the comparison.
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"a.txt", "b.txt", "c.txt"}));
    }

    // A name longer than the system takes skips that entry only.
    void overlongNameSkipsItsEntry()
    {
        // 304 characters in all, above the 255 octets that common Linux file systems allow for one
        // name.
        const QString largo = QString(300, u'n') + ".txt";
        const QString error = extract({{"antes.txt", "1"}, {"sub/" + largo, "x"}, {"despues.txt", "2"}});
        QVERIFY2(error.startsWith("entries refused: sub/nnn") && error.contains("(name too long)"), qPrintable(error));
        // The error shows the beginning of the name but not the whole of it, so a huge name can't
        // flood the message.
        QVERIFY(!error.contains(largo));
        QCOMPARE(readFile(m_work + "/antes.txt"), QByteArray("1"));
        QCOMPARE(readFile(m_work + "/despues.txt"), QByteArray("2"));
    }

    void boundedArchivesAreRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<qint64>("maxEntries");
        QTest::addColumn<QString>("error"); // a part of it; empty: extracted

        // The contents add up to 3 + 3 + 4 + 2000 = 2010 octets in 4 entries. The rows sit right
        // at the limits: 2010 and 4 are accepted, 2009 or 3 refuse the archive.
        const QList<ZipItem> four{{"1", "uno"}, {"2", "dos"}, {"3", "tres"}, {"4", QByteArray(2000, 'c')}};
        const QByteArray archive = test::makeZip(four);
        QTest::newRow("within the bounds") << archive << qint64(2010) << qint64(4) << QString();
        QTest::newRow("more entries than the limit") << archive << qint64(1 << 20) << qint64(3)
                                                     << "lists 4 entries, more than the limit of 3";
        QTest::newRow("more octets than the limit") << archive << qint64(2009) << qint64(4)
                                                    << "extracts to more than 2009 octets";
        // 64 entries of 1 MiB from one compressed block of about a kilobyte.
        QTest::newRow("one block listed many times") << test::makeSharedDataZip(64, 1 << 20)
                                                     << kDefaultMaxExtractSize << kDefaultMaxEntries << "opening";
        // The two entries share part of the archive's octets, and the error names both.
        QTest::newRow("an entry inside another") << test::makeNestedZip() << kDefaultMaxExtractSize
                                                 << kDefaultMaxEntries << "the entries a.txt and b.txt overlap";
    }

    // Judged before anything is written.
    void boundedArchivesAreRefusedWhole()
    {
        QFETCH(QByteArray, archive);
        QFETCH(qint64, maxSize);
        QFETCH(qint64, maxEntries);
        QFETCH(QString, error);
        QVERIFY(writeFile(m_dir->filePath("a.zip"), archive));
        TUnzip unzip;
        unzip.FileSpec = {QStringLiteral("*.*")};
        unzip.ArchiveFile = m_dir->filePath("a.zip");
        unzip.ExtractDir = m_work;
        unzip.MaxSize = maxSize;
        unzip.MaxEntries = maxEntries;
        QString got;
        try {
            unzip.Extract();
        } catch (const ZipError &e) {
            got = QString::fromUtf8(e.what());
        }
        // Taken after success and failure alike. With hidden files included, the empty list
        // expected for a refused archive also rules out leftover temporary files.
        const QStringList written = QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (error.isEmpty()) {
            QCOMPARE(got, QString());
            QCOMPARE(written, (QStringList{"1", "2", "3", "4"}));
        } else {
            QVERIFY2(got.contains(error), qPrintable(got));
            QCOMPARE(written, QStringList());
        }
    }

    // A file larger than the bound is not read at all.
    void archiveFileOverTheBoundIsNotRead()
    {
        // The entry is stored uncompressed, so the archive file itself is larger than 5000 octets
        // and exceeds the limit of 4096.
        QVERIFY(writeFile(m_dir->filePath("a.zip"), test::makeZip({{"a", QByteArray(5000, 'a'), 0, true}})));
        TUnzip unzip;
        unzip.FileSpec = {QStringLiteral("*.*")};
        unzip.ArchiveFile = m_dir->filePath("a.zip");
        unzip.ExtractDir = m_work;
        unzip.MaxSize = 4096;
        QVERIFY_THROWS_EXCEPTION(ZipError, unzip.Extract());
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The archive file is read at its own size, not at the size limit.
    void smallArchiveTakesNoMemoryOfTheLimit()
    {
        QString error;
        {
            // A quarter of the default limit leaves no room for a buffer of the whole limit, while
            // a tiny archive still fits. The block ends the object's life before the comparisons
            // below.
            const test::AddressSpaceBound bound(kDefaultMaxExtractSize / 4);
            try {
                error = extract({{"a.txt", "uno"}});
            } catch (const std::bad_alloc &) {
                QFAIL("the archive was read into a buffer the size of the limit");
            }
        }
        QCOMPARE(error, QString());
        QCOMPARE(readFile(m_work + "/a.txt"), QByteArray("uno"));
    }

    void notAnArchiveFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("error page") << QByteArray("<html><body>404 Not Found</body></html>");
        QTest::newRow("empty") << QByteArray();
        // The fixed part of a ZIP local header is 30 octets, so the opening signature is intact
        // while the name, the data and the central directory are gone. Looking at the signature is
        // not enough to accept a file.
        QTest::newRow("archive cut short") << test::makeZip({{"a.txt", "contenido"}}).left(30);
    }

    void notAnArchiveFails()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(m_dir->filePath("a.zip"), bytes));
        TUnzip unzip;
        unzip.FileSpec = {QStringLiteral("*.*")};
        unzip.ArchiveFile = m_dir->filePath("a.zip");
        unzip.ExtractDir = m_work;
        // Fails when nothing is thrown and also when the exception is of another type, so bad
        // input has to surface as ZipError.
        QVERIFY_THROWS_EXCEPTION(ZipError, unzip.Extract());
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void masksChooseTheEntries_data()
    {
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<QStringList>("extracted");

        // "*.*" follows the DOS habit and also takes names without a dot, such as LEEME.
        QTest::newRow("every entry") << QStringList{"*.*"} << QStringList{"LEEME", "sql.exe", "sql.exe.sig"};
        // The mask has to cover the whole name, so sql.exe.sig is not chosen although it contains
        // ".exe".
        QTest::newRow("by extension, any case") << QStringList{"*.EXE"} << QStringList{"sql.exe"};
        // An entry is extracted when one of the masks fits it. The expected names are in the
        // sorted order of the folder listing, not in the order of the masks.
        QTest::newRow("each mask in turn") << QStringList{"*.sig", "leeme"} << QStringList{"LEEME", "sql.exe.sig"};
    }

    void masksChooseTheEntries()
    {
        QFETCH(QStringList, masks);
        QFETCH(QStringList, extracted);
        QCOMPARE(extract({{"sql.exe", "x"}, {"sql.exe.sig", "y"}, {"LEEME", "z"}}, masks), QString());
        QCOMPARE(QDir(m_work).entryList(QDir::Files, QDir::Name), extracted);
    }
};

NORVA_TEST_MAIN(UnzipTest)
#include "unzip_test.moc"
