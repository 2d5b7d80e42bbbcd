/*
 * Runs the XML reading helpers over small in-memory documents, then checks that parseXml refuses
 * document type declarations and shows nothing from outside the document. A _data slot fills a
 * table, and Qt Test runs the slot of the same name once per row, where QFETCH picks the columns
 * by name. The entity tests share one temporary directory, filled in initTestCase before a table
 * is built, whose path fixture() writes into document templates. Two scoped helpers serve them:
 * one loosens the libxml2 defaults and puts them back, the other counts connections on loopback.
 * The last test gives such templates to plain libxml2 and expects the content to show.
 */
#include <common/text_routines.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>
#include <support/test_main.h>

#include <QFile>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <string>
#include <thread>

using namespace norva::common;

namespace {

// Every text a document shows: the child read, the whole content, the serialized form.
QString everything(xmlDoc *doc)
{
    // The three readings are joined so that one contains() finds a text whichever of them brings
    // it out. A root without a child named a just adds nothing in the first part.
    xmlNode *root = XmlRootElement(doc);
    return XmlChildText(root, QStringLiteral("a")) + XmlNodeText(root) + QString::fromUtf8(serializeXml(doc));
}

// A TCP listener on 127.0.0.1 that counts and drops the connections it gets.
class ConnectionCounter
{
public:
    // Socket, bind, listen and getsockname come before the thread, so the port is known and
    // connections queue from the moment the constructor returns, even if the thread has not polled
    // yet.
    ConnectionCounter()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port stays 0 from the braces above, which asks the system for a free port, so test
        // runs side by side do not collide.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 8);
        // Goes in as the room in address and comes back as the size used; the call replaces port 0
        // with the one the system chose.
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last because the lambda reads m_socket through this. The flag and the counter
        // already hold their initial values, since member initializers run before the constructor
        // body.
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd fd{m_socket, POLLIN, 0};
                // The 20 ms timeout lets the loop look at m_stop again; a plain accept() would
                // block and the destructor's join with it. A timeout returns 0 and an error -1,
                // and both just go round again.
                if (::poll(&fd, 1, 20) > 0) {
                    const int client = ::accept(m_socket, nullptr, nullptr);
                    // Counted as soon as it is accepted, then closed without a reply, so a client
                    // that did connect is not left waiting for an answer.
                    if (client >= 0) {
                        ++m_connections;
                        ::close(client);
                    }
                }
            }
        });
    }
    // The flag is set first, then the thread is joined, and the socket is closed last: closed
    // earlier, its number could be reused while the loop still polls it. Without the join,
    // destroying a running std::thread would end the process.
    ~ConnectionCounter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_socket = -1;
    int m_port = 0;
    // Written by the test's thread and read by the loop, with no lock between them, hence atomic;
    // m_connections goes the other way.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// The process-wide parser defaults that xmlsec's usual set-up turns on,
// and blanks dropped.
class PermissiveDefaults
{
public:
    // With on false, neither this nor the destructor changes a thing, so a test can hold one such
    // object in both kinds of row. The settings are global to libxml2, so the object has to live
    // through the whole parse.
    explicit PermissiveDefaults(bool on) : m_on(on)
    {
        if (!m_on)
            return;
        // The setter returns the value it replaces, which is what the destructor puts back;
        // xmlKeepBlanksDefault below works the same way.
        m_substitute = xmlSubstituteEntitiesDefault(1);
        m_loadDtd = xmlLoadExtDtdDefaultValue;
        xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
        // Saved before the next call, because xmlKeepBlanksDefault(0) also switches
        // xmlIndentTreeOutput on.
        m_indent = xmlIndentTreeOutput;
        m_keepBlanks = xmlKeepBlanksDefault(0);
    }
    ~PermissiveDefaults()
    {
        if (!m_on)
            return;
        xmlSubstituteEntitiesDefault(m_substitute);
        xmlLoadExtDtdDefaultValue = m_loadDtd;
        xmlKeepBlanksDefault(m_keepBlanks);
        // Comes after xmlKeepBlanksDefault: if the saved blanks setting was 0, that call sets the
        // indent flag to 1 again, and this line has the last word.
        xmlIndentTreeOutput = m_indent;
    }

private:
    bool m_on;
    int m_substitute = 0;
    int m_loadDtd = 0;
    int m_keepBlanks = 1;
    int m_indent = 1;
};

