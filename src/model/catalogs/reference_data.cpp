/*
 * Creates the customs tables a database lacks and fills them from CSV files. loadReferenceData
 * first lists the missing tables, then has readCsv split each needed file and prepareLoad turn its
 * rows into typed values in the table's column order. Only when all files have passed does it open
 * the transaction, create the tables and insert the rows, so a bad file throws ReferenceDataError
 * before anything is written. Tables that already exist are left untouched.
 */
#include "reference_data.h"

#include "catalog_support.h"
#include "../tablas.h"

#include <common/db/transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <vector>

namespace norva::model {

using namespace detail;

// The message is stored as UTF-8, so what() has to be read back as UTF-8 to keep accents in paths
// intact.
ReferenceDataError::ReferenceDataError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// A customs table the data set fills: the catalogs' own description of it and its file.
struct Table
{
    const tablas::Tabla *tabla;
    const char *file;
    const char *name() const { return tabla->nombre; }
};

// Tables are created and filled in this order. Load keeps pointers to these entries, which is
// sound because the list is static and constant.
const std::vector<Table> &tables()
{
    static const std::vector<Table> list = {
        {&tablas::dua00002, "sample_customs_offices.csv"},
        {&tablas::dua00003, "sample_transport_types.csv"},
        {&tablas::dua00006, "sample_identity_document_types.csv"},
        {&tablas::dua00007, "countries.csv"},
        {&tablas::dua00014, "sample_warehouses.csv"},
        {&tablas::dua00016, "package_kinds.csv"},
        {&tablas::carga022, "container_sizes.csv"},
        // Countries ("000" rows, from countries.csv) and places.
        {&tablas::dua00132, "sample_places.csv"},
        {&tablas::d0000010, "currencies.csv"},
        {&tablas::dua00038, "sample_customs_document_kinds.csv"},
    };
    return list;
}

// A NULL of the column's kind.
QVariant nullOf(const tablas::Columna &column)
{
    // The variant is null but still carries a type, so the parameter is bound as text, integer or
    // double rather than as an untyped value.
    if (tablas::esTexto(column))
        return QVariant(QMetaType::fromType<QString>());
    if (tablas::esEntero(column))
        return QVariant(QMetaType::fromType<int>());
    return QVariant(QMetaType::fromType<double>());
}

struct CsvFile
{
    // Each row has as many fields as the header, since readCsv refuses others; prepareLoad relies
    // on this when it indexes a row by header position.
    QStringList header;
    QList<QStringList> rows;
};

// Comma-separated values with an optional double-quoted field ("" for a quote
// inside it). Lines starting with "#" and blank lines are skipped.
CsvFile readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReferenceDataError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    CsvFile csv;
    int lineNo = 0;
    // The text is cut into lines before quotes are looked at, so a quoted field cannot contain a
    // line break; it ends as an unterminated quote.
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Skipped lines are counted too, so the number in an error message is the line's real
        // position in the file.
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                // A doubled quote has to be tested before a single one, or it would close the
                // field. The line "a ""b"", c",5 gives two fields: a "b", c and 5.
                if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else if (c == QLatin1Char('"')) {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char(',')) {
                fields.append(field);
                field.clear();
            } else {
                field += c;
            }
        }
        if (quoted)
            throw ReferenceDataError(QStringLiteral("%1:%2: unterminated quote").arg(path).arg(lineNo));
        // The last field has no comma after it and is added here; a line ending in a comma thus
        // gets an empty last field.
        fields.append(field);
        // The first line that is neither blank nor a comment is the header, and the later ones are
        // checked against its length.
        if (csv.header.isEmpty()) {
            csv.header = fields;
        } else if (fields.size() != csv.header.size()) {
            throw ReferenceDataError(QStringLiteral("%1:%2: %3 fields, the header has %4")
                                         .arg(path)
                                         .arg(lineNo)
                                         .arg(fields.size())
                                         .arg(csv.header.size()));
        } else {
            csv.rows.append(fields);
        }
    }
    if (csv.header.isEmpty())
        throw ReferenceDataError(QStringLiteral("%1: no header line").arg(path));
    return csv;
}

