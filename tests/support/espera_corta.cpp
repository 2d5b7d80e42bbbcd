/*
 * Shortens lock waits through a setting in the registry store and, on PostgreSQL, a session limit
 * on statements, and takes both back on destruction.
 */
#include "espera_corta.h"

#include "sql_helpers.h"
#include "test_database.h"

#include <common/registry_store.h>
#include <common/settings.h>

namespace norva::test {

namespace {

QString clave()
{
    return QStringLiteral("Software\\Tramacorp\\") + common::programName();
}

} // namespace

EsperaCorta::EsperaCorta(common::DBConn &db)
    : m_db(db)
    , m_postgres(TestEnvironment::instance().engine() == Engine::Postgresql)
{
    common::RegistryStore().writeInt(clave(), QStringLiteral("LOCKTIMEOUT"), 1);
    if (m_postgres)
        exec(m_db, QStringLiteral("set statement_timeout = 20000"));
}

EsperaCorta::~EsperaCorta()
{
    // The value is deleted, not restored: a LOCKTIMEOUT stored earlier does not survive this
    // object.
    common::RegistryStore().deleteValue(clave(), QStringLiteral("LOCKTIMEOUT"));
    if (m_postgres)
        exec(m_db, QStringLiteral("set statement_timeout = 0"));
}

} // namespace norva::test
