#pragma once

#include "support/test_database.h"

#include <QCoreApplication>

#include <cstdio>

// A private SQLite database for a benchmark program, made as the test programs
// make theirs, whatever the command line says.
class SqliteBenchEnvironment
{
public:
    explicit SqliteBenchEnvironment(char *program)
        : m_argv{program, m_engine, nullptr}
        , m_env(m_argc, m_argv, true)
        , m_app(m_argc, m_argv)
    {
        m_env.open();
        if (!m_env.ok())
            std::fprintf(stderr, "FAIL: %s\n", qPrintable(m_env.failure()));
    }
    ~SqliteBenchEnvironment() { m_env.close(); }

    bool ok() const { return m_env.ok(); }
    norva::test::TestEnvironment &env() { return m_env; }

private:
    int m_argc = 2;
    char m_engine[7] = "sqlite";
    char *m_argv[3];
    norva::test::TestEnvironment m_env;
    QCoreApplication m_app;
};
