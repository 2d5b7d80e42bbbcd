// The program's start as a user meets it: the whole process, from its launch
// to its first drawn main window, timed interleaved with a minimal Qt program
// launched the same way that shows an empty main window of the same size.
// Both are separate processes, so the dynamic loading of what each links is
// part of its time; their teardown is not. On the offscreen platform and, when
// an X server is there, on it too: without DISPLAY the benchmark runs itself
// again under xvfb-run when that is installed.
// Then a first start on an empty database (schema and sample tables made, the
// place id taken from "casilla.dna" as a user has it) next to a later start of
// the same program. Every start runs in a working folder that holds that file.
#include "interleaved.h"

#include "support/recording_presenter.h"
#include "support/test_database.h"

#include <model/config_ds.h>
#include <ui/principal.h>
#include <ui/shared_objects.h>
#include <ui/startup.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace norva;

namespace {

// Launches a probe and answers the ms up to its "drawn" line; ends the run
// with a message when it never comes.
double lanzo(const QString &programa, const QStringList &argumentos, const QString &plataforma)
{
    QProcess p;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
    p.setProcessEnvironment(entorno);
    QElapsedTimer reloj;
    reloj.start();
    p.start(programa, argumentos);
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(20000)) {
            std::fprintf(stderr, "FAIL: %s drew no main window on %s\n%s\n", qPrintable(programa),
                         qPrintable(plataforma), p.readAllStandardError().constData());
            std::exit(1);
        }
    }
    const double ms = double(reloj.nsecsElapsed()) / 1e6;
    p.waitForFinished(20000);
    return ms;
}

// The whole-process start of the program on a database that has its schema,
// against the minimal Qt program, on one platform; meta 0 prints no goal.
void comparoArranque(const QString &plataforma, const QStringList &programa, QSize tamano, double meta, int reps)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString norva = dir + QStringLiteral("/norva_start_probe");
    const QString qt = dir + QStringLiteral("/qt_start_probe");
    const QStringList tam{QString::number(tamano.width()), QString::number(tamano.height())};
    bench::Pareja p;
    p.nombre = "start, whole process (" + plataforma.toStdString() + ")";
    p.pisoMide = [&] { return lanzo(qt, tam, plataforma); };
    p.caminoMide = [&] { return lanzo(norva, programa, plataforma); };
    p.meta = meta;
    bench::comparo(p, reps);
}

} // namespace

int main(int argc, char **argv)
{
    // A real X server when one can be had.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("NORVA_BENCH_SIN_XVFB")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (!xvfb.isEmpty()) {
            qputenv("NORVA_BENCH_SIN_XVFB", "1");
            std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a")};
            for (int i = 0; i < argc; ++i)
                args.push_back(argv[i]);
            args.push_back(nullptr);
            const QByteArray ruta = xvfb.toLocal8Bit();
            execv(ruta.constData(), args.data());
        }
    }
    const bool conX = !qEnvironmentVariableIsEmpty("DISPLAY");
    // The benchmark's own window work never touches the display.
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
    test::ScopedRecordingPresenter recorder;
    // The working folder of every start, this process's and the probes'.
    QFile casilla(QStringLiteral("casilla.dna"));
    if (!casilla.open(QIODevice::WriteOnly) || casilla.write("1234\r\n") != 6) {
        std::fprintf(stderr, "FAIL: cannot write casilla.dna\n");
        return 1;
    }
    casilla.close();
    const QStringList programa{QStringLiteral("/ALIAS=") + env.createDataSource(QStringLiteral("ARRANQUE"))};
    QSize tamano;
    {
        // The first start makes the schema and stores the place id.
        std::optional<ui::StartupConnections> conexiones = ui::openDatabases(programa);
        if (!conexiones)
            return 1;
        auto objetos = ui::prepareSharedObjects(*conexiones);
        auto principal = std::make_unique<ui::TPrincipal>(*objetos);
        principal->cargo_config();
        if (objetos->config_ds->idlugar != QLatin1String("1234") || !recorder->calls().isEmpty())
            bench::fallaBench("the first start did not take the place id of casilla.dna");
        tamano = principal->size();
    }

    const int reps = bench::repeticiones(15);
    // Offscreen the floor draws next to nothing: the ratio is printed, the goal
    // is the real X server's.
    comparoArranque(QStringLiteral("offscreen"), programa, tamano, 0, reps);
    if (conX)
        comparoArranque(QStringLiteral("xcb"), programa, tamano, 2.0, reps);
    else
        std::printf("start, whole process (xcb): no X server (install xvfb for it)\n");

    // A first start on an empty database against a later start of the program.
    {
        const QString norva = QCoreApplication::applicationDirPath() + QStringLiteral("/norva_start_probe");
        int n = 0;
        bench::Pareja p;
        p.nombre = "first start / later start (offscreen)";
        p.pisoMide = [&] { return lanzo(norva, programa, QStringLiteral("offscreen")); };
        p.caminoMide = [&] {
            const QString alias = env.createDataSource(QStringLiteral("PRIMERO%1").arg(++n));
            return lanzo(norva, {QStringLiteral("/ALIAS=") + alias}, QStringLiteral("offscreen"));
        };
        p.meta = 2.0;
        bench::comparo(p, reps);
    }
    env.close();
    return 0;
}
