#include "transaction.h"

#include "db_conn.h"

namespace norva::common {

Transaction::Transaction(DBConn &conn)
    : m_conn(conn)
{
    m_conn.BeginTransaction();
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
