/*
 * Runs KorDataSet() against a live database: a test builds a small table, has CreateDataSet copy
 * it through a TKorQuery, and then asks the copy for codes, names, other values and combo lists.
 * The tests share one connection and the tables on it, so a test drops what the previous one left
 * before it creates its own. A lookup that finds nothing answers 0 or an empty text, and a select
 * that fails gives an inactive copy, while a lost connection raises DbError.
 */
#include <common/db/db_error.h>
#include <common/db/kor_query.h>
#include <common/kor_dataset.h>

#include "support/sql_helpers.h"
#include "support/test_main.h"

using namespace norva::common;
using norva::test::exec;
using norva::test::TestEnvironment;

namespace {

// A table "codigo, nombre" (integer or text codes) with the given rows.
void makeTable(DBConn &db, const QString &codeType, const QList<std::pair<QString, QString>> &rows,
               const QString &extra = QString())
{
    // The connection and its tables outlive a test, and comboOfCodes even calls this twice, so
    // without the drop the second "create table cat" would fail.
    TestEnvironment::dropAllTables(db);
    // extra is pasted straight after the nombre column, so it has to bring its own leading comma.
    exec(db, QStringLiteral("create table cat (codigo %1, nombre varchar(40)%2)").arg(codeType, extra));
    TKorQuery q(db);
    for (const auto &[code, name] : rows) {
        // Close empties the parameter list along with the result, so :c and :n are bound afresh
        // for each row.
        q.Close();
        q.SQL = QStringList{QStringLiteral("insert into cat (codigo, nombre) values (:c, :n)")};
        // The code is bound in the kind of its column: "7" goes in as the number 7 or as the text
        // "7".
        if (codeType == QLatin1String("integer"))
            q.ParamByName(QStringLiteral("c"), code.toInt());
        else
            q.ParamByName(QStringLiteral("c"), code);
        q.ParamByName(QStringLiteral("n"), name);
        q.ExecSQL();
    }
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order they are declared; a slot ending
// in _data supplies the rows for the slot named before the suffix.
class KorDataSetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lookupsByCodeAndName();
    void firstRowWins();
    void codePrefix_data();
    void codePrefix();
    void valueLookupsSkipEmptyResults();
    void renamedFieldAnswersLookups();
    void comboByName_data();
    void comboByName();
    void comboOfCodes();
    void failedSelectGivesInactiveCopy();
    void lostConnectionRaises();
    void whereAndOrder();

private:
    // Shared by the tests. lostConnectionRaises opens a second connection to close, since
    // whereAndOrder still needs this one afterwards.
    std::unique_ptr<DBConn> m_db;
};

void KorDataSetTest::initTestCase()
{
    m_db = TestEnvironment::instance().connect();
}

// A miss gives 0 for a code and an empty text for a name, so a caller cannot tell a stored code 0
// from no match.
void KorDataSetTest::lookupsByCodeAndName()
{
    makeTable(*m_db, QStringLiteral("integer"), {{"1", "A"}, {"2", "B"}});
    TKorQuery q(*m_db);
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q);
    QVERIFY(data->Active());
    QCOMPARE(KorDataSet().doy_codigo(QStringLiteral("A"), *data), 1);
    QCOMPARE(KorDataSet().doy_codigo(QStringLiteral("a"), *data), 0); // case counts
    QCOMPARE(KorDataSet().doy_codigo_String(QStringLiteral("B"), *data), QStringLiteral("2"));
    QCOMPARE(KorDataSet().doy_nombre(2, *data), QStringLiteral("B"));
    QCOMPARE(KorDataSet().doy_nombre(QStringLiteral("2"), *data), QStringLiteral("B"));
    QCOMPARE(KorDataSet().doy_nombre(3, *data), QString());
    QCOMPARE(KorDataSet().doy_nombre(QStringLiteral("02"), *data), QString()); // text compares exactly
}

// A lookup stops at the first matching row of the copy, so for duplicates the order given to
// CreateDataSet settles the answer.
void KorDataSetTest::firstRowWins()
{
    makeTable(*m_db, QStringLiteral("integer"), {{"5", "X"}, {"6", "Y"}, {"5", "Z"}, {"7", "Y"}});
    TKorQuery q(*m_db);
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q, QStringLiteral("nombre, codigo"));
    // In "nombre, codigo" order: (5,X) (6,Y) (7,Y) (5,Z).
    QCOMPARE(KorDataSet().doy_nombre(5, *data), QStringLiteral("X"));
    // Y is stored under 6 and 7; the second sort key, codigo, puts 6 in front.
    QCOMPARE(KorDataSet().doy_codigo(QStringLiteral("Y"), *data), 6);
}

