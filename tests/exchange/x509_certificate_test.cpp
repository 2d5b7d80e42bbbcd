/*
 * Exercises the certificate store and the loading of certificates from it: import, listing,
 * removal, choice by common name, and the conversion of serials and names. Certificates issued by
 * a test authority are packed as PKCS#12 files, imported into a store under a temporary data
 * folder, and then looked up through TX509Certificate. The folders and the unlocked keys are
 * renewed before each test or data row. A scripted prompt counts the requests for a pass phrase, a
 * fixed clock settles the validity tests, and reads that might never end run in a child process.
 */
#include <exchange/certificate_store.h>
#include <exchange/exchange_errors.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>

#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"
#include "support/fixed_clock.h"
#include "support/scoped_umask.h"
#include "support/small_disk.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/asn1.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norva;
using namespace norva::exchange;

namespace {

// The pass phrase of nearly all the PKCS#12 files here; tests that need a prompt to succeed give
// it this same phrase.
const QString kPhrase = QStringLiteral("frase");

// The smallest subject the tests need: a country and a common name, with no serialNumber and so no
// RUT.
QList<test::NameEntry> named(const QString &commonName)
{
    return {{"C", "UY"}, {"CN", commonName}};
}

// Runs work in a child process with bounded memory, so that a read that never
// ends fails the test instead of hanging it or filling the machine
// (AddressSanitizer's shadow memory does not fit under the bound: there the
// child runs unbounded, and a test gives it no endless read). Returns
// what work returned (or the text of its exception); nothing when the child
// did not finish within timeoutMs.
std::optional<QByteArray> inChild(const std::function<QByteArray()> &work, int timeoutMs = 20000)
{
    int channel[2];
    // No pipe means no way to get a result, so this counts as a child that did not finish.
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    // The child works on a copy of the parent's memory, so the references captured by work are
    // valid, but changes made there are not seen by the parent. It leaves through _exit, which
    // runs no destructors, so the parent's temporary folders are not deleted by the child.
    if (child == 0) {
        ::close(channel[0]);
#ifndef __SANITIZE_ADDRESS__
        // Two GiB, as both soft and hard limit. A read without end then fails on allocation
        // instead of using up the machine's memory.
        const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        QByteArray out;
        // No exception may leave the child's branch, or the child would go on running the parent's
        // test code. The text is sent with a prefix that callers can look for.
        try {
            out = work();
        } catch (const std::exception &e) {
            out = QByteArray("exception: ") + e.what();
        }
        // A write to a pipe may take only part of the data, so the loop goes on from what was
        // accepted and gives up on an error.
        for (qsizetype sent = 0; sent < out.size();) {
            const ssize_t n = ::write(channel[1], out.constData() + sent, size_t(out.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent has closed its copy of the write end; otherwise the read below would never see
    // the end of the data, even after the child had gone.
    QByteArray out;
    bool ended = false;
    QElapsedTimer timer;
    timer.start();
    // A failed fork gives -1, which skips the loop and ends in an empty result.
    while (child > 0 && timer.elapsed() < timeoutMs) {
        pollfd wait{channel[0], POLLIN, 0};
        // Waits at most 100 ms at a time, so that the time limit is checked regularly even when
        // the child sends nothing.
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        // Zero means that the child's end of the pipe is closed. A child that dies early closes it
        // too, and then whatever it had sent, perhaps nothing, is returned; callers therefore
        // compare the exact text.
        if (n <= 0) {
            ended = true;
            break;
        }
        out.append(buffer, n);
    }
    ::close(channel[0]);
    if (child > 0) {
        // Only a child that overran its time is killed. The wait that follows is needed in both
        // cases, or the ended process would stay as a zombie.
        if (!ended)
            ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return ended ? std::optional<QByteArray>(out) : std::nullopt;
}

// Puts at path something that is no certificate file to read: a link to
// /dev/zero, a FIFO without writer, a folder, or, for "large", a valid store
// file padded past the size limit.
bool makeHostile(const QString &kind, const QString &path, const QByteArray &validFile)
{
    // Nothing may exist at path yet, since making a link or a FIFO fails on an existing name. For
    // "large", zeros bring the file to kMaxCertificateFile + 1 octets, one over the limit,
    // whatever the size of validFile.
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    // DER ends where its length says: the padding leaves the file readable.
    return test::TestPki::writeFile(path, validFile + QByteArray(kMaxCertificateFile + 1 - validFile.size(), '\0'));
}

} // namespace

// Lets these types be used as columns of test data, which Qt keeps as variants. The macros belong
// outside any namespace, hence the full names.
Q_DECLARE_METATYPE(QList<norva::test::NameEntry>)
Q_DECLARE_METATYPE(norva::exchange::CertificateError::Reason)

class X509CertificateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The older export format uses RC2, which OpenSSL 3 keeps in its legacy provider; without it
    // the first import row could not be decrypted.
    void initTestCase()
    {
        m_guard = std::make_unique<LibraryGuard>();
        QVERIFY(m_guard->legacyProviderLoaded());
        m_pki = std::make_unique<test::TestPki>();
    }

    // Runs before each data row too, so each row starts with an empty store, an empty scratch
    // folder and no key unlocked by an earlier import.
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid() && m_files->isValid());
        qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
        CertificateStore::forgetUnlockedKeys();
    }

    // The reverse of the setup: the authority goes while the guard is still there.
    void cleanupTestCase()
    {
        m_pki.reset();
        m_guard.reset();
    }

    void importListsWithoutPassPhrase_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("older Windows export (RC2, 3DES)") << true;
        QTest::newRow("current ciphers") << false;
    }

    // Follows one certificate from import to use and counts the prompts: none for listing or for
    // the first use of the key, and one after the unlocked keys are forgotten.
    void importListsWithoutPassPhrase()
    {
        QFETCH(bool, legacy);
        test::ScopedPassPhrase prompt; // cancels: listing must never ask
        test::CertSpec spec;
        spec.subject = named(QStringLiteral("Ana Gómez"));
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString file = write(QStringLiteral("ana.pfx"), test::TestPki::pkcs12(cert, cert.key, kPhrase, "Ana", legacy));

        CertificateStore store;
        const StoredCertificate imported = store.importPkcs12(file, kPhrase);
        QCOMPARE(imported.commonName(), QStringLiteral("Ana Gómez"));

        // The names come from a listing made after the import, so they were read from the stored
        // file and not from the object that the import returned.
        const QList<StoredCertificate> listed = store.certificates();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().commonName(), QStringLiteral("Ana Gómez"));
        QCOMPARE(listed.first().friendlyName(), QStringLiteral("Ana"));
        QVERIFY(listed.first().hasPrivateKey());
        QVERIFY(prompt->asked.isEmpty());

        // The mask keeps the read, write and execute bits of owner, user, group and others.
        // Listing only owner and user bits thus demands mode 0700 for the folder and, below, 0600
        // for the file.
        QCOMPARE(QFileInfo(store.folder()).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                     | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(QFileInfo(listed.first().file()).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(listed.first().file().startsWith(m_data->path() + QStringLiteral("/norva/certs/")));

        // The import opened the key: the run signs with it without asking again.
        QVERIFY(listed.first().privateKey());
        QVERIFY(prompt->asked.isEmpty());
        // Once forgotten, it is asked for, with the import's phrase.
        CertificateStore::forgetUnlockedKeys();
        // The prompt now answers instead of cancelling, and it is asked once, under the friendly
        // name that the file was exported with.
        prompt->phrase = kPhrase;
        QVERIFY(listed.first().privateKey());
        QCOMPARE(prompt->asked, QStringList{QStringLiteral("Ana")});
    }

    void importMakesItsFoldersPrivate_data()
    {
        QTest::addColumn<int>("mask");
        // Under these masks a plain mkdir would give 0775 and 0755, so neither row can reach 0700
        // by luck.
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 022") << 022;
    }

    // On an account without a data folder, each folder the first import makes
    // is the user's alone; the home that was there keeps its mode.
    void importMakesItsFoldersPrivate()
    {
        QFETCH(int, mask);
        const test::ScopedUmask accountMask{mode_t(mask)};
        const QString home = m_data->filePath(QStringLiteral("home"));
        // The mode is set explicitly because mkdir is subject to the umask: under 002 the folder
        // would come out as 0775.
        QVERIFY(QDir().mkdir(home) && ::chmod(QFile::encodeName(home).constData(), 0755) == 0);
        // Neither .local nor share exists yet, so the import has to make four folders below home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        importCert(QStringLiteral("Ana"), QStringLiteral("0A"), QDateTime::currentDateTimeUtc().addDays(-1),
                   QDateTime::currentDateTimeUtc().addDays(30));
        QCOMPARE(CertificateStore().certificates().size(), 1);
        // A path that cannot be examined gives 07777, which equals neither expected mode, so a
        // missing folder fails the comparison.
        const auto modeOf = [](const QString &path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
        };
        QCOMPARE(modeOf(home), 0755u);
        for (const char *made : {"/.local", "/.local/share", "/.local/share/norva", "/.local/share/norva/certs"})
            QCOMPARE(modeOf(home + QLatin1String(made)), 0700u);
    }

    void importRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        // A fragment that must occur in the exception's text; the reason beside it is compared as
        // a whole.
        QTest::addColumn<QString>("message");
        QTest::addColumn<CertificateError::Reason>("reason");
        using R = CertificateError::Reason;
        QTest::newRow("wrong pass phrase") << "wrong" << "pass phrase" << R::WrongPassPhrase;
        QTest::newRow("key of another certificate") << "mismatch" << "does not match" << R::Other;
        QTest::newRow("no private key") << "nokey" << "no private key" << R::NoPrivateKey;
        QTest::newRow("not PKCS#12") << "garbage" << "not a PKCS#12" << R::Other;
        QTest::newRow("expired, refused") << "expired" << "expired" << R::Expired;
    }

