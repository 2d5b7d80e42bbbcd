/*
 * Sends one entry through zipSingleEntry and back through unzipEntries, then checks that archives
 * that are cut short or lie about their sizes end in a ZipError. The lying archives are real ones
 * with two size fields overwritten, so the rest of each stays consistent. unzipEntries takes a
 * limit in octets, tested on both sides of its edge, and the bounded test runs under a cap on
 * address space so that allocating the declared size would fail visibly.
 */
#include <common/zip/zip_buffer.h>

#include "support/address_space_bound.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QTest>
#include <QtEndian>

#include <new>

using namespace norva::common;
using norva::test::AddressSpaceBound;

namespace {

// An archive whose one entry declares size octets in both its headers.
QByteArray declaring(QByteArray archive, quint32 size)
{
    // The uncompressed size is four little-endian octets at offset 22 of the local header, which
    // opens the archive, and at offset 24 of the central one. Both are changed so that they still
    // agree. The archive is a copy, so one source can serve several rows.
    qToLittleEndian(size, archive.data() + 22);
    const qsizetype central = archive.indexOf("PK\x01\x02");
    qToLittleEndian(size, archive.data() + central + 24);
    return archive;
}

} // namespace

class ZipBufferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneEntryRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("message") << QByteArray("<DAE>a\xf1o</DAE>\r\n");
        QTest::newRow("empty") << QByteArray();
        // 21 octets times 50000 make 1050000, repetitive enough to fall below the tenth of its
        // size asked for at the end.
        QTest::newRow("a megabyte") << QByteArray("<LINEA>0001</LINEA>\r\n").repeated(50000);
    }

    void oneEntryRoundTrip()
    {
        QFETCH(QByteArray, content);
        // The second is even on purpose: MS-DOS times count in steps of two seconds, so an odd one
        // would not come back equal.
        const QDateTime when(QDate(2024, 5, 6), QTime(10, 11, 12));
        const QByteArray archive = zipSingleEntry(QStringLiteral("MANIF.xml"), content, when);

        // The limit is exactly the content's size, 0 for the empty row, so a limit that is just
        // met must let the entry through.
        const QList<ZipEntry> entries = unzipEntries(archive, content.size());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().name, QStringLiteral("MANIF.xml"));
        QCOMPARE(entries.first().content, content);
        QCOMPARE(entries.first().madeBy, quint8(0));           // MS-DOS attributes
        QCOMPARE(entries.first().externalAttributes, 0x20u);   // archive
        QCOMPARE(entries.first().compressionMethod, 8);        // deflate
        QCOMPARE(entries.first().modified, when);

        // Local header: version 2.0 (no ZIP64), deflate, no extra field.
        QVERIFY(archive.startsWith("PK\x03\x04"));
        // Offsets 4, 8 and 28 hold the version needed, the method and the length of the extra
        // field; 20 means 2.0.
        QCOMPARE(qFromLittleEndian<quint16>(archive.constData() + 4), quint16(20));
        QCOMPARE(qFromLittleEndian<quint16>(archive.constData() + 8), quint16(8));
        QCOMPARE(qFromLittleEndian<quint16>(archive.constData() + 28), quint16(0));
        QVERIFY(!archive.contains("PK\x06\x06")); // no ZIP64 end record
        // Left out for short content, where the headers outweigh what deflate saves.
        if (content.size() > 1000)
            QVERIFY(archive.size() < content.size() / 10);
    }

    void damagedArchiveIsAnError()
    {
        QByteArray archive = zipSingleEntry(QStringLiteral("MS.xml"), "<a/>", QDateTime::currentDateTime());
        // The half that is cut off holds the end record, from which a reader finds the entries.
        // The limit of 1 MiB is far above the content, so it is not what causes the error.
        QVERIFY_THROWS_EXCEPTION(ZipError, unzipEntries(archive.left(archive.size() / 2), 1 << 20));
        QVERIFY_THROWS_EXCEPTION(ZipError, unzipEntries("no es zip", 1 << 20));
    }

    void entriesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("error"); // a part of it; empty: read

        const QDateTime when(QDate(2024, 5, 6), QTime(10, 11, 12));
        const QByteArray small = zipSingleEntry(QStringLiteral("MS.xml"), "a", when); // 113 octets
        const QByteArray large = zipSingleEntry(QStringLiteral("MS.xml"), QByteArray(100000, 'a'), when);
        // 0xFFFFFFF0 is just under 4 GiB and is not 0xFFFFFFFF, the value that refers to a ZIP64
        // field. At 1 MiB the limit stops it by the declared size; at 8 GiB that check passes, and
        // the single octet that inflates shows the damage.
        QTest::newRow("declares 4 GiB over the limit") << declaring(small, 0xFFFFFFF0) << qint64(1 << 20)
                                                        << "declares more octets than the limit of 1048576";
        // Only the octets that inflate take memory, whatever the headers say.
        QTest::newRow("declares 4 GiB within the limit") << declaring(small, 0xFFFFFFF0) << (qint64(8) << 30)
                                                          << "MS.xml is damaged";
        QTest::newRow("inflates past the size it declares") << declaring(large, 10) << qint64(1 << 20)
                                                             << "MS.xml is damaged: it holds 100000 octets and declares 10";
        // The declared 10 is within 1000, so only counting the octets as they inflate can stop
        // this one.
        QTest::newRow("inflates past the limit") << declaring(large, 10) << qint64(1000)
                                                  << "holds more octets than the limit of 1000";
        QTest::newRow("holds more than the limit") << large << qint64(99999)
                                                   << "declares more octets than the limit of 99999";
        // One octet more than the limit in the row above, and the same archive is read.
        QTest::newRow("holds the limit") << large << qint64(100000) << QString();
    }

    // Refused with an error, and no buffer the size the archive declares is asked for.
    void entriesAreBounded()
    {
        QFETCH(QByteArray, archive);
        QFETCH(qint64, limit);
        QFETCH(QString, error);
        QString got;
        qsizetype read = -1;
        {
            // 1 GiB lies well below the declared 4 GiB and far above the 100000 octets really
            // held, so only a buffer of the declared size runs into it. The block ends the cap
            // before the checks that follow.
            const AddressSpaceBound bound(qint64(1) << 30);
            try {
                read = unzipEntries(archive, limit).first().content.size();
            } catch (const ZipError &e) {
                got = QString::fromUtf8(e.what());
            } catch (const std::bad_alloc &) {
                QFAIL("a buffer the size the archive declares was asked for");
            }
        }
        if (error.isEmpty()) {
            QCOMPARE(got, QString());
            // The row without an error text is the large archive, hence the fixed size; -1 would
            // mean that nothing was read.
            QCOMPARE(read, 100000);
        } else {
            QVERIFY2(got.contains(error), qPrintable(got));
        }
    }
};

NORVA_TEST_MAIN(ZipBufferTest)
#include "zip_buffer_test.moc"
