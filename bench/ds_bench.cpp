// Save and load of a DS, on SQLite (the default) or on PostgreSQL
// ("postgresql" as the first argument), each timed interleaved with its floor:
// the same rows written and read through the same driver with plain unixODBC
// calls, one prepared statement per table bound by position, in one
// transaction. The load is measured at 1,000, 10,000 and 20,000 lines, so a
// load that grows faster than the DS shows as a rising ratio.
#include "bench_environment.h"
#include "ds_grande.h"
#include "raw_odbc.h"
#include "interleaved.h"

#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <memory>
#include <string>
#include <vector>

using namespace norva::model;
using norva::common::DBConn;
using namespace norva::bench;

namespace {

std::unique_ptr<DBConn> g_db;
std::string g_alias;

// The tables a DS is stored in, with the column of its id.
const std::pair<const char *, const char *> kTablas[] = {
    {"ds000001", "id"},    {"ds000002", "id"},    {"ds000004", "id"},    {"ds000006", "id"},   {"ds000005", "id"},
    {"ds000007", "id"},    {"ds000010", "id_ds"}, {"ds000011", "id_ds"}, {"ds000012", "id_ds"}};

struct TablaCruda
{
    std::string nombre;
    std::string clave;
    std::vector<raw::Column> columnas;
    std::vector<std::vector<raw::Value>> filas;
};

// The rows of a stored DS, read as the floor reads them.
std::vector<TablaCruda> leoCrudo(raw::Connection &conn, int id)
{
    std::vector<TablaCruda> tablas;
    for (const auto &[nombre, clave] : kTablas) {
        TablaCruda t{nombre, clave, {}, {}};
        raw::Statement s(conn, "select * from " + t.nombre + " where " + t.clave + " = ?");
        std::vector<raw::Value> param{raw::Value{raw::Value::Integer, false, id, 0, {}}};
        std::vector<SQLLEN> lengths;
        s.bind(param, lengths);
        t.filas = s.fetchAll(&t.columnas);
        tablas.push_back(std::move(t));
    }
    return tablas;
}

void crearEsquema()
{
    norva::test::TestEnvironment::dropAllTables(*g_db);
    ds_cabezal c(*g_db);
    c.Crear_Tablas();
    dss_errores errores(*g_db);
}

// The floor of a re-save: in one transaction, the rows of each table under
// the DS's id deleted and the same rows inserted, one prepared statement per table.
void salvoCrudo(raw::Connection &conn, std::vector<TablaCruda> &tablas, int id)
{
    std::vector<raw::Value> clave{raw::Value{raw::Value::Integer, false, id, 0, {}}};
    std::vector<SQLLEN> claveLength;
    conn.begin();
    for (TablaCruda &t : tablas) {
        raw::Statement borro(conn, "delete from " + t.nombre + " where " + t.clave + " = ?");
        borro.bind(clave, claveLength);
        borro.execute();
        if (t.filas.empty())
            continue;
        std::string columnas, marcas;
        for (const raw::Column &col : t.columnas) {
            columnas += (columnas.empty() ? "" : ",") + col.name;
            marcas += marcas.empty() ? "?" : ",?";
        }
        raw::Statement inserto(conn, "insert into " + t.nombre + " (" + columnas + ") values (" + marcas + ")");
        std::vector<SQLLEN> lengths;
        for (std::vector<raw::Value> &fila : t.filas) {
            inserto.bind(fila, lengths);
            inserto.execute();
        }
    }
    conn.commit();
}

// The floor of a load: one select per table of the DS, every row read, in one transaction.
size_t cargoCrudo(raw::Connection &conn, int id)
{
    conn.begin();
    const std::vector<TablaCruda> tablas = leoCrudo(conn, id);
    conn.commit();
    return tablas[1].filas.size();
}

void falla(const char *que)
{
    std::fprintf(stderr, "FAIL: %s\n", que);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment bench(argc, argv);
    if (!bench.ok())
        return 1;
    norva::test::TestEnvironment &env = bench.env();
    g_db = env.connect();
    g_alias = env.alias().toStdString();
    crearEsquema();
    raw::Connection conn(g_alias);
    const int reps = repeticiones(15);
    std::printf("engine %s\n", qPrintable(env.engineName()));

    {
        // Saving a stored DS again: every row is deleted and written back.
        ds_cabezal c(*g_db);
        llenar(c);
        c.Salvo();
        std::vector<TablaCruda> tablas = leoCrudo(conn, c.Id);
        comparo({"save 1,000 lines", [&] { salvoCrudo(conn, tablas, c.Id); }, [&] { c.Salvo(); }, 2.0}, reps);
        c.eliminar();
    }
    // The load at growing sizes, one container per 20 lines.
    for (const int lineas : {1000, 10000, 20000}) {
        ds_cabezal c(*g_db);
        llenar(c, lineas, lineas / 20);
        c.Salvo();
        ds_cabezal b(*g_db);
        const std::string nombre = "load " + std::to_string(lineas) + " lines";
        const ResultadoPareja r = comparo(
            {nombre,
             [&] {
                 if (cargoCrudo(conn, c.Id) != size_t(lineas))
                     falla("the floor did not read the lines");
             },
             [&] {
                 if (!b.Cargo(c.Id) || b.lineas.Count() != lineas)
                     falla("the DS did not load");
             },
             1.5},
            lineas > 1000 ? std::max(5, reps / 3) : reps);
        std::printf("%-34s path %.2f us per line\n", nombre.c_str(), 1000.0 * r.caminoMs / lineas);
        c.eliminar();
    }
    g_db.reset();
    return 0;
}
