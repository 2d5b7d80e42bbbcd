// One send run in a process of its own, for the tests that end a run while
// its post is in flight: envio_hijo ALIAS DECLARANTE FRASE NUMERO... It runs in
// the environment the test program made (settings, data folders, data
// sources) and signs with the certificate of its store, unlocked with FRASE.
#include "fakes/scripted_pass_phrase.h"

#include <common/db/db_conn.h>
#include <common/settings.h>
#include <exchange/library_guard.h>
#include <ui/send/envio_ds.h>
#include <ui/shared_objects.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace norva;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    common::setProgramName(QStringLiteral("NORVA"));
    exchange::LibraryGuard guard;
    test::ScopedPassPhrase frase(args.at(3));
    common::DBConn conn;
    common::TDBParameters parametros;
    parametros.Alias = args.at(1);
    if (!conn.Connect(parametros)) {
        std::fprintf(stderr, "envio_hijo: %s\n", qPrintable(conn.lastError()));
        return 3;
    }
    try {
        auto objetos = ui::crear_objetos(conn, conn);
        ui::send::EnvioDs envio(ui::fuentesEnvio(*objetos));
        envio.enviar(args.at(2), args.mid(4));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "envio_hijo: %s\n", e.what());
        return 4;
    }
    return 0;
}
