/*
 * Checks how a double becomes text with a fixed number of decimals. Each row gives a value, a
 * decimal count and the expected text, and one test function formats the value and compares.
 * Halves must round away from zero, judged on the decimal number as typed rather than on its
 * binary approximation.
 */
#include <common/number_format.h>

#include <QTest>

using namespace norva::common;

class NumberFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatAmount_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact tie goes up") << 10.125 << 2 << "10.13";
        QTest::newRow("negative tie goes down") << -10.125 << 2 << "-10.13";
        // The nearest double to 1.005 is slightly below it, about 1.00499999999999989, so rounding
        // the stored binary value would give 1.00.
        QTest::newRow("tie typed, binary below") << 1.005 << 2 << "1.01";
        QTest::newRow("another typed tie") << 2.675 << 2 << "2.68";
        QTest::newRow("below the tie") << 1.0049 << 2 << "1.00";
        QTest::newRow("sum loses its noise") << 0.1 + 0.2 << 3 << "0.300";
        QTest::newRow("sum on a tie") << 1.0 + 0.005 << 2 << "1.01";
        // Half to even, common in C library formatting, would turn 2.5 into 2.
        QTest::newRow("half to even would give 2") << 2.5 << 0 << "3";
        QTest::newRow("negative half, no decimals") << -0.5 << 0 << "-1";
        QTest::newRow("carry through nines") << 9.995 << 2 << "10.00";
        QTest::newRow("first digit is the tie") << 0.005 << 2 << "0.01";
        QTest::newRow("far below the last decimal") << 0.00004 << 3 << "0.000";
        // No minus sign may remain once every kept digit is zero, whereas -0.5 without decimals
        // keeps its sign as -1.
        QTest::newRow("small negative rounds to unsigned zero") << -0.004 << 2 << "0.00";
        QTest::newRow("zero") << 0.0 << 3 << "0.000";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("more decimals than held") << 1234.5 << 2 << "1234.50";
        QTest::newRow("integer") << 10.0 << 3 << "10.000";
        QTest::newRow("fifteen digits") << 123456789012.345 << 3 << "123456789012.345";
        QTest::newRow("large") << 1e20 << 2 << "100000000000000000000.00";
    }

    void formatAmount()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QTEST(norva::common::formatAmount(value, decimals), "text");
    }

};

QTEST_GUILESS_MAIN(NumberFormatTest)
#include "number_format_test.moc"
