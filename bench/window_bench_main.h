#pragma once

#include "ratio_reporter.h"
#include "support/test_database.h"

#include <common/settings.h>
#include <model/catalogs/reference_data.h>
#include <ui/shared_objects.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

// The main of a benchmark of windows: a widgets application (offscreen unless
// told otherwise) on the engine of the command line, a database with the
// program's schema and the sample reference data, the shared objects made on
// it, then preparo (which fills the database and keeps the objects) and the
// benchmarks, each measured against its floor.
inline int corroBenchmarksDeVentanas(int argc, char **argv, const std::string &medido, const std::string &piso,
                                     const std::function<void(norva::test::TestEnvironment &, norva::common::DBConn &,
                                                              norva::ui::ObjetosCompartidos *)> &preparo)
{
    using namespace norva;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test::TestEnvironment env(argc, argv, true);
    QApplication app(argc, argv);
    env.open();
    if (!env.ok()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(env.failure()));
        return 1;
    }
    int rc = 0;
    {
        auto db = env.connect();
        test::TestEnvironment::dropAllTables(*db);
        // The program's own tables are made only under its name.
        common::setProgramName(QStringLiteral("NORVA"));
        model::loadReferenceData(*db, model::referenceDataDir());
        auto objetos = ui::crear_objetos(*db, *db);
        ui::creo_esquema_ds(*objetos, *db);
        preparo(env, *db, objetos.get());

        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            rc = 1;
        } else {
            bench::RatioReporter reporter({{medido, piso}});
            benchmark::RunSpecifiedBenchmarks(&reporter);
        }
        benchmark::Shutdown();
        preparo(env, *db, nullptr); // the benchmarks let go of the objects
        objetos.reset();            // before the connection they use
    }
    env.close();
    return rc;
}
