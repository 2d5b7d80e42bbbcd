#include <common/desktop_services.h>
#include <common/http/curl_global.h>
#include <common/page_buffer.h>
#include <common/settings.h>

#include "fakes/fake_http_server.h"
#include "support/recording_opener.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace norva;
using namespace norva::common;
using norva::test::RecordingOpener;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// proves something only when the expected bytes are not empty.
QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "name=value" items of a data row, set in order.
void setPairs(TPageBuffer &buffer, const QStringList &pairs)
{
    for (const QString &pair : pairs) {
        // Only the first '=' splits, so a value may hold more of them. An item without '=' would
        // give -1 here and serve whole as both name and value.
        const qsizetype eq = pair.indexOf(u'=');
        buffer.SetVarVal(pair.left(eq), pair.mid(eq + 1));
    }
}

} // namespace

class PageBufferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setProgramName("NORVA");
        // Made once and kept for all tests, since libcurl's global setup belongs to the process
        // rather than to one request.
        m_curl = std::make_unique<CurlGlobal>();
        // libcurl takes proxies from environment variables, and one set on the machine could
        // divert the requests meant for the local server.
        norva::test::clearProxyEnvironment();
    }

    // Runs before every test function and again before every data row, so files downloaded or
    // saved by one row are never found by the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(m_dir->filePath("tmp")));
        QVERIFY(QDir().mkpath(m_dir->filePath("html")));
        // The view and print tests look for their pages in this folder.
        qputenv("TEMP", m_dir->filePath("tmp").toLocal8Bit());
    }

    void newBufferIsEmpty()
    {
        TPageBuffer buffer;
        QCOMPARE(buffer.Content(), QString());
        QVERIFY(buffer.BufPairs().isEmpty());
        QVERIFY(buffer.VarDelimStart().isEmpty());
        QVERIFY(buffer.VarDelimEnd().isEmpty());
        QVERIFY(buffer.ValNull().isEmpty());
    }

    void content_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("valNull");
        QTest::addColumn<QString>("expected");

        // Names match without regard to case: the marker is written "numero" and the value is set
        // as "Numero".
        QTest::newRow("marker in other case") << "<td><#numero></td>" << QStringList{"Numero=12"} << ""
                                              << "<td>12</td>\r\n";
        QTest::newRow("every occurrence") << "<#A>-<#a>-<#A>" << QStringList{"A=x"} << "" << "x-x-x\r\n";
        QTest::newRow("empty value fills nothing") << "[<#A>]" << QStringList{"A="} << "" << "[]\r\n";
        // The replacement for empty values is itself trimmed, so the blanks around "&nbsp;" do not
        // reach the page.
        QTest::newRow("empty value takes ValNull") << "[<#A>]" << QStringList{"A="} << "  &nbsp; " << "[&nbsp;]\r\n";
        // A value made only of blanks counts as empty.
        QTest::newRow("blank value takes ValNull") << "[<#A>]" << QStringList{"A=   "} << "-" << "[-]\r\n";
        QTest::newRow("set value ignores ValNull") << "[<#A>]" << QStringList{"A=1"} << "-" << "[1]\r\n";
        // ValNull stands in only for names that were set to nothing. B was never set, so its
        // marker stays in the page although ValNull is "-".
        QTest::newRow("never set keeps marker") << "[<#A>][<#B>]" << QStringList{"A=1"} << "-" << "[1][<#B>]\r\n";
        QTest::newRow("value trimmed") << "[<#A>]" << QStringList{"A=  7,5 \t"} << "" << "[7,5]\r\n";
        QTest::newRow("html value unchanged") << "<#T>" << QStringList{"T=<b>Nro</b> & \"x\""} << ""
                                              << "<b>Nro</b> & \"x\"\r\n";
        // Values are put in one after the other, in the order they were set. A turns the text into
        // "<#B>", and B, coming later, then finds that marker and fills it.
        QTest::newRow("value with later marker filled") << "<#A>" << QStringList{"A=<#B>", "B=2"} << ""
                                                        << "2\r\n";
        // The reverse order: when A is handled the text has no A marker yet, and the one that B
        // brings in afterwards is not visited again.
        QTest::newRow("value with earlier marker kept") << "<#B>" << QStringList{"A=1", "B=<#A>"} << ""
                                                        << "<#A>\r\n";
        // LF, CR LF and a lone CR all end a line, and each comes out as CR LF. The text already
        // ends in a line break, so no fifth, empty line is added.
        QTest::newRow("lines end in CR LF") << "a\nb\r\nc\rd\r\n" << QStringList{} << "" << "a\r\nb\r\nc\r\nd\r\n";
        // The marker is matched with its closing delimiter, so A does not fill the start of
        // "<#AB>".
        QTest::newRow("name is not a prefix") << "<#AB><#A>" << QStringList{"A=1"} << "" << "<#AB>1\r\n";
    }

    void content()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, pairs);
        QFETCH(QString, valNull);
        QFETCH(QString, expected);

        TPageBuffer buffer;
        buffer.SourceFromString(source);
        buffer.setValNull(valNull);
        setPairs(buffer, pairs);
        QCOMPARE(buffer.Content(), expected);
    }

    // Setting a name again in other case replaces the value and the spelling but keeps the place
    // in the list. An empty value is held as one blank, which tells it apart from a name never
    // set.
    void variables()
    {
        TPageBuffer buffer;
        buffer.SetVarVal("Numero", "1");
        buffer.SetVarVal("Fecha", "");
        buffer.SetVarVal("NUMERO", "2");
        QCOMPARE(buffer.BufPairs(), (QStringList{"NUMERO=2", "Fecha= "}));
        QCOMPARE(buffer.GetVarVal("numero"), QString("2"));
        QCOMPARE(buffer.GetVarVal("Fecha"), QString(" "));
        QCOMPARE(buffer.GetVarVal("Nada"), QString());
        buffer.SetVarVal("Url", "a=b");
        // The value is everything after the first '=' of the stored pair, so "a=b" comes back
        // whole.
        QCOMPARE(buffer.GetVarVal("url"), QString("a=b"));
        buffer.ResetVarVals();
        QVERIFY(buffer.BufPairs().isEmpty());
        QCOMPARE(buffer.GetVarVal("Numero"), QString());
    }

    void sourceFromStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        // Without a byte order mark the bytes are read as Windows-1252: 0x80, 0x93 and 0x94 give
        // the euro sign and the curly quotes, where Latin-1 has control codes.
        QTest::newRow("ansi letters") << QByteArray("N\xfamero \xd1 \x80 \x93x\x94") << QString::fromUtf8("Número Ñ € “x”\r\n");
        // The three leading bytes are the UTF-8 mark. They choose the decoding and must not appear
        // in the text.
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBFN\xC3\xBAmero") << QString::fromUtf8("Número\r\n");
        // No bytes means no lines, so not even a single CR LF comes out.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\nb\n") << QString("a\r\n\r\nb\r\n");
    }

    void sourceFromStream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);

        TPageBuffer fromBytes;
        fromBytes.SourceFromStream(bytes);
        QCOMPARE(fromBytes.Content(), expected);
        // A new buffer has no delimiters; after a load they can be read back.
        QCOMPARE(fromBytes.VarDelimStart(), QString("<#"));
        QCOMPARE(fromBytes.VarDelimEnd(), QString(">"));

        QBuffer device;
        device.setData("skipped" + bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // Skips the seven bytes of "skipped". Loading has to start at the device's current
        // position and not rewind it.
        device.seek(7);
        TPageBuffer fromDevice;
        fromDevice.SourceFromStream(device);
        QCOMPARE(fromDevice.Content(), expected);
    }

    // A template that is on disk is read from there. The server runs and its address is set only
    // to show that it receives no request.
    void sourceFromExistingFile()
    {
        test::FakeHttpServer server;
        WriteIniSetting(QString(), "CONEXION", "SERVIDOR", server.baseUrl());
        TPageBuffer buffer;
        QVERIFY(buffer.SourceFromFile(QStringLiteral(NORVA_TEST_DATA_DIR "/page_buffer/cabezal.html")));
        buffer.SetVarVal("numero", "42");
        buffer.SetVarVal("Fecha", "17/12/2026");
        QCOMPARE(buffer.Content(), QString::fromUtf8("<html><body>\r\n<b>Número:</b> 42\r\n<p>42 € 17/12/2026</p>\r\n"
                                                     "</body></html>\r\n"));
        QVERIFY(server.requests().isEmpty());
    }

    void download_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path"); // as the server decodes it
        QTest::addColumn<bool>("loaded");

        QTest::newRow("template") << "DS.Cabezal.html" << 200 << QByteArray("<p><#Numero></p>\r\n<i>\xe9</i>")
                                  << "/html/NORVA/DS.Cabezal.html" << true;
        // The status code does not decide the result: the body of a 404 is saved and loaded like a
        // template.
        QTest::newRow("error page kept") << "DS.Lineas.html" << 404 << QByteArray("<h1>Not Found</h1>")
                                         << "/html/NORVA/DS.Lineas.html" << true;
        // An answer without a body counts as a failure and leaves no file behind.
        QTest::newRow("empty answer") << "DS.Contenedores.html" << 200 << QByteArray()
                                      << "/html/NORVA/DS.Contenedores.html" << false;
        // Unencoded, '?' would start a query and '#' a fragment. The '%' must be encoded too, as
        // "%25", or the server would decode "%2F" to a slash and see another path.
        QTest::newRow("name encoded") << "a b?c#d%2F..html" << 200 << QByteArray("x")
                                      << "/html/NORVA/a b?c#d%2F..html" << true;
    }

    void download()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QFETCH(bool, loaded);

        test::FakeHttpServer server;
        QVERIFY(server.isRunning());
        server.setDefaultAnswer(test::ScriptedAnswer{status, body, QStringLiteral("text/html"), 0});
        WriteIniSetting(QString(), "CONEXION", "SERVIDOR", server.baseUrl());

        const QString fileName = m_dir->filePath("html/" + name);
        TPageBuffer buffer;
        QCOMPARE(buffer.SourceFromFile(fileName), loaded);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().at(0).method, QString("GET"));
        QCOMPARE(server.requests().at(0).path, path);
        // The folder must hold exactly the downloaded file, or nothing after a failure, so a
        // leftover partial file fails here as well.
        QCOMPARE(QDir(m_dir->filePath("html")).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 loaded ? QStringList{name} : QStringList{});
        if (!loaded) {
            QCOMPARE(buffer.Content(), QString());
            return;
        }
        // The saved file gets a closing CR LF that the body lacked, while the 0xE9 byte of the
        // first row stays one byte.
        QCOMPARE(readBytes(fileName), body + "\r\n");
        buffer.SetVarVal("Numero", "7");
        QCOMPARE(buffer.Content().toLatin1(), QByteArray(body).replace("<#Numero>", "7") + "\r\n");

        // Now on disk: no second request.
        TPageBuffer again;
        // The copy saved by the first load is used, so the request count stays at one.
        QVERIFY(again.SourceFromFile(fileName));
        QCOMPARE(server.requests().size(), 1);
    }

    // Paths whose last part names no file: a parent folder, the folder itself and an empty name.
    void downloadRefusesNonFileNames_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("dot dot") << "html/..";
        QTest::newRow("dot") << "html/.";
        QTest::newRow("folder") << "html/";
    }

    void downloadRefusesNonFileNames()
    {
        QFETCH(QString, relative);
        test::FakeHttpServer server;
        // The server would answer with a usable body, so a failed load comes from the refusal and
        // not from the answer.
        server.setDefaultAnswer(test::ScriptedAnswer{200, "x", QStringLiteral("text/html"), 0});
        WriteIniSetting(QString(), "CONEXION", "SERVIDOR", server.baseUrl());
        TPageBuffer buffer;
        QVERIFY(!buffer.SourceFromFile(m_dir->filePath(relative)));
        QVERIFY(server.requests().isEmpty());
    }

    // Nothing is expected to listen on the port given here. The load must return false rather than
    // throw, and must not leave an empty file that a later load would take for the template.
    void downloadWithoutServerAnswer()
    {
        WriteIniSetting(QString(), "CONEXION", "SERVIDOR", QStringLiteral("http://127.0.0.1:9"));
        TPageBuffer buffer;
        QVERIFY(!buffer.SourceFromFile(m_dir->filePath("html/DS.Cabezal.html")));
        QVERIFY(!QFile::exists(m_dir->filePath("html/DS.Cabezal.html")));
    }

    void saveContentInFile()
    {
        TPageBuffer buffer;
        buffer.SourceFromString(QString::fromUtf8("<p><#V></p>\nÁ€"));
        buffer.SetVarVal("V", "uno\ndos");
        const QString fileName = m_dir->filePath("out.html");
        buffer.SaveContentInFile(fileName);
        // Line breaks inside a value are turned into CR LF too. The accented letter and the euro
        // sign are written as the single bytes 0xC1 and 0x80, the encoding that loading assumes
        // for bytes without a mark.
        QCOMPARE(readBytes(fileName), QByteArray("<p>uno\r\ndos</p>\r\n\xc1\x80\r\n"));
    }

    void saveContentInFileFailureThrows()
    {
        TPageBuffer buffer;
        buffer.SourceFromString("x");
        // The parent folder is not created on the way; the missing folder makes the save fail.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 buffer.SaveContentInFile(m_dir->filePath("missing/out.html")));
    }

    // Viewing leaves two files: an empty one that reserves the name, such as GESx.tmp, and the
    // page beside it with the extension added, GESx.tmp.HTML.
    void viewContentLeavesReservedAndPage()
    {
        auto opener = std::make_shared<RecordingOpener>();
        auto previous = setDesktopOpener(opener);
        TPageBuffer buffer;
        buffer.SourceFromString("<#A>");
        buffer.SetVarVal("A", "hola");
        buffer.ViewContent(".HTML");
        // Put back before the checks, because a failing QVERIFY or QCOMPARE returns from the
        // function at once and would leave the recorder installed for later tests.
        setDesktopOpener(previous);

        QDir temp(m_dir->filePath("tmp"));
        // Sorted by name, the reserved file comes first because its name is the start of the
        // page's name.
        const QStringList files = temp.entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        QVERIFY(files.at(0).startsWith("GES"));
        QVERIFY(files.at(0).endsWith(".tmp"));
        QCOMPARE(files.at(1), files.at(0) + ".HTML");
        QCOMPARE(QFileInfo(temp.filePath(files.at(0))).size(), 0);
        QCOMPARE(readBytes(temp.filePath(files.at(1))), QByteArray("hola\r\n"));
        QCOMPARE(opener->opened, QStringList{temp.filePath(files.at(1))});
    }

    void printContent_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("opener started") << true << QStringList();
        QTest::newRow("no opener") << false << QStringList{"Se produjo el error 31"};
    }

    // The opener is asked once in both rows and the page stays on disk either way; only the error
    // message depends on its answer.
    void printContent()
    {
        QFETCH(bool, started);
        auto opener = std::make_shared<RecordingOpener>();
        opener->answer = started;
        auto previous = setDesktopOpener(opener);
        test::ScopedRecordingPresenter messages;
        TPageBuffer buffer;
        buffer.SourceFromString("<#A>");
        buffer.SetVarVal("A", "hola");
        buffer.PrintContent(".HTML");
        setDesktopOpener(previous);

        QCOMPARE(opener->opened.size(), 1);
        const QString page = opener->opened.first();
        QVERIFY(page.startsWith(m_dir->filePath("tmp") + "/GES"));
        QVERIFY(page.endsWith(".tmp.HTML"));
        QCOMPARE(readBytes(page), QByteArray("hola\r\n"));
        QTEST(messages->texts(test::PresenterCall::Kind::Error), "errors");
    }

    // A second save with the same extension must not write over the page of the first.
    void saveContentGivesNewNames()
    {
        TPageBuffer buffer;
        buffer.SourceFromString("x");
        const QString first = buffer.SaveContent(".html");
        const QString second = buffer.SaveContent(".html");
        QVERIFY(first != second);
        QCOMPARE(readBytes(first), QByteArray("x\r\n"));
        QCOMPARE(readBytes(second), QByteArray("x\r\n"));
    }

    void content2JS()
    {
        TPageBuffer buffer;
        buffer.SourceFromString("<a href='<#U>'>\nfin");
        buffer.AddEndSource("<#U>");
        buffer.SetVarVal("U", "x");
        // Each line becomes a quoted piece with its single quotes doubled, and every piece is
        // followed by '+', the last one too. The appended source forms a third line, and its
        // marker is filled like the others.
        QCOMPARE(buffer.Content2JS(), QString("'<a href=''x''>'+\r\n'fin'+\r\n'x'+"));
    }

private:
    std::unique_ptr<CurlGlobal> m_curl;
    // Replacing the object in init deletes the previous folder with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

NORVA_TEST_MAIN(PageBufferTest)
#include "page_buffer_test.moc"
