#pragma once

#include "tablas.h"

#include <common/db/kor_query.h>

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// Loading a DS: one select per table for the whole DS, its rows handed to
// their parents in memory.
namespace norva::model::detail {

// "select a,b,c from t": the columns a load reads, as the table declares them
// (pass tablas::col(...) so that a wrong name does not compile).
inline QString selectDe(const tablas::Tabla &tabla, std::initializer_list<const char *> columnas)
{
    QStringList nombres;
    for (const char *c : columnas)
        nombres << QLatin1String(c);
    return QStringLiteral("select %1 from %2").arg(nombres.join(QLatin1Char(',')), QLatin1String(tabla.nombre));
}

// Reads the current row of a load by the declared column names, each name
// found among the result's columns once per load and read by its position
// after that.
class Lector
{
public:
    explicit Lector(const common::TKorQuery &q) : m_q(q), m_campos(q.Fields()) {}

    QString texto(const char *columna) { return campo(columna).AsString(); }
    int entero(const char *columna) { return campo(columna).AsInteger(); }
    double real(const char *columna) { return campo(columna).AsFloat(); }
    // A key column that places the row under its parent; none when null.
    std::optional<int> clave(const char *columna)
    {
        const common::TField f = campo(columna);
        return f.IsNull() ? std::nullopt : std::optional<int>(f.AsInteger());
    }

private:
    common::TField campo(const char *columna)
    {
        // The names come from the table descriptions, so the pointer is the key.
        for (const auto &[clave, posicion] : m_posiciones) {
            if (clave == columna)
                return m_campos[posicion];
        }
        const QString nombre = QString::fromLatin1(columna);
        const std::optional<int> posicion = m_q.fieldIndex(nombre);
        if (!posicion)
            return m_q.FieldByName(nombre); // raises: the result lacks the column
        m_posiciones.emplace_back(columna, *posicion);
        return m_campos[*posicion];
    }

    const common::TKorQuery &m_q;
    const common::TFields m_campos;
    std::vector<std::pair<const char *, int>> m_posiciones;
};

// Reads every row of the open query into the collection, in order, with
// `leo`. Closes the query.
template<typename Coleccion, typename Leo>
void leoFilas(common::TKorQuery &q, Coleccion &destino, Leo leo)
{
    Lector f(q);
    for (; !q.Eof(); q.Next())
        leo(*destino.add(), f);
    q.Close();
}

// Hands each row of the open query to the parent its key column names (the
// parent's position), read by `leo`; rows of a position the DS lacks, or with
// no key, are skipped. Closes the query.
template<typename Coleccion, typename Leo>
void reparto(common::TKorQuery &q, const char *columnaClave, const std::vector<Coleccion *> &padres, Leo leo)
{
    Lector f(q);
    for (; !q.Eof(); q.Next()) {
        const std::optional<int> k = f.clave(columnaClave);
        if (k && *k >= 0 && size_t(*k) < padres.size())
            leo(*padres[size_t(*k)]->add(), f);
    }
    q.Close();
}

} // namespace norva::model::detail
