// Save and load of a DS, on SQLite (the default) or on PostgreSQL
// ("postgresql" as the first argument), each timed interleaved with its floor:
// the same rows written and read through the same driver with plain unixODBC
// calls, one prepared statement per table bound by position, in one
// transaction. The load is measured at 1,000, 10,000 and 20,000 lines, so a
// load that grows faster than the DS shows as a rising ratio. Last, the office
// case: the same DS loaded and saved in a database where every table a DS is
// stored in holds 200,000 rows of other DSs, against the same in a database
// that holds that DS alone, so that a statement that reads a whole table shows.
#include "bench_environment.h"
#include "ds_grande.h"
#include "ds_crudo.h"
#include "interleaved.h"

#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace norva::model;
using norva::common::DBConn;
using namespace norva::bench;

namespace {

constexpr int kFilasOficina = 200000;

void crearEsquema(DBConn &db)
{
    norva::test::TestEnvironment::dropAllTables(db);
    ds_cabezal c(db);
    c.Crear_Tablas();
    dss_errores errores(db);
}

template<class F>
double midoMs(F &&f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The DS saved as new (it takes the next id); only the save is timed, the
// delete that makes it new again is not.
double salvoNueva(ds_cabezal &c)
{
    const double ms = midoMs([&] { c.Salvo(); });
    c.eliminar();
    c.Id = 0;
    return ms;
}

// kFilasOficina rows in every table a DS is stored in: 200,000 headers and,
// in each other table, 10,000 DSs of 20 rows, all with ids below those of
// the DSs timed.
void llenoOficina(raw::Connection &conn)
{
    const std::string n = "with recursive n(i) as (select 0 union all select i + 1 from n where i < "
                          + std::to_string(kFilasOficina - 1) + ") ";
    const char *ds = " select i / 20 + 1, i % 20";
    const std::string sentencias[] = {
        n + "insert into ds000001 (id, numero, nombredcl, anoenv, nroenv, tpotmt, tporgc, ds, estado, numerado, "
            "fechaingresado) select i + 1, 'OTRA', 'Agencia', 2024, i, 'D', 'A', i, 3, '20240105', '20240105' from n",
        n + "insert into ds000002 (id, nrolin, pueremb, puerdes, marcas, descripcion, tpobul, cntbul, pesbru, "
            "ndcons, nbcons, tiporeg, estado, ymddparara, valor, moneda)" + ds
            + ", 'UYMVD', 'BRRIG', 'S/M', 'Mercaderia de otra DS', 'CT', 10, 1234.5, '210000000019', "
              "'Consignatario', '', 0, '8471.30.00', 99.5, 2225 from n",
        n + "insert into ds000004 (id, linea, orden, numero_manif, cod_recinto, arribo, numero_conoc, numero_linea, "
            "cant_bultos, bruto, tipo_reg, tipo, estado)" + ds
            + ", 0, 'M1234', '0912', '20240301', 'BL-OTRA', 1, 5, 617.25, '', 0, 0 from n",
        n + "insert into ds000006 (id, linea, linea_asoc, orden, contenedor, cant_bultos, peso_bruto, tipo_reg, "
            "estado)" + ds + ", 0, 0, 'ABCU-000000-7', 5, 617.25, '', 0 from n",
        n + "insert into ds000005 (id, orden, numero, tamano, tipo_reg, estado)" + ds
            + ", 'ABCU-000000-7', '40HC', '', 0 from n",
        n + "insert into ds000007 (id, id_contenedor, orden, precinto, precintoA, tipo_reg, estado)" + ds
            + ", 0, 'SEAL', 'SEAL', '', 0 from n",
        n + "insert into ds000010 (id_ds, linea_ds, orden, conoc, linea, bultos, estado, numerado, operacion)" + ds
            + " + 1, 1, 4000, 1, 5, 0, 0, '' from n",
        n + "insert into ds000011 (id_ds, linea_ds, orden, coddocumento, numdocumnento, imagen, tiporeg)" + ds
            + " + 1, i % 20, 'FAC', 'F-OTRA', 0, '' from n",
        n + "insert into ds000012 (id_ds, orden, codigoerror, descripcion, ayuda, tipo_error)" + ds
            + ", 'E01', 'Error de otra DS', '', 'E' from n",
    };
    conn.begin();
    for (const std::string &sql : sentencias)
        raw::Statement(conn, sql).execute();
    conn.commit();
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment bench(argc, argv);
    if (!bench.ok())
        return 1;
    norva::test::TestEnvironment &env = bench.env();
    std::unique_ptr<DBConn> db = conecto(env);
    crearEsquema(*db);
    raw::Connection conn(env.alias().toStdString());
    const int reps = repeticiones(15);
    std::printf("engine %s\n", qPrintable(env.engineName()));

    {
        // Saving a stored DS again: every row is deleted and written back.
        ds_cabezal c(*db);
        llenar(c);
        agregoDstYDocumentos(c);
        c.Salvo();
        std::vector<TablaCruda> tablas = leoCrudo(conn, c.Id);
        comparo({"re-save 1,000 lines", [&] { salvoCrudo(conn, tablas, c.Id); }, [&] { c.Salvo(); }, 1.5}, reps);

        // Saving a DS not yet stored: it takes the next id and its rows are
        // inserted. Each side deletes what it wrote, untimed.
        ds_cabezal nueva(*db);
        llenar(nueva);
        agregoDstYDocumentos(nueva);
        std::vector<TablaCruda> nuevas = tablas;
        Pareja p{"new save 1,000 lines", {}, {}, 1.5};
        p.pisoMide = [&] {
            int id = 0;
            const double ms = midoMs([&] { id = insertoCrudo(conn, nuevas); });
            for (const TablaCruda &t : nuevas)
                borroFilas(conn, t, id);
            return ms;
        };
        p.caminoMide = [&] { return salvoNueva(nueva); };
        comparo(p, reps);
        c.eliminar();
    }
    // The load at growing sizes, one container per 20 lines.
    for (const int lineas : {1000, 10000, 20000}) {
        ds_cabezal c(*db);
        llenar(c, lineas, lineas / 20);
        agregoDstYDocumentos(c);
        c.Salvo();
        ds_cabezal b(*db);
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

    // The office: the same DS in a database full of other DSs (the path) and
    // in a new one where it is alone (the floor), both made alike. PostgreSQL
    // gathers the statistics of both, as its autovacuum does on a database in use.
    const bool postgres = env.engine() == norva::test::Engine::Postgresql;
    std::unique_ptr<DBConn> baseOficina = conecto(env, env.createDataSource(QStringLiteral("NORVA_OFICINA")));
    std::unique_ptr<DBConn> baseSola = conecto(env, env.createDataSource(QStringLiteral("NORVA_SOLA")));
    crearEsquema(*baseOficina);
    crearEsquema(*baseSola);
    {
        raw::Connection connOficina("NORVA_OFICINA");
        raw::Connection connSola("NORVA_SOLA");
        llenoOficina(connOficina);
        if (postgres) {
            for (raw::Connection *c : {&connOficina, &connSola})
                raw::Statement(*c, "vacuum analyze").execute();
        }
    }
    for (const int lineas : {20, 1000}) {
        const std::string de = lineas == 1000 ? " 1,000 lines" : " " + std::to_string(lineas) + " lines";
        ds_cabezal sola(*baseSola);
        ds_cabezal enOficina(*baseOficina);
        for (ds_cabezal *c : {&sola, &enOficina}) {
            llenar(*c, lineas, std::max(1, lineas / 20));
            agregoDstYDocumentos(*c);
        }
        Pareja nueva{"office new save" + de, {}, {}, 1.2};
        nueva.pisoMide = [&] { return salvoNueva(sola); };
        nueva.caminoMide = [&] { return salvoNueva(enOficina); };
        comparo(nueva, reps);

        sola.Salvo();
        enOficina.Salvo();
        comparo({"office re-save" + de, [&] { sola.Salvo(); }, [&] { enOficina.Salvo(); }, 1.2}, reps);

        ds_cabezal leidaSola(*baseSola);
        ds_cabezal leidaEnOficina(*baseOficina);
        const auto cargo = [&](ds_cabezal &b, int id) {
            if (!b.Cargo(id) || b.lineas.Count() != lineas || b.documentos.Count() != sola.documentos.Count())
                fallaBench("the DS did not load");
        };
        comparo({"office load" + de, [&] { cargo(leidaSola, sola.Id); }, [&] { cargo(leidaEnOficina, enOficina.Id); },
                 1.2},
                reps);
        sola.eliminar();
        enOficina.eliminar();
    }
    baseSola.reset();
    baseOficina.reset();
    db.reset();
    return 0;
}