// Searched for in what a parse shows, so no document template may contain this text itself; the
// templates name just the file that holds it. The same goes for the marker below.
const char kSecret[] = "SECRET-FILE-CONTENT";
const char kDtdMarker[] = "DTD-WAS-LOADED";

} // namespace

// moc finds the slots below by name and Qt Test runs them in the order declared; a _data slot only
// feeds its partner. Q_OBJECT sits in a .cpp here, so the moc file has to be included at the end.
class XmlNodesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void childText_data();
    void childText();
    void childInt_data();
    void childInt();
    void childFloat_data();
    void childFloat();
    void childFloatIgnoresUserDecimalComma();
    void childDate_data();
    void childDate();
    void findChildOfNoNode();
    void nodeText_data();
    void nodeText();
    void firstChildElementAndNamespace();
    void cleanText_data();
    void cleanText();
    void yyyymmddToDate_data();
    void yyyymmddToDate();
    void yyyymmddToDateKeepsShortDateFormat();
    void localName_data();
    void localName();
    void fieldAndSpaces();

    void documentTypeRefused_data();
    void documentTypeRefused();
    void ordinaryAnswerRead();
    void outsideEntitiesNotFetched_data();
    void outsideEntitiesNotFetched();
    void fixturesLeakThroughAnUnsafeParser_data();
    void fixturesLeakThroughAnUnsafeParser();

private:
    // The port matters to templates with %PORT% alone; those that point at files leave it at 0.
    QString fixture(QString text, int port = 0) const;

    // A member, not a local, so the paths written into the rows stay good until the last test; the
    // directory is removed with the test object.
    QTemporaryDir m_dir;
};

// Qt Test calls this first, and a QVERIFY that fails here keeps the other tests from running, so
// they can rely on both files being there.
void XmlNodesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile secret(m_dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(kSecret);
    // Closing flushes the content to disk, where a parser that opens the path would find it.
    secret.close();

    // Declares the entity the documents use; read, it would show its marker.
    QFile dtd(m_dir.filePath(QStringLiteral("evil.dtd")));
    QVERIFY(dtd.open(QIODevice::WriteOnly));
    // The first literal is wrapped in QByteArray so that + joins text; two character arrays cannot
    // be added.
    dtd.write(QByteArray("<!ENTITY y \"") + kDtdMarker + "\">\n");
    dtd.close();
}

QString XmlNodesTest::fixture(QString text, int port) const
{
    return text.replace(QStringLiteral("%DIR%"), m_dir.path())
        .replace(QStringLiteral("%PORT%"), QString::number(port));
}

// The rows fix the order of the lookup: a child with the exact qualified name comes first, and the
// first such child wins. Failing that, names are compared without case, a local name counts too,
// and the last match wins.
void XmlNodesTest::childText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact, trimmed") << QByteArray("<r><Codigo> 12 </Codigo></r>") << "Codigo" << "12";
    // The tab goes and U+00A0 stays. QString::trimmed() would take both, so a reader built on it
    // fails this row.
    QTest::newRow("trim keeps a no-break space")
        << QByteArray("<r><a>&#160;12&#9;</a></r>") << "a" << QStringLiteral("\u00A012");
    QTest::newRow("first of two with the exact name")
        << QByteArray("<r><a>1</a><a>2</a></r>") << "a" << "1";
    QTest::newRow("case ignored through the fallback")
        << QByteArray("<r><Fields>x</Fields></r>") << "FIELDS" << "x";
    // Neither child is called exactly FIELDS, so both match in the fallback and the later y is
    // expected, whereas two exact matches above give the earlier one.
    QTest::newRow("fallback gives the last match")
        << QByteArray("<r><Fields>x</Fields><fields>y</fields></r>") << "FIELDS" << "y";
    QTest::newRow("exact name before the fallback")
        << QByteArray("<r><fields>x</fields><Fields>y</Fields></r>") << "fields" << "x";
    QTest::newRow("qualified name exact")
        << QByteArray("<r xmlns:s='urn:s'><s:Body>v</s:Body></r>") << "s:Body" << "v";
    QTest::newRow("local name through the fallback")
        << QByteArray("<r xmlns:s='urn:s'><s:Body>v</s:Body></r>") << "BODY" << "v";
    // The octets c3 b1 and c3 91 are ñ and Ñ in UTF-8, so the two names differ in case alone. The
    // exact match gives 1; a lookup that went straight to the fallback would give the last one, 2.
    QTest::newRow("name beyond ASCII") << QByteArray("<r><A\xc3\xb1o>1</A\xc3\xb1o><A\xc3\x91O>2</A\xc3\x91O></r>")
                                       << QString::fromUtf8("A\u00f1o") << "1";
    // A child element makes the result empty, not x or xy, and so does a comment in the next row.
    // XmlNodeText, tested further down, joins the pieces instead.
    QTest::newRow("holds elements") << QByteArray("<r><a>x<b>y</b></a></r>") << "a" << "";
    QTest::newRow("holds a comment") << QByteArray("<r><a>x<!-- c --></a></r>") << "a" << "";
    QTest::newRow("empty element") << QByteArray("<r><a/></r>") << "a" << "";
    QTest::newRow("missing") << QByteArray("<r><b>1</b></r>") << "a" << "";
    QTest::newRow("grandchild not looked at") << QByteArray("<r><x><a>1</a></x></r>") << "a" << "";
    // The blanks inside the CDATA section are trimmed like ordinary text, and its angle brackets
    // are characters, not markup.
    QTest::newRow("CDATA") << QByteArray("<r><a><![CDATA[ <x> ]]></a></r>") << "a" << "<x>";
    QTest::newRow("character references") << QByteArray("<r><a>A&amp;B &#241;</a></r>") << "a"
                                          << QString::fromUtf8("A&B ñ");
}

