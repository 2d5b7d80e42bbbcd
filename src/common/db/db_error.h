#pragma once

#include <QString>

#include <stdexcept>

namespace norva::common {

// A database failure with its SQLSTATE; gains context as it rises.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &sqlState = QString());

    const QString &sqlState() const { return m_sqlState; }
    // The SQLSTATE class: "08" connection, "23" constraint, "42" syntax or missing object.
    QString sqlClass() const { return m_sqlState.left(2); }
    QString message() const { return QString::fromUtf8(what()); }

    // A copy whose text starts with the given context ("saving DS 12: ...").
    DbError withContext(const QString &context) const;

private:
    QString m_sqlState;
};

} // namespace norva::common