void KorDataSetTest::codePrefix_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("expected");
    QTest::newRow("code without zeros") << "7 - PESOS" << 7;
    QTest::newRow("name as shown") << "007 - PESOS" << 7;
    QTest::newRow("bare name") << "PESOS" << 7;
    // The code in front takes no part in the match: no row has code 9, yet the name after it still
    // leads to 7.
    QTest::newRow("other code, same name") << "9 - PESOS" << 7;
    // The dash inside a name must not be read as the separator after a code. Cutting there would
    // leave BISAU, which matches nothing.
    QTest::newRow("name with a dash") << "GUINEA-BISAU" << 12;
    QTest::newRow("shown name with a dash") << "012 - GUINEA-BISAU" << 12;
    QTest::newRow("half of a dashed name") << "BISAU" << 0;
    QTest::newRow("other case") << "pesos" << 0;
}

void KorDataSetTest::codePrefix()
{
    QFETCH(QString, asked);
    QFETCH(int, expected);
    makeTable(*m_db, QStringLiteral("integer"), {{"7", "PESOS"}, {"12", "GUINEA-BISAU"}});
    TKorQuery q(*m_db);
    // The last two arguments put the code before each name, padded with zeros to 3 digits: 7
    // becomes "007 - PESOS" and 12 becomes "012 - GUINEA-BISAU".
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q, QStringLiteral("codigo"), true, 3);
    QCOMPARE(KorDataSet().doy_nombre(7, *data), QStringLiteral("007 - PESOS"));
    QCOMPARE(KorDataSet().doy_codigo(asked, *data), expected);
}

void KorDataSetTest::valueLookupsSkipEmptyResults()
{
    TestEnvironment::dropAllTables(*m_db);
    exec(*m_db, QStringLiteral("create table cat (codigo integer, nombre varchar(40), valor integer, signo varchar(3))"));
    exec(*m_db, QStringLiteral("insert into cat values (1, 'A', 0, '')"));
    exec(*m_db, QStringLiteral("insert into cat values (1, 'B', 5, 'U$S')"));
    exec(*m_db, QStringLiteral("insert into cat values (2, 'C', 9, 'R$')"));
    TKorQuery q(*m_db);
    // Sorting by nombre puts row A, with its 0 and empty signo, ahead of row B. Both have code 1,
    // so the lookups meet an empty value first and must go on to B for 5 and "U$S".
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q, QStringLiteral("nombre"));
    const TKorDataSet &k = KorDataSet();
    QCOMPARE(k.Doy_Valor_Int(QStringLiteral("codigo"), QStringLiteral("valor"), 1, *data), 5);
    QCOMPARE(k.Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("signo"), 1, *data), QStringLiteral("U$S"));
    QCOMPARE(k.Doy_Valor_Int(QStringLiteral("signo"), QStringLiteral("codigo"), QStringLiteral("R$"), *data), 2);
    // A is the only row with this name and its signo is empty, so nothing is left to answer with.
    QCOMPARE(k.Doy_Valor_Str(QStringLiteral("nombre"), QStringLiteral("signo"), QStringLiteral("A"), *data), QString());
    QCOMPARE(k.Doy_Valor_Int(QStringLiteral("codigo"), QStringLiteral("valor"), 3, *data), 0);
    // A field the copy lacks counts as no value here; it does not raise.
    QCOMPARE(k.Doy_Valor_Int(QStringLiteral("codigo"), QStringLiteral("nosuchfield"), 1, *data), 0);
}

void KorDataSetTest::renamedFieldAnswersLookups()
{
    TestEnvironment::dropAllTables(*m_db);
    exec(*m_db, QStringLiteral("create table mon (codigo integer, moneda varchar(40))"));
    exec(*m_db, QStringLiteral("insert into mon values (902, 'EURO')"));
    TKorQuery q(*m_db);
    auto data = KorDataSet().CreateDataSet(QStringLiteral("mon"), q);
    QCOMPARE(KorDataSet().doy_nombre(902, *data), QString()); // no "nombre" yet
    // The names are matched without regard to case: "Moneda" finds the column moneda, and "Nombre"
    // then serves the lookups.
    QVERIFY(KorDataSet().Cambio_Nombre_Campo(QStringLiteral("Moneda"), QStringLiteral("Nombre"), *data));
    QCOMPARE(KorDataSet().doy_nombre(902, *data), QStringLiteral("EURO"));
    QCOMPARE(KorDataSet().doy_codigo(QStringLiteral("EURO"), *data), 902);
    // The first rename left no field called Moneda, so there is nothing to rename and the answer
    // is false.
    QVERIFY(!KorDataSet().Cambio_Nombre_Campo(QStringLiteral("Moneda"), QStringLiteral("X"), *data));
}

void KorDataSetTest::comboByName_data()
{
    QTest::addColumn<QString>("codeType");
    QTest::addColumn<int>("rows");
    QTest::newRow("text codes") << "varchar(4)" << 3;
    QTest::newRow("integer codes") << "integer" << 3;
    QTest::newRow("one row") << "integer" << 1;
}