void XmlNodesTest::childText()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // The root belongs to the document, so doc must outlive the read; a parse written inline would
    // have to last just as long.
    const XmlDocPtr doc = parseXml(xml);
    QCOMPARE(XmlChildText(xmlDocGetRootElement(doc.get()), name), expected);
}

// The rows expect the number at the start of the text and ignore what follows it; text without one
// gives 0, the same as an empty element.
void XmlNodesTest::childInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("trailing blank") << "42 " << 42;
    QTest::newRow("leading part") << "12a" << 12;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("negative") << " -7" << -7;
    QTest::newRow("plus") << "+5" << 5;
    // Both prefixes mean base 16 and the digits may be of either case: 1F is 1 * 16 + 15 = 31.
    QTest::newRow("hex with dollar") << "$1F" << 31;
    QTest::newRow("hex with 0x") << "0x1f" << 31;
    // The break is removed before the digits are read, so the two lines make 12; read as a
    // separator it would give 1.
    QTest::newRow("line break cleaned away") << "1\n2" << 12;
    QTest::newRow("decimal point stops") << "3.9" << 3;
    QTest::newRow("largest int") << "2147483647" << 2147483647;
    // 2147483648 does not fit an int, so the literal is a long long, negated first and narrowed
    // afterwards.
    QTest::newRow("smallest int") << "-2147483648" << int(-2147483648LL);
    // Digits are taken while the value fits: the first ten give 2147483647, the 0 after them would
    // overflow, so reading ends there instead of wrapping or giving 0.
    QTest::newRow("digit past the range stops") << "21474836470" << 2147483647;
}

void XmlNodesTest::childInt()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    const XmlDocPtr doc = parseXml("<r><n>" + text.toHtmlEscaped().toUtf8() + "</n></r>");
    QCOMPARE(XmlChildInt(xmlDocGetRootElement(doc.get()), QStringLiteral("n")), expected);
}

void XmlNodesTest::childFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("point") << "3.75" << 3.75;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
    QTest::newRow("negative fraction") << "-.5" << -0.5;
    // A comma ends the number just as a letter does, so 2,5 is 2 and not 2.5 or an error.
    QTest::newRow("comma is no decimal mark") << "2,5" << 2.0;
    QTest::newRow("unit after the number") << "7.5 kg" << 7.5;
    // An e with no digits behind it is left out of the number, and the 4 in front still counts.
    QTest::newRow("exponent without digits") << "4e" << 4.0;
    QTest::newRow("letters") << "kg" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void XmlNodesTest::childFloat()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    const XmlDocPtr doc = parseXml("<r><n>" + text.toUtf8() + "</n></r>");
    // Asks for N where the document has n, so each row also goes through the fallback that ignores
    // case. QCOMPARE allows doubles a small relative difference.
    QCOMPARE(XmlChildFloat(xmlDocGetRootElement(doc.get()), QStringLiteral("N")), expected);
}

