// Start-up loading of the reference catalogs, timed interleaved with its
// floor, plain unixODBC reads of the tables the start-up reads or probes;
// then lookups in the cached tables at two sizes (Google Benchmark).
#include "interleaved.h"
#include "raw_odbc.h"
#include "sqlite_bench_environment.h"
#include <common/db/kor_query.h>
#include <common/db/transaction.h>
#include <common/kor_dataset.h>
#include <model/catalogs/aduanas.h>
#include <model/catalogs/bultos.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/reference_data.h>
#include <model/catalogs/tamano_cont.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_doc.h>
#include <model/catalogs/tipo_modificacion_ds.h>
#include <model/catalogs/tipo_transp.h>

#include "support/test_database.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace norva::common;
using namespace norva::model;

namespace {

// The benchmark functions receive only a State, so cacheOf reaches the database through this
// pointer. It does not own the connection: main sets it before anything is filled and clears it
// before the connection goes.
DBConn *g_db = nullptr;

void exec(DBConn &db, const QString &sql)
{
    TKorQuery q(db);
    q.SQL << sql;
    q.ExecSQL();
}

// Reference data, 50,000 consignees and 20,000 more places, and the DS-side tables.
void fillDatabase(DBConn &db)
{
    loadReferenceData(db, referenceDataDir());
    { ds_tipos_operacion creator(db); }
    // These calls and the two create statements below make the tables that the inserts and the
    // catalog constructors rely on, so they come before both.
    consignatario(db).crear_tabla();
    empresa_transportista(db).Crear_Tablas();
    exec(db, QStringLiteral("create table DS000008 (codigo varchar(6),lugar varchar(6),nombre varchar(40))"));
    exec(db, QStringLiteral("create table ds000013 (codigo varchar(3), nombre varchar(200), tipo varchar(1))"));
    exec(db, QStringLiteral("insert into ds000013 values ('M', 'MODIFICACION DE MANIFIESTO DE SALIDA', 'R')"));
    exec(db, QStringLiteral("insert into ds000013 values ('E', 'BAJA DE CONTENEDORES DE LA MS', 'R')"));

    // Both loops run inside this one transaction, so the 70,000 inserts are committed together
    // instead of one at a time.
    Transaction tx(db);
    TKorQuery q(db);
    for (int i = 0; i < 50000; ++i) {
        q.Close();
        q.SQL = QStringList{QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (:t, :c, :n)")};
        // The type cycles through 2, 3 and 4, while the code counts up from 210000000000 and so
        // never repeats. That start does not fit in 32 bits, hence the LL.
        q.ParamByName(QStringLiteral("t"), 2 + i % 3);
        q.ParamByName(QStringLiteral("c"), QString::number(210000000000LL + i));
        q.ParamByName(QStringLiteral("n"), QStringLiteral("CONSIGNATARIO %1").arg(i, 6, 10, QLatin1Char('0')));
        q.ExecSQL();
    }
    for (int i = 0; i < 20000; ++i) {
        // The index written as three base-26 letters: 0 gives AAA, 27 gives ABB. The letters wrap
        // after 26 * 26 * 26 = 17,576 rows, and at that same row the country below passes from XA
        // to XB, so the pair of country and place stays unique over the 20,000 rows.
        const QString lugar = QString(QChar('A' + i / 676 % 26)) + QChar('A' + i / 26 % 26) + QChar('A' + i % 26);
        q.Close();
        q.SQL = QStringList{QStringLiteral("insert into DUA00132 (pais, lugar, nombre, CodPais, codigo) "
                                           "values (:p, :l, :n, 0, 0)")};
        q.ParamByName(QStringLiteral("p"), QStringLiteral("X%1").arg(QChar('A' + i / 17576)));
        q.ParamByName(QStringLiteral("l"), lugar);
        q.ParamByName(QStringLiteral("n"), QStringLiteral("LUGAR %1").arg(i));
        q.ExecSQL();
    }
    tx.commit();
}

// Every catalog, in the start-up's order, on one database standing for both.
void catalogosDeInicio(DBConn &db)
{
    // The constructors are the work being timed. The objects stay alive together until the
    // function returns, so their destruction counts in the measured time too.
    TTipo_contenedor tipoContenedor(db);
    TPaises paises(db);
    bultos bultosCat(db);
    aduanas aduanasCat(db);
    Tmonedas monedas(db, false);
    tipo_doc tipoDoc(db);
    deposito depositoCat(db);
    tipo_transp tipoTransp(db);
    tamano_cont tamanoCont(db);
    lugares lugaresCat(db, db);
    certif_dna certif(db);
    consignatario consignatarios(db);
    empresa_transportista transportistas(db);
    ds_tipos_operacion tiposOperacion(db);
    TTipo_Modificacion_DS modificaciones(db);
    benchmark::DoNotOptimize(&modificaciones);
}

// The floor: every row of the tables that start-up reads or probes, through plain unixODBC.
size_t leoTablasDeInicio(norva::bench::raw::Connection &conn)
{
    size_t filas = 0;
    // DUA00004 and DUA00132, which fillDatabase loads with the 70,000 bulk rows, are not in this
    // list, so the floor does not grow with them.
    for (const char *t : {"CARGA022", "DUA00007", "DUA00007R", "DUA00016", "D0000010", "DUA00014", "DUA00038",
                          "ds000003", "ds000013"}) {
        norva::bench::raw::Statement s(conn, std::string("select * from ") + t);
        // fetchAll brings the rows into memory, and their number is handed back so that the caller
        // can tell an empty read from a real one.
        filas += s.fetchAll().size();
    }
    return filas;
}

// A cached copy of a table of n rows; a few keys to look up, spread over it.
struct Cache
{
    std::unique_ptr<TKorQuery> query;
    std::unique_ptr<TKorClientDataset> data;
    // Codes and names run in parallel: names[k] is the name stored with codes[k], so both lookups
    // visit the same rows.
    std::vector<int> codes;
    QStringList names;
};

// Gives the cached table of n rows, creating and filling it on the first request for that size.
// Google Benchmark may enter a benchmark function several times while it settles the iteration
// count, and a second create of the same table must not happen. The map keeps references to its
// entries valid when other sizes are added.
Cache &cacheOf(int n)
{
    static std::map<int, Cache> caches;
    Cache &c = caches[n];
    // A null data set means that the entry was only just made by the line above and still has to
    // be filled.
    if (c.data)
        return c;
    DBConn &db = *g_db;
    const QString table = QStringLiteral("cache%1").arg(n);
    exec(db, QStringLiteral("create table %1 (codigo integer, nombre varchar(40))").arg(table));
    {
        Transaction tx(db);
        TKorQuery q(db);
        for (int i = 0; i < n; ++i) {
            q.Close();
            q.SQL = QStringList{QStringLiteral("insert into %1 values (:c, :n)").arg(table)};
            q.ParamByName(QStringLiteral("c"), i + 1);
            q.ParamByName(QStringLiteral("n"), QStringLiteral("NOMBRE %1").arg(i + 1));
            q.ExecSQL();
        }
        tx.commit();
    }
    c.query = std::make_unique<TKorQuery>(db);
    c.data = KorDataSet().CreateDataSet(table, *c.query);
    for (int k = 0; k < 64; ++k) {
        // Multiplying by a large constant scatters the 64 keys over the table instead of taking
        // neighbours. With n = 1000, k = 1 leaves remainder 761 and gives code 762. The product
        // needs 64 bits, and the added 1 moves the remainder 0..n-1 onto the stored codes 1..n, so
        // each lookup finds a row.
        const int code = int((quint64(k) * 2654435761u) % quint64(n)) + 1;
        c.codes.push_back(code);
        c.names.append(QStringLiteral("NOMBRE %1").arg(code));
    }
    // The indexes are built on first use; build them before timing.
    KorDataSet().doy_nombre(c.codes[0], *c.data);
    KorDataSet().doy_codigo(c.names[0], *c.data);
    return c;
}

void BM_LookupByCode(benchmark::State &state)
{
    // Fetched before the loop, so that creating and filling the table stays out of the measured
    // time.
    Cache &c = cacheOf(int(state.range(0)));
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KorDataSet().doy_nombre(c.codes[k], *c.data));
        // Goes round the 64 keys, so successive lookups do not ask for the same row.
        k = (k + 1) % c.codes.size();
    }
}