    void importRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(CertificateError::Reason, reason);
        test::CertSpec spec;
        spec.subject = named(QStringLiteral("X"));
        // Valid from thirty days ago until one minute ago, so it has certainly ended by the time
        // of the import.
        if (kind == QLatin1String("expired")) {
            spec.notBefore = QDateTime::currentDateTimeUtc().addDays(-30);
            spec.notAfter = QDateTime::currentDateTimeUtc().addSecs(-60);
        }
        const test::TestCertificate cert = m_pki->issue(spec);
        test::CertSpec otherSpec = spec;
        // Same subject but a key of its own; its key packed with the first certificate makes the
        // mismatched pair.
        otherSpec.newKey = true;
        const test::TestCertificate other = m_pki->issue(otherSpec);

        QByteArray bytes = test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false);
        if (kind == QLatin1String("mismatch"))
            bytes = test::TestPki::pkcs12(cert, other.key, kPhrase, QString(), false);
        else if (kind == QLatin1String("nokey"))
            bytes = test::TestPki::pkcs12(cert, test::TestKey(), kPhrase, QString(), false);
        else if (kind == QLatin1String("garbage"))
            bytes = "-----BEGIN CERTIFICATE-----\n";
        const QString file = write(QStringLiteral("x.p12"), bytes);

        CertificateStore store;
        try {
            // Refusal of expired certificates is asked for in each row, but only the "expired" row
            // has one. The phrase "other" is wrong because the file was written under kPhrase.
            store.importPkcs12(file, kind == QLatin1String("wrong") ? QStringLiteral("other") : kPhrase,
                               CertificateStore::Expired::Refuse);
            QFAIL("the import was accepted");
        } catch (const CertificateError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
            QCOMPARE(e.reason(), reason);
        }
        // A refused import must not leave a certificate in the store, whichever check stopped it.
        QVERIFY(store.certificates().isEmpty());
    }

    // Without the refusal an expired certificate is stored as before; one that
    // is still valid is stored either way.
    void importExpired_data()
    {
        // Counted from the moment of the test: -60 has ended a minute ago, 3600 has an hour left.
        QTest::addColumn<int>("endsInSeconds");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("stored");
        QTest::newRow("expired, accepted") << -60 << false << true;
        QTest::newRow("expired, refused") << -60 << true << false;
        QTest::newRow("valid, refusal asked") << 3600 << true << true;
    }

    void importExpired()
    {
        QFETCH(int, endsInSeconds);
        QFETCH(bool, refuse);
        QFETCH(bool, stored);
        test::CertSpec spec;
        spec.subject = named(QStringLiteral("Vence"));
        spec.notBefore = QDateTime::currentDateTimeUtc().addDays(-30);
        spec.notAfter = QDateTime::currentDateTimeUtc().addSecs(endsInSeconds);
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString file = write(QStringLiteral("v.p12"), test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false));
        CertificateStore store;
        try {
            store.importPkcs12(file, kPhrase, refuse ? CertificateStore::Expired::Refuse : CertificateStore::Expired::Accept);
        } catch (const CertificateError &e) {
            // An exception is right only in the row that expects nothing stored. If that row
            // raised none, the count below would be 1 instead of 0 and would fail it.
            QVERIFY2(!stored, e.what());
        }
        QCOMPARE(store.certificates().size(), stored ? 1 : 0);
    }

    // Removal takes out the one certificate, leaves the others, forgets its
    // unlocked key, and touches nothing for a certificate the store lacks.
    void removeOne()
    {
        // The helper that returns the stored certificate is used here because the test needs a
        // handle on the one it removes.
        const StoredCertificate a = importCertInto(CertificateStore::defaultFolder(), QStringLiteral("Uno"), QStringLiteral("11"));
        importCert(QStringLiteral("Dos"), QStringLiteral("12"), {}, {});
        // The prompt would give the right phrase if asked. A count of zero therefore shows that
        // the keys came from the imports, and that a removed certificate gives no key without even
        // asking.
        test::ScopedPassPhrase prompt(kPhrase);
        // The import opened its key.
        QVERIFY(a.privateKey());
        QCOMPARE(prompt->asked.size(), 0);

        CertificateStore store;
        QVERIFY(store.remove(a));
        QStringList names;
        for (const StoredCertificate &c : store.certificates())
            names << c.commonName();
        QCOMPARE(names, QStringList{QStringLiteral("Dos")});
        QVERIFY(!QFile::exists(a.file()));
        // The handle still names the file that was deleted; removing it again returns false and
        // raises nothing, as does an empty handle.
        QVERIFY(!store.remove(a));
        QVERIFY(!store.remove(StoredCertificate()));

        // Removed, its key is forgotten with it.
        QVERIFY(!a.privateKey());
        // Imported again, it signs with the key that import opened.
        const StoredCertificate again = importCertInto(CertificateStore::defaultFolder(), QStringLiteral("Uno"), QStringLiteral("11"));
        // The import has put the file back and opened its key again, so the key is there with no
        // prompt.
        QVERIFY(again.privateKey());
        QCOMPARE(prompt->asked.size(), 0);
    }

    // A certificate without a common name is not what an empty stored name means.
    void emptyNameLoadsNothing()
    {
        // The subject has an organisation but no common name, so the stored name is empty and
        // equals the text searched for below. The load must still fail, although an empty RUT does
        // find certificates without one.
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"O", "Sin nombre"}};
        const test::TestCertificate cert = m_pki->issue(spec);
        CertificateStore().importPkcs12(write(QStringLiteral("s.p12"), test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false)), kPhrase);
        QCOMPARE(CertificateStore().certificates().size(), 1);
        QCOMPARE(CertificateStore().certificates().first().commonName(), QString());
        TX509Certificate x509;
        QVERIFY(!x509.LoadByCommonName(QString()));
        QVERIFY(x509.SerialNumber().isEmpty());
    }

    void onlyRegularFilesOfBoundedSizeAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        // A fragment of the reason that the import has to give; the listing and the key load only
        // have to pass over the file in silence.
        QTest::addColumn<QString>("why");
        QTest::newRow("link to /dev/zero") << "zero" << "not a regular file";
        QTest::newRow("FIFO") << "fifo" << "not a regular file";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("over the size limit") << "large" << "too large";
    }

    // In the store's listing, in loading a key and in import.
    void onlyRegularFilesOfBoundedSizeAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
