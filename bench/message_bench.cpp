// The DAE message of the 1,000-line DS, next to the floor: libxml2 writing a
// tree of the same elements (the message parsed once, outside the timing).
#include "sqlite_bench_environment.h"
#include "escritor_ds.h"
#include "support/test_database.h"

#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/ds_mensaje.h>

#include <common/settings.h>
#include <common/xml/xml_doc.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace norva::model;
using namespace norva::bench;
using norva::common::DBConn;

namespace {

std::unique_ptr<DBConn> g_db;

void BM_MensajeDae(benchmark::State &state)
{
    Escritor e(*g_db);
    qsizetype octetos = 0;
    for (auto _ : state) {
        const QString m = e.mensaje();
        octetos = m.size();
        benchmark::DoNotOptimize(m.constData());
    }
    state.counters["chars"] = double(octetos);
}

// The floor: serializing the parsed message's tree.
void BM_PisoLibxml2(benchmark::State &state)
{
    Escritor e(*g_db);
    const norva::common::XmlDocPtr doc = norva::common::parseXml(e.mensaje().toUtf8(), QStringLiteral("message"));
    qsizetype octetos = 0;
    for (auto _ : state) {
        const QByteArray texto = norva::common::serializeXml(doc.get(), false);
        octetos = texto.size();
        benchmark::DoNotOptimize(texto.constData());
    }
    state.counters["bytes"] = double(octetos);
}

BENCHMARK(BM_PisoLibxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MensajeDae)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    SqliteBenchEnvironment bench(argv[0]);
    if (!bench.ok())
        return 1;
    norva::test::TestEnvironment &env = bench.env();
    g_db = env.connect();
    norva::test::TestEnvironment::dropAllTables(*g_db);
    // The message reads the carriers and consignees; the DS itself stays in memory.
    empresa_transportista(*g_db).Crear_Tablas();
    consignatario(*g_db).crear_tabla();
    norva::common::WriteIniSetting(QString(), QLatin1String(ds_mensaje::seccionNamespace),
                                   QLatin1String(ds_mensaje::claveNamespace), QStringLiteral("urn:norva:bench:dae"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
