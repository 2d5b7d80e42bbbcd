/*
 * Turns a list of cells into an .xlsx workbook through libxlsxwriter. Each cell passes through one
 * writer, which finds or adds its sheet, decides from the format and the text whether to store a
 * formula, date, blank, number or string, and attaches a shared cell format. The workbook is built
 * up until the closing call, which writes the file at the target path. A failure at any step
 * becomes an exception, and an unfinished workbook is then freed without being written.
 */
#include "spreadsheet_writer.h"

#include "folders.h"
#include "text_routines.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <memory>
#include <optional>

namespace norva::common {

namespace {

// Frees a workbook that was never closed, as when a cell throws; this releases memory and writes
// no file.
struct WorkbookFree
{
    void operator()(lxw_workbook *wb) const noexcept { lxw_workbook_free(wb); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFree>;

void check(lxw_error err, const QString &what)
{
    if (err != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(lxw_strerror(err))).toStdString());
}

// Swaps the red and blue bytes, since TColor keeps red in the lowest byte and the library wants it
// in the highest: 0x112233 becomes 0x332211.
lxw_color_t rgbOf(TColor color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

uint8_t borderStyle(int weight)
{
    switch (weight) {
    case 1: return LXW_BORDER_HAIR;
    case -4138: return LXW_BORDER_MEDIUM;
    case 4: return LXW_BORDER_THICK;
    default: return LXW_BORDER_THIN;
    }
}

// A plain decimal number that stays the same when read back as one.
std::optional<double> plainNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    // A double holds 15 significant decimal digits without loss, so longer digit strings, such as
    // long account numbers, stay text. Every digit counts, also a leading zero: "0.5" has two.
    int digits = 0;
    for (QChar ch : text)
        digits += ch.isDigit() ? 1 : 0;
    if (digits > 15)
        return std::nullopt;
    return text.toDouble();
}

// "dd/mm/yyyy" read as a date with the given field order.
QDate slashDate(const QString &text, bool monthFirst)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    // "03/04/2024" is 4 March with monthFirst and 3 April without. A day that does not exist, such
    // as 31/02, gives an invalid QDate, the same result as text of another shape.
    return monthFirst ? QDate(year, a, b) : QDate(year, b, a);
}

class Writer
{
public:
    explicit Writer(const QString &path)
        : m_path(path)
        , m_pathBytes(QFile::encodeName(path))
        , m_tmpdir(QFile::encodeName(TempFolder()))
    {
        lxw_workbook_options options = {};
        options.tmpdir = m_tmpdir.data();
        m_workbook.reset(workbook_new_opt(m_pathBytes.constData(), &options));
        if (!m_workbook)
            throw SpreadsheetError(QStringLiteral("cannot create workbook %1").arg(path).toStdString());
    }

    void write(const TCelda &c)
    {
        // Checked before the casts below, which would turn a negative row or column into a large
        // unsigned one.
        if (c.Hoja < 0 || c.Linea < 0 || c.Columna < 0)
            throw SpreadsheetError(QStringLiteral("cell outside the sheet: sheet %1 column %2 row %3")
                                       .arg(c.Hoja).arg(c.Columna).arg(c.Linea).toStdString());
        lxw_worksheet *ws = sheet(c.Hoja, c.NombreHoja);
        const lxw_row_t row = static_cast<lxw_row_t>(c.Linea);
        const lxw_col_t col = static_cast<lxw_col_t>(c.Columna);
        const QString where = QStringLiteral("sheet %1 column %2 row %3").arg(c.Hoja).arg(c.Columna).arg(c.Linea);

        QString numFormat = c.formato;
        std::optional<QDate> date;
        const QString text = TrimControls(QString(c.Contenido).remove(QLatin1Char('=')));
        if (c.Formula.isEmpty() && c.formato == QLatin1String("dd/mm/aaaa")) {
            // The month is the 4th and 5th characters; over 12 the content is written as it is.
            const int m = c.Contenido.mid(3, 2).toInt();
            // Text with no number there gives 0 and passes too: it keeps the date format but sets
            // no date. "25/12/2024" becomes 25 December here. "12/25/2024" reads as month 25, so
            // the format is cleared and the month-first test further down takes it as 25 December.
            if (m <= 12) {
                numFormat = QStringLiteral("dd/mm/yyyy");
                const QDate d = slashDate(c.Contenido, false);
                if (d.isValid())
                    date = d;
            } else {
                numFormat.clear();
            }
        }
        lxw_format *fmt = format(c, numFormat);

        // The order of the tests matters: a formula wins over any content, and the text format "@"
        // is tested before numbers and dates, so "12" under it stays a string.
        if (!c.Formula.isEmpty()) {
            check(worksheet_write_formula(ws, row, col, c.Formula.toUtf8().constData(), fmt), where);
        } else if (date) {
            writeDate(ws, row, col, *date, fmt, where);
        } else if (text.isEmpty()) {
            // The library stores a blank only when it has a format; with a null one the call
            // leaves no cell.
            check(worksheet_write_blank(ws, row, col, fmt), where);
        } else if (c.formato == QLatin1String("@")) {
            check(worksheet_write_string(ws, row, col, text.toUtf8().constData(), fmt), where);
        } else if (const auto number = plainNumber(text)) {
            check(worksheet_write_number(ws, row, col, *number, fmt), where);
        } else if (const QDate typed = slashDate(text, true); typed.isValid() && numFormat.isEmpty()) {
            // A month/day/year text is a date, shown the program's way.
            writeDate(ws, row, col, typed, format(c, QStringLiteral("dd/mm/yyyy")), where);
        } else {
            check(worksheet_write_string(ws, row, col, text.toUtf8().constData(), fmt), where);
        }
        // The width belongs to the whole column, so the last cell with a non-zero width decides
        // it.
        if (c.AnchoColumna != 0)
            check(worksheet_set_column(ws, col, col, c.AnchoColumna, nullptr), where);
    }

