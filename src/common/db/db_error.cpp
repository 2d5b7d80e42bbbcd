#include "db_error.h"

namespace norva::common {

DbError::DbError(const QString &message, const QString &sqlState)
    : std::runtime_error(message.toStdString())
    , m_sqlState(sqlState)
{
}

DbError DbError::withContext(const QString &context) const
{
    return DbError(context + QStringLiteral(": ") + message(), m_sqlState);
}

} // namespace norva::common
