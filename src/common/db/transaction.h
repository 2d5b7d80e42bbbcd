#pragma once

#include <optional>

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

// A transaction of its own, or part of the caller's when one is already open,
// so that an operation can also run inside a larger one (a command that saves
// several objects together). Joined, commit() leaves the outcome to the caller.
class JoinableTransaction
{
public:
    explicit JoinableTransaction(DBConn &conn);
    JoinableTransaction(const JoinableTransaction &) = delete;
    JoinableTransaction &operator=(const JoinableTransaction &) = delete;

    void commit();
    bool joined() const { return !m_own; }

private:
    std::optional<Transaction> m_own;
};

} // namespace norva::common
