/*
 * Exercises TKorQuery, and with it DBConn, Transaction, probe and DbError, on a live SQLite or
 * PostgreSQL database. The tests share one connection, and table t is rebuilt with its rows 1 and
 * 2 before each run. The usual path is to fill SQL, bind values with ParamByName, run with Open or
 * ExecSQL, and Close before another use. Several tests run again without Close, because the query
 * keeps its prepared statement and parameters between runs, and those must follow changes of text,
 * values, schema and connection. Failures arrive as DbError, whose kind decides what the helpers
 * do next.
 */
#include "support/fixed_clock.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <common/db/db_error.h>
#include <common/db/db_probe.h>
#include <common/db/kor_query.h>
#include <common/db/transaction.h>

using namespace norva::common;
using norva::test::TestEnvironment;

// Qt Test calls init before each slot, and for a slot with data before each of its rows, so a test
// may create an index or a table without meeting the one from the previous row.
class KorQueryTest : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests, so it has to stay open. Those that need a closed or a second connection
    // make their own.
    std::unique_ptr<DBConn> m_db;

    // Runs on a query of its own, so that set-up in the middle of a test leaves the statement,
    // parameters and cursor of the query under test alone. A failure raises DbError and ends the
    // test.
    void exec(const QString &sql)
    {
        TKorQuery q(*m_db);
        q.SQL << sql;
        q.ExecSQL();
    }
    // The condition is pasted in as SQL, with no parameters, so callers quote their own literals.
    // Reading through a fresh query shows what the table holds, not what the query under test
    // believes.
    int count(const QString &table, const QString &where = QString())
    {
        TKorQuery q(*m_db);
        // The alias gives the count a column name that is the same on both engines.
        q.SQL << QStringLiteral("select count(*) as n from ") + table;
        if (!where.isEmpty())
            q.SQL << QStringLiteral("where ") + where;
        q.Open();
        return q.FieldByName(QStringLiteral("N")).AsInteger();
    }

