#pragma once

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>
#include <common/db/transaction.h>

#include <QString>

#include <initializer_list>

namespace norva::model::detail {

// Replaces the statement of q by these lines; its parameters and rows are cleared.
// A query given the same lines again keeps its prepared statement.
inline void sentencia(common::TKorQuery &q, std::initializer_list<const char *> lineas)
{
    q.Close();
    q.SQL.clear();
    for (const char *linea : lineas)
        q.SQL << QString::fromLatin1(linea);
}

inline void ejecuto(common::TKorQuery &q, std::initializer_list<const char *> lineas)
{
    sentencia(q, lineas);
    q.ExecSQL();
}

// A text cut to the width of its column.
inline QString ancho(const QString &texto, int columna)
{
    return texto.left(columna);
}

} // namespace norva::model::detail