// Switches both Qt's default locale and the C library's to a decimal comma, since a number reader
// may follow either; one that did would stop at the point and give 3. Where es_ES.UTF-8 is not
// installed, setlocale changes nothing and the Qt locale alone is switched.
void XmlNodesTest::childFloatIgnoresUserDecimalComma()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer leads to.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "es_ES.UTF-8");

    const XmlDocPtr doc = parseXml("<r><n>3.75</n></r>");
    const double value = XmlChildFloat(xmlDocGetRootElement(doc.get()), QStringLiteral("n"));

    // Both locales are put back before the comparison: a failing QCOMPARE returns at once and
    // would leave them to the tests that follow.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    QLocale::setDefault(previous);
    QCOMPARE(value, 3.75);
}

void XmlNodesTest::childDate_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("expected");

    // The text is longer than the format, and the part behind the day is expected to be ignored,
    // not to spoil the date.
    QTest::newRow("dashes, time cut off") << QByteArray("<r><f>2024-03-07T10:00:00</f></r>")
                                          << "yyyy-MM-dd" << QDate(2024, 3, 7);
    QTest::newRow("slashes") << QByteArray("<r><f>2024/03/07</f></r>") << "yyyy/MM/dd"
                             << QDate(2024, 3, 7);
    QTest::newRow("yyyymmdd") << QByteArray("<r><f>20240307</f></r>") << "yyyyMMdd"
                              << QDate(2024, 3, 7);
    // An empty format stands for yyyymmdd, which the dashes do not fit, so the result is the null
    // date.
    QTest::newRow("dashes read as yyyymmdd") << QByteArray("<r><f>2024-03-07</f></r>") << ""
                                             << QDate();
    QTest::newRow("no such day") << QByteArray("<r><f>20240230</f></r>") << "" << QDate();
    // The date is sound, but F is not f: unlike XmlChildText and XmlChildFloat above, this reader
    // wants the exact name.
    QTest::newRow("no fallback for the name") << QByteArray("<r><F>20240307</F></r>") << ""
                                              << QDate();
    QTest::newRow("missing") << QByteArray("<r/>") << "" << QDate();
}

void XmlNodesTest::childDate()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, format);
    QFETCH(QDate, expected);

    const XmlDocPtr doc = parseXml(xml);
    QCOMPARE(XmlChildDate(xmlDocGetRootElement(doc.get()), QStringLiteral("f"), format), expected);
}

// A null parent counts as one without children, so the result of a failed lookup can be passed on
// unchecked. QString() equals any empty string in QCOMPARE, so null and empty are not told apart.
void XmlNodesTest::findChildOfNoNode()
{
    QCOMPARE(XmlFindChild(nullptr, QStringLiteral("a")), nullptr);
    QCOMPARE(XmlChildText(nullptr, QStringLiteral("a")), QString());
    QCOMPARE(XmlChildInt(nullptr, QStringLiteral("a")), 0);
}

// Here the text of the whole subtree is joined in document order and nothing is trimmed: x, y, z
// and ! from three depths give xyz!.
void XmlNodesTest::nodeText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text, not trimmed") << QByteArray("<r> a </r>") << " a ";
    QTest::newRow("descendants joined") << QByteArray("<r>x<b>y<c>z</c></b>!</r>") << "xyz!";
    QTest::newRow("CDATA and references") << QByteArray("<r><![CDATA[<x>]]>&amp;&#241;</r>")
                                          << QString::fromUtf8("<x>&ñ");
    QTest::newRow("comment left out") << QByteArray("<r>a<!-- c -->b</r>") << "ab";
    QTest::newRow("empty") << QByteArray("<r/>") << "";
}

void XmlNodesTest::nodeText()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);

    const XmlDocPtr doc = parseXml(xml);
    QCOMPARE(XmlNodeText(XmlRootElement(doc.get())), expected);
}

