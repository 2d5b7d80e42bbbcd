#pragma once

#include "fake_http_server.h"
#include "fake_lookup_services.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace norva::test {

// One request to the remote data service as it came, its elements read by
// an XML reader of its own (Qt's), so a request that is no well-formed
// document, or whose values changed on the way, shows.
struct RemoteDataRequest
{
    QString path;
    QByteArray body;
    bool wellFormed = false;
    QString root;
    QString alias;
    QString userName;
    QString password;
    QString action;
    QByteArray query; // the Query element as sent (a form value)

    // The query as the service reads it before its entities: "+" a blank,
    // "%XX" an octet, the octets in Windows-1252.
    QString sql() const;
};

// A column of an open's answer.
struct RemoteColumn
{
    QString name;
    QString type;
    QString size = QStringLiteral("0");
};

// A value of a row: the column it names and its text.
using RemoteValue = std::pair<QString, QString>;

// An open's answer: Fields with one element per column, Data with one
// element per row.
struct RemoteTableAnswer
{
    QString root = QStringLiteral("Answer");
    QList<RemoteColumn> columns;
    bool hasData = true;
    QList<QList<RemoteValue>> rows;

    QByteArray xml() const;
};

// A connect's answer: a root with Error holding the text given (none when null).
QByteArray remoteConnectAnswer(const QString &error);

// The remote data service over https with a certificate of a new test CA, on
// 127.0.0.1. It records every request and answers from its queue, in order;
// with the queue empty it answers 500.
class FakeRemoteData : private detail::TestTlsFiles
{
public:
    FakeRemoteData();

    bool isRunning() const { return m_server.isRunning(); }
    // The service's address, as the program's SERVIDOR setting plus its path makes it.
    QString host() const;
    QString baseUrl() const { return m_server.baseUrl(); }
    // Trusts the test CA and points the SERVIDOR setting here.
    void use() const;

    void enqueue(const QByteArray &body, int status = 200);
    QList<RemoteDataRequest> requests() const;
    void clear() { m_server.clear(); }

private:
    FakeHttpServer m_server;
};

} // namespace norva::test
