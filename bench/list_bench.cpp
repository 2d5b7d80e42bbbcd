// The DS browser's list of the newest 100 of 10,000 stored DSs, on SQLite (the
// default) or PostgreSQL ("postgresql" as the first argument), timed
// interleaved with its floor: the same select of the 7 columns the list reads,
// with its limit, read with plain unixODBC.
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

std::unique_ptr<norva::common::DBConn> g_db;
std::string g_alias;
const QDate kDesde(2024, 1, 1);
const QDate kHasta(2024, 12, 31);

void guardoDss()
{
    raw::Connection conn(g_alias);
    raw::Statement s(conn, "insert into ds000001 (id, numero, nombredcl, tpotmt, ds, mandes, fechaIngresado, estado) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<SQLLEN> lengths;
    conn.begin();
    for (int id = 1; id <= kDss; ++id) {
        const QDate fecha = kDesde.addDays(id * 365 / kDss);
        std::vector<raw::Value> fila{entero(id),
                                     texto(QStringLiteral("DS-%1").arg(id)),
                                     texto(QStringLiteral("Agencia")),
                                     texto(QStringLiteral("D")),
                                     entero(id % 3 ? id : 0),
                                     texto(QStringLiteral("M%1").arg(id % 9000, 4, 10, QLatin1Char('0'))),
                                     texto(fecha.toString(QStringLiteral("yyyyMMdd"))),
                                     entero(id % 5)};
        s.bind(fila, lengths);
        s.execute();
    }
    conn.commit();
    // Statistics, as a database in use has them: the planner's choice for the
    // select then does not depend on when the server last looked at the table.
    raw::Statement(conn, "analyze ds000001").execute();
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment bench(argc, argv);
    if (!bench.ok())
        return 1;
    g_db = bench.env().connect();
    g_alias = bench.env().alias().toStdString();
    norva::test::TestEnvironment::dropAllTables(*g_db);
    ds_cabezal(*g_db).Crear_Tablas();
    guardoDss();

    ds_cabezal c(*g_db);
    // The operation types the list names.
    ds_tipos_operacion tipos(*g_db);
    QList<norva::model::ListRow> filas;
    raw::Connection conn(g_alias);
    raw::Statement s(conn, "select id,numero,tpotmt,ds,mandes,fechaIngresado,estado from ds000001 "
                           "where 1=1 and fechaIngresado < ? and fechaIngresado >= ? order by id desc limit 100");
    std::vector<raw::Value> params{
        texto(kHasta.addDays(1).toString(QStringLiteral("yyyyMMdd"))),
        texto(kDesde.toString(QStringLiteral("yyyyMMdd")))};
    std::vector<SQLLEN> lengths;
    std::printf("engine %s\n", qPrintable(bench.env().engineName()));
    comparo({"browser list, newest 100 of 10,000",
             [&] {
                 s.bind(params, lengths);
                 if (s.fetchAll().size() != size_t(kMostrados))
                     fallaBench("the floor does not read 100 rows");
             },
             [&] {
                 c.cargo_lista(filas, false, QString(), -1, kDesde, kHasta, QString(), QString());
                 if (filas.size() != kMostrados)
                     fallaBench("the list does not hold the newest 100");
             },
             1.5, 20},
            repeticiones(31));
    g_db.reset();
    return 0;
}
