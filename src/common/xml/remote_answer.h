#pragma once

#include <QString>
#include <QStringList>

#include <common/db/result_rows.h>

namespace norva::common {

// The rows of an open's answer from the remote data service: column names
// and, per row, the values it gave, as text in the form the local queries
// give it. Memory and time follow the answer's size.
struct RemoteAnswerTable
{
    QStringList columns;
    ResultRows rows;
};

// Reads an open's answer. Throws XmlError when it is no XML document (a
// document type is refused), has no "Fields", or names a column twice or not at all.
RemoteAnswerTable readRemoteAnswerTable(const QString &answer);
// Reads a connect's answer: the number in "Error", 0 when it is absent or
// empty. Throws XmlError when the answer is no XML document or "Error" holds
// anything but an integer.
int readRemoteAnswerError(const QString &answer);

} // namespace norva::common
