/*
 * Checks the conversion between Windows-1252 octets and QString in both directions. Decoding loses
 * nothing: each of the 256 octets gets a character of its own, and encoding brings the octet back.
 * Encoding text from elsewhere can lose characters, since one without an octet becomes a question
 * mark.
 */
#include <common/cp1252.h>

#include <QTest>

using namespace norva::common;

class Cp1252Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("a<b>") << QStringLiteral("a<b>");
        QTest::newRow("Latin-1 range") << QByteArray("\xd1\xe1\xa0") << QStringLiteral("\u00D1\u00E1\u00A0");
        QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("\u20AC");
        QTest::newRow("quotes and dashes") << QByteArray("\x91\x92\x93\x94\x96\x97")
                                           << QStringLiteral("\u2018\u2019\u201C\u201D\u2013\u2014");
        // The code page assigns no character to these five, so they pass as the control characters
        // of the same number; the round trip over all octets depends on it.
        QTest::newRow("unassigned octets stay") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                                << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("UTF-8 N tilde read in the code page") << QByteArray("\xc3\x91")
                                                             << QStringLiteral("\u00C3\u2018");
        // The length is given because a QByteArray built from the pointer alone would end at the
        // NUL.
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a")) + QChar(0) + u'b';
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(fromCp1252(bytes), text);
        QCOMPARE(toCp1252(text), bytes);
    }

    void everyOctetReadsBackToItself()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString text = fromCp1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(toCp1252(text), all);
    }

    void charactersOutsideBecomeAQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Greek") << QStringLiteral("a\u03A9b") << QByteArray("a?b");
        // Octet 0x80 decodes to the euro sign, so U+0080 has none left, unlike U+0081.
        QTest::newRow("C1 control that the euro displaced") << QStringLiteral("\u0080") << QByteArray("?");
        QTest::newRow("pair is one character") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
        QTest::newRow("half a pair") << QString(QChar(0xD800)) << QByteArray("?");
    }

    void charactersOutsideBecomeAQuestionMark()
    {
        QFETCH(QString, text);
        QTEST(toCp1252(text), "bytes");
    }
};

QTEST_GUILESS_MAIN(Cp1252Test)
#include "cp1252_test.moc"
