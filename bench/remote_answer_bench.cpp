// Reading a large answer of the remote data service into a query's rows, next
// to the floor: the same text made UTF-8 and parsed by libxml2, every column's
// name and every value's name and text read from its tree into strings, timed
// interleaved.
#include "interleaved.h"

#include <common/xml/remote_answer.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QString>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Columns of every kind the answer knows; each record gives values for the
// columns its shape names.
QString answerOf(int columns, int records, int valuesPerRecord)
{
    static const char *const types[] = {"ftString", "ftInteger", "ftFloat", "ftDate", "ftString"};
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Answer><Fields>");
    for (int c = 0; c < columns; ++c)
        text += QStringLiteral("<Field><FieldName>COLUMNA_%1</FieldName><FieldType>%2</FieldType>"
                               "<FieldSize>40</FieldSize></Field>")
                    .arg(c)
                    .arg(QLatin1String(types[c % 5]));
    text += QStringLiteral("</Fields><Data>");
    for (int r = 0; r < records; ++r) {
        text += QStringLiteral("<Row>");
        for (int v = 0; v < valuesPerRecord; ++v) {
            const int c = (r * 7 + v) % columns;
            QString value;
            switch (c % 5) {
            case 1: value = QString::number(r * 13 + v); break;
            case 2: value = QString::number(r * 0.25 + v, 'f', 2); break;
            case 3: value = QStringLiteral("20241%1").arg(r % 10 * 3 + 1, 3, 10, QLatin1Char('0')); break;
            default: value = QStringLiteral("Texto %1 de la fila %2").arg(v).arg(r); break;
            }
            text += QStringLiteral("<Value><FieldName>columna_%1</FieldName><FieldValue>%2</FieldValue></Value>")
                        .arg(c)
                        .arg(value);
        }
        text += QStringLiteral("</Row>");
    }
    return text + QStringLiteral("</Data></Answer>");
}

const xmlNode *child(const xmlNode *node, const char *name)
{
    for (const xmlNode *c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name))
            return c;
    }
    return nullptr;
}

QString textOf(const xmlNode *node)
{
    xmlChar *text = node ? xmlNodeGetContent(node) : nullptr;
    const QString s = text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
    xmlFree(text);
    return s;
}

// The floor: the answer's columns and each record's named values, as strings.
size_t leoCrudo(const QString &answer)
{
    const QByteArray utf8 = answer.toUtf8();
    // The text is already decoded: its declaration no longer applies.
    xmlDoc *doc = xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    const xmlNode *root = xmlDocGetRootElement(doc);
    std::vector<QString> columnas;
    for (const xmlNode *f = child(root, "Fields")->children; f; f = f->next) {
        if (f->type == XML_ELEMENT_NODE)
            columnas.push_back(textOf(child(f, "FieldName")) + textOf(child(f, "FieldType"))
                               + textOf(child(f, "FieldSize")));
    }
    std::vector<std::vector<std::pair<QString, QString>>> filas;
    for (const xmlNode *r = child(root, "Data")->children; r; r = r->next) {
        if (r->type != XML_ELEMENT_NODE)
            continue;
        std::vector<std::pair<QString, QString>> fila;
        for (const xmlNode *v = r->children; v; v = v->next) {
            if (v->type == XML_ELEMENT_NODE)
                fila.emplace_back(textOf(child(v, "FieldName")), textOf(child(v, "FieldValue")));
        }
        filas.push_back(std::move(fila));
    }
    xmlFreeDoc(doc);
    return filas.size() + columnas.size();
}

} // namespace

int main()
{
    xmlInitParser();
    const int reps = norva::bench::repeticiones(15);
    // 20 columns, every value of 10,000 records: about 17 MB; then 80,000
    // columns, 20,000 records of two values: about 12 MB, every record sparse.
    const struct
    {
        const char *name;
        int columns, records, valuesPerRecord;
    } shapes[] = {{"remote answer, full records", 20, 10000, 20},
                  {"remote answer, sparse records", 80000, 20000, 2}};
    for (const auto &shape : shapes) {
        const QString answer = answerOf(shape.columns, shape.records, shape.valuesPerRecord);
        size_t kept = 0;
        norva::bench::comparo({shape.name, [&] { kept += leoCrudo(answer); },
                               [&] { kept += norva::common::readRemoteAnswerTable(answer).rows.size(); }, 2.0},
                              reps);
        std::printf("%-34s %lld characters\n", shape.name, static_cast<long long>(answer.size()));
        if (kept == 0)
            return 1;
    }
    xmlCleanupParser();
    return 0;
}
