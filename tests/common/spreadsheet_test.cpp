/*
 * Writes cells to .xlsx files and checks them by unzipping the result and reading its XML.
 * Workbook loads the parts, shared strings and style tables on construction; a cell read from a
 * sheet then leads through its style index to its number format, font, fill or border. Most cases
 * write into a temporary directory that lives as long as the test object. Those that show a
 * spreadsheet swap in a recording desktop opener and put the previous one back afterwards.
 */
#include <common/celdas.h>
#include <common/desktop_services.h>
#include <common/folders.h>
#include <common/spreadsheet_writer.h>
#include <common/zip/zip_buffer.h>
#include <support/recording_opener.h>
#include <support/test_main.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace norva::common;
using norva::test::RecordingOpener;

namespace {

// One cell as stored in the file. The style is a position in Workbook::xfs and stays 0, the
// default style, when the cell names none.
struct ReadCell
{
    QString type;    // "s" shared string, "n" number, "str" formula text
    QString value;   // shared strings resolved
    QString formula;
    int style = 0;
};

// One cell style. The font, fill and border are positions in the lists of Workbook, while numFmt
// is an id looked up in a hash, since format ids are not consecutive.
struct Xf
{
    int numFmt = 0, font = 0, fill = 0, border = 0;
};

struct Font
{
    bool bold = false;
    QString size, color;
};

// A written workbook read back from its XML parts.
struct Workbook
{
    QHash<QString, QByteArray> parts;
    QStringList strings;
    // Built-in formats need no entry in styles.xml, so the ids the cases meet are seeded here and
    // custom ones are added while reading. Id 0 maps to an empty string so that an unformatted
    // cell compares equal to an empty format.
    QHash<int, QString> numFmts{{0, ""}, {2, "0.00"}, {49, "@"}};
    // In this and the lists below, the position is the index the file refers to, so entries must
    // be appended in document order, including the blank ones.
    QList<Xf> xfs;
    QList<Font> fonts;
    QStringList fills;   // fgColor rgb of each fill
    QStringList borders; // left border style of each border

    explicit Workbook(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        for (const ZipEntry &e : unzipEntries(f.readAll(), qint64(64) << 20))
            parts.insert(e.name, e.content);
        // Both readers take their XML from parts, so they have to follow the unzipping loop.
        readStrings();
        readStyles();
    }

    // Adds one string per t element. The positions agree with the shared string indexes as long as
    // each entry holds a single t, as plain unformatted strings do.
    void readStrings()
    {
        QXmlStreamReader x(parts.value("xl/sharedStrings.xml"));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"t")
                strings << x.readElementText();
        }
    }

    // Walks the elements in one flat pass, with section remembering the last table entered. It is
    // needed because names recur: color also occurs inside borders, and xf also under
    // cellStyleXfs, where counting it would shift every index in xfs.
    void readStyles()
    {
        QXmlStreamReader x(parts.value("xl/styles.xml"));
        QString section;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto a = x.attributes();
            const auto n = x.name();
            // An opening font, fill or border appends a blank entry, and its child elements then
            // complete that entry through last(). A fill without fgColor thus keeps its place with
            // an empty colour.
            if (n == u"fonts" || n == u"fills" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs")
                section = n.toString();
            else if (n == u"numFmt")
                numFmts.insert(a.value("numFmtId").toInt(), a.value("formatCode").toString());
            else if (n == u"font" && section == "fonts")
                fonts.append(Font());
            else if (n == u"b" && section == "fonts")
                fonts.last().bold = true;
            else if (n == u"sz" && section == "fonts")
                fonts.last().size = a.value("val").toString();
            else if (n == u"color" && section == "fonts")
                fonts.last().color = a.value("rgb").toString();
            else if (n == u"fill")
                fills.append(QString());
            else if (n == u"fgColor")
                fills.last() = a.value("rgb").toString();
            else if (n == u"border" && section == "borders")
                borders.append(QString());
            else if (n == u"left" && section == "borders")
                borders.last() = a.value("style").toString();
            else if (n == u"xf" && section == "cellXfs")
                xfs.append({a.value("numFmtId").toInt(), a.value("fontId").toInt(),
                            a.value("fillId").toInt(), a.value("borderId").toInt()});
        }
    }

    // Maps references such as "B3" to the cells of one sheet. The sheet number starts at 1, as in
    // the part name. An absent part yields empty data, on which the reader stops with an error, so
    // the result is an empty hash.
    QHash<QString, ReadCell> cells(int sheet = 1) const
    {
        QHash<QString, ReadCell> result;
        QXmlStreamReader x(parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
        QString ref;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == u"c") {
                // The reference is kept outside the loop because the v and f elements come later,
                // as children of this cell.
                ref = x.attributes().value("r").toString();
                // In the file format a cell without a t attribute is a number.
                result[ref].type = x.attributes().hasAttribute("t") ? x.attributes().value("t").toString()
                                                                     : QStringLiteral("n");
                result[ref].style = x.attributes().value("s").toInt();
            } else if (x.name() == u"v") {
                const QString v = x.readElementText();
                // For a shared string, v holds an index and not the text: a value of 0 stands for
                // the first entry of strings.
                result[ref].value = result[ref].type == "s" ? strings.value(v.toInt()) : v;
            } else if (x.name() == u"f") {
                result[ref].formula = x.readElementText();
            }
        }
        return result;
    }

    // These four lookups go from the cell's style to its xfs entry and from there to the table. An
    // index out of range gives a default value instead of an assertion, so a broken reference
    // shows up as a failed comparison.
    QString numFmt(const ReadCell &c) const { return numFmts.value(xfs.value(c.style).numFmt); }
    Font font(const ReadCell &c) const { return fonts.value(xfs.value(c.style).font); }
    QString fill(const ReadCell &c) const { return fills.value(xfs.value(c.style).fill); }
    QString border(const ReadCell &c) const { return borders.value(xfs.value(c.style).border); }
};

