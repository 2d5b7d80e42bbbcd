// Save and load of a 1,000-line DS, on SQLite (the default) or on PostgreSQL
// ("postgresql" as the first argument), each next to its floor: the same rows
// written and read through the same driver with plain unixODBC calls, one
// prepared statement per table bound by position, in one transaction.
#include "bench_environment.h"
#include "ds_grande.h"
#include "raw_odbc.h"
#include "ratio_reporter.h"

#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace norva::model;
using norva::common::DBConn;
using namespace norva::bench;

namespace {

// Header, lines, two associations per line with one link each, containers, two seals each.
constexpr int kFilas = 1 + kLineas + 2 * kLineas + 2 * kLineas + kContenedores + 2 * kContenedores;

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

// Saving a stored DS again: every row is deleted and written back.
void BM_SalvoDs(benchmark::State &state)
{
    ds_cabezal c(*g_db);
    llenar(c);
    c.Salvo();
    for (auto _ : state)
        c.Salvo();
    state.counters["rows"] = kFilas;
    c.eliminar();
}

// Saving a new DS: a new id and every row inserted.
void BM_SalvoDsNuevo(benchmark::State &state)
{
    ds_cabezal c(*g_db);
    llenar(c);
    for (auto _ : state) {
        c.Id = 0;
        c.Salvo();
        state.PauseTiming();
        c.eliminar();
        state.ResumeTiming();
    }
    state.counters["rows"] = kFilas;
}

void BM_CargoDs(benchmark::State &state)
{
    ds_cabezal c(*g_db);
    llenar(c);
    c.Salvo();
    ds_cabezal b(*g_db);
    for (auto _ : state) {
        if (!b.Cargo(c.Id) || b.lineas.Count() != kLineas)
            state.SkipWithError("the DS did not load");
    }
    state.counters["rows"] = kFilas;
    c.eliminar();
}

// The floor of a re-save: in one transaction, the rows of each table under
// the DS's id deleted and the same rows inserted, one prepared statement per table.
void BM_PisoSalvo(benchmark::State &state)
{
    ds_cabezal c(*g_db);
    llenar(c);
    c.Salvo();
    raw::Connection conn(g_alias);
    std::vector<TablaCruda> tablas = leoCrudo(conn, c.Id);
    std::vector<raw::Value> id{raw::Value{raw::Value::Integer, false, c.Id, 0, {}}};
    std::vector<SQLLEN> idLength;
    for (auto _ : state) {
        conn.begin();
        for (TablaCruda &t : tablas) {
            raw::Statement borro(conn, "delete from " + t.nombre + " where " + t.clave + " = ?");
            borro.bind(id, idLength);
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
    state.counters["rows"] = kFilas;
    c.eliminar();
}

// The floor of a load: one select per table of the DS, every row read, in one transaction.
void BM_PisoCargo(benchmark::State &state)
{
    ds_cabezal c(*g_db);
    llenar(c);
    c.Salvo();
    raw::Connection conn(g_alias);
    for (auto _ : state) {
        conn.begin();
        const std::vector<TablaCruda> tablas = leoCrudo(conn, c.Id);
        conn.commit();
        if (tablas[1].filas.size() != size_t(kLineas))
            state.SkipWithError("the floor did not read the lines");
    }
    state.counters["rows"] = kFilas;
    c.eliminar();
}

BENCHMARK(BM_PisoSalvo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalvoDs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalvoDsNuevo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PisoCargo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CargoDs)->Unit(benchmark::kMillisecond);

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

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter({{std::string("BM_SalvoDs"), std::string("BM_PisoSalvo")},
                            {std::string("BM_CargoDs"), std::string("BM_PisoCargo")}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
