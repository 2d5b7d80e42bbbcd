#pragma once

// A stored DS read and written with plain unixODBC calls: the floors of the
// benchmarks that load or save DSs. Every table a DS is stored in, one select
// (or one delete and one prepared insert) per table, in one transaction.
#include "raw_odbc.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace norva::bench {

// The tables a DS is stored in, with the column of its id.
inline const std::pair<const char *, const char *> kTablas[] = {
    {"ds000001", "id"},    {"ds000002", "id"},    {"ds000004", "id"},    {"ds000006", "id"},   {"ds000005", "id"},
    {"ds000007", "id"},    {"ds000010", "id_ds"}, {"ds000011", "id_ds"}, {"ds000012", "id_ds"}};

struct TablaCruda
{
    std::string nombre;
    std::string clave;
    std::vector<raw::Column> columnas;
    std::vector<std::vector<raw::Value>> filas;
};

// The table of that name among those read, and the position of a column in it
// (names compared without case, as PostgreSQL folds them).
inline const TablaCruda &tablaCruda(const std::vector<TablaCruda> &tablas, const std::string &nombre)
{
    for (const TablaCruda &t : tablas) {
        if (t.nombre == nombre)
            return t;
    }
    throw std::runtime_error("no table " + nombre);
}

inline size_t columnaCruda(const TablaCruda &t, const std::string &nombre)
{
    for (size_t i = 0; i < t.columnas.size(); ++i) {
        const std::string &c = t.columnas[i].name;
        if (c.size() == nombre.size()
            && std::equal(c.begin(), c.end(), nombre.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return i;
    }
    throw std::runtime_error("no column " + nombre + " in " + t.nombre);
}

// The rows of a stored DS, read as the floor reads them.
inline std::vector<TablaCruda> leoCrudo(raw::Connection &conn, int id)
{
    std::vector<TablaCruda> tablas;
    for (const auto &[nombre, clave] : kTablas) {
        TablaCruda t{nombre, clave, {}, {}};
        raw::Statement s(conn, "select * from " + t.nombre + " where " + t.clave + " = ?");
        std::vector<raw::Value> param{raw::entero(id)};
        std::vector<SQLLEN> lengths;
        s.bind(param, lengths);
        t.filas = s.fetchAll(&t.columnas);
        tablas.push_back(std::move(t));
    }
    return tablas;
}

// The rows of one table inserted by one prepared statement bound by position;
// with `id` other than 0, under that DS id instead of their own.
inline void insertoFilas(raw::Connection &conn, TablaCruda &t, int id = 0)
{
    if (t.filas.empty())
        return;
    std::string columnas, marcas;
    for (const raw::Column &col : t.columnas) {
        columnas += (columnas.empty() ? "" : ",") + col.name;
        marcas += marcas.empty() ? "?" : ",?";
    }
    raw::Statement inserto(conn, "insert into " + t.nombre + " (" + columnas + ") values (" + marcas + ")");
    std::vector<SQLLEN> lengths;
    const size_t clave = id != 0 ? columnaCruda(t, t.clave) : t.columnas.size();
    for (std::vector<raw::Value> &fila : t.filas) {
        if (clave < fila.size())
            fila[clave] = raw::entero(id);
        inserto.bind(fila, lengths);
        inserto.execute();
    }
}

// The rows of one table under the DS's id deleted.
inline void borroFilas(raw::Connection &conn, const TablaCruda &t, int id)
{
    std::vector<raw::Value> clave{raw::entero(id)};
    std::vector<SQLLEN> claveLength;
    raw::Statement borro(conn, "delete from " + t.nombre + " where " + t.clave + " = ?");
    borro.bind(clave, claveLength);
    borro.execute();
}

// The floor of a re-save: in one transaction, the rows of each table under
// the DS's id deleted and the same rows inserted, one prepared statement per table.
inline void salvoCrudo(raw::Connection &conn, std::vector<TablaCruda> &tablas, int id)
{
    conn.begin();
    for (TablaCruda &t : tablas) {
        borroFilas(conn, t, id);
        insertoFilas(conn, t);
    }
    conn.commit();
}

// The floor of a first save: in one transaction, the id after the highest
// stored one taken and the rows of a DS inserted under it, one prepared
// insert per table. Answers the id.
inline int insertoCrudo(raw::Connection &conn, std::vector<TablaCruda> &tablas)
{
    conn.begin();
    raw::Statement maximo(conn, "select max(id) from ds000001");
    const std::vector<std::vector<raw::Value>> filas = maximo.fetchAll();
    int id = 1;
    if (!filas.empty() && !filas[0][0].null) {
        const raw::Value &v = filas[0][0];
        id += v.kind == raw::Value::Integer ? int(v.integer) : raw::textoDe(v).toInt();
    }
    for (TablaCruda &t : tablas)
        insertoFilas(conn, t, id);
    conn.commit();
    return id;
}

// The floor of a load: one select per table of the DS, every row read, in one transaction.
inline std::vector<TablaCruda> cargoCrudo(raw::Connection &conn, int id)
{
    conn.begin();
    std::vector<TablaCruda> tablas = leoCrudo(conn, id);
    conn.commit();
    return tablas;
}

} // namespace norva::bench