// A value of the file, bound as its column's kind; an empty number is NULL.
QVariant bound(const tablas::Columna &column, const QString &value, const QString &where)
{
    // Text is not trimmed, so blanks around it count, whereas numbers are trimmed before they are
    // converted.
    if (tablas::esTexto(column))
        return tablas::cortado(column, value);
    const QString text = value.trimmed();
    if (tablas::esEntero(column)) {
        if (text.isEmpty())
            return QVariant(QMetaType::fromType<int>());
        bool ok = false;
        // The whole text has to be an integer: "12" passes, "12.5" and "12a" are refused.
        const int n = text.toInt(&ok);
        if (!ok)
            throw ReferenceDataError(QStringLiteral("%1: \"%2\" is not an integer").arg(where, value));
        return n;
    }
    if (text.isEmpty())
        return QVariant(QMetaType::fromType<double>());
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        throw ReferenceDataError(QStringLiteral("%1: \"%2\" is not a number").arg(where, value));
    return d;
}

// The rows of one table, as bound values in the table's column order (NULL where
// the file has no such column).
struct Load
{
    const Table *table;
    std::vector<std::vector<QVariant>> rows;
};

// The table passed in has to be an entry of tables(), because the result keeps its address.
Load prepareLoad(const Table &table, const CsvFile &csv, const QString &path)
{
    const std::span<const tablas::Columna> columns = table.tabla->columnas;
    // For each table column, the position of its field in the file, or -1 when the file lacks it.
    // With table columns A, B, C and a header "C,A" it becomes 1, -1, 0, and B is filled with
    // NULL.
    std::vector<int> fieldOf(columns.size(), -1);
    for (int f = 0; f < csv.header.size(); ++f) {
        const QString name = csv.header[f].trimmed();
        int found = -1;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (name.compare(QLatin1String(columns[c].nombre), Qt::CaseInsensitive) == 0)
                found = int(c);
        }
        // A header name the table does not know stops the load, so a misspelt column is not
        // silently left NULL.
        if (found < 0)
            throw ReferenceDataError(
                QStringLiteral("%1: column \"%2\" is not one of %3").arg(path, name, QLatin1String(table.name())));
        fieldOf[size_t(found)] = f;
    }
    Load load{&table, {}};
    int rowNo = 0;
    for (const QStringList &fields : csv.rows) {
        // Counts data rows from 1, without the header, comments or blank lines, so it differs from
        // the line numbers readCsv reports.
        ++rowNo;
        std::vector<QVariant> row;
        for (size_t c = 0; c < columns.size(); ++c) {
            const tablas::Columna &column = columns[c];
            if (fieldOf[c] < 0) {
                row.push_back(nullOf(column));
            } else {
                row.push_back(bound(column, fields[fieldOf[c]], QStringLiteral("%1, row %2").arg(path).arg(rowNo)));
            }
        }
        load.rows.push_back(std::move(row));
    }
    return load;
}

// The name has to be in tables(): reaching the end is undefined behaviour, not an error that can
// be caught.
const Table &tableNamed(const char *name)
{
    for (const Table &t : tables()) {
        if (qstrcmp(t.name(), name) == 0)
            return t;
    }
    Q_UNREACHABLE();
}

} // namespace

QString referenceDataDir()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    // countries.csv stands for the whole set: if it is beside the program, that directory is used
    // for the other files too. Otherwise the directory fixed at build time is used, if there is
    // one.
    if (QFile::exists(beside + QStringLiteral("/countries.csv")))
        return beside;
#ifdef NORVA_DATA_DIR
    return QStringLiteral(NORVA_DATA_DIR);