private Q_SLOTS:
    void initTestCase() { m_db = TestEnvironment::instance().connect(); }

    void init()
    {
        // Tests also leave tables such as codes, big and TABLESUPDATE behind. Several tests create
        // codes, and others need the stamps table to be absent, so dropping t alone would not do.
        TestEnvironment::dropAllTables(*m_db);
        exec(QStringLiteral("create table t (id integer, nombre varchar(40), importe double precision)"));
        exec(QStringLiteral("insert into t (id, nombre, importe) values (1, 'uno', 1.5)"));
        exec(QStringLiteral("insert into t (id, nombre, importe) values (2, 'dos', 2.25)"));
    }

    void openReadsRowsToMemory()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id, nombre, importe from t") << QStringLiteral("order by id");
        q.Open();
        QVERIFY(q.Active());
        // The number of rows is known right after Open, before the cursor has moved.
        QCOMPARE(q.RecordCount(), 2);
        QVERIFY(!q.Eof());
        // Field names match without case: PostgreSQL folds them to lower case.
        QCOMPARE(q.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("uno"));
        QCOMPARE(q.FieldByName(QStringLiteral("Importe")).AsFloat(), 1.5);
        q.Next();
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
        q.Next();
        QVERIFY(q.Eof());
        // Past the last row there is no current row, so reading a field raises instead of giving
        // the last row's value again.
        QVERIFY_THROWS_EXCEPTION(DbError, q.FieldByName(QStringLiteral("id")));
    }

    // Finding no row is a success, not an error: Open returns normally and a loop that runs until
    // Eof never enters its body.
    void emptyResultIsEofAtOnce()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id from t where id = 99");
        q.Open();
        QVERIFY(q.Eof());
        QCOMPARE(q.RecordCount(), 0);
    }

    // The kind of a failure is decided where it is made, the same on both engines.
    void errorKinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::newRow("missing table") << "select id from no_such_table" << int(DbErrorKind::MissingObject);
        QTest::newRow("missing column") << "select no_such_column from t" << int(DbErrorKind::MissingObject);
        // SQLite words this failure differently from a select on a missing column, so both need a
        // row here to show that they end in the same kind.
        QTest::newRow("insert into a missing column")
            << "insert into t (id, no_such_column) values (9, 1)" << int(DbErrorKind::MissingObject);
        QTest::newRow("missing index") << "drop index no_such_index" << int(DbErrorKind::MissingObject);
        // Fails because init stored id 1 and errorKinds puts a unique index on id.
        QTest::newRow("unique key") << "insert into t (id) values (1)" << int(DbErrorKind::Constraint);
        // An object that is already there is neither missing nor a broken constraint, so it falls
        // under Other.
        QTest::newRow("column already there") << "alter table t add nombre varchar(10)" << int(DbErrorKind::Other);
        QTest::newRow("syntax") << "selec id fro t" << int(DbErrorKind::Other);
        // A message that merely quotes the words of a missing object is not one.
        QTest::newRow("words in a literal") << "select 'no such table' from t where" << int(DbErrorKind::Other);
    }

    void errorKinds()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        // Only the "unique key" row needs the index. It is made anew for each row, which works
        // because it goes away together with table t.
        exec(QStringLiteral("create unique index tpx on t (id)"));
        TKorQuery q(*m_db);
        q.SQL << sql;
        try {
            q.ExecSQL();
            QFAIL("the statement ran");
        } catch (const DbError &e) {
            QCOMPARE(int(e.kind()), kind);
            // withContext gives an error with more text. Callers branch on the kind, so it has to
            // survive the wrapping.
            QCOMPARE(int(e.withContext(QStringLiteral("context")).kind()), kind);
        }
    }

    // probe turns a statement into a question about the schema: true when it runs, false when an
    // object is missing. Any other failure says nothing about the schema and is raised.
    void probeAnswersMissingOnlyForMissingObjects()
    {
        TKorQuery q(*m_db);
        // The condition 1=0 reads no row, yet the engine still has to resolve the table and column
        // names, which is all a probe needs.
        q.SQL << QStringLiteral("select nombre from t where 1=0");
        QVERIFY(probe(q));
        q.SQL.clear();
        q.SQL << QStringLiteral("select no_such_column from t where 1=0");
        QVERIFY(!probe(q));
        q.SQL.clear();
        q.SQL << QStringLiteral("select id fro t");
        QVERIFY_THROWS_EXCEPTION(DbError, probe(q));

        // A lost connection at start-up is never read as a missing column.
        auto lost = TestEnvironment::instance().connect();
        TKorQuery onLost(*lost);
        // Closing after the query is made leaves it pointing at a dead connection, as when the
        // server goes away in the middle of the work. An answer of false here could make a caller
        // add a column that exists.
        lost->DeConnect();
        onLost.SQL << QStringLiteral("select no_such_column from t where 1=0");
        try {
            probe(onLost);
            QFAIL("the probe answered on a closed connection");
        } catch (const DbError &e) {
            QVERIFY(e.isLostConnection());
        }
    }

    void missingFieldRaises()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id from t");
        q.Open();
        // The table has this column but the select does not name it; fields are looked up in the
        // result, not in the table.
        QVERIFY_THROWS_EXCEPTION(DbError, q.FieldByName(QStringLiteral("nombre")));
    }

    void missingTableRaisesAsProbe()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select x from no_such_table where 1=0");
        // Open raises for the kind of failure that probe answers with false.
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        // The query stays usable after a failed statement.
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("select id from t");
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
    }

    // Numbers read in their own kind give what their text gave: the same text,
    // the whole number of a real rounded, no value for a null.
    void valuesOfEachKind_data()
    {
        // The columns hold the field to read, the row's id, and then the expected results of
        // IsNull, AsString, AsLargeInt and AsFloat.
        QTest::addColumn<QString>("columna");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("nulo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("entero");
        QTest::addColumn<double>("real");
        QTest::newRow("integer") << "id" << 1 << false << "1" << qint64(1) << 1.0;
        QTest::newRow("negative integer") << "id" << -7 << false << "-7" << qint64(-7) << -7.0;
        // The whole number is rounded, not cut: 1.5 gives 2, while 2.25 in the next row also gives
        // 2.
        QTest::newRow("real") << "importe" << 1 << false << "1.5" << qint64(2) << 1.5;
        QTest::newRow("real below a half") << "importe" << 2 << false << "2.25" << qint64(2) << 2.25;
        // Id 0 is not stored anywhere. It marks the row whose id is null, for which the test asks
        // with "is null".
        QTest::newRow("null integer") << "id" << 0 << true << "" << qint64(0) << 0.0;
        QTest::newRow("null real") << "importe" << 3 << true << "" << qint64(0) << 0.0;
        // The text comes back with its blanks and zeros as stored; only the numeric readings skip
        // them and give 42.
        QTest::newRow("digits as text") << "nombre" << 5 << false << " 0042 " << qint64(42) << 42.0;
        // This is 2^53 + 1, the first whole number a double cannot hold. Read by way of a double
        // it would come back as 9007199254740992, so AsLargeInt has to take the integer directly.
        // AsFloat is compared with a literal that is rounded in the same way.
        QTest::newRow("big integer") << "grande" << 6 << false << "9007199254740993" << qint64(9007199254740993LL)
                                     << 9007199254740993.0;
    }
    void valuesOfEachKind()
    {
        QFETCH(QString, columna);
        QFETCH(int, id);
        exec(QStringLiteral("alter table t add grande bigint"));
        exec(QStringLiteral("insert into t (id, nombre) values (null, 'sin id')"));
        exec(QStringLiteral("insert into t (id) values (3)"));
        exec(QStringLiteral("insert into t (id, nombre) values (-7, 'negativo')"));
        exec(QStringLiteral("insert into t (id, nombre) values (5, ' 0042 ')"));
        exec(QStringLiteral("insert into t (id, grande) values (6, 9007199254740993)"));
        TKorQuery q(*m_db);
        // A comparison with null is never true in SQL, so the null row cannot be found through a
        // bound id and needs its own condition. In that case no parameter is set, as the text has
        // none.
        q.SQL << QStringLiteral("select %1 from t where %2").arg(columna, id == 0 ? "id is null" : "id = :id");
        if (id != 0)
            q.ParamByName(QStringLiteral("id"), id);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        const TField f = q.Fields()[0];
        QTEST(f.IsNull(), "nulo");
        QTEST(f.AsString(), "texto");
        QTEST(f.AsLargeInt(), "entero");
        QTEST(f.AsFloat(), "real");
    }

    // An empty text and a null read alike through AsString, so only IsNull tells them apart. Row 3
    // holds the empty text and row 4 the null; the order by id fixes which comes first.
    void nullAndEmptyDiffer()
    {
        exec(QStringLiteral("insert into t (id, nombre) values (3, '')"));
        exec(QStringLiteral("insert into t (id) values (4)"));
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select nombre from t where id >= 3 order by id");
        q.Open();
        QVERIFY(!q.FieldByName(QStringLiteral("nombre")).IsNull());
        q.Next();
        QVERIFY(q.FieldByName(QStringLiteral("nombre")).IsNull());
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), QString());
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsInteger(), 0);
    }

    void boundValueCannotChangeStatement_data()
    {
        QTest::addColumn<QString>("value");
        // Pasted between quotes, this value would make the condition true for each row, and the
        // next one would end the literal and append a delete.
        QTest::newRow("or-true") << QStringLiteral("x' or '1'='1");
        QTest::newRow("comment") << QStringLiteral("x'; delete from t; --");
        // The value looks like a placeholder, so it would go wrong if values were put into the
        // text and the text were then searched for names again.
        QTest::newRow("colon-name") << QStringLiteral(":nombre");
        QTest::newRow("unicode") << QStringLiteral("Ñandú € ü \u4e2d");
    }
    // The same value goes through a select, an update, an insert and a final select, so it is
    // tested both as a condition and as data to store.
    void boundValueCannotChangeStatement()
    {
        QFETCH(QString, value);
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id from t where nombre = :nombre");
        q.ParamByName(QStringLiteral("nombre"), value);
        q.Open();
        // No row has such a name. Were the quote to end the literal, "or-true" would find both
        // rows.
        QVERIFY(q.Eof());

        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("update t set importe = 0 where nombre = :nombre");
        q.ParamByName(QStringLiteral("nombre"), value);
        q.ExecSQL();
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("importe = 0")), 0);
        // Both rows are still there, so the delete inside the "comment" value was not run.
        QCOMPARE(count(QStringLiteral("t")), 2);

        // The value is stored as it is and found again.
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("insert into t (id, nombre) values (:id, :nombre)");
        q.ParamByName(QStringLiteral("id"), 9);
        q.ParamByName(QStringLiteral("nombre"), value);
        q.ExecSQL();
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("select id, nombre from t where nombre = :nombre");
        q.ParamByName(QStringLiteral("nombre"), value);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), value);
    }

    void parameterNamesMatchWhole()
    {
        // "id" must not be found inside "idx", nor inside a quoted text.
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id, ':id' as lit from t where id = :id or id = :idx order by id");
        // No row has id 5, so the one row found must come from :idx = 2. The text ':id' in the
        // select list has to come back unchanged, which shows that quoted text is skipped in the
        // search for names.
        q.ParamByName(QStringLiteral("id"), 5);
        q.ParamByName(QStringLiteral("idx"), 2);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
        QCOMPARE(q.FieldByName(QStringLiteral("lit")).AsString(), QStringLiteral(":id"));
    }

    void laterValueOfSameNameReplaces()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("insert into t (id, nombre) values (:id, :nombre)");
        // The same statement runs for 10, 11 and 12 without Close, so each ParamByName has to
        // replace the value of the round before.
        for (int i = 10; i < 13; ++i) {
            q.ParamByName(QStringLiteral("id"), i);
            q.ParamByName(QStringLiteral("NOMBRE"), QStringLiteral("n%1").arg(i));
            q.ExecSQL();
        }
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id >= 10")), 3);
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id = 12 and nombre = 'n12'")), 1);
        // Six calls leave two parameters: a known name is overwritten, and NOMBRE and :nombre
        // count as one.
        QCOMPARE(q.Parameters().size(), 2);
        q.Close();
        QVERIFY(q.Parameters().isEmpty());
    }

    // A kept statement takes each row's values, whatever their kind, length or nullness.
    void keptStatementTakesEachRowsValues()
    {
        // 40 characters fill the column nombre. The first row binds a single character, so a
        // buffer sized for that first value would be too short for this one.
        const QString largo = QString(40, QLatin1Char('L'));
        // A null QVariant built from a type still carries that type, so the binding knows which
        // kind of NULL to send.
        const QVariant nullText(QMetaType::fromType<QString>());
        const QVariant nullReal(QMetaType::fromType<double>());
        struct Row
        {
            QVariant id, nombre, importe;
        };
        // A wider integer, a text longer than the first, an integer for a real,
        // NULLs, then values again.
        const Row rows[] = {{30, QStringLiteral("a"), 1.5},
                            {qint64(31), largo, 2},
                            {32, nullText, nullReal},
                            {33, QStringLiteral("Ñ"), 3.25}};
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("insert into t (id, nombre, importe) values (:id, :nombre, :importe)");
        // There is no Close between the rows: the statement prepared for the first one is kept,
        // and each run must bind type, length and nullness anew.
        for (const Row &r : rows) {
            q.ParamByName(QStringLiteral("id"), r.id);
            q.ParamByName(QStringLiteral("nombre"), r.nombre);
            q.ParamByName(QStringLiteral("importe"), r.importe);
            q.ExecSQL();
        }
        TKorQuery s(*m_db);
        s.SQL << QStringLiteral("select id, nombre, importe from t where id >= 30 order by id");
        s.Open();
        QCOMPARE(s.RecordCount(), 4);
        // The ids 30 to 33 rise in the order of rows, so the sorted result can be walked side by
        // side with the array.
        for (const Row &r : rows) {
            QCOMPARE(s.FieldByName(QStringLiteral("id")).AsInteger(), r.id.toInt());
            QCOMPARE(s.FieldByName(QStringLiteral("nombre")).IsNull(), r.nombre.isNull());
            QCOMPARE(s.FieldByName(QStringLiteral("nombre")).AsString(), r.nombre.toString());
            QCOMPARE(s.FieldByName(QStringLiteral("importe")).IsNull(), r.importe.isNull());
            // A null reads as 0.0 on both sides, so the null row passes here too; IsNull above is
            // what tells it from a stored zero.
            QCOMPARE(s.FieldByName(QStringLiteral("importe")).AsFloat(), r.importe.toDouble());
            s.Next();
        }
    }

    void changedLinesRunTheNewText()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id from t") << QStringLiteral("where id = :id");
        q.ParamByName(QStringLiteral("id"), 1);
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 1);

        // One line changed in place, the parameter kept.
        q.SQL[1] = QStringLiteral("where id = :id + 1");
        // The parameter is still 1, so the new condition asks for id 2. Getting row 1 again would
        // mean that the old statement had been run.
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);

        // Other columns under the same condition.
        q.SQL[0] = QStringLiteral("select nombre from t");
        q.Open();
        QCOMPARE(q.GetFieldNames(), QStringList{QStringLiteral("nombre")});
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), QStringLiteral("dos"));

        // The guard follows the lines: the kept answer of the text with WHERE
        // does not pass the text without it.
        norva::test::ScopedRecordingPresenter recorder;
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("update t set importe = 9") << QStringLiteral("where id = :id");
        q.ParamByName(QStringLiteral("id"), 1);
        q.ExecSQL();
        // Clearing the lines does not clear the parameters or what was worked out for the old
        // text, so the query must notice the change by itself.
        q.SQL.clear();
        q.SQL << QStringLiteral("update t set importe = 9");
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
        // The first update passes without a message, so the one call belongs to the second.
        QCOMPARE(recorder->calls().size(), 1);
        // Only row 1 got the 9, from the update with the condition. Had the second one run, the
        // count would be 2.
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("importe = 9")), 1);
    }

    // Parameters are held by the query and not by the text, so they outlast SQL.clear(). Each run
    // has to pick the ones its text names and bind them by name.
    void parametersFollowTheText()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id from t where id = :id and nombre = :nombre");
        q.ParamByName(QStringLiteral("id"), 2);
        q.ParamByName(QStringLiteral("nombre"), QStringLiteral("dos"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);

        // A parameter whose name the new text lacks is left out.
        q.SQL.clear();
        // The id of 2 is still held but has no place in this text. Binding it anyway would fail or
        // shift the value of :nombre.
        q.SQL << QStringLiteral("select id from t where nombre = :nombre");
        q.ParamByName(QStringLiteral("nombre"), QStringLiteral("uno"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 1);

        // The same text with its parameters given in another order and case.
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("update t set nombre = :nombre where id = :id");
        q.ParamByName(QStringLiteral("id"), 1);
        q.ParamByName(QStringLiteral("nombre"), QStringLiteral("x"));
        q.ExecSQL();
        q.Close();
        // The first run gave id before nombre, and this one gives them the other way round in
        // other case. Binding by the order of the calls would put the values in the wrong places.
        q.ParamByName(QStringLiteral("NOMBRE"), QStringLiteral("y"));
        q.ParamByName(QStringLiteral("Id"), 2);
        q.ExecSQL();
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id = 1 and nombre = 'x'")), 1);
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id = 2 and nombre = 'y'")), 1);
    }

    // The nulls have to be stored as NULL, not as an empty text or 0, which is why the check asks
    // with "is null".
    void typedNullBinds()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("insert into t (id, nombre, importe) values (:id, :nombre, :importe)");
        q.ParamByName(QStringLiteral("id"), 7);
        q.ParamByName(QStringLiteral("nombre"), QVariant(QMetaType::fromType<QString>()));
        q.ParamByName(QStringLiteral("importe"), QVariant(QMetaType::fromType<double>()));
        q.ExecSQL();
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id = 7 and nombre is null and importe is null")), 1);
    }

    // The expected value is the answer of tieneWhere; ExecSQL refuses a statement for which it is
    // false.
    void updateGuard_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("hasWhere");
        QTest::newRow("no where") << QStringLiteral("update t set importe = 0\n") << false;
        QTest::newRow("leading blank") << QStringLiteral(" update t set importe = 0\n") << true;
        QTest::newRow("where on second line") << QStringLiteral("update t set importe = 0\nwhere id = 1\n") << true;
        QTest::newRow("where then line break") << QStringLiteral("UPDATE t SET importe = 0 WHERE\nid = 1\n") << false;
        // The check looks for the where and not for what it selects, so "where 1=1" lets an update
        // change each row on purpose.
        QTest::newRow("every row") << QStringLiteral("update t set importe = 0\nwhere 1=1\n") << true;
        QTest::newRow("delete") << QStringLiteral("delete from t\n") << true;
        QTest::newRow("select") << QStringLiteral("select * from t\n") << true;
    }
    // tieneWhere is static and works on the text alone, so nothing is run against the database
    // here.
    void updateGuard()
    {
        QFETCH(QString, sql);
        QFETCH(bool, hasWhere);
        QCOMPARE(TKorQuery::tieneWhere(sql), hasWhere);
    }

    // A refusal does two things: it tells the user through the presenter and raises DbError, so
    // that the caller does not go on as if the update had been made. The table must stay
    // untouched.
    void updateWithoutWhereIsRefusedAndRaises()
    {
        // While in scope this takes the presenter's calls and keeps them, so the test can check
        // what would have been shown.
        norva::test::ScopedRecordingPresenter recorder;
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("update t set importe = 0");
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("importe = 0")), 0);
        QCOMPARE(recorder->calls().size(), 1);
        const auto call = recorder->calls().first();
        QCOMPARE(call.kind, norva::test::PresenterCall::Kind::SystemError);
        QCOMPARE(call.form, QStringLiteral("KorQuery"));
        QCOMPARE(call.description, QStringLiteral("Falta el where en la consulta"));
        // The text ends in a line break because each line of SQL is followed by one when they are
        // joined, even if there is only one line.
        QCOMPARE(call.other, QStringLiteral("update t set importe = 0\n"));
    }

    // The guard concerns updates: a delete without a condition runs and empties the table.
    void deleteWithoutWhereRuns()
    {
        exec(QStringLiteral("delete from t"));
        QCOMPARE(count(QStringLiteral("t")), 0);
    }

    void unicodeRoundTrip()
    {
        // The last character lies outside the basic plane: two units in a QString and four bytes
        // in UTF-8. A conversion that works unit by unit would break it.
        const QString text = QStringLiteral("Ñandú «ü» € \u4e2d\U0001F600");
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("update t set nombre = :n where id = 1");
        q.ParamByName(QStringLiteral("n"), text);
        q.ExecSQL();
        QCOMPARE(q.RowsAffected(), 1);
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("select nombre from t where id = 1");
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), text);
    }

    void longTextIsReadWhole()
    {
        exec(QStringLiteral("create table big (txt text)"));
        // The text is 5003 characters long and its end differs from the rest, so a value cut at a
        // buffer's size, or joined wrongly from pieces, does not compare equal.
        const QString text = QString(5000, QLatin1Char('x')) + QStringLiteral("fin");
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("insert into big (txt) values (:t)");
        q.ParamByName(QStringLiteral("t"), text);
        q.ExecSQL();
        q.Close();
        q.SQL.clear();
        q.SQL << QStringLiteral("select txt from big");
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("txt")).AsString(), text);
    }

    // The select uses *, so its columns depend on the table at the time of preparing. A kept
    // statement would go on giving the old columns if the query did not notice the change.
    void keptStatementFollowsSchemaChanges()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select * from t where id = :id");
        q.ParamByName(QStringLiteral("id"), 1);
        q.Open();
        QCOMPARE(q.GetFieldNames().size(), 3);

        // The same connection changes the table: the kept statement is prepared again.
        exec(QStringLiteral("drop table t"));
        exec(QStringLiteral("create table t (id integer, otro varchar(5))"));
        exec(QStringLiteral("insert into t (id, otro) values (1, 'a')"));
        // The query is neither closed nor given a new text, so nothing on this side tells it that
        // the table is another one now.
        q.ParamByName(QStringLiteral("id"), 1);
        q.Open();
        QCOMPARE(q.GetFieldNames().size(), 2);
        QCOMPARE(q.FieldByName(QStringLiteral("otro")).AsString(), QStringLiteral("a"));

        // Another connection of the program changes it. (The SQLite driver reads
        // column lists at prepare time from its own connection's schema copy, which
        // another connection's change reaches only later.)
        if (TestEnvironment::instance().engine() != norva::test::Engine::Postgresql)
            return;
        // PostgreSQL refuses to run a kept plan whose result columns have changed. The query has
        // to prepare the statement again on that error and give the caller the three columns id,
        // otro and tercero.
        auto other = TestEnvironment::instance().connect();
        TKorQuery o(*other);
        o.SQL << QStringLiteral("alter table t add tercero integer");
        o.ExecSQL();
        q.ParamByName(QStringLiteral("id"), 1);
        q.Open();
        QCOMPARE(q.GetFieldNames().size(), 3);
    }

    // A statement kept over a reconnection went with the old connection: it is
    // prepared and bound again on the new one.
    void keptStatementOutlivesReconnection()
    {
        // A connection of its own can be closed without harm to the shared one. It is declared
        // before the query that refers to it, so it is destroyed after it.
        DBConn db;
        TDBParameters p;
        // The alias leads to the same test database, so the rows stored by init are visible here.
        p.Alias = TestEnvironment::instance().alias();
        // Connect reports failure by its return value and lastError, not by raising.
        QVERIFY2(db.Connect(p), qPrintable(db.lastError()));
        TKorQuery q(db);
        q.SQL << QStringLiteral("select nombre from t where id = :id");
        q.ParamByName(QStringLiteral("id"), 1);
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), QStringLiteral("uno"));
        db.DeConnect();
        QVERIFY2(db.Connect(p), qPrintable(db.lastError()));
        // The text is the same as before the reconnection, so the query must not rely on the text
        // alone to decide that its prepared statement is still good.
        q.ParamByName(QStringLiteral("id"), 2);
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), QStringLiteral("dos"));
    }

    // A statement that fails for any reason but a stale plan is not run again:
    // each run leaves a trace even when it fails (PostgreSQL keeps what a
    // sequence gave out; SQLite's "or fail" keeps the rows before the failing one).
    void failingKeptStatementRunsOnce()
    {
        const bool postgresql = TestEnvironment::instance().engine() == norva::test::Engine::Postgresql;
        exec(QStringLiteral("create unique index tpx on t (id)"));
        TKorQuery q(*m_db);
        if (postgresql) {
            // A sequence is not a table, so it may still be there from an earlier run; the count
            // has to start at 1 again.
            exec(QStringLiteral("drop sequence if exists runs"));
            exec(QStringLiteral("create sequence runs"));
            q.SQL << QStringLiteral("insert into t (id, importe) values (:id, nextval('runs'))");
        } else {
            // Each run first adds the highest id plus 100 and then the bound id. The first run
            // stores 102 and 10; the second stores 202 and then fails on 1.
            q.SQL << QStringLiteral("insert or fail into t (id) select coalesce(max(id), 0) + 100 from t "
                                    "union all select :id");
        }
        q.ParamByName(QStringLiteral("id"), 10);
        q.ExecSQL();
        q.ParamByName(QStringLiteral("id"), 1); // the statement is kept; 1 is taken
        try {
            q.ExecSQL();
            QFAIL("a duplicate key was stored");
        } catch (const DbError &e) {
            QVERIFY(e.isConstraint());
        }
        if (postgresql) {
            TKorQuery s(*m_db);
            s.SQL << QStringLiteral("select nextval('runs') as n");
            s.Open();
            // The first insert took 1 and the failing one took 2, so the next is 3. A silent
            // second try would have used up 3 and given 4 here.
            QCOMPARE(s.FieldByName(QStringLiteral("n")).AsInteger(), 3);
        } else {
            // A second try would have added 302 and made it 6.
            QCOMPARE(count(QStringLiteral("t")), 5); // 1, 2, 10, 102 and 202
        }
    }

    void transactionRollsBackUnlessCommitted()
    {
        {
            // The block ends without commit, so the destructor rolls the insert back.
            Transaction tx(*m_db);
            exec(QStringLiteral("insert into t (id) values (20)"));
        }
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id = 20")), 0);
        {
            Transaction tx(*m_db);
            exec(QStringLiteral("insert into t (id) values (21)"));
            tx.commit();
        }
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("id = 21")), 1);
        // Autocommit is back after the transaction.
        exec(QStringLiteral("insert into t (id) values (22)"));
        // A second connection sees only what has been committed. Reading through m_db would find
        // row 22 even if a transaction were still open.
        auto other = TestEnvironment::instance().connect();
        TKorQuery q(*other);
        q.SQL << QStringLiteral("select id from t where id = 22");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
    }

    void proximoCodigo()
    {
        // The check stands for a number that cannot be stored: 3 is the maximum, so 4 is tried
        // first and refused.
        exec(QStringLiteral("create table codes (codigo integer, check (codigo <> 4))"));
        exec(QStringLiteral("insert into codes (codigo) values (3)"));
        TKorQuery q(*m_db);
        // 4 is refused by the table, so the next number is taken.
        QCOMPARE(q.ProximoCodigo(QStringLiteral("codes"), 0, QStringLiteral("codigo")), 5);
        // The call before stored its 5, so the maximum has moved and the next answer is 6. The
        // helper inserts the row as well as giving the number.
        QCOMPARE(q.ProximoCodigo(QStringLiteral("codes"), 0, QStringLiteral("codigo")), 6);
        // A number other than 0 is the one to start from, whatever the maximum is. 40 is free, so
        // it is taken as it is.
        QCOMPARE(q.ProximoCodigo(QStringLiteral("codes"), 40, QStringLiteral("codigo")), 40);
        QCOMPARE(count(QStringLiteral("codes"), QStringLiteral("codigo = 40")), 1);
        // A number made up without the maximum could collide with a stored one.
        try {
            q.ProximoCodigo(QStringLiteral("no_such_table"), 0, QStringLiteral("codigo"));
            QFAIL("a key was given without reading the maximum");
        } catch (const DbError &e) {
            QVERIFY(e.isMissingObject());
        }
    }

    // Only a constraint means that another writer took the number; any other
    // failure of the insert stands, though the next number would go in.
    void keyInsertRetriesOnlyAfterAConstraint_data()
    {
        QTest::addColumn<bool>("byName");
        // Both helpers have a retry loop, so each must show that it stops at the first failure of
        // another kind.
        QTest::newRow("ProximoCodigo") << false;
        QTest::newRow("ProximoCodigoNombre") << true;
    }
    void keyInsertRetriesOnlyAfterAConstraint()
    {
        QFETCH(bool, byName);
        exec(QStringLiteral("create table codes (codigo integer)"));
        exec(QStringLiteral("insert into codes (codigo) values (3)"));
        // 4 fails with an error that is no constraint.
        if (TestEnvironment::instance().engine() == norva::test::Engine::Postgresql) {
            // The function outlives the drop of the table, unlike the trigger, so the second data
            // row finds it there and has to replace it.
            exec(QStringLiteral("create or replace function refuse4() returns trigger as $$ begin "
                                "if new.codigo = 4 then raise exception 'refused'; end if; return new; "
                                "end $$ language plpgsql"));
            exec(QStringLiteral("create trigger refuse4 before insert on codes "
                                "for each row execute function refuse4()"));
        } else {
            // For 4 the sum is -9223372036854775808, whose absolute value does not fit in 64 bits,
            // so abs raises an overflow error. SQLite's raise(abort) would not do, as it is
            // reported as a constraint.
            exec(QStringLiteral("create trigger refuse4 before insert on codes when new.codigo = 4 "
                                "begin select abs(new.codigo - 4 - 9223372036854775807 - 1); end"));
        }
        TKorQuery q(*m_db);
        try {
            // The two helpers take their arguments in different orders: the number comes second in
            // ProximoCodigo and last in ProximoCodigoNombre.
            if (byName)
                q.ProximoCodigoNombre(QStringLiteral("codes"), QStringLiteral("codigo"), 0);
            else
                q.ProximoCodigo(QStringLiteral("codes"), 0, QStringLiteral("codigo"));
            QFAIL("a key was taken after a failure that is no constraint");
        } catch (const DbError &e) {
            QCOMPARE(int(e.kind()), int(DbErrorKind::Other));
        }
        // Only the 3 from the set-up is there. Going on after the refusal would have stored 5 and
        // made it 2.
        QCOMPARE(count(QStringLiteral("codes")), 1);
    }

    // The check refuses each number from 0 up, and each refusal is a constraint, the case in which
    // the helpers try the next number. The loop therefore needs a limit, after which it raises.
    void proximoCodigoGivesUp()
    {
        exec(QStringLiteral("create table never (codigo integer, check (codigo < 0))"));
        TKorQuery q(*m_db);
        QVERIFY_THROWS_EXCEPTION(DbError, q.ProximoCodigo(QStringLiteral("never"), 0, QStringLiteral("codigo")));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 q.ProximoCodigoNombre(QStringLiteral("never"), QStringLiteral("codigo"), 0));
    }

    void schemaHelpers()
    {
        TKorQuery q(*m_db);
        QVERIFY(q.verificar_campo_existencia(QStringLiteral("extra"), QStringLiteral("t"), TFieldType::ftString, 10));
        // The first call adds the column and this one finds it there; both answer true, so a
        // program can make the call at each start.
        QVERIFY(q.verificar_campo_existencia(QStringLiteral("extra"), QStringLiteral("t"), TFieldType::ftString, 10));
        // verificar_campo answers false for a column that is there already, where
        // verificar_campo_existencia answers true. The two cannot be swapped.
        QVERIFY(!q.verificar_campo(QStringLiteral("extra"), QStringLiteral("t"), TFieldType::ftString, 10));
        // There is no column definition to write for an unknown type, so no column is added.
        QVERIFY(!q.verificar_campo(QStringLiteral("other"), QStringLiteral("t"), TFieldType::ftUnknown, 10));
        QVERIFY(!q.verificar_campo(QStringLiteral("extra"), QStringLiteral("no_such_table"), TFieldType::ftString, 10));
        QVERIFY(!q.verificar_campo_existencia(QStringLiteral("extra"), QStringLiteral("no_such_table"),
                                              TFieldType::ftInteger, 0));
        QVERIFY(q.set_value_for_all(QStringLiteral("extra"), QStringLiteral("t"), QStringLiteral("a'b"),
                                    TFieldType::ftString));
        // The doubled quote is how SQL writes a'b, so both rows hold the value exactly as it was
        // given.
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("extra = 'a''b'")), 2);
        // A missing column gives false here instead of an exception; the next test shows that this
        // does not extend to a lost connection.
        QVERIFY(!q.set_value_for_all(QStringLiteral("no_such_column"), QStringLiteral("t"), QStringLiteral("1"),
                                     TFieldType::ftInteger));
    }

    // What the helpers answer is about the schema; a lost connection is never
    // read as a missing column, a taken key or a missing stamps table.
    void helpersRaiseOnALostConnection_data()
    {
        QTest::addColumn<QString>("helper");
        // The names serve both as row titles and as the key by which the test picks the call, so a
        // helper added here needs a branch there. Without one it falls into the last else and
        // tests Datos_Vigentes instead.
        for (const char *helper : {"verificar_campo", "verificar_campo_existencia", "set_value_for_all",
                                   "ProximoCodigo", "ProximoCodigoNombre", "Datos_Vigentes", "Seteo_Vigencia"})
            QTest::newRow(helper) << QString::fromLatin1(helper);
    }
    void helpersRaiseOnALostConnection()
    {
        QFETCH(QString, helper);
        auto lost = TestEnvironment::instance().connect();
        TKorQuery q(*lost);
        lost->DeConnect();
        const QString t = QStringLiteral("t");
        const QString c = QStringLiteral("extra");
        try {
            if (helper == QLatin1String("verificar_campo"))
                q.verificar_campo(c, t, TFieldType::ftString, 10);
            else if (helper == QLatin1String("verificar_campo_existencia"))
                q.verificar_campo_existencia(c, t, TFieldType::ftString, 10);
            else if (helper == QLatin1String("set_value_for_all"))
                q.set_value_for_all(c, t, QStringLiteral("x"), TFieldType::ftString);
            else if (helper == QLatin1String("ProximoCodigo"))
                q.ProximoCodigo(t, 0, QStringLiteral("id"));
            else if (helper == QLatin1String("ProximoCodigoNombre"))
                q.ProximoCodigoNombre(t, QStringLiteral("id"), 0);
            else if (helper == QLatin1String("Seteo_Vigencia"))
                q.Seteo_Vigencia(t);
            else {
                q.ValidarUpdate = true;
                q.Datos_Vigentes(t);
            }
            QFAIL("the helper answered on a closed connection");
        } catch (const DbError &e) {
            QVERIFY2(e.isLostConnection(), e.what());
        }
    }

    void changeStamps()
    {
        // The stamps are compared by time, so the clock is held still. With the real one, the
        // change could fall in the same moment as the first look.
        norva::test::ScopedFixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        TKorQuery reader(*m_db);
        reader.ValidarUpdate = true;
        // Datos_Vigentes answers whether what the caller has read is still up to date. At the
        // first look there is nothing to compare with, so the answer is false and the caller
        // reads.
        QVERIFY(!reader.Datos_Vigentes(QStringLiteral("T"))); // first look: remembered
        QVERIFY(reader.Datos_Vigentes(QStringLiteral("T")));  // nothing changed since

        clock.set(QDateTime(QDate(2026, 3, 1), QTime(10, 5)));
        TKorQuery writer(*m_db);
        writer.ValidarUpdate = true;
        writer.SQL << QStringLiteral("update t set importe = 3") << QStringLiteral("where id = 1");
        writer.ExecSQL();
        // The update at 10:05 is newer than the stamp remembered at 10:00, so the answer is false
        // once. That look remembers the new stamp, and the next one is true again.
        QVERIFY(!reader.Datos_Vigentes(QStringLiteral("T")));
        QVERIFY(reader.Datos_Vigentes(QStringLiteral("T")));
        QVERIFY(!reader.Datos_Vigentes(QString()));

        // Another reader finds the table made and its stamp stored.
        TKorQuery other(*m_db);
        other.ValidarUpdate = true;
        // What has been seen is remembered by each query for itself: the stamp is in the table
        // already, yet this reader's first answer is false.
        QVERIFY(!other.Datos_Vigentes(QStringLiteral("T")));
        QVERIFY(other.Datos_Vigentes(QStringLiteral("T")));
        // The change replaced the stamp of T instead of adding another row. The name is stored in
        // upper case although the update wrote t.
        QCOMPARE(count(QStringLiteral("TABLESUPDATE"), QStringLiteral("tabla = 'T'")), 1);
    }

    // With ValidarUpdate set, the writer also records a stamp. No reader has made the stamps table
    // yet, and that must not stop or undo the update itself.
    void statementsRunBeforeTheStampsTableExists()
    {
        TKorQuery writer(*m_db);
        writer.ValidarUpdate = true;
        writer.SQL << QStringLiteral("update t set importe = 3") << QStringLiteral("where id = 1");
        writer.ExecSQL();
        QCOMPARE(count(QStringLiteral("t"), QStringLiteral("importe = 3")), 1);
    }

    // Disconnect closes the result only: the connection, shared by every query
    // of the program, stays open.
    void disconnectClosesTheResultNotTheConnection()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id from t where id = :id");
        q.ParamByName(QStringLiteral("id"), 1);
        q.Open();
        q.Disconnect();
        QVERIFY(!q.Active());
        QVERIFY(q.Eof());
        QCOMPARE(q.RecordCount(), 0);
        // The parameters go with the result, as they do after Close.
        QVERIFY(q.Parameters().isEmpty());
        QVERIFY(m_db->IsConnected());
        TKorQuery other(*m_db);
        other.SQL << QStringLiteral("select id from t");
        other.Open();
        QCOMPARE(other.RecordCount(), 2);
        // The text was kept, so binding the id again is enough to run the query once more.
        q.ParamByName(QStringLiteral("id"), 2);
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    }

    // Fields are the values of the current row by position; a Fields taken
    // once follows the cursor and the next open, as the query's own.
    void fieldsFollowTheCurrentRow()
    {
        // This row has no nombre and no importe, which gives the view a null to show further down.
        exec(QStringLiteral("insert into t (id) values (3)"));
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id, nombre, importe from t") << QStringLiteral("order by id");
        q.Open();
        // Taken once and used to the end of the test: it holds no values of its own but looks at
        // the query each time.
        const TFields fields = q.Fields();
        QCOMPARE(fields.Count(), 3);
        QCOMPARE(fields[0].FieldName().toLower(), QStringLiteral("id"));
        QCOMPARE(fields[1].AsString(), QStringLiteral("uno"));
        QCOMPARE(fields[2].AsFloat(), 1.5);
        QCOMPARE(fields.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("uno"));
        q.Next();
        QCOMPARE(fields[0].AsInteger(), 2);
        QCOMPARE(fields[1].AsString(), QStringLiteral("dos"));
        q.Next();
        QVERIFY(fields[1].IsNull());
        QVERIFY(!fields[0].IsNull());
        // Three fields have the positions 0 to 2. A position beyond either end raises instead of
        // giving an empty field.
        QVERIFY_THROWS_EXCEPTION(DbError, fields[3]);
        QVERIFY_THROWS_EXCEPTION(DbError, fields[-1]);
        q.Next();
        QVERIFY(q.Eof());
        // Position 0 is valid, but at the end there is no row to read from.
        QVERIFY_THROWS_EXCEPTION(DbError, fields[0]);

        q.Close();
        q.SQL = QStringList{QStringLiteral("select nombre from t where id = 2")};
        q.Open();
        // The same view now shows the new select, with one column instead of three.
        QCOMPARE(fields.Count(), 1);
        QCOMPARE(fields[0].AsString(), QStringLiteral("dos"));
    }

    // The column definitions are there with or without rows, in the order of the select.
    void fieldDefsNameTheColumns_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("rows");
        QTest::newRow("rows") << "1=1" << 2;
        QTest::newRow("no rows") << "1=0" << 0;
    }
    void fieldDefsNameTheColumns()
    {
        QFETCH(QString, where);
        QFETCH(int, rows);
        TKorQuery q(*m_db);
        // Taken before the query has opened anything, so it is empty now and has to fill up by
        // itself after Open.
        const TFieldDefs defs = q.FieldDefs();
        QCOMPARE(defs.Count(), 0);
        q.SQL << QStringLiteral("select importe, id, nombre as apodo from t") << QStringLiteral("where ") + where;
        q.Open();
        QCOMPARE(q.RecordCount(), rows);
        QCOMPARE(defs.Count(), 3);
        const QStringList names{QStringLiteral("importe"), QStringLiteral("id"), QStringLiteral("apodo")};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(defs[i].Name.toLower(), names[i]);
            // FieldNo counts from 1 while the index counts from 0: importe is defs[0] with FieldNo
            // 1.
            QCOMPARE(defs[i].FieldNo, i + 1);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, defs[3]);
        q.Close();
        QCOMPARE(defs.Count(), 0);
    }

    // The data set is the query's result itself: walking one walks the other,
    // and it shows what the query opens next.
    void datasetIsTheQuerysOwnResult()
    {
        TKorQuery q(*m_db);
        q.SQL << QStringLiteral("select id, nombre from t") << QStringLiteral("order by id");
        q.Open();
        // Copying the data set object does not copy rows. It shares rows and cursor with the
        // query.
        TDataSet ds = q.Dataset();
        QVERIFY(ds.Active());
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.FieldDefs().Count(), 2);
        QStringList nombres;
        // First goes back to the start whatever the cursor's position, so the loop sees each row.
        // It moves the query's own cursor too, which stands at the end afterwards.
        for (ds.First(); !ds.Eof(); ds.Next())
            nombres << ds.Fields()[1].AsString();
        QCOMPARE(nombres, (QStringList{QStringLiteral("uno"), QStringLiteral("dos")}));
        QVERIFY(q.Eof());
        q.First();
        QCOMPARE(ds.FieldByName(QStringLiteral("id")).AsInteger(), 1);

        q.Close();
        q.SQL = QStringList{QStringLiteral("select nombre from t where id = 2")};
        q.Open();
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("nombre")).AsString(), QStringLiteral("dos"));
        // Closing from this side closes the query as well, so code that is handed a data set can
        // end its owner's result.
        ds.Close();
        QVERIFY(!q.Active());
        QVERIFY(ds.Eof());
    }

    // The copy keeps the rows as they were read: later changes of the table,
    // or of the source query, leave it alone.
    void copyToMemoryTable()
    {
        exec(QStringLiteral("insert into t (id) values (3)"));
        TKorQuery source(*m_db);
        source.SQL << QStringLiteral("select id, nombre from t") << QStringLiteral("order by id");
        source.Open();
        // The source stands on row 2 before the copy is made. The copy still has to take each row
        // from the first, and must leave the source's cursor where it was.
        source.Next();
        TKorQuery copy(*m_db);
        // The target holds another result with another column, which the copy has to replace
        // completely.
        copy.SQL << QStringLiteral("select importe from t");
        copy.Open();
        source.copio_a_memTable(copy);
        QVERIFY(copy.Active());
        QCOMPARE(copy.GetFieldNames(), source.GetFieldNames());
        QCOMPARE(copy.RecordCount(), 3);
        QCOMPARE(copy.FieldByName(QStringLiteral("nombre")).AsString(), QStringLiteral("uno"));
        QCOMPARE(source.FieldByName(QStringLiteral("id")).AsInteger(), 2);

        // With the table emptied and the source closed, the rows read below can come only from the
        // copy's own memory.
        exec(QStringLiteral("delete from t"));
        source.Close();
        copy.Next();
        copy.Next();
        QCOMPARE(copy.FieldByName(QStringLiteral("id")).AsInteger(), 3);
        QVERIFY(copy.FieldByName(QStringLiteral("nombre")).IsNull());
        copy.Next();
        QVERIFY(copy.Eof());

        // A closed source has nothing to copy. It raises before the target is touched, so the
        // target keeps its three rows.
        QVERIFY_THROWS_EXCEPTION(DbError, source.copio_a_memTable(copy));
        QCOMPARE(copy.RecordCount(), 3);
    }

    void explicitTransaction()
    {
        auto other = TestEnvironment::instance().connect();
        m_db->BeginTransaction();
        QVERIFY(m_db->inTransaction());
        // Transactions do not nest. The refused second call leaves the first one open, and the
        // insert below still belongs to it.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->BeginTransaction());
        exec(QStringLiteral("insert into t (id) values (30)"));
        // EndTransaction commits: the other connection finds row 30 afterwards.
        m_db->EndTransaction();
        QVERIFY(!m_db->inTransaction());
        m_db->EndTransaction(); // none open: nothing to do
        TKorQuery q(*other);
        q.SQL << QStringLiteral("select id from t where id = 30");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
    }

    // These helpers only write pieces of SQL in the dialect named by Driver, so dialects can be
    // tested without a database of that kind.
    void dialectHelpers_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("emptyQuoted");
        QTest::addColumn<QString>("dateOnly");
        QTest::addColumn<QString>("withTime");
        QTest::addColumn<QString>("boolTrue");
        QTest::addColumn<QString>("doubleDef");
        QTest::newRow("none") << "" << "''" << "" << "" << "" << "DOUBLE PRECISION";
        // Dates are day numbers counted from 30 December 1899: 1 March 2024 is day 45352, and noon
        // adds half a day. An empty text is written as a blank between quotes, unlike in the other
        // rows.
        QTest::newRow("access") << "ACCESS" << "' '" << "45352.0000000000" << "45352.5000000000" << "-1"
                                << "DOUBLE";
        // The month comes first, so 03/01 is 1 March. A time of midnight is left out and the date
        // stands alone.
        QTest::newRow("sqlserver") << "SQLSERVER" << "''" << "'03/01/2024'" << "'03/01/2024 12:00:00'" << "'T'"
                                   << "DOUBLE PRECISION";
        // The year comes first, and the time is written even at midnight.
        QTest::newRow("mysql") << "MYSQL" << "''" << "'2024-03-01 00:00:00'" << "'2024-03-01 12:00:00'" << "'T'"
                               << "DOUBLE PRECISION";
        // The day comes first and the year has two digits, so the same date reads 01/03/24.
        QTest::newRow("oracle") << "ORACLE" << "''" << "'01/03/24'" << "'01/03/24 12:00:00'" << "'T'"
                                << "DOUBLE PRECISION";
        QTest::newRow("default") << "DEFAULT" << "''" << "" << "" << "TRUE" << "DOUBLE PRECISION";
    }
    void dialectHelpers()
    {
        QFETCH(QString, driver);
        TKorQuery q(*m_db);
        // Set on a query that already has its connection: it changes the text the helpers give,
        // while the connection stays the same.
        q.Driver = driver;
        QTEST(q.StrQuoted(QString()), "emptyQuoted");
        // A quote inside the text is doubled in each dialect, since a single one would end the
        // literal early.
        QCOMPARE(q.StrQuoted(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
        QTEST(q.fecha_sql(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), "dateOnly");
        QTEST(q.fecha_sql(QDateTime(QDate(2024, 3, 1), QTime(12, 0))), "withTime");
        QTEST(q.bool_sql(true), "boolTrue");
        QTEST(q.DoubleDef(), "doubleDef");
    }

    // The result has six decimals and no thousands separator, even for a whole value: 1234.5
    // becomes 1234.500000.
    void floatToStr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.000000";
        QTest::newRow("plain") << 1234.5 << "1234.500000";
        QTest::newRow("negative") << -0.125 << "-0.125000";
    }
    void floatToStr()
    {
        QFETCH(double, value);
        QTEST(TKorQuery::FloatToStr(value), "text");
    }
};

NORVA_DB_TEST_MAIN(KorQueryTest)
#include "kor_query_test.moc"
