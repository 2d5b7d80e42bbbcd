#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <common/xml/remote_answer.h>

#include <memory>

namespace norva::common {

class THttpsClient;

// Action of a request to the remote data service.
enum class TDBAction { DbConnect, DbActive, DbExecSql };

// Writes and posts the requests of a connection on the remote data service.
class TDBRequest
{
public:
    TDBRequest();
    ~TDBRequest();
    TDBRequest(const TDBRequest &) = delete;
    TDBRequest &operator=(const TDBRequest &) = delete;

    // The request document for the action, written into Ms (emptied first).
    void CreateRequest(TDBAction Operacion, QByteArray &Ms) const;
    // Posts Ms to Host and answers the answer's text. Only an https Host is
    // used; a request that gets no answer, a status other than 200 or an
    // empty answer raises DbError.
    QString Execute(const QByteArray &Ms);

    QString Alias;
    QString UserName;
    QString Password;
    QString Host;
    QStringList Query;

private:
    std::unique_ptr<THttpsClient> m_pag; // made at the first post
};

namespace detail {

// The answer readers, their failures raised as DbError.
RemoteAnswerTable readRemoteTable(const QString &answer);
int readRemoteConnectError(const QString &answer);

} // namespace detail

} // namespace norva::common