// The day number under which spreadsheets store a date. Counting from 30 December 1899 matches
// Excel from March 1900 on; 7 March 2024 gives 45358.
QString serial(const QDate &d)
{
    return QString::number(QDate(1899, 12, 30).daysTo(d));
}

} // namespace

class SpreadsheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each case; a failure here skips the case, which would otherwise have no
    // directory to write to.
    void init() { QVERIFY(m_dir.isValid()); }

    void contents_data();
    void contents();
    void formula();
    void formats();
    void bordersNeedAllFour();
    void laterSheets();
    void cellLookup();
    void color2Hex_data();
    void color2Hex();
    void shownFileGoesToOpener();
    void openerFailureIsReported();
    void savedInFolder();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void SpreadsheetTest::contents_data()
{
    QTest::addColumn<QString>("contenido");
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("type"); // empty: no cell written
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("numFmt");

    const QString dmy = QStringLiteral("dd/mm/yyyy");
    QTest::newRow("leading zeros stay text") << "00123" << "" << "s" << "00123" << "";
    QTest::newRow("20 digits stay text") << "12345678901234567890" << "" << "s" << "12345678901234567890" << "";
    // Spreadsheets keep 15 significant digits, so as a number this would lose its last digit. Long
    // codes have to stay text for that reason.
    QTest::newRow("16 digits stay text") << "1234567890123456" << "" << "s" << "1234567890123456" << "";
    QTest::newRow("15 digits are a number") << "123456789012345" << "" << "n" << "123456789012345" << "";
    QTest::newRow("integer") << "123" << "" << "n" << "123" << "";
    QTest::newRow("negative decimal") << "-12.5" << "" << "n" << "-12.5" << "";
    QTest::newRow("zero") << "0" << "" << "n" << "0" << "";
    QTest::newRow("comma decimal is text") << "1,05" << "" << "s" << "1,05" << "";
    QTest::newRow("text format keeps number as text") << "123" << "@" << "s" << "123" << "@";
    QTest::newRow("text format leading zeros") << "0042" << "@" << "s" << "0042" << "@";
    // The signs go from both ends and the remainder is stored as text, not as a formula that would
    // show 3.
    QTest::newRow("equals signs dropped") << "=1+2=" << "" << "s" << "1+2" << "";
    QTest::newRow("trimmed") << "  abc  " << "" << "s" << "abc" << "";
    QTest::newRow("number format") << "12.5" << "0.00" << "n" << "12.5" << "0.00";
    QTest::newRow("empty writes nothing") << "" << "" << "" << "" << "";
    // Without a format, slashed text is read month first, giving 7 March. The cell also receives a
    // day-first format, so it shows as 07/03/2024.
    QTest::newRow("month first text is a date") << "03/07/2024" << "" << "n" << serial(QDate(2024, 3, 7)) << dmy;
    QTest::newRow("year first text stays text") << "2024-03-07" << "" << "s" << "2024-03-07" << "";
    // The format also tells how to read the text: day first, so this is 7 March again, with the
    // same serial as the month-first row above. The file gets the year letters as yyyy.
    QTest::newRow("day first format") << "07/03/2024" << "dd/mm/aaaa" << "n" << serial(QDate(2024, 3, 7)) << dmy;
    // 13 cannot be a month, so the reading falls back to month first and gives 13 July.
    QTest::newRow("day first format, month over 12") << "07/13/2024" << "dd/mm/aaaa" << "n"
                                                      << serial(QDate(2024, 7, 13)) << dmy;
    // February has no 31st and there is no month 31, so neither order gives a date. The text is
    // kept, and the date format is still applied.
    QTest::newRow("day first format, no date") << "31/02/2024" << "dd/mm/aaaa" << "s" << "31/02/2024" << dmy;
}

