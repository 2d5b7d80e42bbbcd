/*
 * Plays the remote data service over https for tests: queued bodies go out in order, and the
 * recorded posts are parsed back into alias, user, action and query. A test calls use() to point
 * the program here, queues answers such as those of RemoteTableAnswer::xml() or
 * remoteConnectAnswer(), and reads requests() afterwards. The default answer is a 500, so a
 * request nobody planned shows up as an error.
 */
#include "fake_remote_data.h"

#include <common/cp1252.h>
#include <common/http/https_client.h>
#include <common/settings.h>

#include <QXmlStreamReader>

namespace norva::test {

namespace {

QByteArray element(const QString &name, const QString &text)
{
    return "<" + name.toUtf8() + ">" + text.toHtmlEscaped().toUtf8() + "</" + name.toUtf8() + ">";
}

// Reads the root's name and the known elements directly below it; others are skipped, and a
// repeated element overwrites the earlier value.
RemoteDataRequest parsed(const RecordedRequest &recorded)
{
    RemoteDataRequest request;
    request.path = recorded.path;
    request.body = recorded.body;
    QXmlStreamReader reader(recorded.body);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            const QString name = reader.name().toString();
            if (depth == 1) {
                request.root = name;
                continue;
            }
            if (depth != 2)
                continue;
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            // readElementText() has already consumed the end tag, so the branch below never sees
            // it. Without this step the second child of the root would count as depth 3 and be
            // passed over.
            --depth;
            if (name == QLatin1String("Alias"))
                request.alias = text;
            else if (name == QLatin1String("Username"))
                request.userName = text;
            else if (name == QLatin1String("Password"))
                request.password = text;
            else if (name == QLatin1String("Action"))
                request.action = text;
            else if (name == QLatin1String("Query"))
                request.query = text.toLatin1();
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // The loop also ends at a parse error, so fields read before the error stay filled while
    // wellFormed is false.
    request.wellFormed = !reader.hasError();
    return request;
}

} // namespace

QString RemoteDataRequest::sql() const
{
    QByteArray form = query;
    // Must come before the percent decoding, or a real plus would be lost: "a+%2B+b" becomes "a
    // %2B b" and then "a + b".
    form.replace('+', ' ');
    return common::fromCp1252(QByteArray::fromPercentEncoding(form));
}

// Rows are not compared with the columns, so a test can build answers where they disagree. With
// hasData on and no rows, Data is present but empty.
QByteArray RemoteTableAnswer::xml() const
{
    QByteArray fields;
    for (const RemoteColumn &c : columns)
        fields += "<Field>" + element(QStringLiteral("FieldName"), c.name) + element(QStringLiteral("FieldType"), c.type)
                  + element(QStringLiteral("FieldSize"), c.size) + "</Field>";
    QByteArray data;
    for (const QList<RemoteValue> &row : rows) {
        data += "<Row>";
        for (const RemoteValue &v : row)
            data += "<Value>" + element(QStringLiteral("FieldName"), v.first)
                    + element(QStringLiteral("FieldValue"), v.second) + "</Value>";
        data += "</Row>";
    }
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<" + root.toUtf8() + ">\r\n<Fields>" + fields
                     + "</Fields>\r\n";
    if (hasData)
        xml += "<Data>" + data + "</Data>\r\n";
    return xml + "</" + root.toUtf8() + ">\r\n";
}

QByteArray remoteConnectAnswer(const QString &error)
{
    // Null and empty differ: a null error leaves the element out, an empty one gives an Error
    // element without text.
    return "<Connect>" + (error.isNull() ? QByteArray() : element(QStringLiteral("Error"), error)) + "</Connect>";
}

FakeRemoteData::FakeRemoteData()
    : m_server(cert, key)
{
    m_server.setDefaultAnswer(ScriptedAnswer{500, "no script for this request", QStringLiteral("text/plain"), 0});
}

QString FakeRemoteData::host() const
{
    // This address includes the service's path, whereas use() stores the base address alone.
    return m_server.baseUrl() + QStringLiteral("/ws/wsdata.exe");
}

void FakeRemoteData::use() const
{
    common::setTrustedRootsFile(ca);
    common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"), m_server.baseUrl());
}

void FakeRemoteData::enqueue(const QByteArray &body, int status)
{
    m_server.enqueue(ScriptedAnswer{status, body, QStringLiteral("text/xml"), 0});
}

QList<RemoteDataRequest> FakeRemoteData::requests() const
{
    QList<RemoteDataRequest> list;
    for (const RecordedRequest &r : m_server.requests())
        list.append(parsed(r));
    return list;
}

} // namespace norva::test
