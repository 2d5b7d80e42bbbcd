// The program's start up to its main window on screen, on a SQLite data
// source that already holds its schema, next to its floor: a Qt program that
// shows an empty main window of the same size. Tearing down is not timed.
// Offscreen unless an X display is there; under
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

// What a start leaves running; torn down outside the timings.
struct Arranque
{
    std::optional<ui::StartupConnections> conexiones;
    std::unique_ptr<ui::ObjetosCompartidos> objetos;
    std::unique_ptr<ui::TPrincipal> principal;

    ~Arranque()
    {
        principal.reset();
        objetos.reset(); // before the connections they use
    }
};

// The size of the program's main window; the floor's window gets it too, as
// drawing a larger window costs more on any display.
QSize g_tamano(823, 440);

// The steps of the program body up to the message loop.
bool arranco(Arranque &a)
{
    ui::readCustomsAccountSettings();
    a.conexiones = ui::openDatabases(g_argumentos);
    if (!a.conexiones)
        return false;
    a.objetos = ui::prepareSharedObjects(*a.conexiones);
    a.principal = std::make_unique<ui::TPrincipal>(*a.objetos);
    a.principal->cargo_config();
    a.principal->show();
    return esperoExpuesta(*a.principal);
}

void BM_Arranque(benchmark::State &state)
{
    for (auto _ : state) {
        auto a = std::make_unique<Arranque>();
        if (!arranco(*a))
            state.SkipWithError("the main window did not come up");
        state.PauseTiming();
        a.reset();
        state.ResumeTiming();
    }
}

void BM_PisoVentana(benchmark::State &state)
{
    for (auto _ : state) {
        auto ventana = std::make_unique<QMainWindow>();
        ventana->resize(g_tamano);
        ventana->show();
        if (!esperoExpuesta(*ventana))
            state.SkipWithError("the empty window did not come up");
        state.PauseTiming();
        ventana.reset();
        state.ResumeTiming();
    }
}

// The start's parts, to see where its time goes.
void BM_Conexiones(benchmark::State &state)
{
    for (auto _ : state) {
        ui::readCustomsAccountSettings();
        std::optional<ui::StartupConnections> conexiones = ui::openDatabases(g_argumentos);
        if (!conexiones)
            state.SkipWithError("the databases did not open");
        state.PauseTiming();
        conexiones.reset();
        state.ResumeTiming();
    }
}

void BM_ObjetosCompartidos(benchmark::State &state)
{
    std::optional<ui::StartupConnections> conexiones = ui::openDatabases(g_argumentos);
    for (auto _ : state) {
        std::unique_ptr<ui::ObjetosCompartidos> objetos = ui::prepareSharedObjects(*conexiones);
        state.PauseTiming();
        objetos.reset();
        state.ResumeTiming();
    }
}

void BM_VentanaPrincipal(benchmark::State &state)
{
    std::optional<ui::StartupConnections> conexiones = ui::openDatabases(g_argumentos);
    std::unique_ptr<ui::ObjetosCompartidos> objetos = ui::prepareSharedObjects(*conexiones);
    for (auto _ : state) {
        auto principal = std::make_unique<ui::TPrincipal>(*objetos);
        principal->cargo_config();
        principal->show();
        if (!esperoExpuesta(*principal))
            state.SkipWithError("the main window did not come up");
        state.PauseTiming();
        principal.reset();
        state.ResumeTiming();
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
        Arranque primero;
        if (!arranco(primero))
            return 1;
        g_tamano = primero.principal->size();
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
