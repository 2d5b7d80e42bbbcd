// Save and load of a DS, on SQLite (the default) or on PostgreSQL
// ("postgresql" as the first argument), each timed interleaved with its floor:
// the same rows written and read through the same driver with plain unixODBC
// calls, one prepared statement per table bound by position, in one
// transaction. The load is measured at 1,000, 10,000 and 20,000 lines, so a
// load that grows faster than the DS shows as a rising ratio.
#include "bench_environment.h"
#include "ds_grande.h"
#include "ds_crudo.h"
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

void crearEsquema()
{
    norva::test::TestEnvironment::dropAllTables(*g_db);
    ds_cabezal c(*g_db);
    c.Crear_Tablas();
    dss_errores errores(*g_db);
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
                 if (cargoCrudo(conn, c.Id)[1].filas.size() != size_t(lineas))
                     fallaBench("the floor did not read the lines");
             },
             [&] {
                 if (!b.Cargo(c.Id) || b.lineas.Count() != lineas)
                     fallaBench("the DS did not load");
             },
             1.5},
            lineas > 1000 ? std::max(5, reps / 3) : reps);
        std::printf("%-34s path %.2f us per line\n", nombre.c_str(), 1000.0 * r.caminoMs / lineas);
        c.eliminar();
    }
    g_db.reset();
    return 0;
}
