// The DS browser's list, one refresh per sample as a user asks for it: the
// newest 100 of 10,000 stored DSs, then all of 100,000 ("Todas"). On SQLite
// (the default) or PostgreSQL ("postgresql" as the first argument), timed
// interleaved with its floor: the same select of the 7 columns the list reads,
// with the same limit, read with plain unixODBC.
#include "bench_environment.h"
#include "raw_odbc.h"
#include "interleaved.h"

#include <model/catalogs/ds_tipos_operacion.h>
#include <model/ds_cabezal.h>

#include <QDate>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace norva::model;
using namespace norva::bench;
using raw::entero;
using raw::texto;

namespace {

constexpr int kDss = 10000;
constexpr int kMostrados = 100;
constexpr int kTodas = 100000;

std::unique_ptr<norva::common::DBConn> g_db;
std::string g_alias;
const QDate kDesde(2024, 1, 1);
const QDate kHasta(2024, 12, 31);
const char *const kTipos[] = {"D", "R", "T", "Z"};

// The stored DSs become ids 1 to cuantas, their entry dates spread over 2024.
void guardoDss(int cuantas)
{
    raw::Connection conn(g_alias);
    raw::Statement(conn, "delete from ds000001").execute();
    raw::Statement s(conn, "insert into ds000001 (id, numero, nombredcl, tpotmt, ds, mandes, fechaIngresado, estado) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<SQLLEN> lengths;
    conn.begin();
    for (int id = 1; id <= cuantas; ++id) {
        const QDate fecha = kDesde.addDays(qint64(id) * 365 / cuantas);
        std::vector<raw::Value> fila{entero(id),
                                     texto(QStringLiteral("DS-%1").arg(id)),
                                     texto(QStringLiteral("Agencia")),
                                     texto(QLatin1String(kTipos[id % 4])),
                                     entero(id % 3 ? id : 0),
                                     texto(QStringLiteral("M%1").arg(id % 9000, 4, 10, QLatin1Char('0'))),
                                     texto(fecha.toString(QStringLiteral("yyyyMMdd"))),
                                     entero(id % 5)};
        s.bind(fila, lengths);
        s.execute();
    }
    conn.commit();
    // No room left by the rows deleted, and statistics, as a database in use
    // has them: the planner's choice for the select then does not depend on
    // when the server last looked at the table.
    raw::Statement(conn, "vacuum").execute();
    raw::Statement(conn, "analyze ds000001").execute();
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment bench(argc, argv);
    if (!bench.ok())
        return 1;
    g_db = conecto(bench.env());
    g_alias = bench.env().alias().toStdString();
    norva::test::TestEnvironment::dropAllTables(*g_db);
    ds_cabezal(*g_db).Crear_Tablas();

    ds_cabezal c(*g_db);
    // The operation types the list names.
    ds_tipos_operacion tipos(*g_db);
    QList<norva::model::ListRow> filas;
    raw::Connection conn(g_alias);
    // The dates written into the text, as the list writes them: with them as
    // parameters PostgreSQL soon takes a plan for any range, which sorts the
    // whole table.
    const std::string select = "select id,numero,tpotmt,ds,mandes,fechaIngresado,estado from ds000001 where 1=1 "
                               "and fechaIngresado <'" + kHasta.addDays(1).toString(QStringLiteral("yyyyMMdd")).toStdString()
                               + "' and fechaIngresado >='" + kDesde.toString(QStringLiteral("yyyyMMdd")).toStdString()
                               + "' order by id desc";
    std::printf("engine %s\n", qPrintable(bench.env().engineName()));

    guardoDss(kDss);
    raw::Statement nuevas(conn, select + " limit 100");
    comparo({"browser list, newest 100 of 10,000",
             [&] {
                 if (nuevas.fetchAll().size() != size_t(kMostrados))
                     fallaBench("the floor does not read 100 rows");
             },
             [&] {
                 c.cargo_lista(filas, false, QString(), -1, kDesde, kHasta, QString(), QString());
                 if (filas.size() != kMostrados)
                     fallaBench("the list does not hold the newest 100");
             },
             1.5},
            // A refresh of 100 rows takes a fraction of a millisecond: many pairs
            // keep the median steady.
            repeticiones(201));

    guardoDss(kTodas);
    raw::Statement todas(conn, select);
    comparo({"browser list, Todas of 100,000",
             [&] {
                 if (todas.fetchAll().size() != size_t(kTodas))
                     fallaBench("the floor does not read every row");
             },
             [&] {
                 c.cargo_lista(filas, true, QString(), -1, kDesde, kHasta, QString(), QString());
                 if (filas.size() != kTodas)
                     fallaBench("the list does not hold every DS");
             },
             1.5},
            repeticiones(21));
    g_db.reset();
    return 0;
}