void SpreadsheetTest::contents()
{
    QFETCH(QString, contenido);
    QFETCH(QString, formato);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, numFmt);

    TCeldas celdas;
    TCelda &c = celdas.Add();
    c.Columna = 1;
    c.Linea = 2;
    c.Contenido = contenido;
    c.formato = formato;
    WriteSpreadsheet(celdas, path("c.xlsx"));

    const Workbook wb(path("c.xlsx"));
    const auto cells = wb.cells();
    if (type.isEmpty()) {
        QVERIFY(!cells.contains("B3"));
        return;
    }
    QVERIFY(cells.contains("B3"));
    const ReadCell cell = cells.value("B3");
    QCOMPARE(cell.type, type);
    QCOMPARE(cell.value, value);
    QCOMPARE(wb.numFmt(cell), numFmt);
}

void SpreadsheetTest::formula()
{
    TCeldas celdas;
    TCelda &c = celdas.Add();
    c.Contenido = "ignored";
    c.Formula = "=SUM(B1:B2)";
    WriteSpreadsheet(celdas, path("f.xlsx"));

    const ReadCell cell = Workbook(path("f.xlsx")).cells().value("A1");
    // The f element holds the expression without the leading equals sign.
    QCOMPARE(cell.formula, QStringLiteral("SUM(B1:B2)"));
}

void SpreadsheetTest::formats()
{
    TCeldas celdas;
    TCelda &c = celdas.Add();
    c.Contenido = "x";
    c.Columna = 2;
    c.Color = 0x0000FF;      // red, Windows order
    c.TextoColor = 0xFF0000; // blue
    c.TextoNegrita = true;
    c.TextoTamano = 14;
    c.TodosLosBordes();
    c.AnchoColumna = 30;
    // Has no position set and lands in A1. It shows that the formatting of C1 does not spread to
    // another cell.
    celdas.Add().Contenido = "plain";
    WriteSpreadsheet(celdas, path("fmt.xlsx"));

    const Workbook wb(path("fmt.xlsx"));
    const auto cells = wb.cells();
    const ReadCell cell = cells.value("C1");
    // The lowest byte of Color is red, so 0x0000FF becomes FF0000, preceded by FF for full
    // opacity.
    QCOMPARE(wb.fill(cell), QStringLiteral("FFFF0000"));
    QVERIFY(wb.font(cell).bold);
    QCOMPARE(wb.font(cell).color, QStringLiteral("FF0000FF"));
    QCOMPARE(wb.font(cell).size, QStringLiteral("14"));
    QCOMPARE(wb.border(cell), QStringLiteral("thin"));

    const ReadCell plain = cells.value("A1");
    QCOMPARE(plain.style, 0);
    QVERIFY(!wb.font(plain).bold);

    const QByteArray sheet = wb.parts.value("xl/worksheets/sheet1.xml");
    // Columns count from 1 in the file, so Columna 2 is written as 3. The pattern ends right after
    // 30 to let a fractional part follow.
    QVERIFY2(sheet.contains("<col min=\"3\" max=\"3\" width=\"30"), sheet.constData());
}

void SpreadsheetTest::bordersNeedAllFour()
{
    TCeldas celdas;
    TCelda &c = celdas.Add();
    c.Contenido = "x";
    c.BordeArriba = c.BordeAbajo = c.BordeDerecha = true;
    c.BordeAncho = 4;
    TCelda &d = celdas.Add();
    d.Contenido = "y";
    d.Linea = 1;
    d.TodosLosBordes();
    d.BordeAncho = 4;
    WriteSpreadsheet(celdas, path("b.xlsx"));

    const Workbook wb(path("b.xlsx"));
    QCOMPARE(wb.border(wb.cells().value("A1")), QString());
    QCOMPARE(wb.border(wb.cells().value("A2")), QStringLiteral("thick"));
}

