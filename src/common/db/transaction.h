#pragma once

namespace norva::common {

class DBConn;

// Begins a transaction; the destructor rolls back unless commit() ran.
class Transaction
{
public:
    explicit Transaction(DBConn &conn);
    ~Transaction() noexcept;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    DBConn &m_conn;
    bool m_done = false;
};

} // namespace norva::common
