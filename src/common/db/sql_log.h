#pragma once

#include <QStringList>

namespace norva::common {

// The process-wide SQL log: time stamps and statement texts, at most 502 entries.
void LogSql(const QStringList &lines);
QStringList sqlLog();
void clearSqlLog();

} // namespace norva::common
