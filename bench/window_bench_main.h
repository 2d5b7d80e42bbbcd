#pragma once

#include "interleaved.h"
#include "servidor_fijo.h"
#include "support/test_database.h"

#include <common/settings.h>
#include <model/catalogs/reference_data.h>
#include <ui/shared_objects.h>

#include <QApplication>

#include <cstdio>
#include <functional>
#include <vector>

// The main of a benchmark of windows: a widgets application (offscreen unless
// told otherwise) on the engine of the command line, a database with the
// program's schema and the sample reference data, the shared objects made on
// it, then preparo, which fills the database and answers the pairs of path and
// floor to time interleaved (each keeps what it needs; all are let go before
// the objects).
using PreparoVentanas = std::function<std::vector<norva::bench::Pareja>(
    norva::test::TestEnvironment &, norva::common::DBConn &, norva::ui::ObjetosCompartidos &)>;

inline int corroBenchmarksDeVentanas(int argc, char **argv, int repeticiones, const PreparoVentanas &preparo)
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
    {
        bench::ServidorFijo fijo(env);
        auto db = bench::conecto(env);
        test::TestEnvironment::dropAllTables(*db);
        // The program's own tables are made only under its name.
        common::setProgramName(QStringLiteral("NORVA"));
        model::loadReferenceData(*db, model::referenceDataDir());
        auto objetos = ui::crear_objetos(*db, *db);
        ui::creo_esquema_ds(*objetos, *db);
        std::printf("engine %s\n", qPrintable(env.engineName()));
        {
            const std::vector<bench::Pareja> parejas = preparo(env, *db, *objetos);
            bench::comparoTodas(parejas, bench::repeticiones(repeticiones));
        }
        objetos.reset(); // before the connection they use
    }
    env.close();
    return 0;
}