#ifdef __SANITIZE_ADDRESS__
        if (kind == QLatin1String("zero"))
            QSKIP("only the child's memory bound stops a read of /dev/zero that never ends, and "
                  "AddressSanitizer's shadow memory does not fit under that bound");
#endif
        // The one good certificate, which has to remain visible beside the hostile entry.
        importCert(QStringLiteral("Buena"), QStringLiteral("01"), {}, {});
        // A second store in its own folder supplies the octets of a valid file without adding
        // "Grande" to the default store's listing.
        QTemporaryDir elsewhere;
        const StoredCertificate large = importCertInto(elsewhere.path(), QStringLiteral("Grande"), QStringLiteral("02"));
        QFile largeFile(large.file());
        QVERIFY(largeFile.open(QIODevice::ReadOnly));
        const QByteArray validFile = largeFile.readAll();

        // The listing skips the entry and lists the others.
        const QString entry = CertificateStore::defaultFolder() + QStringLiteral("/000050-%1.p12").arg(QString(40, u'a'));
        QVERIFY(makeHostile(kind, entry, validFile));
        const auto listed = inChild([] {
            QStringList names;
            for (const StoredCertificate &c : CertificateStore().certificates())
                names << c.commonName();
            return names.join(u'|').toUtf8();
        });
        QVERIFY2(listed, "the listing did not end");
        QCOMPARE(*listed, QByteArray("Buena"));

        // A file that changed after the listing gives no key and asks nothing
        // (to a run that has not opened the key yet).
        CertificateStore::forgetUnlockedKeys();
        // The listing is made while the file is still good; the file is then swapped under the
        // same path, so the handle refers to something that is no longer a certificate.
        const QList<StoredCertificate> stored = CertificateStore().certificates();
        QCOMPARE(stored.size(), 1);
        const QString storeFile = stored.first().file();
        QVERIFY(QFile::remove(storeFile));
        QVERIFY(makeHostile(kind, storeFile, validFile));
        test::ScopedPassPhrase prompt(kPhrase);
        // The prompts are counted inside the child, as the parent's copy of the prompt does not
        // change. The expected "none0" means no key and no question, although the prompt knew the
        // phrase.
        const auto key = inChild([&stored, &prompt] {
            return QByteArray(stored.first().privateKey() ? "key" : "none") + QByteArray::number(prompt->asked.size());
        });
        QVERIFY2(key, "reading the key did not end");
        QCOMPARE(*key, QByteArray("none0"));

        // Import says why.
        const QString source = m_files->filePath(QStringLiteral("hostil.p12"));
        QVERIFY(makeHostile(kind, source, validFile));
        const auto imported = inChild([&source] {
            CertificateStore().importPkcs12(source, kPhrase);
            return QByteArray("imported");
        });
        QVERIFY2(imported, "the import did not end");
        // The prefix is the one that inChild puts before an exception's text. The message has to
        // name both the reason and the file.
        QVERIFY2(imported->startsWith("exception: ") && imported->contains(why.toUtf8())
                     && imported->contains(source.toUtf8()),
                 imported->constData());
    }

    // Imports A, then B, then A again from a file under another phrase. The listing must stay A,
    // B: the second import of A neither adds an entry nor moves it behind B, which matters where
    // the last match wins.
    void sameCertificateImportedTwiceStaysInPlace()
    {
        test::CertSpec a;
        a.subject = named(QStringLiteral("A"));
        a.serialHex = QStringLiteral("0A");
        test::CertSpec b;
        b.subject = named(QStringLiteral("B"));
        b.serialHex = QStringLiteral("0B");
        const test::TestCertificate certA = m_pki->issue(a);
        const test::TestCertificate certB = m_pki->issue(b);
        CertificateStore store;
        store.importPkcs12(write("a.p12", test::TestPki::pkcs12(certA, certA.key, kPhrase, QString(), false)), kPhrase);
        store.importPkcs12(write("b.p12", test::TestPki::pkcs12(certB, certB.key, kPhrase, QString(), false)), kPhrase);
        // The certificate is the same and only its packing differs, so it has to be recognised by
        // itself and not by the file's name, phrase or octets.
        store.importPkcs12(write("a2.p12", test::TestPki::pkcs12(certA, certA.key, "new", QString(), false)), "new");
        QStringList names;
        for (const StoredCertificate &c : store.certificates())
            names << c.commonName();
        QCOMPARE(names, QStringList({"A", "B"}));
    }

    // An import on a full disk fails and leaves the store as it was: no
    // partial or empty file beside the certificates, a copy stored before intact.
    void importOnAFullDiskLeavesNothing_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::newRow("new certificate") << false;
        QTest::newRow("the stored one again") << true;
    }
    void importOnAFullDiskLeavesNothing()
    {
        QFETCH(bool, storedBefore);
        const QString folder = CertificateStore::defaultFolder();
        // The folder has to exist before the small disk can be mounted on it.
        QVERIFY(QDir().mkpath(folder));
        const test::SmallDisk disk(folder);
        if (!disk.mounted())
            QSKIP(qPrintable("this machine cannot mount a small tmpfs: " + disk.error()));
        test::CertSpec spec;
        spec.subject = named(QStringLiteral("Lleno"));
        const test::TestCertificate cert = m_pki->issue(spec);
        // The source lies in the scratch folder, outside the small disk, so it can still be
        // written and read when the store is full.
        const QString source = write(QStringLiteral("lleno.p12"),
                                     test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false));
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        CertificateStore store;
        QByteArray stored;
        // The first import runs while there is still room, and its octets are kept to compare with
        // the file after the failed one.
        if (storedBefore) {
            stored = contents(store.importPkcs12(source, kPhrase).file());
            QVERIFY(!stored.isEmpty());
        }
        // Hidden and system entries are included so that a leftover temporary file would show,
        // whatever its name.
        const auto entries = [&folder] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
        };
        const QStringList before = entries();
        QVERIFY(disk.fill());

        QString why;
        try {
            store.importPkcs12(source, kPhrase);
            QFAIL("the import went through on a full disk");
        } catch (const CertificateError &e) {
            why = QString::fromUtf8(e.what());
        }
        // The filler file is the only addition. It comes last in name order because store files
        // begin with digits.
        QCOMPARE(entries(), QStringList(before) << QStringLiteral("filler"));
        // The system's own text for a full disk has to reach the user, so a failure for another
        // reason does not pass.
        QVERIFY2(why.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(why));
        QCOMPARE(store.certificates().size(), storedBefore ? 1 : 0);
        // The failed import must not have touched the earlier copy, so it is compared octet by
        // octet.
        if (storedBefore)
            QCOMPARE(contents(store.certificates().constFirst().file()), stored);
    }

    void loadTakesTheLastUnexpiredMatch()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-60);
        // Certificates hold times in whole seconds. Without the milliseconds, the end date read
        // back can equal t plus twenty days exactly.
        const QDateTime t(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
        test::ScopedFixedClock clock(t);
        importCert(QStringLiteral("Firma"), QStringLiteral("01"), t.addDays(-10), t.addDays(10));
        importCert(QStringLiteral("Firma"), QStringLiteral("02"), t.addDays(-10), t.addDays(20));
        // A certificate that ends at this very second already counts as expired.
        importCert(QStringLiteral("Firma"), QStringLiteral("03"), t.addDays(-10), t);             // ends now
        importCert(QStringLiteral("Futura"), QStringLiteral("04"), t.addDays(5), t.addDays(30));  // not yet valid
        importCert(QStringLiteral("Vencida"), QStringLiteral("05"), t.addDays(-30), t.addSecs(-1));

        TX509Certificate certificate;
        // Of the three named Firma, 03 is out because it ends at t; 01 and 02 are left, and 02 was
        // stored later.
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Firma")));
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("02"));
        QCOMPARE(certificate.ValidTo(), t.addDays(20));

        // Its validity starts only in five days, but it loads: the choice by name looks at the end
        // date, not at the start.
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Futura")));
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("04"));

        // Failed loads change nothing.
        QVERIFY(!certificate.LoadByCommonName(QStringLiteral("Vencida")));
        // The name is compared with its case, so "firma" does not find "Firma".
        QVERIFY(!certificate.LoadByCommonName(QStringLiteral("firma")));
        QVERIFY(!certificate.LoadByCommonName(QStringLiteral("Nadie")));
        // The object still holds Futura from the last load that worked, so callers have to use the
        // return value to know whether it changed.
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("04"));
        QCOMPARE(certificate.Subject().CommonName, QStringLiteral("Futura"));

        // Only the third, which ends exactly now, is left: it is never loaded.
        clock.set(t.addDays(25));
        // Twenty-five days on, the three have ended, after 10, 20 and 0 days, so nothing is found.
        QVERIFY(!certificate.LoadByCommonName(QStringLiteral("Firma")));
        // One second before 01 ends both 01 and 02 are valid, and 02 is again chosen as the later
        // of the two.
        clock.set(t.addDays(10).addSecs(-1));
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Firma")));
        QCOMPARE(certificate.SerialNumber(), QStringLiteral("02"));
    }

    void comboListsByTheThreeHourWindow()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The milliseconds are dropped so that the limits of the certificates and the fixed clock
        // fall on the same whole seconds.
        const QDateTime t(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
        test::ScopedFixedClock clock(t);
        importCert(QStringLiteral("zeta"), QStringLiteral("01"), t.addDays(-1), t.addDays(9));
        // With the window on, a certificate has to be valid three hours from now: a start in 2
        // hours passes and one in 4 hours does not, while an end in 2 hours is too soon.
        importCert(QStringLiteral("Alfa"), QStringLiteral("02"), t.addSecs(2 * 3600), t.addDays(9)); // valid within 3 h
        importCert(QStringLiteral("Beta"), QStringLiteral("03"), t.addDays(-1), t.addSecs(2 * 3600)); // ends within 3 h
        importCert(QStringLiteral("Gama"), QStringLiteral("04"), t.addSecs(4 * 3600), t.addDays(9));   // too late
        importCert(QStringLiteral("zeta"), QStringLiteral("05"), t.addDays(-1), t.addDays(9));
        // An import refuses a file without a private key, so this one is written straight into the
        // store folder.
        QVERIFY(writeStoreFile(QStringLiteral("000099-%1.p12").arg(QString(40, u'0')),
                               certificateOnly(QStringLiteral("Sin Clave"))));

        TX509Certificate certificate;
        // The first flag applies the window and the second leaves out certificates without a key.
        // Names are sorted, not in store order, and the two certificates named zeta both appear.
        QCOMPARE(certificate.cargo_combo_certificados(true, true), QStringList({"Alfa", "zeta", "zeta"}));
        QCOMPARE(certificate.cargo_combo_certificados(false, true),
                 QStringList({"Alfa", "Beta", "Gama", "zeta", "zeta"}));
        QCOMPARE(certificate.cargo_combo_certificados(false, false),
                 QStringList({"Alfa", "Beta", "Gama", "Sin Clave", "zeta", "zeta"}));

        // Loading by name accepts a certificate without a key. Loading Alfa into the same object
        // then has to replace that state with its own.
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Sin Clave")));
        QVERIFY(!certificate.HasPrivateKey());
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Alfa")));
        QVERIFY(certificate.HasPrivateKey());
    }

    void serialNumberAsHeld_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("decimal");
        // An odd number of digits is fine on input: hex 100 is 256, held in the two octets 01 00.
        QTest::newRow("octets 01 00") << "100" << "0100" << "256";
        // The top bit of FF is set, so DER puts a zero octet in front to keep the number positive,
        // and the hex text keeps it.
        QTest::newRow("octets 00 FF") << "FF" << "00FF" << "255";
        // The first octet, 7F, has its top bit clear, so twenty octets stay twenty.
        QTest::newRow("twenty octets") << "7FA5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5"
                                       << "7FA5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5"
                                       << "728735880746337162799171894989506928458955335077";
        // Twenty octets of FF make 2^160 - 1; with the zero in front they take twenty-one.
        QTest::newRow("twenty-one with sign octet") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                                    << "00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                                    << "1461501637330902918203684832716283019655932542975";
    }

    void serialNumberAsHeld()
    {
        QFETCH(QString, value);
        QFETCH(QString, hex);
        QFETCH(QString, decimal);
        importCert(QStringLiteral("Serie"), value, {}, {});
        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Serie")));
        QCOMPARE(certificate.SerialNumber(), hex);
        // This field holds the certificate's serial, not the serialNumber attribute of the
        // subject, which this certificate does not have.
        QCOMPARE(certificate.Subject().SerialNumber, hex);
        QCOMPARE(certificate.SerialNumberDec(), decimal);
        // The decimal form comes only from the method on the certificate; the field of the same
        // name in the subject stays empty.
        QVERIFY(certificate.Subject().SerialNumberDec.isEmpty());
        QVERIFY(certificate.Subject().UniqueID.isEmpty());
    }

    void serialHexToDecimal_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("zero") << "00" << "0";
        // No digits at all count as zero and do not give an empty text.
        QTest::newRow("nothing") << "" << "0";
        QTest::newRow("leading zeros") << "000A" << "10";
        // A one followed by 63 zeros in hex is 16^63, that is 2^252, far beyond any built-in
        // integer type.
        QTest::newRow("2^252, beyond the old table")
            << "1000000000000000000000000000000000000000000000000000000000000000"
            << "7237005577332262213973186563042994240829374041602535252466099000494570602496";
        // This is 2^208 - 1, where each digit contributes, so a carry lost on the way would change
        // the result.
        QTest::newRow("26 octets of FF") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                         << "411376139330301510538742295639337626245683966408394965837152255";
    }

    void serialHexToDecimal()
    {
        QFETCH(QString, hex);
        QFETCH(QString, decimal);
        QCOMPARE(SerialHexToDecimal(hex), decimal);
    }

    void namesRutAndIssuer_data()
    {
        QTest::addColumn<QList<test::NameEntry>>("subject");
        QTest::addColumn<QString>("rut");

        QTest::newRow("serial number attribute") << QList<test::NameEntry>{
            {"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", "Nombre"}} << "211234560018";
        // Fewer than twelve characters after RUC are taken as they are, even at the end of the
        // name.
        QTest::newRow("near the end") << QList<test::NameEntry>{{"CN", "Nombre"}, {"serialNumber", "RUC2112"}}
                                      << "2112";
        // Fourteen digits follow RUC; the first twelve are kept and the final 99 is dropped.
        QTest::newRow("longer than twelve") << QList<test::NameEntry>{
            {"serialNumber", "RUC21123456001899"}, {"CN", "Nombre"}} << "211234560018";
        QTest::newRow("another serial") << QList<test::NameEntry>{{"serialNumber", "CI12345678"}, {"CN", "Nombre"}}
                                        << "";
        // In OpenSSL's short names SN is the surname and not the serial number, so a RUC text
        // there must not be taken for a RUT.
        QTest::newRow("surname is no serial") << QList<test::NameEntry>{{"SN", "RUC211234560018"}, {"CN", "Nombre"}}
                                              << "";
    }

    void namesRutAndIssuer()
    {
        QFETCH(QList<test::NameEntry>, subject);
        QFETCH(QString, rut);
        // An authority of its own, to control the issuer's name: one attribute that is shown by
        // its number, and a common name in two-byte characters that has to be converted.
        const test::TestPki authority({{"C", "UY"},
                                       {"O", "Correo Uruguayo"},
                                       {"organizationIdentifier", "VATUY-21"},
                                       {"CN", "Autoridad Certificadora", V_ASN1_BMPSTRING}});
        test::CertSpec spec;
        // Each row adds its entries after these two and includes the common name Nombre, by which
        // the certificate is loaded.
        spec.subject = QList<test::NameEntry>{{"L", "Montevideo"}, {"emailAddress", "a@b.uy"}} + subject;
        const test::TestCertificate cert = authority.issue(spec);
        CertificateStore().importPkcs12(write("n.p12", test::TestPki::pkcs12(cert, cert.key, kPhrase, "Mi firma", false)),
                                        kPhrase);

        TX509Certificate certificate;
        QVERIFY(certificate.LoadByCommonName(QStringLiteral("Nombre")));
        QCOMPARE(certificate.Rut(), rut);
        // The subject's full name is the friendly name given in the PKCS#12 file. The issuer has
        // none here, and its common name is used instead.
        QCOMPARE(certificate.Subject().FullName, QStringLiteral("Mi firma"));
        QCOMPARE(certificate.Subject().Locality, QStringLiteral("Montevideo"));
        QCOMPARE(certificate.Subject().Email, QStringLiteral("a@b.uy"));
        QCOMPARE(certificate.Issuer().CommonName, QStringLiteral("Autoridad Certificadora"));
        QCOMPARE(certificate.Issuer().FullName, QStringLiteral("Autoridad Certificadora"));
        QCOMPARE(certificate.Issuer().Organization, QStringLiteral("Correo Uruguayo"));
        QCOMPARE(certificate.Issuer().Country, QStringLiteral("UY"));
        QCOMPARE(certificate.Issuer().UniqueID,
                 QStringLiteral("CN=Autoridad Certificadora,2.5.4.97=VATUY-21,O=Correo Uruguayo,C=UY"));
        QVERIFY(certificate.Issuer().SerialNumber.isEmpty());
        QVERIFY(!certificate.IsExpired() && !certificate.Revoked() && !certificate.TrustedRoot());
    }

