#include "remote_answer.h"

#include "xml_doc.h"
#include "xml_handles.h"
#include "xml_nodes.h"

#include <QHash>
#include <QLocale>

namespace norva::common {

namespace {

XmlError answerError(const QString &what)
{
    return XmlError(what.toStdString());
}

// The answer as a document. The text was read in the code page, so a
// declaration naming another encoding no longer applies to it.
XmlDocPtr answerDocument(const QString &answer)
{
    // Read through a view: an answer runs to megabytes, and a copy to cut
    // the declaration off would be one more of them.
    QStringView text(answer);
    qsizetype start = 0;
    while (start < text.size() && (text[start].isSpace() || text[start] == QChar(0xFEFF)))
        ++start;
    if (text.mid(start).startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"), start);
        if (end >= 0)
            text = text.mid(end + 2);
    }
    XmlDocPtr doc = parseXml(text.toUtf8(), QStringLiteral("remote data answer"));
    if (!XmlRootElement(doc.get()))
        throw answerError(QStringLiteral("the answer has no root element"));
    return doc;
}

bool holdsElements(const xmlNode *node)
{
    return XmlFirstChildElement(node) != nullptr;
}

enum class ColumnKind { Text, Integer, Real, Date, Time, DateTime };

struct Column
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int size = 0;
};

// A type name the table does not know keeps its values as text.
ColumnKind kindOf(const QString &type)
{
    if (type == QLatin1String("ftSmallint") || type == QLatin1String("ftInteger") || type == QLatin1String("ftWord"))
        return ColumnKind::Integer;
    if (type == QLatin1String("ftFloat") || type == QLatin1String("ftCurrency"))
        return ColumnKind::Real;
    if (type == QLatin1String("ftDate"))
        return ColumnKind::Date;
    if (type == QLatin1String("ftTime"))
        return ColumnKind::Time;
    if (type == QLatin1String("ftDateTime"))
        return ColumnKind::DateTime;
    return ColumnKind::Text;
}

// A value as the local queries give it, so one reader serves both.
std::optional<QString> valueOf(const Column &column, const xmlNode *value)
{
    static const QString name = QStringLiteral("FieldValue");
    switch (column.kind) {
    case ColumnKind::Text: {
        const QString text = XmlChildText(value, name);
        return column.size > 0 ? text.left(column.size) : text;
    }
    case ColumnKind::Integer:
        return QString::number(XmlChildInt(value, name));
    case ColumnKind::Real:
        return QString::number(XmlChildFloat(value, name), 'g', QLocale::FloatingPointShortest);
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::DateTime:
        break;
    }
    // Dates travel as yyyymmdd: a time column gets the start of the day.
    const QDate date = XmlChildDate(value, name, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return std::nullopt;
    if (column.kind == ColumnKind::Date)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (column.kind == ColumnKind::Time)
        return QStringLiteral("00:00:00");
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace

RemoteAnswerTable readRemoteAnswerTable(const QString &answer)
{
    const XmlDocPtr doc = answerDocument(answer);
    const xmlNode *root = XmlRootElement(doc.get());
    const xmlNode *fields = XmlFindChild(root, QStringLiteral("Fields"));
    if (!fields)
        throw answerError(QStringLiteral("the answer has no Fields"));

    std::vector<Column> columns;
    // Column names without case, to their index: one look-up per value.
    QHash<QString, int> columnOf;
    RemoteAnswerTable table;
    for (const xmlNode *field = XmlFirstChildElement(fields); field; field = field->next) {
        if (field->type != XML_ELEMENT_NODE)
            continue;
        Column column;
        column.name = XmlChildText(field, QStringLiteral("FieldName"));
        if (column.name.isEmpty())
            throw answerError(QStringLiteral("a column of the answer has no FieldName"));
        // Names without case, each character folded alone as a case-blind compare does.
        const QString key = column.name.toCaseFolded();
        if (columnOf.contains(key))
            throw answerError(QStringLiteral("the answer names column %1 twice").arg(column.name));
        columnOf.insert(key, int(columns.size()));
        column.kind = kindOf(XmlChildText(field, QStringLiteral("FieldType")));
        column.size = XmlChildInt(field, QStringLiteral("FieldSize"));
        table.columns.append(column.name);
        columns.push_back(column);
    }

    const xmlNode *data = XmlFindChild(root, QStringLiteral("Data"));
    for (const xmlNode *record = XmlFirstChildElement(data); record; record = record->next) {
        if (record->type != XML_ELEMENT_NODE)
            continue;
        table.rows.beginRow();
        for (const xmlNode *value = XmlFirstChildElement(record); value; value = value->next) {
            if (value->type != XML_ELEMENT_NODE)
                continue;
            const auto found = columnOf.constFind(XmlChildText(value, QStringLiteral("FieldName")).toCaseFolded());
            // A value for no column of the answer is left out.
            if (found == columnOf.cend())
                continue;
            table.rows.addValue(*found, valueOf(columns[size_t(*found)], value));
        }
        table.rows.endRow();
    }
    return table;
}

int readRemoteAnswerError(const QString &answer)
{
    const XmlDocPtr doc = answerDocument(answer);
    const xmlNode *root = XmlRootElement(doc.get());
    const xmlNode *error = XmlValueChild(root, QStringLiteral("Error"));
    if (!error)
        return 0;
    const QString text = XmlChildText(root, QStringLiteral("Error"));
    if (holdsElements(error))
        throw answerError(QStringLiteral("Error holds elements"));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw answerError(QStringLiteral("Error is no number: %1").arg(text.left(100)));
    return value;
}

} // namespace norva::common