void XmlNodesTest::firstChildElementAndNamespace()
{
    // Text and a comment stand before s:Body, so the first child element is not the first child
    // node. Only the prefix s is bound, with no default namespace, which leaves x without one.
    const XmlDocPtr doc = parseXml("<s:E xmlns:s='urn:e'> t <!-- c --><s:Body><x/></s:Body><y/></s:E>");
    xmlNode *root = XmlRootElement(doc.get());
    QCOMPARE(XmlNamespaceUri(root), QStringLiteral("urn:e"));
    xmlNode *body = XmlFirstChildElement(root);
    QVERIFY(body);
    // libxml2 keeps the local name in name and the prefix in the namespace record, hence Body and
    // not s:Body.
    QCOMPARE(fromXmlChar(body->name), QStringLiteral("Body"));
    xmlNode *x = XmlFirstChildElement(body);
    QVERIFY(x);
    QCOMPARE(XmlNamespaceUri(x), QString());
    QCOMPARE(XmlFirstChildElement(x), nullptr);

    // Null is accepted by these helpers too and gives null or an empty string.
    QCOMPARE(XmlRootElement(nullptr), nullptr);
    QCOMPARE(XmlFirstChildElement(nullptr), nullptr);
    QCOMPARE(XmlNamespaceUri(nullptr), QString());
    QCOMPARE(XmlNodeText(nullptr), QString());
}

// A max of 0 means no limit on the length. In the markup row the ampersand is escaped, while the
// angle brackets are dropped.
void XmlNodesTest::cleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");

    QTest::newRow("markup") << "a&b <c>" << 0 << "a&amp;b c";
    QTest::newRow("accents") << QString::fromUtf8("ÁÉÍÓÚ áéíóú Ññ") << 0 << "AEIOU aeiou Nn";
    // Each pair is one letter whose two UTF-8 octets were shown as two characters: c3 b1 is ñ, c3
    // b3 ó, c3 ad í and c3 91 Ñ, where Windows-1252 shows 91 as U+2018. The pairs are mended first
    // and the accents then removed, which gives noiN.
    QTest::newRow("UTF-8 read as Windows-1252")
        << QString::fromUtf8("Ã±Ã³Ã\u00ADÃ\u2018") << 0 << "noiN";
    // c3 81 would be Á, but Windows-1252 has no character at 81, so the second half arrives as a
    // control character. A single A is expected and the control must not stay behind.
    QTest::newRow("lone A tilde, U+0081") << QString::fromUtf8("Ã\u0081x") << 0 << "Ax";
    QTest::newRow("line breaks") << "a\r\nb\nc" << 0 << "abc";
    QTest::newRow("keeps what CleanText drops") << QString::fromUtf8("?º°ü") << 0
                                                << QString::fromUtf8("?º°ü");
    // The cut at 4 leaves abc and a blank, and trimming afterwards takes the blank. In the other
    // order the blank would remain.
    QTest::newRow("cut, then trimmed") << "abc def" << 4 << "abc";
    QTest::newRow("trimmed") << "  x  " << 0 << "x";
    // The control characters at both ends go, and the no-break spaces they enclosed then stay as
    // the new ends.
    QTest::newRow("trim takes controls, not a no-break space")
        << QStringLiteral("\u0001\u00A0x\u00A0\u001F") << 0 << QStringLiteral("\u00A0x\u00A0");
}

void XmlNodesTest::cleanText()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);

    QCOMPARE(XmlCleanText(text, max), expected);
}

void XmlNodesTest::yyyymmddToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("date") << "20240307" << QDate(2024, 3, 7);
    QTest::newRow("leap day") << "20240229" << QDate(2024, 2, 29);
    // A day the month does not have gives a null date and does not roll over into March.
    QTest::newRow("30 February") << "20240230" << QDate();
    QTest::newRow("letters") << "2024AB07" << QDate();
    QTest::newRow("short") << "202403" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void XmlNodesTest::yyyymmddToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);

    QCOMPARE(XmlYyyymmddToDate(text), expected);
}

// The date is thrown away; what counts is the format read before and after, so a conversion that
// changed it to parse the digits and left it so would fail.
void XmlNodesTest::yyyymmddToDateKeepsShortDateFormat()
{
    const QString before = ShortDateFormat();
    XmlYyyymmddToDate(QStringLiteral("20240307"));
    QCOMPARE(ShortDateFormat(), before);
}

void XmlNodesTest::localName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("prefixed") << "soap:Envelope" << "Envelope";
    QTest::newRow("plain") << "Envelope" << "Envelope";
    // The part between the first two colons is expected, neither b:c nor the last part.
    QTest::newRow("two colons") << "a:b:c" << "b";
}