private:
    // Returns the full path, so that a file can be written and imported in a single expression.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files->filePath(name);
        test::TestPki::writeFile(path, bytes);
        return path;
    }

    // Issues a certificate and imports it into the default store. The store object is made on each
    // call, so it follows the XDG_DATA_HOME that the running test has set. Null dates leave the
    // validity to the authority. The calls' order matters, as loads by name prefer the last one
    // stored.
    void importCert(const QString &commonName, const QString &serial, const QDateTime &from, const QDateTime &to)
    {
        test::CertSpec spec;
        spec.subject = named(commonName);
        spec.serialHex = serial;
        spec.notBefore = from;
        spec.notAfter = to;
        const test::TestCertificate cert = m_pki->issue(spec);
        CertificateStore().importPkcs12(
            write(serial + QStringLiteral(".p12"), test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false)),
            kPhrase);
    }

    // Like importCert, but for a given store folder and with the stored certificate returned, for
    // tests that need its file or have to remove it.
    StoredCertificate importCertInto(const QString &folder, const QString &commonName, const QString &serial)
    {
        test::CertSpec spec;
        spec.subject = named(commonName);
        spec.serialHex = serial;
        const test::TestCertificate cert = m_pki->issue(spec);
        return CertificateStore(folder).importPkcs12(
            write(serial + QStringLiteral(".p12"), test::TestPki::pkcs12(cert, cert.key, kPhrase, QString(), false)),
            kPhrase);
    }

    // Packs a certificate with an empty key, for store files that an import would refuse.
    QByteArray certificateOnly(const QString &commonName)
    {
        test::CertSpec spec;
        spec.subject = named(commonName);
        return test::TestPki::pkcs12(m_pki->issue(spec), test::TestKey(), kPhrase, QString(), false);
    }

    // Puts a file into the store without the checks of an import. The folder is made first, since
    // no import may have done so yet; mkpath also succeeds when it exists.
    bool writeStoreFile(const QString &name, const QByteArray &bytes)
    {
        const QString folder = CertificateStore::defaultFolder();
        return QDir().mkpath(folder) && test::TestPki::writeFile(folder + u'/' + name, bytes);
    }

    // The guard must outlive the authority; cleanupTestCase releases the two in that order.
    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_files;
};

NORVA_TEST_MAIN(X509CertificateTest)
#include "x509_certificate_test.moc"
