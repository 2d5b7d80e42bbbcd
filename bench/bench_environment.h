#pragma once

#include "servidor_fijo.h"
#include "support/test_database.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

// A private database for a benchmark program, made as the test programs make
// theirs: "sqlite" (the default) or "postgresql" as the first argument; the
// PostgreSQL one needs the server that scripts/test starts (NORVA_TEST_PGHOST).
class BenchEnvironment
{
public:
    BenchEnvironment(int &argc, char **argv)
        : m_env(argc, argv, true)
        , m_app(argc, argv)
    {
        m_env.open();
        if (!m_env.ok())
            std::fprintf(stderr, "FAIL: %s\n", qPrintable(m_env.failure()));
        else
            m_fijo = std::make_unique<norva::bench::ServidorFijo>(m_env);
    }
    ~BenchEnvironment()
    {
        m_fijo.reset();
        m_env.close();
    }

    bool ok() const { return m_env.ok(); }
    norva::test::TestEnvironment &env() { return m_env; }

private:
    norva::test::TestEnvironment m_env;
    QCoreApplication m_app;
    std::unique_ptr<norva::bench::ServidorFijo> m_fijo;
};
