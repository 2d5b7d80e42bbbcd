// Save and load of a 1,000-line DS on the SQLite data source, next to the
// floor: the same number of rows inserted through the same ODBC driver with
// one prepared statement in one transaction.
#include "sqlite_bench_environment.h"
#include "ds_grande.h"
#include "support/test_database.h"

#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <common/db/kor_query.h>
#include <common/db/transaction.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace norva::model;
using norva::common::DBConn;
using norva::common::TKorQuery;
using norva::common::Transaction;
using namespace norva::bench;

namespace {

// Header, lines, two associations per line with one link each, containers, two seals each.
constexpr int kFilas = 1 + kLineas + 2 * kLineas + 2 * kLineas + kContenedores + 2 * kContenedores;

std::unique_ptr<DBConn> g_db;

void exec(const QString &sql)
{
    TKorQuery q(*g_db);
    q.SQL << sql;
    q.ExecSQL();
}

void crearEsquema()
{
    norva::test::TestEnvironment::dropAllTables(*g_db);
    ds_cabezal c(*g_db);
    c.Crear_Tablas();
    dss_errores errores(*g_db);
    // The floor's table: the shape and unique index of the associations table.
    exec(QStringLiteral("CREATE TABLE piso (ID INTEGER, LINEA INTEGER, ORDEN INTEGER, TIPO_TRANSPORTE INTEGER, "
                        "TIPO_MANIF INTEGER, NUMERO_MANIF VARCHAR(8), COD_RECINTO VARCHAR(4), ARRIBO VARCHAR(8), "
                        "NUMERO_CONOC VARCHAR(25), NUMERO_LINEA INTEGER, COD_DEPO VARCHAR(4), ANO_MOV INTEGER, "
                        "NRO_STOCK DOUBLE PRECISION, CANT_BULTOS DOUBLE PRECISION, BRUTO DOUBLE PRECISION, "
                        "TIPO_REG VARCHAR(1), TIPO INTEGER, ESTADO INTEGER)"));
    exec(QStringLiteral("CREATE UNIQUE INDEX pisoPX ON piso (id,linea,orden)"));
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

// The floor: kFilas inserts of one prepared statement in one transaction.
void BM_PisoInsercion(benchmark::State &state)
{
    TKorQuery q(*g_db);
    for (auto _ : state) {
        Transaction tx(*g_db);
        for (int i = 0; i < kFilas; ++i) {
            q.Close();
            q.SQL.clear();
            q.SQL << QStringLiteral("insert into piso (ID,LINEA,ORDEN,TIPO_TRANSPORTE,TIPO_MANIF,NUMERO_MANIF,"
                                    "COD_RECINTO,ARRIBO,NUMERO_CONOC,NUMERO_LINEA,COD_DEPO,ANO_MOV,NRO_STOCK,"
                                    "CANT_BULTOS,BRUTO,TIPO_REG,TIPO,ESTADO)")
                  << QStringLiteral(" values(:id,:linea,:orden,:tipo_transporte,:tipo_manif,:numero_manif,:cod_recinto,"
                                    ":arribo,:numero_conoc,:numero_linea,:cod_depo,:ano_mov,:nro_stock,:cant_bultos,"
                                    ":bruto,:tipo_reg,:tipo,:estado)");
            q.ParamByName(QStringLiteral("id"), 1);
            q.ParamByName(QStringLiteral("linea"), i / 2);
            q.ParamByName(QStringLiteral("orden"), i % 2);
            q.ParamByName(QStringLiteral("tipo_transporte"), 0);
            q.ParamByName(QStringLiteral("tipo_manif"), 0);
            q.ParamByName(QStringLiteral("numero_manif"), QStringLiteral("M1234"));
            q.ParamByName(QStringLiteral("cod_recinto"), QStringLiteral("0912"));
            q.ParamByName(QStringLiteral("arribo"), QStringLiteral("20240301"));
            q.ParamByName(QStringLiteral("numero_conoc"), QStringLiteral("BL-%1").arg(i));
            q.ParamByName(QStringLiteral("numero_linea"), 1);
            q.ParamByName(QStringLiteral("cod_depo"), QString());
            q.ParamByName(QStringLiteral("ano_mov"), 0);
            q.ParamByName(QStringLiteral("nro_stock"), 0.0);
            q.ParamByName(QStringLiteral("cant_bultos"), 5.0);
            q.ParamByName(QStringLiteral("bruto"), 617.25);
            q.ParamByName(QStringLiteral("tipo_reg"), QStringLiteral("A"));
            q.ParamByName(QStringLiteral("tipo"), 0);
            q.ParamByName(QStringLiteral("estado"), 0);
            q.ExecSQL();
        }
        tx.commit();
        state.PauseTiming();
        exec(QStringLiteral("delete from piso where id=1"));
        state.ResumeTiming();
    }
    state.counters["rows"] = kFilas;
}

BENCHMARK(BM_PisoInsercion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalvoDs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalvoDsNuevo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CargoDs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    SqliteBenchEnvironment bench(argv[0]);
    if (!bench.ok())
        return 1;
    norva::test::TestEnvironment &env = bench.env();
    g_db = env.connect();
    crearEsquema();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
