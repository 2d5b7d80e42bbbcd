#pragma once

namespace norva::common {
class DBConn;
}

namespace norva::test {

// For its lifetime a write of the program waits one second for what another
// workstation holds (LOCKTIMEOUT 1), and on PostgreSQL a statement of db that
// would wait without end fails after 20 s instead of hanging the test.
class EsperaCorta
{
public:
    explicit EsperaCorta(common::DBConn &db);
    ~EsperaCorta();
    EsperaCorta(const EsperaCorta &) = delete;
    EsperaCorta &operator=(const EsperaCorta &) = delete;

private:
    common::DBConn &m_db;
    bool m_postgres;
};

} // namespace norva::test