#else
    return beside;
#endif
}

QStringList loadReferenceData(common::DBConn &db, const QString &dataDir)
{
    QStringList missing;
    for (const Table &t : tables()) {
        if (!tableExists(db, QLatin1String(t.name())))
            missing.append(QLatin1String(t.name()));
    }
    // With no table missing, the files are not even opened, so a complete database needs no data
    // directory.
    if (missing.isEmpty())
        return {};

    // Read and check every file first.
    const QDir dir(dataDir);
    QHash<QString, CsvFile> files;
    // Reads each file once, as countries.csv can serve both DUA00007 and DUA00132. The reference
    // points into the hash, where a later insertion may move it, so it has to be used before the
    // next call.
    auto fileOf = [&](const char *name) -> const CsvFile & {
        const QString path = dir.filePath(QLatin1String(name));
        auto it = files.find(path);
        if (it == files.end())
            it = files.insert(path, readCsv(path));
        return *it;
    };
    std::vector<Load> loads;
    for (const Table &t : tables()) {
        if (missing.contains(QLatin1String(t.name())))
            loads.push_back(prepareLoad(t, fileOf(t.file), dir.filePath(QLatin1String(t.file))));
    }

    // Each country's own row among the places: lugar "000", its name and numeric code.
    for (Load &load : loads) {
        if (qstrcmp(load.table->name(), "DUA00132") != 0)
            continue;
        // The country codes are needed even when DUA00007 already exists and is not being loaded,
        // so its file is prepared here on its own.
        const Load countries =
            prepareLoad(tableNamed("DUA00007"), fileOf("countries.csv"), dir.filePath(QStringLiteral("countries.csv")));
        QHash<QString, QVariant> codeOf;
        std::vector<std::vector<QVariant>> rows;
        for (const std::vector<QVariant> &c : countries.rows) {
            // The indexes follow the column order of tablas::dua00007, not the file's, because
            // prepareLoad has rearranged the fields: 0 is the numeric code, 1 the name and 2 the
            // letters. Changing that description means changing these numbers.
            const QString alpha = c[2].toString();
            codeOf.insert(alpha, c[0]);
            rows.push_back({alpha, QStringLiteral("000"), c[1], c[0], c[0]});
        }
        for (std::vector<QVariant> &place : load.rows) {
            // Both code columns of a place are overwritten with its country's code, whatever the
            // places file holds. A country that is not in countries.csv gives an integer NULL.
            const QVariant code = codeOf.value(place[0].toString(), QVariant(QMetaType::fromType<int>()));
            place[3] = code;
            place[4] = code;
            rows.push_back(place);
        }
        load.rows = std::move(rows);
    }

    common::TKorQuery q(db);
    // One transaction spans all the tables, and the commit comes after the last row of the last
    // one.
    common::JoinableTransaction tx(db);
    for (const Load &load : loads) {
        const tablas::Tabla &t = *load.table->tabla;
        QStringList names;
        QStringList markers;
        for (const tablas::Columna &c : t.columnas) {
            names.append(QLatin1String(c.nombre));
            // Markers are numbered by position, so three columns give ":p0,:p1,:p2" and value i of
            // a row belongs to marker i.
            markers.append(QStringLiteral(":p") + QString::number(markers.size()));
        }
        tablas::creo(q, t);
        const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                                   .arg(QLatin1String(t.nombre), names.join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
        for (const std::vector<QVariant> &row : load.rows) {
            q.Close();
            q.SQL = QStringList{insert};
            // mid(1) drops the colon, since parameters are set by bare name: ":p0" becomes "p0".
            for (size_t i = 0; i < row.size(); ++i)
                q.ParamByName(markers[qsizetype(i)].mid(1), row[i]);
            q.ExecSQL();
        }
    }
    tx.commit();
    // The caller gets the names of the tables that were created and filled by this call.
    return missing;
}

} // namespace norva::model
