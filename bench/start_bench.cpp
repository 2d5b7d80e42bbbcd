// The program's start up to its main window on screen, on a SQLite data
// source that already holds its schema, next to its floor: a Qt program that
// shows an empty main window. Offscreen unless an X display is there; under
//   xvfb-run -a build/bench/start_bench --benchmark_format=json
// both wait for a real X server, as a user's start does.
#include "ratio_reporter.h"

#include "support/recording_presenter.h"
#include "support/test_database.h"

#include <model/config_ds.h>
#include <ui/principal.h>
#include <ui/shared_objects.h>
#include <ui/startup.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <memory>

using namespace norva;

namespace {

QStringList g_argumentos;

// Events run until the window is on screen; false when it never gets there.
bool esperoExpuesta(QWidget &ventana)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!ventana.windowHandle() || !ventana.windowHandle()->isExposed()) {
        if (reloj.elapsed() > 5000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
    return true;
}

// The steps of the program body up to the message loop.
bool arranco()
{
    ui::readCustomsAccountSettings();
    std::optional<ui::StartupConnections> conexiones = ui::openDatabases(g_argumentos);
    if (!conexiones)
        return false;
    std::unique_ptr<ui::ObjetosCompartidos> objetos = ui::prepareSharedObjects(*conexiones);
    ui::TPrincipal principal(*objetos);
    principal.cargo_config();
    principal.show();
    return esperoExpuesta(principal);
}

void BM_Arranque(benchmark::State &state)
{
    for (auto _ : state) {
        if (!arranco())
            state.SkipWithError("the main window did not come up");
    }
}

void BM_PisoVentana(benchmark::State &state)
{
    for (auto _ : state) {
        QMainWindow ventana;
        ventana.show();
        if (!esperoExpuesta(ventana))
            state.SkipWithError("the empty window did not come up");
    }
}

// The start's parts, to see where its time goes.
void BM_Conexiones(benchmark::State &state)
{
    for (auto _ : state) {
        ui::readCustomsAccountSettings();
        if (!ui::openDatabases(g_argumentos))
            state.SkipWithError("the databases did not open");
    }
}

void BM_ObjetosCompartidos(benchmark::State &state)
{
    std::optional<ui::StartupConnections> conexiones = ui::openDatabases(g_argumentos);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::prepareSharedObjects(*conexiones));
}

void BM_VentanaPrincipal(benchmark::State &state)
{
    std::optional<ui::StartupConnections> conexiones = ui::openDatabases(g_argumentos);
    std::unique_ptr<ui::ObjetosCompartidos> objetos = ui::prepareSharedObjects(*conexiones);
    for (auto _ : state) {
        ui::TPrincipal principal(*objetos);
        principal.cargo_config();
        principal.show();
        if (!esperoExpuesta(principal))
            state.SkipWithError("the main window did not come up");
    }
}

BENCHMARK(BM_PisoVentana)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arranque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conexiones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjetosCompartidos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentanaPrincipal)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Always SQLite, whatever the command line says.
    char motor[] = "sqlite";
    int envArgc = 2;
    char *envArgv[] = {argv[0], motor, nullptr};
    test::TestEnvironment env(envArgc, envArgv, true);
    QApplication app(envArgc, envArgv);
    env.open();
    if (!env.ok()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(env.failure()));
        return 1;
    }
    // Messages never block the run.
    test::ScopedRecordingPresenter recorder;
    g_argumentos = {QStringLiteral("/ALIAS=") + env.createDataSource(QStringLiteral("ARRANQUE"))};
    {
        // The first start makes the schema; the place id keeps its message away.
        if (!arranco())
            return 1;
        auto conn = env.connect(QStringLiteral("ARRANQUE"));
        model::config_ds config(*conn);
        config.cargo();
        config.idlugar = QStringLiteral("1234");
        config.salvo();
    }

    // An engine named on the command line is not a benchmark flag.
    if (argc > 1 && argv[1][0] != '-') {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter({{std::string("BM_Arranque"), std::string("BM_PisoVentana")}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    env.close();
    return 0;
}
