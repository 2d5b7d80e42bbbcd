// The DAE message of the 1,000-line DS, timed interleaved with its floor:
// libxml2 writing a tree of the same elements (the message parsed once,
// outside the timing).
#include "sqlite_bench_environment.h"
#include "escritor_ds.h"
#include "interleaved.h"
#include "support/test_database.h"

#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/ds_mensaje.h>

#include <common/settings.h>
#include <common/xml/xml_doc.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace norva::model;
using namespace norva::bench;
using norva::common::DBConn;

namespace {

std::unique_ptr<DBConn> g_db;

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

    {
        Escritor e(*g_db);
        // The floor: serializing the parsed message's tree.
        const norva::common::XmlDocPtr doc = norva::common::parseXml(e.mensaje().toUtf8(), QStringLiteral("message"));
        qsizetype octetos = 0;
        comparo({"DAE message, 1,000 lines",
                 [&] { octetos += norva::common::serializeXml(doc.get(), false).size(); },
                 [&] { octetos += e.mensaje().size(); }, 2.0},
                repeticiones(15));
        if (octetos == 0)
            return 1;
    }
    g_db.reset();
    return 0;
}