void SpreadsheetTest::laterSheets()
{
    TCeldas celdas;
    TCelda &c = celdas.Add();
    // Hoja counts from 0 and the sheet parts from 1, so this cell belongs in sheet2.xml and the
    // first sheet stays without cells.
    c.Hoja = 1;
    c.Contenido = "second";
    WriteSpreadsheet(celdas, path("s.xlsx"));

    const Workbook wb(path("s.xlsx"));
    QVERIFY(wb.cells(1).isEmpty());
    QCOMPARE(wb.cells(2).value("A1").value, QStringLiteral("second"));
}

// CeldaXColumnaFila adds a cell when the position is free, so four calls on three positions leave
// three cells. get_celdaXColumnaFila only searches and returns null when it finds nothing.
void SpreadsheetTest::cellLookup()
{
    TCeldas celdas;
    celdas.CeldaXColumnaFila(0, 0).Contenido = "head";
    celdas.CeldaXColumnaFila(0, 1).Contenido = "a";
    celdas.CeldaXColumnaFila(1, 1).Contenido = "b";
    QCOMPARE(celdas.CeldaXColumnaFila(0, 1).Contenido, QStringLiteral("a")); // found, not added
    QCOMPARE(celdas.Count(), 3);
    QVERIFY(!celdas.get_celdaXColumnaFila(5, 5));

    // Row 0 holds the headings and keeps its format; only the cell of column 0 below it changes.
    celdas.formatoPorColumna(0, "@");
    QCOMPARE(celdas.get_celdaXColumnaFila(0, 0)->formato, QString());
    QCOMPARE(celdas.get_celdaXColumnaFila(0, 1)->formato, QStringLiteral("@"));
    QCOMPARE(celdas.get_celdaXColumnaFila(1, 1)->formato, QString());

    // Items are numbered from 0 in the order they were added, so this is the cell containing "a".
    TCelda &c = celdas.GetItem(1);
    c.TodosLosBordes();
    c.inicializo();
    QVERIFY(!c.BordeArriba);
    QCOMPARE(c.BordeAncho, 0);
    QCOMPARE(c.Contenido, QString());
}

void SpreadsheetTest::color2Hex_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("hex");
    QTest::newRow("red") << quint32(0x0000FF) << "FF0000";
    QTest::newRow("blue") << quint32(0xFF0000) << "0000FF";
    // 0A is blue, 0B green and 0C red; written red first, that is 0C0B0A.
    QTest::newRow("mixed") << quint32(0x0A0B0C) << "0C0B0A";
}

void SpreadsheetTest::color2Hex()
{
    QFETCH(quint32, color);
    QFETCH(QString, hex);
    QCOMPARE(TCelda::Color2Hex(color), hex);
}

void SpreadsheetTest::shownFileGoesToOpener()
{
    auto opener = std::make_shared<RecordingOpener>();
    const auto previous = setDesktopOpener(opener);
    TCeldas celdas;
    celdas.Add().Contenido = "00123";
    const QString first = celdas.MuestroPlanilla();
    const QString second = celdas.MuestroPlanilla();
    // Restored before the checks, because a failing QCOMPARE returns from the function and would
    // leave the recording opener installed for later cases.
    setDesktopOpener(previous);

    QCOMPARE(opener->opened, QStringList({first, second}));
    // Each call writes a file of its own, so showing a list again does not overwrite one that may
    // still be open.
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(TempFolder()).absoluteFilePath());
    QVERIFY(first.endsWith(".xlsx"));
    QCOMPARE(Workbook(first).cells().value("A1").value, QStringLiteral("00123"));
    // These files were written to TempFolder(), so the cleanup of m_dir does not reach them.
    QFile::remove(first);
    QFile::remove(second);
}

void SpreadsheetTest::openerFailureIsReported()
{
    auto opener = std::make_shared<RecordingOpener>();
    // Makes the opener report failure, which MuestroPlanilla has to turn into an exception.
    opener->answer = false;
    const auto previous = setDesktopOpener(opener);
    TCeldas celdas;
    celdas.Add().Contenido = "x";
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError, celdas.MuestroPlanilla());
    setDesktopOpener(previous);
    // The file was written and handed over before the failure, so it still exists and has to be
    // removed here.
    QCOMPARE(opener->opened.size(), 1);
    QFile::remove(opener->opened.first());
}

void SpreadsheetTest::savedInFolder()
{
    TCeldas celdas;
    celdas.Add().Contenido = "12345678901234567890";
    // The name is given without an extension and .xlsx is appended. The 20 digits must stay text
    // on this path too.
    celdas.GuardoPlanillaEnCarpeta(m_dir.path(), "lista");
    QCOMPARE(Workbook(path("lista.xlsx")).cells().value("A1").type, QStringLiteral("s"));
}

NORVA_TEST_MAIN(SpreadsheetTest)
#include "spreadsheet_test.moc"
