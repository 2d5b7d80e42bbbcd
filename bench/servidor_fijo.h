#pragma once

#include "raw_odbc.h"
#include "support/test_database.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <sched.h>
#include <sys/types.h>

namespace norva::bench {

// On a PostgreSQL server of this machine, the benchmark runs on one CPU and
// every server process started for it on another. Left to the scheduler, the
// backend of one side may share the benchmark's CPU while the other's does
// not, and the ratio of the same build moved from 0.98x to 1.68x between
// runs; placed alike, it stays within a hundredth. The postmaster's own CPUs
// are given back at the end.
class ServidorFijo
{
public:
    explicit ServidorFijo(test::TestEnvironment &env)
    {
        if (env.engine() != test::Engine::Postgresql)
            return;
        const pid_t backend = pidDelServidor(env.alias().toStdString());
        const pid_t postmaster = padreDe(backend);
        if (nombreDe(backend) != "postgres" || postmaster <= 1 || nombreDe(postmaster) != "postgres") {
            std::printf("server processes left where the scheduler puts them: the server is not on this machine\n");
            return;
        }
        cpu_set_t mios;
        CPU_ZERO(&mios);
        if (sched_getaffinity(0, sizeof mios, &mios) != 0 || CPU_COUNT(&mios) < 2) {
            std::printf("server processes left where the scheduler puts them: fewer than two CPUs\n");
            return;
        }
        int primera = -1, segunda = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE && segunda < 0; ++cpu) {
            if (!CPU_ISSET(cpu, &mios))
                continue;
            (primera < 0 ? primera : segunda) = cpu;
        }
        if (sched_getaffinity(postmaster, sizeof m_delPostmaster, &m_delPostmaster) != 0
            || !fijo(postmaster, segunda)) {
            std::printf("server processes left where the scheduler puts them: %s\n", std::strerror(errno));
            return;
        }
        m_postmaster = postmaster;
        // A benchmark that fails leaves through exit(), past every destructor.
        ultimo() = this;
        std::atexit([] {
            if (ultimo())
                ultimo()->devuelvo();
        });
        fijo(0, primera);
        std::printf("benchmark on CPU %d, its server processes on CPU %d\n", primera, segunda);
    }

    ~ServidorFijo() { devuelvo(); }

    ServidorFijo(const ServidorFijo &) = delete;
    ServidorFijo &operator=(const ServidorFijo &) = delete;

private:
    void devuelvo()
    {
        if (m_postmaster > 0)
            sched_setaffinity(m_postmaster, sizeof m_delPostmaster, &m_delPostmaster);
        m_postmaster = 0;
        if (ultimo() == this)
            ultimo() = nullptr;
    }

    static ServidorFijo *&ultimo()
    {
        static ServidorFijo *fijado = nullptr;
        return fijado;
    }

    static bool fijo(pid_t pid, int cpu)
    {
        cpu_set_t una;
        CPU_ZERO(&una);
        CPU_SET(cpu, &una);
        return sched_setaffinity(pid, sizeof una, &una) == 0;
    }

    static pid_t pidDelServidor(const std::string &alias)
    {
        raw::Connection conn(alias);
        raw::Statement s(conn, "select pg_backend_pid()");
        const auto filas = s.fetchAll();
        return filas.empty() ? 0 : pid_t(filas[0][0].integer);
    }

    // The fourth field of /proc/<pid>/stat, after the name in parentheses.
    static pid_t padreDe(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string linea;
        if (pid <= 0 || !std::getline(in, linea))
            return 0;
        const size_t fin = linea.rfind(')');
        if (fin == std::string::npos)
            return 0;
        std::istringstream resto(linea.substr(fin + 1));
        std::string estado;
        pid_t padre = 0;
        resto >> estado >> padre;
        return padre;
    }

    static std::string nombreDe(pid_t pid)
    {
        if (pid <= 0)
            return {};
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string nombre;
        std::getline(in, nombre);
        return nombre;
    }

    pid_t m_postmaster = 0;
    cpu_set_t m_delPostmaster{};
};

} // namespace norva::bench