void KorDataSetTest::comboByName()
{
    QFETCH(QString, codeType);
    QFETCH(int, rows);
    const QList<std::pair<QString, QString>> all{{"20", "veinte"}, {"40", "CUARENTA"}, {"10", "Diez"}};
    makeTable(*m_db, codeType, all.mid(0, rows));
    TKorQuery q(*m_db);
    const bool text = codeType != QLatin1String("integer");
    // The last argument gives the type of the codes, which decides whether the items carry texts
    // or integers as their data.
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q, QString(), false, 0, QString(), QString(),
                                           text ? TFieldType::ftString : TFieldType::ftInteger);
    ComboItems combo;
    // An item already in the box shows that loading replaces the content instead of adding to it.
    combo.add(QStringLiteral("old"));
    KorDataSet().cargo_combo_nombre(combo, *data);
    QVERIFY(combo.emptiesBox());
    // A single item is selected at once; with several the box is left without a selection, index
    // -1.
    if (rows == 1) {
        QCOMPARE(combo.texts(), QStringList{QStringLiteral("veinte")});
        QCOMPARE(combo.currentIndex(), 0);
        return;
    }
    // Sorted by text without regard to case; each item keeps its own code.
    QCOMPARE(combo.texts(), (QStringList{"CUARENTA", "Diez", "veinte"}));
    if (text)
        QCOMPARE(combo.dataList(), (QVariantList{QStringLiteral("40"), QStringLiteral("10"), QStringLiteral("20")}));
    else
        QCOMPARE(combo.dataList(), (QVariantList{40, 10, 20}));
    QCOMPARE(combo.currentIndex(), -1);
}

void KorDataSetTest::comboOfCodes()
{
    makeTable(*m_db, QStringLiteral("varchar(4)"), {{"42G1", "A"}, {"22G1", "B"}});
    TKorQuery q(*m_db);
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q, QString(), false, 0, QString(), QString(),
                                           TFieldType::ftString);
    ComboItems combo;
    KorDataSet().cargo_combo_codigo(combo, *data);
    QCOMPARE(combo.texts(), (QStringList{"22G1", "42G1"}));

    makeTable(*m_db, QStringLiteral("integer"), {{"1", "A"}});
    TKorQuery q2(*m_db);
    auto ints = KorDataSet().CreateDataSet(QStringLiteral("cat"), q2);
    // An inactive copy would leave the box alone, so this makes sure the select worked before the
    // next check.
    QVERIFY(ints->Active());
    // The box still holds the two text codes, so it has to be emptied although no item follows.
    KorDataSet().cargo_combo_codigo(combo, *ints);
    QVERIFY(combo.isEmpty()); // only text codes are listed
}

// A missing table does not raise out of CreateDataSet. The caller gets a copy without rows, on
// which the lookups answer as for a miss.
void KorDataSetTest::failedSelectGivesInactiveCopy()
{
    TestEnvironment::dropAllTables(*m_db);
    TKorQuery q(*m_db);
    auto data = KorDataSet().CreateDataSet(QStringLiteral("missing_table"), q);
    QVERIFY(!data->Active());
    QCOMPARE(data->RecordCount(), 0);
    QCOMPARE(KorDataSet().doy_codigo(QStringLiteral("A"), *data), 0);
    QCOMPARE(KorDataSet().doy_nombre(1, *data), QString());
    QCOMPARE(KorDataSet().doy_nombre(QStringLiteral("1"), *data), QString());
    ComboItems combo;
    KorDataSet().cargo_combo_nombre(combo, *data);
    KorDataSet().cargo_combo_codigo(combo, *data);
    QVERIFY(!combo.isTouched()); // the box stays as it was
    QVERIFY(!data->Cambio_Nombre_Campo(QStringLiteral("a"), QStringLiteral("b")));
}

void KorDataSetTest::lostConnectionRaises()
{
    makeTable(*m_db, QStringLiteral("integer"), {{"1", "A"}});
    auto lost = TestEnvironment::instance().connect();
    TKorQuery q(*lost);
    // The query is made while the connection is open, so the failure comes from running the
    // select.
    lost->DeConnect();
    try {
        KorDataSet().CreateDataSet(QStringLiteral("cat"), q);
        QFAIL("a lost connection gave a copy");
    } catch (const DbError &e) {
        QVERIFY(e.isLostConnection());
    }
}

void KorDataSetTest::whereAndOrder()
{
    makeTable(*m_db, QStringLiteral("integer"), {{"1", "B"}, {"2", "A"}, {"3", "C"}});
    TKorQuery q(*m_db);
    auto data = KorDataSet().CreateDataSet(QStringLiteral("cat"), q, QStringLiteral("nombre"), false, 0,
                                           QStringLiteral("codigo < 3"));
    QCOMPARE(data->Query(), QStringLiteral("select * from cat\nwhere codigo < 3\norder by nombre"));
    QCOMPARE(data->RecordCount(), 2);
    // Code 3 is in the table, but the condition kept it out of the copy.
    QCOMPARE(KorDataSet().doy_nombre(3, *data), QString());
    const std::optional<TField> first = data->FieldByName(0, QStringLiteral("nombre"));
    QVERIFY(first);
    // Code 2 was stored second and comes first because its name, A, sorts before B.
    QCOMPARE(first->AsString(), QStringLiteral("A"));
    QVERIFY(!data->FieldByName(0, QStringLiteral("nosuchfield")));
}

NORVA_DB_TEST_MAIN(KorDataSetTest)
#include "kor_dataset_test.moc"