    void close()
    {
        // workbook_close writes the file and frees the workbook even when it fails, so ownership
        // is given up first to avoid a second free. No cell can be written afterwards.
        lxw_error err = workbook_close(m_workbook.release());
        check(err, QStringLiteral("writing %1").arg(m_path));
    }

private:
    // A sheet takes the name of the first cell that makes it, when it has one.
    lxw_worksheet *sheet(int index, const QString &name)
    {
        // Sheets are added in index order, so gaps are filled: a first cell on sheet 2 makes
        // sheets 0 and 1 with the library's default names, and later cells cannot rename them.
        while (m_sheets.size() <= index) {
            const QByteArray sheetName = m_sheets.size() == index ? name.toUtf8() : QByteArray();
            lxw_worksheet *ws =
                workbook_add_worksheet(m_workbook.get(), sheetName.isEmpty() ? nullptr : sheetName.constData());
            if (!ws)
                throw SpreadsheetError("cannot add a worksheet");
            m_sheets.append(ws);
        }
        return m_sheets.at(index);
    }

    void writeDate(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const QDate &d, lxw_format *fmt,
                   const QString &where)
    {
        // Stored as a serial number at midnight; only the date format in fmt makes it show as a
        // date.
        lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
        check(worksheet_write_datetime(ws, row, col, &dt, fmt), where);
    }

    lxw_format *format(const TCelda &c, const QString &numFormat)
    {
        // Borders count only when all four sides are set. Zero in a colour or size means not set,
        // and a cell with nothing set gets a null format, the workbook's default.
        const bool borders = c.BordeArriba && c.BordeAbajo && c.BordeDerecha && c.BordeIzquierda;
        if (c.Color == 0 && !c.TextoNegrita && c.TextoColor == 0 && c.TextoTamano == 0 && !borders
            && numFormat.isEmpty())
            return nullptr;
        // Cells that look alike share one format object. The border weight enters the key as 0
        // without borders, so that an unused weight makes no extra format.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(c.Color).arg(c.TextoNegrita).arg(c.TextoColor).arg(c.TextoTamano)
                                .arg(borders ? c.BordeAncho : 0).arg(numFormat)
            + (borders ? QStringLiteral("|b") : QString());
        if (lxw_format *cached = m_formats.value(key))
            return cached;
        lxw_format *f = workbook_add_format(m_workbook.get());
        if (!f)
            throw SpreadsheetError("cannot add a cell format");
        if (c.Color != 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgbOf(c.Color));
        }
        if (c.TextoNegrita)
            format_set_bold(f);
        if (c.TextoColor != 0)
            format_set_font_color(f, rgbOf(c.TextoColor));
        if (c.TextoTamano != 0)
            format_set_font_size(f, c.TextoTamano);
        if (borders)
            format_set_border(f, borderStyle(c.BordeAncho));
        if (!numFormat.isEmpty())
            format_set_num_format(f, numFormat.toUtf8().constData());
        m_formats.insert(key, f);
        return f;
    }

    QString m_path;
    QByteArray m_pathBytes;
    QByteArray m_tmpdir;
    WorkbookPtr m_workbook;
    // Position in the list is the cell's sheet number. These pointers and the formats below belong
    // to the workbook and end with it.
    QList<lxw_worksheet *> m_sheets;
    QHash<QString, lxw_format *> m_formats;
};

} // namespace

void WriteSpreadsheet(const TCeldas &celdas, const QString &path)
{
    // Cells go in list order, which settles sheet names and column widths. If one throws, close is
    // never reached and a file already at path is left as it was.
    Writer writer(path);
    for (int i = 0; i < celdas.Count(); ++i)
        writer.write(celdas.GetItem(i));
    if (celdas.Count() == 0)
        writer.write(TCelda()); // a workbook needs one sheet
    writer.close();
}

} // namespace norva::common