// The opposite direction of BM_LookupByCode, from name to code, over the same rows in the same
// order.
void BM_LookupByName(benchmark::State &state)
{
    Cache &c = cacheOf(int(state.range(0)));
    qsizetype k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KorDataSet().doy_codigo(c.names[k], *c.data));
        k = (k + 1) % c.names.size();
    }
}

} // namespace

// The argument is the row count given to cacheOf. Comparing 1,000 with 50,000 rows shows whether
// the time of a lookup grows with the table.
BENCHMARK(BM_LookupByCode)->Arg(1000)->Arg(50000);
BENCHMARK(BM_LookupByName)->Arg(1000)->Arg(50000);

int main(int argc, char **argv)
{
    SqliteBenchEnvironment bench(argv[0]);
    if (!bench.ok())
        return 1;
    norva::test::TestEnvironment &env = bench.env();
    auto db = env.connect();
    g_db = db.get();
    fillDatabase(*db);
    // The first start-up adds the tables it repairs (DUA00007R) before the floor reads them.
    catalogosDeInicio(*db);
    {
        // The floor has its own ODBC connection, opened outside the timed functions and closed at
        // the end of this block, before the lookups run.
        norva::bench::raw::Connection conn(env.alias().toStdString());
        size_t filas = 0;
        norva::bench::comparo({"start-up catalogs", [&] { filas += leoTablasDeInicio(conn); },
                               [&] { catalogosDeInicio(*db); }, 2.0},
                              norva::bench::repeticiones(15));
        // A floor that read no rows would make the comparison meaningless, so the program ends
        // with an error.
        if (filas == 0)
            return 1;
    }

    benchmark::Initialize(&argc, argv);
    // Runs the lookups registered above; their tables are created now, through g_db, so the
    // connection must still be open.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db = nullptr;
    db.reset();
    return 0;
}
