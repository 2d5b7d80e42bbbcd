#include "support/test_main.h"

#include <common/xml/remote_answer.h>
#include <common/xml/xml_doc.h>

#include <QTest>

using namespace norva::common;

namespace {

// An open's answer: columns C0 to C(n-1) of text, then the records, each
// record the list of the columns it gives a value, the value naming the column.
QString answerOf(int columns, const QList<QList<int>> &records)
{
    QString text = QStringLiteral("<Answer><Fields>");
    for (int c = 0; c < columns; ++c)
        text += QStringLiteral("<F><FieldName>C%1</FieldName><FieldType>ftString</FieldType>"
                               "<FieldSize>20</FieldSize></F>")
                    .arg(c);
    text += QStringLiteral("</Fields><Data>");
    for (qsizetype r = 0; r < records.size(); ++r) {
        text += QStringLiteral("<R>");
        for (int c : records[r])
            text += QStringLiteral("<V><FieldName>c%1</FieldName><FieldValue>%2.%1</FieldValue></V>").arg(c).arg(r);
        text += QStringLiteral("</R>");
    }
    return text + QStringLiteral("</Data></Answer>");
}

} // namespace

// The answer reader keeps what the answer gives, and no more: an answer of
// many columns whose records give few of them costs the values it holds,
// and finding a value's column takes one look-up, however many columns.
class RemoteAnswerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsWhatTheAnswerGives_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QList<int>>>("records");
        QTest::addColumn<int>("cells");

        QTest::newRow("every column of every record") << 3 << QList<QList<int>>{{0, 1, 2}, {0, 1, 2}} << 6;
        QTest::newRow("records without values") << 3 << QList<QList<int>>{{}, {}, {}} << 0;
        QTest::newRow("values in another order") << 3 << QList<QList<int>>{{2, 0}, {1}} << 3;
        QTest::newRow("a column given twice: the later value stays") << 3 << QList<QList<int>>{{1, 0, 1}} << 2;
        QTest::newRow("values naming no column are left out") << 2 << QList<QList<int>>{{0, 5, 7}} << 1;
        // 80,000 columns in 2,000 records of one value each: 160 million
        // places for values, where the answer gives 2,000.
        QList<QList<int>> sparse;
        for (int r = 0; r < 2000; ++r)
            sparse.append(QList<int>{r * 37 % 80000});
        QTest::newRow("many columns, one value a record") << 80000 << sparse << 2000;
        // About 8 MB of records of one value, in a table of 10,000 columns.
        QList<QList<int>> large;
        for (int r = 0; r < 110000; ++r)
            large.append(QList<int>{r % 10000});
        QTest::newRow("8 MB answer of sparse records") << 10000 << large << 110000;
    }

    void keepsWhatTheAnswerGives()
    {
        QFETCH(int, columns);
        QFETCH(QList<QList<int>>, records);
        QFETCH(int, cells);
        const RemoteAnswerTable table = readRemoteAnswerTable(answerOf(columns, records));
        QCOMPARE(table.columns.size(), columns);
        QCOMPARE(table.rows.size(), size_t(records.size()));
        QCOMPARE(table.rows.cellCount(), size_t(cells));
        // Every value is found under its column and no other.
        for (qsizetype r = 0; r < records.size(); ++r) {
            for (int c : records[r]) {
                if (c >= columns)
                    continue;
                const auto *cell = table.rows.cell(size_t(r), c);
                QVERIFY(cell && cell->kind == TCell::Kind::Text);
                QCOMPARE(cell->text, QStringLiteral("%1.%2").arg(r).arg(c));
            }
            const int absent = columns - 1;
            if (!records[r].contains(absent))
                QVERIFY(!table.rows.cell(size_t(r), absent));
        }
    }

    // Names are compared without case, one character at a time: letters
    // beyond ASCII too, and never a name with a different letter.
    void namesWithoutCase_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<bool>("found");
        QTest::newRow("ASCII") << "Nombre" << "NOMBRE" << true;
        QTest::newRow("accented") << "Año" << "AÑO" << true;
        QTest::newRow("Greek final sigma") << "Σ" << "σ" << true;
        QTest::newRow("sharp s is not two letters") << "ß" << "SS" << false;
        QTest::newRow("another name") << "Nombre" << "Nombres" << false;
    }

    void namesWithoutCase()
    {
        QFETCH(QString, column);
        QFETCH(QString, valueName);
        QFETCH(bool, found);
        const QString answer = QStringLiteral("<A><Fields><F><FieldName>%1</FieldName></F></Fields>"
                                              "<Data><R><V><FieldName>%2</FieldName><FieldValue>x</FieldValue></V>"
                                              "</R></Data></A>")
                                   .arg(column, valueName);
        const RemoteAnswerTable table = readRemoteAnswerTable(answer);
        QCOMPARE(table.rows.cellCount(), size_t(found ? 1 : 0));
        QCOMPARE(found, column.compare(valueName, Qt::CaseInsensitive) == 0);
    }

    void columnNamedTwiceIsRefused_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("same spelling") << "Nombre" << "Nombre";
        QTest::newRow("other case") << "nombre" << "NOMBRE";
        QTest::newRow("other case beyond ASCII") << "año" << "AÑO";
    }

    void columnNamedTwiceIsRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QString answer =
            QStringLiteral("<A><Fields><F><FieldName>%1</FieldName></F><F><FieldName>%2</FieldName></F></Fields></A>")
                .arg(first, second);
        QVERIFY_THROWS_EXCEPTION(XmlError, readRemoteAnswerTable(answer));
    }
};

NORVA_TEST_MAIN(RemoteAnswerTest)
#include "remote_answer_test.moc"
