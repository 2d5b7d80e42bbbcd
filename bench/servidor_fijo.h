#pragma once

#include "support/test_database.h"

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <sched.h>
#include <sys/types.h>

namespace norva::bench {

// On a PostgreSQL server of this machine, the benchmark runs on one CPU and
// the server process of every connection it opens, both sides' alike, on
// another. Left to the scheduler, the backend of one side may share the
// benchmark's CPU while the other's does not, and the ratio of the same build
// moved from 0.98x to 1.68x between runs; placed alike, it stays within a
// hundredth. Only those processes are placed: each is the one pg_backend_pid()
// names on its connection, checked to serve that connection's database, and
// it ends with its connection. No other process of the server is touched, so
// nothing is left to give back however the benchmark ends.
class ServidorFijo
{
public:
    explicit ServidorFijo(test::TestEnvironment &env)
    {
        if (env.engine() != test::Engine::Postgresql)
            return;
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
        // A first connection tells whether the server processes are of this machine.
        m_cpu = segunda;
        const auto [backend, base] = servidorDe(*env.connect());
        const std::string motivo = ubico(backend, base);
        if (!motivo.empty()) {
            std::printf("server processes left where the scheduler puts them: %s\n", motivo.c_str());
            return;
        }
        activo() = this;
        fijoEn(0, primera);
        std::printf("benchmark on CPU %d, the server processes of its connections on CPU %d\n", primera, segunda);
    }

    ~ServidorFijo()
    {
        if (activo() == this)
            activo() = nullptr;
    }

    ServidorFijo(const ServidorFijo &) = delete;
    ServidorFijo &operator=(const ServidorFijo &) = delete;

    // Places the server process of a connection the benchmark opened, when
    // the benchmark places them: backend as pg_backend_pid() and base as
    // current_database() answer on that connection.
    static void fijo(pid_t backend, const std::string &base)
    {
        if (!activo())
            return;
        const std::string motivo = activo()->ubico(backend, base);
        if (!motivo.empty())
            std::printf("server process %d left where the scheduler puts it: %s\n", int(backend), motivo.c_str());
    }

    static bool fijando() { return activo() != nullptr; }

    static void fijo(common::DBConn &conn)
    {
        if (!activo())
            return;
        const auto [backend, base] = servidorDe(conn);
        fijo(backend, base);
    }

private:
    static ServidorFijo *&activo()
    {
        static ServidorFijo *fijador = nullptr;
        return fijador;
    }

    static std::pair<pid_t, std::string> servidorDe(common::DBConn &conn)
    {
        common::TKorQuery q(conn);
        q.SQL << QStringLiteral("select pg_backend_pid() as pid, current_database() as base");
        q.Open();
        std::pair<pid_t, std::string> servidor{pid_t(q.FieldByName(QStringLiteral("pid")).AsInteger()),
                                               q.FieldByName(QStringLiteral("base")).AsString().toStdString()};
        q.Close();
        return servidor;
    }

    // Empty when placed, else why not. The process must be a server process
    // of this machine whose title names the connection's database ("postgres:
    // user database host ..."): the id a remote server gives may be that of
    // any process here.
    std::string ubico(pid_t backend, const std::string &base) const
    {
        const std::string proceso = "/proc/" + std::to_string(backend);
        if (backend <= 1 || palabras(proceso + "/comm") != "postgres")
            return "the server is not on this machine";
        std::istringstream titulo(palabras(proceso + "/cmdline"));
        std::string palabra;
        bool nombrada = false;
        while (!nombrada && titulo >> palabra)
            nombrada = palabra == base;
        if (!nombrada)
            return "the server is not on this machine";
        if (!fijoEn(backend, m_cpu))
            return std::strerror(errno);
        return {};
    }

    static bool fijoEn(pid_t pid, int cpu)
    {
        cpu_set_t una;
        CPU_ZERO(&una);
        CPU_SET(cpu, &una);
        return sched_setaffinity(pid, sizeof una, &una) == 0;
    }

    // A file of /proc as words parted by single blanks (the zeros between
    // arguments and the last newline are blanks too).
    static std::string palabras(const std::string &archivo)
    {
        std::ifstream in(archivo, std::ios::binary);
        std::istringstream texto(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        std::string resultado, palabra;
        while (std::getline(texto, palabra, '\0')) {
            std::istringstream partes(palabra);
            for (std::string p; partes >> p;)
                resultado += (resultado.empty() ? "" : " ") + p;
        }
        return resultado;
    }

    int m_cpu = -1;
};

// A connection on the alias (the test database when empty) whose server
// process is placed as the benchmark places them.
inline std::unique_ptr<common::DBConn> conecto(test::TestEnvironment &env, const QString &alias = QString())
{
    std::unique_ptr<common::DBConn> conn = env.connect(alias);
    ServidorFijo::fijo(*conn);
    return conn;
}

} // namespace norva::bench
