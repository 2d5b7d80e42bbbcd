/*
 * Runs DBConn and TKorQuery against a fake https service and checks both sides of the exchange:
 * the request that is posted and what is made of the answer. A test queues its answers in m_fake
 * before the call that needs them; the connect takes the first one and is the first recorded
 * request, so a test that opens one query counts two. Failures surface as DbError, while a connect
 * the service refuses just answers false. The tests of the request text alone fill a TDBRequest
 * and need no service.
 */
#include "fakes/fake_http_server.h"
#include "fakes/fake_remote_data.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <common/db/db_conn.h>
#include <common/db/db_error.h>
#include <common/db/db_request.h>
#include <common/db/kor_query.h>
#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>

#include <memory>

using namespace norva;
using namespace norva::common;
using test::FakeRemoteData;
using test::RemoteColumn;
using test::RemoteTableAnswer;
using test::RemoteValue;

namespace {

// Where init() and openAnswersThatRaise write the answer limit. Its last part is the name given to
// setProgramName in initTestCase.
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");

// The text between an element's tags in a request document.
QByteArray elementOf(const QByteArray &document, const QByteArray &name)
{
    const QByteArray open = "<" + name + ">";
    // The first opening and the first closing tag are taken, so the result holds only for an
    // element that occurs once in the document.
    const qsizetype from = document.indexOf(open);
    const qsizetype to = document.indexOf("</" + name + ">");
    // For <Query>ab</Query>, from is 0, to is 9 and the opening tag has 7 characters, which leaves
    // 2 to copy. A missing tag gives an empty array, the same as an element without text.
    return from < 0 || to < 0 ? QByteArray() : document.mid(from + open.size(), to - from - open.size());
}

// The defaults are the values connectAnswers expects back from the fake, so a change here must be
// made there too.
TDBParameters remoteParameters(const QString &alias = QStringLiteral("REMOTO"),
                               const QString &user = QStringLiteral("operador"),
                               const QString &password = QStringLiteral("clave"))
{
    TDBParameters p;
    p.Alias = alias;
    p.Username = user;
    p.Password = password;
    p.Tipo = TDBAccess::BdWebData;
    return p;
}

// A row is a list of named values and is not checked against the single column declared:
// repeatedOpenRebuildsColumns relies on this to send a value for a column the answer does not
// have.
RemoteTableAnswer oneColumn(const QString &name, const QString &type, const QString &size,
                            const QList<QList<RemoteValue>> &rows)
{
    RemoteTableAnswer answer;
    answer.columns = {RemoteColumn{name, type, size}};
    answer.rows = rows;
    return answer;
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills the table of the
// slot named without it, which then runs once for each row.
class DbRequestTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_fake and therefore destroyed after it, as members go in reverse order:
    // curl stays initialised for as long as the fake exists.
    std::unique_ptr<CurlGlobal> m_curl;
    // One fake serves all the tests. QtTest calls init() before every data row, so each row starts
    // with no recorded requests and the exact counts below hold.
    std::unique_ptr<FakeRemoteData> m_fake;

    // A connection on the fake service; the connect is the fake's first request.
    std::unique_ptr<DBConn> connected()
    {
        auto db = std::make_unique<DBConn>();
        m_fake->enqueue(test::remoteConnectAnswer(QStringLiteral("0")));
        // QVERIFY leaves by a plain return, which a function with a result cannot use. A refused
        // connect is therefore given back as null, and the caller has to check the pointer before
        // using it.
        if (!db->Connect(remoteParameters()))
            return nullptr;
        return db;
    }

private Q_SLOTS:
    void initTestCase()
    {
        setProgramName(QStringLiteral("NORVA"));
        m_curl = std::make_unique<CurlGlobal>();
        // libcurl takes a proxy from variables such as https_proxy; with one set, the requests
        // could go to the proxy and not to the fake.
        test::clearProxyEnvironment();
        m_fake = std::make_unique<FakeRemoteData>();
        QVERIFY(m_fake->isRunning());
        // From here on a new DBConn starts with the fake's address as its Host, which
        // connectAnswers checks. Tests that set Host themselves override it.
        m_fake->use();
    }

    void init()
    {
        m_fake->clear();
        // openAnswersThatRaise lowers this limit to 2048 for one row. Without the reset the small
        // limit would stay in force for the tests that follow.
        RegistryStore().writeInt(kUserKey, kMaxAnswerValue.toString(), kDefaultMaxAnswer);
    }

    void requestDocument_data()
    {
        // The action travels as an int and is cast back in the test, so the table needs no
        // metatype for the enum.
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("connect") << int(TDBAction::DbConnect) << QByteArray("CONNECT");
        QTest::newRow("open") << int(TDBAction::DbActive) << QByteArray("ACTIVE");
        QTest::newRow("statement") << int(TDBAction::DbExecSql) << QByteArray("EXECSQL");
    }
    void requestDocument()
    {
        QFETCH(int, action);
        QFETCH(QByteArray, name);
        TDBRequest request;
        request.Alias = QStringLiteral("DATOS");
        request.UserName = QStringLiteral("ana");
        request.Password = QStringLiteral("s3creto");
        request.Query = QStringList{QStringLiteral("select id"), QStringLiteral("from t")};
        // The buffer starts with text in it, so the exact comparison below also shows that
        // CreateRequest replaces its content and does not append.
        QByteArray ms = "left over";
        request.CreateRequest(TDBAction(action), ms);
        // The whole document is compared, which fixes the order of the elements and the CR LF
        // after each line. Both query lines get their own %0D%0A, the last one included, and the
        // blanks inside them become plus signs.
        QCOMPARE(ms, "<xml>\r\n<Alias>DATOS</Alias>\r\n<Username>ana</Username>\r\n<Password>s3creto</Password>\r\n"
                     "<Action>" + name + "</Action>\r\n<Query>select+id%0D%0Afrom+t%0D%0A</Query>\r\n</xml>\r\n");
    }

    // The SQL reaches the service as the service reads it: entities
    // first, then the code page, then a form value.
    void queryEncoding_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("encoded");
        // Traced: the dollar becomes &#036; and then & goes as %26, # as %23 and ; as %3B, giving
        // a%26%23036%3Bb. The line end %0D%0A follows. In the other order the entity's own
        // characters would reach the form value unencoded.
        QTest::newRow("dollar as its entity") << "a$b" << QByteArray("a%26%23036%3Bb%0D%0A");
        // A blank is sent as a plus, so a real plus has to go as %2B or it would be read back as a
        // blank.
        QTest::newRow("blank and plus") << "1 + 1" << QByteArray("1+%2B+1%0D%0A");
        // Markup characters are not turned into entities here; the percent encoding alone keeps
        // them from being read as part of the XML document.
        QTest::newRow("markup and percent") << "<&%>" << QByteArray("%3C%26%25%3E%0D%0A");
        // The letter is number 241 and goes as an entity although a single octet could hold it.
        QTest::newRow("latin letter as its entity") << QString::fromUtf8("año") << QByteArray("a%26%23241%3Bo%0D%0A");
        // Unlike the letter above, the euro sign goes as one octet, hexadecimal 80, and not as an
        // entity with its Unicode number.
        QTest::newRow("code page letter as its octet") << QString::fromUtf8("€") << QByteArray("%80%0D%0A");
        // Omega is code point 937. The emoji is 128512, which QString holds as two UTF-16 units:
        // they must be joined into one entity, as two entities of half a character each would mean
        // nothing.
        QTest::newRow("outside the code page as its entity")
            << QString::fromUtf8("Ω😀") << QByteArray("%26%23937%3B%26%23128512%3B%0D%0A");
    }
    void queryEncoding()
    {
        QFETCH(QString, sql);
        TDBRequest request;
        request.Query = QStringList{sql};
        QByteArray ms;
        request.CreateRequest(TDBAction::DbExecSql, ms);
        QTEST(elementOf(ms, "Query"), "encoded");
    }