void XmlNodesTest::localName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QCOMPARE(XmlLocalName(name), expected);
}

void XmlNodesTest::fieldAndSpaces()
{
    // Fields count from 1: the second is the quoted one. With the last argument true, the
    // semicolon inside the quotes does not split, and the quotes and the blanks around them are
    // gone from the result.
    QCOMPARE(XmlField(QStringLiteral("a; \"b;c\" ;d"), 2, QLatin1Char(';'), true), QStringLiteral("b;c"));
    // Blanks become zeros one for one, so the length stays 4.
    QCOMPARE(XmlSpacesToZeros(QStringLiteral(" 1 2")), QStringLiteral("0102"));
}

// Ten levels of ten: a few hundred octets that name a billion characters.
static QByteArray billionLaughs()
{
    QByteArray xml = "<!DOCTYPE r [<!ENTITY l0 \"ha\">";
    // Each level names the one below ten times: l1 is 10 times ha, l2 is 100 times, and l9, the
    // one used in the body, 10^9 times. Expanding it would fill memory long before the parse
    // ended.
    for (int level = 1; level <= 9; ++level) {
        xml += "<!ENTITY l" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&l" + QByteArray::number(level - 1) + ';';
        xml += "\">";
    }
    return xml + "]><r><a>&l9;</a></r>";
}

void XmlNodesTest::documentTypeRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("permissiveDefaults");

    // The cases cover a declaration with and without content, since the refusal is due to the
    // declaration itself: an empty one is turned down like one that points at a file.
    const QList<QPair<const char *, QByteArray>> cases = {
        {"internal entities (billion laughs)", billionLaughs()},
        {"external entity of a file",
         fixture(QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://%DIR%/secret.txt\">]><r><a>&x;</a></r>"))
             .toUtf8()},
        {"external DTD", fixture(QStringLiteral("<!DOCTYPE r SYSTEM \"file://%DIR%/evil.dtd\"><r/>")).toUtf8()},
        {"parameter entities",
         fixture(QStringLiteral("<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://%DIR%/evil.dtd\"> %p;]><r><a>&y;</a></r>"))
             .toUtf8()},
        {"public identifier", "<!DOCTYPE r PUBLIC \"-//N//DTD R//EN\" \"http://127.0.0.1:9/r.dtd\"><r/>"},
        {"nothing in it", "<!DOCTYPE r><r/>"},
        {"empty internal subset", "<!DOCTYPE r []><r/>"},
        {"after the declaration and a comment",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- x -->\n<!DOCTYPE r>\n<r/>"},
    };
    for (const auto &[name, xml] : cases)
        for (bool permissive : {false, true})
            QTest::addRow("%s%s", name, permissive ? ", permissive defaults" : "") << xml << permissive;
}

// Refused at the declaration, before anything inside it is read.
void XmlNodesTest::documentTypeRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, permissiveDefaults);

    // Undone on leaving the function, whether through the QFAIL return or after the exception, so
    // no later row sees the loosened settings.
    PermissiveDefaults defaults(permissiveDefaults);
    try {
        const XmlDocPtr doc = parseXml(xml, QStringLiteral("answer"));
        // Reached when parseXml did not throw; the first 200 characters of what it read go into
        // the report, which keeps an expanded entity from flooding it.
        QFAIL(qPrintable(QStringLiteral("read: ") + everything(doc.get()).left(200)));
    } catch (const XmlError &e) {
        // The wording is checked along with the type, so an XmlError raised later for another
        // reason, such as an undefined entity, does not count as the refusal.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(QLatin1String("answer: a document type declaration")),
                 e.what());
    }
}

void XmlNodesTest::ordinaryAnswerRead()
{
    PermissiveDefaults defaults(true);
    // The octet f1 is ñ in the declared ISO-8859-1 and &#241; is the same character by number, so
    // both have to come out as ñ. The defaults in force ask for blanks to be dropped, yet the line
    // break and two blanks between a and b are expected back.
    const XmlDocPtr doc = parseXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- a -->\n"
                                   "<r><a> 1 &amp; 2 &#241; \xf1<![CDATA[<b>]]></a>\n  <b/></r>");
    xmlNode *root = XmlRootElement(doc.get());
    QCOMPARE(XmlNodeText(root), QString::fromUtf8(" 1 & 2 ñ ñ<b>\n  "));
}

