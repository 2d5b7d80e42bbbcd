#include <common/zip/zip_buffer.h>

#include "support/test_main.h"

#include <QDateTime>
#include <QTest>
#include <QtEndian>

using namespace norva::common;

class ZipBufferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneEntryRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("message") << QByteArray("<DAE>a\xf1o</DAE>\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a megabyte") << QByteArray("<LINEA>0001</LINEA>\r\n").repeated(50000);
    }

    void oneEntryRoundTrip()
    {
        QFETCH(QByteArray, content);
        const QDateTime when(QDate(2024, 5, 6), QTime(10, 11, 12));
        const QByteArray archive = zipSingleEntry(QStringLiteral("MANIF.xml"), content, when);

        const QList<ZipEntry> entries = unzipEntries(archive);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().name, QStringLiteral("MANIF.xml"));
        QCOMPARE(entries.first().content, content);
        QCOMPARE(entries.first().madeBy, quint8(0));           // MS-DOS attributes
        QCOMPARE(entries.first().externalAttributes, 0x20u);   // archive
        QCOMPARE(entries.first().compressionMethod, 8);        // deflate
        QCOMPARE(entries.first().modified, when);

        // Local header: version 2.0 (no ZIP64), deflate, no extra field.
        QVERIFY(archive.startsWith("PK\x03\x04"));
        QCOMPARE(qFromLittleEndian<quint16>(archive.constData() + 4), quint16(20));
        QCOMPARE(qFromLittleEndian<quint16>(archive.constData() + 8), quint16(8));
        QCOMPARE(qFromLittleEndian<quint16>(archive.constData() + 28), quint16(0));
        QVERIFY(!archive.contains("PK\x06\x06")); // no ZIP64 end record
        if (content.size() > 1000)
            QVERIFY(archive.size() < content.size() / 10);
    }

    void damagedArchiveIsAnError()
    {
        QByteArray archive = zipSingleEntry(QStringLiteral("MS.xml"), "<a/>", QDateTime::currentDateTime());
        QVERIFY_THROWS_EXCEPTION(ZipError, unzipEntries(archive.left(archive.size() / 2)));
        QVERIFY_THROWS_EXCEPTION(ZipError, unzipEntries("no es zip"));
    }
};

NORVA_TEST_MAIN(ZipBufferTest)
#include "zip_buffer_test.moc"