    // Alias, user and password are escaped: the service reads back what was
    // given, and no value can add or change an element of the request.
    void credentialsAreEscaped_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("password with <") << "REMOTO" << "ana" << "a<b";
        // Written in as it stands, this value would end the Password element and add a second
        // Action. The test therefore expects it back unchanged as the password, and a single
        // Action in the body.
        QTest::newRow("password closing its element")
            << "REMOTO" << "ana" << "x</Password><Action>EXECSQL</Action><Password>";
        QTest::newRow("alias with & and quotes") << "A&B \"C\" 'D'" << "ana" << "p";
        // The outer blanks are part of the user name and must come back, so neither side may trim
        // it.
        QTest::newRow("user with > and blanks") << "REMOTO" << " a>b " << "p";
        // An XML parser turns a bare CR LF into LF, so this password only comes back whole if its
        // CR is sent as a character reference.
        QTest::newRow("password with a line break and a tab") << "REMOTO" << "ana" << "a\r\nb\tc";
        // Two-byte letters, the euro sign and a character beyond 16 bits: all have to come back
        // exact from a body that holds nothing but ASCII.
        QTest::newRow("letters outside ASCII") << QString::fromUtf8("DATOS_ñ") << QString::fromUtf8("José")
                                               << QString::fromUtf8("€Ω😀");
    }
    void credentialsAreEscaped()
    {
        QFETCH(QString, alias);
        QFETCH(QString, user);
        QFETCH(QString, password);
        DBConn db;
        m_fake->enqueue(test::remoteConnectAnswer(QStringLiteral("0")));
        QVERIFY(db.Connect(remoteParameters(alias, user, password)));
        const QList<test::RemoteDataRequest> requests = m_fake->requests();
        // Checked before first() is called, which needs a list that is not empty.
        QCOMPARE(requests.size(), 1);
        const test::RemoteDataRequest &r = requests.first();
        QVERIFY(r.wellFormed);
        // The whole request is ASCII: no code page can misread it.
        for (char c : r.body)
            QVERIFY(uchar(c) < 0x80);
        QCOMPARE(r.root, QStringLiteral("xml"));
        QCOMPARE(r.alias, alias);
        QCOMPARE(r.userName, user);
        QCOMPARE(r.password, password);
        QCOMPARE(r.action, QStringLiteral("CONNECT"));
        // Counted in the raw body, because the parsed request holds one action and could not show
        // a second element.
        QCOMPARE(r.body.count("<Action>"), 1);
    }

    void controlCharacterInPasswordIsNotSent()
    {
        DBConn db;
        // XML 1.0 has no way to write the character U+0001, not even as a reference, so escaping
        // cannot help and the connect must raise. The empty request list shows that this happens
        // before anything is posted.
        QVERIFY_THROWS_EXCEPTION(DbError, db.Connect(remoteParameters(QStringLiteral("R"), QStringLiteral("u"),
                                                                      QStringLiteral("a\x01"))));
        QVERIFY(m_fake->requests().isEmpty());
    }

    // The request carries the database password: any address but an https
    // one raises before anything is sent.
    void onlyHttps_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("toPlainServer");
        // The host is left empty because the plain server's address is only known once the test
        // has started it.
        QTest::newRow("http") << "" << true;
        // A bare path, with neither scheme nor host in front.
        QTest::newRow("no SERVIDOR setting") << "/ws/wsdata.exe" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/ws/wsdata.exe" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // The right scheme is not enough: an address that names no host is refused as well.
        QTest::newRow("https without host") << "https:///ws/wsdata.exe" << false;
    }
    void onlyHttps()
    {
        QFETCH(QString, host);
        QFETCH(bool, toPlainServer);
        test::FakeHttpServer plain;
        // The plain server would accept the connect, so when Connect raises, the cause is the
        // address and not a bad answer.
        plain.setDefaultAnswer(test::ScriptedAnswer{200, test::remoteConnectAnswer(QStringLiteral("0")),
                                                    QStringLiteral("text/xml"), 0});
        DBConn db;
        db.Host = toPlainServer ? plain.baseUrl() + QStringLiteral("/ws/wsdata.exe") : host;
        QVERIFY_THROWS_EXCEPTION(DbError, db.Connect(remoteParameters()));
        QVERIFY(!db.IsConnected());
        // Both servers are checked: the plain one would show a request sent to the http address,
        // the fake one a fall back to the address in the settings.
        QVERIFY(plain.requests().isEmpty());
        QVERIFY(m_fake->requests().isEmpty());
    }

    void connectAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("outcome"); // 1 connected, 0 refused, -1 raises
        QTest::newRow("Error 0") << 200 << test::remoteConnectAnswer(QStringLiteral("0")) << 1;
        // An answer without the element, or with an empty one as in the next row, counts as
        // success just like a 0.
        QTest::newRow("no Error") << 200 << test::remoteConnectAnswer(QString()) << 1;
        QTest::newRow("empty Error") << 200 << QByteArray("<R><Error/></R>") << 1;
        // The element's name is matched without regard to case, and the blanks around the number
        // are ignored.
        QTest::newRow("Error found without case") << 200 << QByteArray("<R><ERROR> 0 </ERROR></R>") << 1;
        QTest::newRow("declaration and blanks") << 200 << QByteArray("<?xml version=\"1.0\"?>\n<R>\n <Error>0</Error>\n</R>\n")
                                                << 1;
        // A number other than 0, negative ones included, is the service's own refusal: Connect
        // answers false and lastError() mentions it. Raising is kept for answers that cannot be
        // understood.
        QTest::newRow("Error 3") << 200 << test::remoteConnectAnswer(QStringLiteral("3")) << 0;
        QTest::newRow("Error -1") << 200 << test::remoteConnectAnswer(QStringLiteral("-1")) << 0;
        QTest::newRow("Error not a number") << 200 << test::remoteConnectAnswer(QStringLiteral("x")) << -1;
        // The text must be a number from end to end, so "0a" is not taken as 0. Integer columns
        // are read more loosely: there "12a" gives 12.
        QTest::newRow("Error with a tail") << 200 << test::remoteConnectAnswer(QStringLiteral("0a")) << -1;
        // The text inside is 0, but it belongs to a nested element, so the answer is not read as a
        // success.
        QTest::newRow("Error holding elements") << 200 << QByteArray("<R><Error><Code>0</Code></Error></R>") << -1;
        // The body is a good one in this row and in the one with status 201, so the status alone
        // makes them raise: nothing but 200 is accepted.
        QTest::newRow("status 500") << 500 << test::remoteConnectAnswer(QStringLiteral("0")) << -1;
        QTest::newRow("status 404") << 404 << QByteArray("not found") << -1;
        QTest::newRow("status 201") << 201 << test::remoteConnectAnswer(QStringLiteral("0")) << -1;
        QTest::newRow("empty answer") << 200 << QByteArray() << -1;
        QTest::newRow("not XML") << 200 << QByteArray("OK") << -1;
        // Error 0 can be read before the text breaks off, yet the missing end of the root element
        // makes the whole answer invalid.
        QTest::newRow("cut short") << 200 << QByteArray("<R><Error>0</Error>") << -1;
        // Expanded, the entity would give 0 and count as a success. An answer that declares
        // entities is refused whatever they stand for.
        QTest::newRow("internal entity")
            << 200 << QByteArray("<!DOCTYPE R [<!ENTITY e \"0\">]><R><Error>&e;</Error></R>") << -1;
        QTest::newRow("external entity")
            << 200 << QByteArray("<!DOCTYPE R [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><R><Error>&e;</Error></R>")
            << -1;
    }
    void connectAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, outcome);
        m_fake->enqueue(answer, status);
        // The address comes from the SERVIDOR setting.
        DBConn db;
        QCOMPARE(db.Host, m_fake->host());
        if (outcome < 0) {
            QVERIFY_THROWS_EXCEPTION(DbError, db.Connect(remoteParameters()));
            QVERIFY(!db.IsConnected());
        } else {
            // A refusal is a plain false and leaves the object not connected; a DbError here would
            // fail the test.
            QCOMPARE(db.Connect(remoteParameters()), outcome == 1);
            QCOMPARE(db.IsConnected(), outcome == 1);
            if (outcome == 0)
                QVERIFY(db.lastError().contains(QStringLiteral("Error")));
        }
        const QList<test::RemoteDataRequest> requests = m_fake->requests();
        // One request in every row, the failing ones included: a connect that fails is not tried
        // again.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, QStringLiteral("/ws/wsdata.exe"));
        QCOMPARE(requests.first().action, QStringLiteral("CONNECT"));
        QCOMPARE(requests.first().alias, QStringLiteral("REMOTO"));
        QCOMPARE(requests.first().userName, QStringLiteral("operador"));
        QCOMPARE(requests.first().password, QStringLiteral("clave"));
    }

    // Each value is read by its column's type and kept as the local queries give it.
    void openReadsEachType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QString>("text");
        // The declared size cuts the text: 5 keeps "abcde" out of eight characters. Two rows
        // below, a size of 0 means no limit.
        QTest::newRow("text cut to its size") << "ftString" << "5" << "abcdefgh" << false << "abcde";
        QTest::newRow("text trimmed") << "ftString" << "20" << "  uno dos  " << false << "uno dos";
        QTest::newRow("text of size 0 kept whole") << "ftString" << "0" << "abcdefgh" << false << "abcdefgh";
        QTest::newRow("small integer") << "ftSmallint" << "0" << "42 " << false << "42";
        // Reading stops at the first character that is no part of a number, which also covers the
        // blank after 42 in the row above.
        QTest::newRow("integer, leading number") << "ftInteger" << "0" << "12a" << false << "12";
        // An integer without digits becomes 0 and is not null, whereas an empty date below is
        // null.
        QTest::newRow("integer, none") << "ftInteger" << "0" << "" << false << "0";
        QTest::newRow("word") << "ftWord" << "0" << "65535" << false << "65535";
        QTest::newRow("real") << "ftFloat" << "0" << "3.75" << false << "3.75";
        // The exponent is applied and the value is given as plain digits: -1.5e3 reads -1500.
        QTest::newRow("real with exponent") << "ftFloat" << "0" << "-1.5e3" << false << "-1500";
        QTest::newRow("currency") << "ftCurrency" << "0" << "1234.5" << false << "1234.5";
        QTest::newRow("date") << "ftDate" << "0" << "20240307" << false << "2024-03-07";
        // The first ten characters are "20240307T1", and the date is still read from them; the
        // time of day is dropped.
        QTest::newRow("date, first ten characters") << "ftDate" << "0" << "20240307T10:00:00" << false << "2024-03-07";
        QTest::newRow("date, none") << "ftDate" << "0" << "" << true << "";
        // Month 13 and day 99 make no date. The value becomes null and the open goes on without
        // raising.
        QTest::newRow("date, not a date") << "ftDate" << "0" << "20241399" << true << "";
        // A time column is sent a date here and reads midnight, not null.
        QTest::newRow("time") << "ftTime" << "0" << "20240307" << false << "00:00:00";
        QTest::newRow("date and time") << "ftDateTime" << "0" << "20240307" << false << "2024-03-07 00:00:00";
        QTest::newRow("date and time, none") << "ftDateTime" << "0" << "x" << true << "";
        // A type the client does not know is no error: the value is read as text and trimmed.
        QTest::newRow("unknown type as text") << "ftBlob" << "0" << " xyz " << false << "xyz";
    }
    void openReadsEachType()
    {
        QFETCH(QString, type);
        QFETCH(QString, size);
        QFETCH(QString, value);
        QFETCH(bool, isNull);
        QFETCH(QString, text);
        auto db = connected();
        QVERIFY(db);
        m_fake->enqueue(oneColumn(QStringLiteral("valor"), type, size,
                                  {{RemoteValue{QStringLiteral("valor"), value}}})
                            .xml());
        TKorQuery q(*db);
        q.SQL << QStringLiteral("select valor from t");
        q.Open();
        QVERIFY(q.Active());
        QCOMPARE(q.RecordCount(), 1);
        // Asked for in capitals while the answer names it in small letters: fields are found
        // without regard to case.
        QCOMPARE(q.FieldByName(QStringLiteral("VALOR")).IsNull(), isNull);
        QCOMPARE(q.FieldByName(QStringLiteral("valor")).AsString(), text);
        // The connect is the first request and the open the second, so last() is the one that
        // carries the SQL.
        const test::RemoteDataRequest sent = m_fake->requests().last();
        QCOMPARE(sent.action, QStringLiteral("ACTIVE"));
        // The SQL comes back with the line end that was added to its only line.
        QCOMPARE(sent.sql(), QStringLiteral("select valor from t\r\n"));
        QCOMPARE(sent.password, QStringLiteral("clave"));
    }

    void openWalksRows()
    {
        auto db = connected();
        QVERIFY(db);
        RemoteTableAnswer answer;
        // The columns come from this declaration, not from the rows, and GetFieldNames gives them
        // in this order.
        answer.columns = {{QStringLiteral("id"), QStringLiteral("ftInteger"), QStringLiteral("0")},
                          {QStringLiteral("nombre"), QStringLiteral("ftString"), QStringLiteral("40")}};
        answer.rows = {
            {{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("nombre"), QStringLiteral("uno")}},
            // Names match without case, a value for no column is left out,
            // and a column the row does not name stays empty.
            {{QStringLiteral("ID"), QStringLiteral("2")}, {QStringLiteral("fantasma"), QStringLiteral("x")}},
        };
        m_fake->enqueue(answer.xml());
        TKorQuery q(*db);
        q.SQL << QStringLiteral("select id, nombre from t");
        q.Open();
        QCOMPARE(q.GetFieldNames(), (QStringList{QStringLiteral("id"), QStringLiteral("nombre")}));
        QCOMPARE(q.RecordCount(), 2);
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("nombre")).AsString(), QStringLiteral("uno"));
        // Open leaves the query on the first row, so one Next reaches the second. Eof turns true
        // only after the Next that goes past the last row.
        q.Next();
        QVERIFY(!q.Eof());
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
        // The second row names no value for this column. It must be null and not keep "uno" from
        // the row before.
        QVERIFY(q.FieldByName(QStringLiteral("nombre")).IsNull());
        // The row carried a value under this name, but the answer declares no such column, so
        // asking for it raises.
        QVERIFY_THROWS_EXCEPTION(DbError, q.FieldByName(QStringLiteral("fantasma")));
        q.Next();
        QVERIFY(q.Eof());
    }

    void fieldsWithoutDataGiveAnOpenEmptyTable()
    {
        auto db = connected();
        QVERIFY(db);
        RemoteTableAnswer answer = oneColumn(QStringLiteral("id"), QStringLiteral("ftInteger"), QStringLiteral("0"), {});
        // Columns without data are a valid empty result. The reverse, data without columns, is an
        // error in openAnswersThatRaise.
        answer.hasData = false;
        m_fake->enqueue(answer.xml());
        TKorQuery q(*db);
        q.SQL << QStringLiteral("select id from t where 1=0");
        q.Open();
        QVERIFY(q.Active());
        QVERIFY(q.Eof());
        QCOMPARE(q.RecordCount(), 0);
        QCOMPARE(q.GetFieldNames(), QStringList{QStringLiteral("id")});
    }

    void repeatedOpenRebuildsColumns()
    {
        auto db = connected();
        QVERIFY(db);
        RemoteTableAnswer first;
        first.columns = {{QStringLiteral("a"), QStringLiteral("ftString"), QStringLiteral("5")},
                         {QStringLiteral("b"), QStringLiteral("ftInteger"), QStringLiteral("0")}};
        first.rows = {{{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("1")}}};
        // Both answers are queued before the first open; each open takes one, in this order.
        m_fake->enqueue(first.xml());
        // The second answer names the first one's column "a" with another type.
        m_fake->enqueue(oneColumn(QStringLiteral("c"), QStringLiteral("ftDate"), QStringLiteral("0"),
                                  {{RemoteValue{QStringLiteral("c"), QStringLiteral("20240101")},
                                    RemoteValue{QStringLiteral("a"), QStringLiteral("y")}}})
                            .xml());
        TKorQuery q(*db);
        q.SQL << QStringLiteral("select a, b from t");
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("b")).AsInteger(), 1);
        q.Close();
        // Lines are appended to SQL, so without clear() the second request would carry both
        // statements.
        q.SQL.clear();
        q.SQL << QStringLiteral("select c from u");
        q.Open();
        QCOMPARE(q.GetFieldNames(), QStringList{QStringLiteral("c")});
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("c")).AsString(), QStringLiteral("2024-01-01"));
        // Column "a" must be gone after the second open, even though the new answer still holds a
        // value under that name.
        QVERIFY_THROWS_EXCEPTION(DbError, q.FieldByName(QStringLiteral("a")));
    }

    // An answer that is not an open's answer raises; the query is left closed and empty.
    void openAnswersThatRaise_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("maxAnswer"); // 0: the default
        // A complete answer with one row. Used with a bad status or a low limit, it leaves just
        // that one thing for the open to fail on.
        const QByteArray good = oneColumn(QStringLiteral("id"), QStringLiteral("ftInteger"), QStringLiteral("0"),
                                          {{RemoteValue{QStringLiteral("id"), QStringLiteral("1")}}})
                                    .xml();
        QTest::newRow("status 500") << 500 << good << 0;
        QTest::newRow("status 404") << 404 << QByteArray("not here") << 0;
        QTest::newRow("empty answer") << 200 << QByteArray() << 0;
        QTest::newRow("not XML") << 200 << QByteArray("id;1") << 0;
        QTest::newRow("no Fields") << 200 << QByteArray("<R><Data><Row/></Data></R>") << 0;
        QTest::newRow("column without name")
            << 200 << QByteArray("<R><Fields><F><FieldType>ftString</FieldType></F></Fields></R>") << 0;
        // Names are compared without case, so "a" and "A" are one name given twice, and
        // FieldByName could not tell the columns apart.
        QTest::newRow("column named twice")
            << 200
            << QByteArray("<R><Fields><F><FieldName>a</FieldName></F><F><FieldName>A</FieldName></F></Fields></R>")
            << 0;
        // Entity a has 10 characters, b is ten times a and c ten times b, so the short reference
        // in the value stands for 1000 characters. The rest is a proper answer, so only the
        // declarations can make it raise.
        QTest::newRow("entities declared in a DTD")
            << 200
            << QByteArray("<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                          "<R><Fields><F><FieldName>v</FieldName><FieldType>ftString</FieldType></F></Fields>"
                          "<Data><Row><V><FieldName>v</FieldName><FieldValue>&c;</FieldValue></V></Row></Data></R>")
            << 0;
        QTest::newRow("external entity")
            << 200
            << QByteArray("<!DOCTYPE R SYSTEM \"https://127.0.0.1:1/x.dtd\"><R><Fields/></R>") << 0;
        // Blanks after the root element are allowed in XML, so this answer is well formed. The
        // 4096 added blanks alone take it past the 2048 limit.
        QTest::newRow("over the answer limit") << 200 << good + QByteArray(4096, ' ') << 2048;
    }
    void openAnswersThatRaise()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, maxAnswer);
        // Written before connecting, so the limit is already set for the connect and for the first
        // open, whose short answers have to fit in it.
        if (maxAnswer > 0)
            RegistryStore().writeInt(kUserKey, kMaxAnswerValue.toString(), maxAnswer);
        auto db = connected();
        QVERIFY(db);
        TKorQuery q(*db);
        // A good open comes first, so that the query has a column and a row to lose when the
        // second open fails.
        m_fake->enqueue(oneColumn(QStringLiteral("id"), QStringLiteral("ftInteger"), QStringLiteral("0"),
                                  {{RemoteValue{QStringLiteral("id"), QStringLiteral("7")}}})
                            .xml());
        q.SQL << QStringLiteral("select id from t");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);

        m_fake->enqueue(answer, status);
        // Open is called again without a Close and still posts. After the failure the query must
        // not show the rows of the earlier answer as if they were new.
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        QVERIFY(!q.Active());
        QCOMPARE(q.RecordCount(), 0);
        QVERIFY(q.GetFieldNames().isEmpty());
        // The connect, the good open and the failed one: a bad answer does not lead to a second
        // attempt.
        QCOMPARE(m_fake->requests().size(), 3);
    }

    void execSqlPostsTheStatementAndAnswersItsText()
    {
        auto db = connected();
        QVERIFY(db);
        m_fake->enqueue("<R>3 filas</R>");
        TKorQuery q(*db);
        q.SQL << QStringLiteral("update t set precio = :precio, nota = :nota, baja = :baja")
              << QStringLiteral("where id = :id and marca = ':id'");
        q.ParamByName(QStringLiteral("precio"), 2.5);
        // The apostrophe must be doubled to stay inside the literal, which also keeps the
        // semicolon and the words after it as text.
        q.ParamByName(QStringLiteral("nota"), QStringLiteral("O'Brien $5; drop table t"));
        // A typed variant without a value is null and is written as NULL. QVariant(QString()) is
        // not null, and the literals test expects '' for it.
        q.ParamByName(QStringLiteral("baja"), QVariant(QMetaType(QMetaType::QString)));
        q.ParamByName(QStringLiteral("id"), 5);
        // The body is handed back as it came, tags included; ExecSQL does not take it apart.
        QCOMPARE(q.ExecSQL(), QStringLiteral("<R>3 filas</R>"));
        const test::RemoteDataRequest sent = m_fake->requests().last();
        QCOMPARE(sent.action, QStringLiteral("EXECSQL"));
        // Values are written in as literals; a marker inside quotes is text.
        QCOMPARE(sent.sql(), QStringLiteral("update t set precio = 2.5, nota = 'O''Brien &#036;5; drop table t', "
                                            "baja = NULL\r\nwhere id = 5 and marca = ':id'\r\n"));
        // sql() undoes the form encoding but leaves the entity as it is, so the raw body is
        // searched to see that the entity itself was encoded.
        QVERIFY(sent.body.contains("%26%23036%3B5"));
    }

    void execSqlRaisesOnAFailedPost_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // The same body with status 200 is accepted in the literals test, so here the status
        // decides.
        QTest::newRow("status 500") << 500 << QByteArray("<R/>");
        QTest::newRow("empty answer") << 200 << QByteArray();
    }
    void execSqlRaisesOnAFailedPost()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        auto db = connected();
        QVERIFY(db);
        m_fake->enqueue(answer, status);
        TKorQuery q(*db);
        q.SQL << QStringLiteral("delete from t where id = 1");
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
    }

    // Refused here, as on a local database: nothing reaches the service.
    void updateWithoutWhereIsNotSent()
    {
        auto db = connected();
        QVERIFY(db);
        // Has to exist before ExecSQL runs, to catch the message the refusal shows.
        test::ScopedRecordingPresenter recorder;
        TKorQuery q(*db);
        q.SQL << QStringLiteral("update t set a = 1");
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
        QCOMPARE(m_fake->requests().size(), 1);
        // The refusal is both shown to the user, once, and raised to the caller.
        QCOMPARE(recorder->texts(test::PresenterCall::Kind::SystemError).size(), 1);
    }

    void literals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("literal");
        QTest::newRow("integer") << QVariant(-12) << "" << "-12";
        // 2 to the 40th power does not fit in 32 bits, so a literal made through an int would lose
        // it.
        QTest::newRow("large integer") << QVariant(qint64(1) << 40) << "" << "1099511627776";
        QTest::newRow("real, dot whatever the locale") << QVariant(0.1) << "" << "0.1";
        // Each quote is doubled: the text a'b'' has three, which become six, and the two outer
        // quotes close the literal.
        QTest::newRow("text with quotes") << QVariant(QStringLiteral("a'b''")) << "" << "'a''b'''''";
        QTest::newRow("empty text") << QVariant(QString()) << "" << "''";
        QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::Int)) << "" << "NULL";
        // The text is a, a backslash and a quote. Only the quote is doubled, as a backslash is an
        // ordinary character in a standard SQL literal.
        QTest::newRow("backslash kept") << QVariant(QStringLiteral("a\\'")) << "" << "'a\\'''";
        // In MySQL a backslash escapes what follows, so left single it would change the meaning of
        // the quote after it. The doubling depends on the query's Driver.
        QTest::newRow("backslash doubled for MySQL") << QVariant(QStringLiteral("a\\'")) << "MYSQL" << "'a\\\\'''";
    }
    void literals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, driver);
        QFETCH(QString, literal);
        auto db = connected();
        QVERIFY(db);
        // The answer needs some body: ExecSQL raises on an empty one, as
        // execSqlRaisesOnAFailedPost shows.
        m_fake->enqueue("<R/>");
        TKorQuery q(*db);
        q.Driver = driver;
        q.SQL << QStringLiteral("insert into t (v) values (:v)");
        q.ParamByName(QStringLiteral("v"), value);
        q.ExecSQL();
        QCOMPARE(m_fake->requests().last().sql(),
                 QStringLiteral("insert into t (v) values (%1)\r\n").arg(literal));
    }

    void nothingIsSentBeforeConnecting()
    {
        DBConn db;
        // Error 5 makes the connect a refusal. The query below is built on that connection all the
        // same and may only fail when opened.
        m_fake->enqueue(test::remoteConnectAnswer(QStringLiteral("5")));
        QVERIFY(!db.Connect(remoteParameters()));
        TKorQuery q(db);
        q.SQL << QStringLiteral("select 1");
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        // The one request is the refused connect; the open raised before posting.
        QCOMPARE(m_fake->requests().size(), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, db.BeginTransaction());
    }

    // Each request stands alone on the service: a transaction cannot be promised.
    void transactionsAreRefused()
    {
        auto db = connected();
        QVERIFY(db);
        QVERIFY_THROWS_EXCEPTION(DbError, db->BeginTransaction());
        // The refused transaction leaves the connection usable, and it can be ended in the normal
        // way.
        db->DeConnect();
        QVERIFY(!db->IsConnected());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the meta-object code would be missing at link time.
NORVA_TEST_MAIN(DbRequestTest)
#include "db_request_test.moc"