// The documents reach outside through a file URL, a bare path, a parameter entity, an external
// DTD, an entity nested in another and a URL on loopback. They stay templates in the table,
// because the port exists only once the row's own server runs.
void XmlNodesTest::outsideEntitiesNotFetched_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("permissiveDefaults");

    const struct {
        const char *name;
        const char *xml;
    } cases[] = {
        {"system file entity",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><a>&x;</a></r>"},
        {"entity of a local file",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://%DIR%/secret.txt\">]><r><a>&x;</a></r>"},
        {"entity by relative path",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"%DIR%/secret.txt\">]><r><a>&x;</a></r>"},
        {"parameter entity of a file",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://%DIR%/evil.dtd\"> %p;]><r><a>&y;</a></r>"},
        {"external DTD file", "<!DOCTYPE r SYSTEM \"file://%DIR%/evil.dtd\"><r><a>&y;</a></r>"},
        {"entity inside an entity",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://%DIR%/secret.txt\"><!ENTITY i \"(&x;)\">]>"
         "<r><a>&i;</a></r>"},
        {"entity at a URL",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:%PORT%/x\">]><r><a>&x;</a></r>"},
        {"DTD at a URL", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:%PORT%/x.dtd\"><r><a>&y;</a></r>"},
    };
    for (const auto &c : cases) {
        for (bool permissive : {false, true}) {
            QTest::addRow("%s%s", c.name, permissive ? ", permissive defaults" : "")
                << QString::fromLatin1(c.xml) << permissive;
        }
    }
}

void XmlNodesTest::outsideEntitiesNotFetched()
{
    QFETCH(QString, xml);
    QFETCH(bool, permissiveDefaults);

    // One server per row, so the count starts at 0 and belongs to this document alone.
    ConnectionCounter server;
    const QByteArray document = fixture(xml, server.port()).toUtf8();
    QString shown;
    {
        // Confined to this block so the defaults are back before the checks, which return early
        // when they fail. The text is copied into shown because doc is gone by then.
        PermissiveDefaults defaults(permissiveDefaults);
        try {
            const XmlDocPtr doc = parseXml(document);
            shown = everything(doc.get());
        } catch (const XmlError &) {
            // Refusing the document reads nothing either.
        }
    }

    // The system's passwd file holds an entry that starts with root:, so this text gives away that
    // it was read. For a refused document shown is empty and the three text checks hold; the
    // connection count then still tells whether something was fetched.
    QVERIFY2(!shown.contains(QLatin1String("root:")), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String(kSecret)), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String(kDtdMarker)), qPrintable(shown));
    QCOMPARE(server.connections(), 0);
}

// The file fixtures above are real attacks: a parser that substitutes
// entities and loads DTDs shows what they point at.
void XmlNodesTest::fixturesLeakThroughAnUnsafeParser_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("leaked");

    QTest::newRow("system file entity")
        << "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><a>&x;</a></r>" << "root:";
    QTest::newRow("parameter entity of a file")
        << "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://%DIR%/evil.dtd\"> %p;]><r><a>&y;</a></r>"
        << kDtdMarker;
    QTest::newRow("external DTD file")
        << "<!DOCTYPE r SYSTEM \"file://%DIR%/evil.dtd\"><r><a>&y;</a></r>" << kDtdMarker;
}

void XmlNodesTest::fixturesLeakThroughAnUnsafeParser()
{
    QFETCH(QString, xml);
    QFETCH(QString, leaked);

    const QByteArray document = fixture(xml).toUtf8();
    // NOENT substitutes entities and DTDLOAD loads the external subset, the two behaviours the
    // file templates need; the other two flags silence the parser's messages.
    xmlDoc *raw = xmlReadMemory(document.constData(), int(document.size()), nullptr, nullptr,
                                XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_NOERROR
                                    | XML_PARSE_NOWARNING);
    QVERIFY(raw);
    // Wrapped once it is known not to be null, in the same handle type that parseXml returns.
    const XmlDocPtr doc(raw);
    // Shows that the templates work, so the missing text in outsideEntitiesNotFetched comes from
    // parseXml and not from a broken path or entity.
    QVERIFY(everything(doc.get()).contains(leaked));
}

NORVA_TEST_MAIN(XmlNodesTest)

#include "xml_nodes_test.moc"
