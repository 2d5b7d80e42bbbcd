#include "transaction.h"

#include "db_catalog.h"
#include "db_conn.h"

namespace norva::common {

Transaction::Transaction(DBConn &conn)
    : m_conn(conn)
{
    m_conn.BeginTransaction();
    // Another workstation stopped in the middle of its own transaction keeps
    // its rows locked: a wait for them ends after LOCKTIMEOUT, not never.
    try {
        limitTransactionLockWait(m_conn);
    } catch (...) {
        m_conn.Rollback();
        throw;
    }
}

Transaction::~Transaction() noexcept
{
    if (!m_done) {
        try {
            m_conn.Rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_done = true;
    m_conn.EndTransaction();
}

} // namespace norva::common

namespace norva::common {

JoinableTransaction::JoinableTransaction(DBConn &conn)
{
    if (!conn.inTransaction())
        m_own.emplace(conn);
}

void JoinableTransaction::commit()
{
    if (m_own)
        m_own->commit();
}

} // namespace norva::common
