// Sending 20 DSs of 50 lines each to the fake relay (one kept-alive
// connection) through the send run, as the send dialog does: each DS looked
// up and loaded, its message written, parsed, signed, posted as "MS" and its
// answer read and applied, the answer errors saved at the end. Timed
// interleaved with its floor: each DS's rows read and written back with plain
// unixODBC (one select, or one delete and one prepared insert, per table, in
// one transaction), the same message written by the model, signed in process
// by xmlsec with the key loaded, and posted with plain libcurl on one easy
// handle, the answer taken as it comes.
#include "ds_grande.h"
#include "ds_crudo.h"
#include "interleaved.h"
#include "piso_firma.h"
#include "sqlite_bench_environment.h"

#include "fakes/fake_http_server.h"
#include "fakes/fake_relay.h"
#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"

#include <common/settings.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/reference_data.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>
#include <ui/send/envio_ds.h>
#include <ui/shared_objects.h>

#include <curl/curl.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

using namespace norva;
using namespace norva::bench;

namespace {

constexpr int kDss = 20;
constexpr int kLineasPorDs = 50;
const QString kRuc = QStringLiteral("211234560018");
const QString kDeclarante = QStringLiteral("AGENCIA BENCH");
const QString kLugar = QStringLiteral("0123");
// An answer with an error: each DS is saved in state 4, from which it is sent
// again, so every run sends the same DSs and saves each one.
const QByteArray kRespuesta = "<DAERespuesta><Respuestas><Respuesta><Tipo>S</Tipo><Codigo>E01</Codigo>"
                              "<Descripcion>Dato invalido</Descripcion><Ayuda>Revisar</Ayuda></Respuesta>"
                              "</Respuestas></DAERespuesta>";

std::unique_ptr<common::DBConn> g_db;
std::unique_ptr<ui::ObjetosCompartidos> g_objetos;
std::unique_ptr<test::FakeRelay> g_relay;
QStringList g_numeros;
QString g_keyFile;
QString g_certFile;

void encolo_respuestas()
{
    for (int i = 0; i < kDss; ++i)
        g_relay->enqueue(test::ScriptedAnswer{200, kRespuesta, QStringLiteral("text/xml"), 0});
}

struct Envio
{
    explicit Envio(ui::ObjetosCompartidos &objetos) : envio(ui::fuentesEnvio(objetos)) {}
    void operator()()
    {
        encolo_respuestas();
        const auto filas = envio.enviar(kDeclarante, g_numeros);
        if (!filas || filas->size() != kDss || filas->last().desenlace != ui::send::Desenlace::ConError)
            fallaBench("the send run did not send every DS");
    }
    ui::send::EnvioDs envio;
};

size_t guardoRespuesta(char *datos, size_t tamano, size_t n, void *destino)
{
    static_cast<std::string *>(destino)->append(datos, tamano * n);
    return tamano * n;
}

struct PisoEnvio
{
    PisoEnvio(const std::string &alias)
        : config(*g_db)
        , transportistas(*g_db)
        , consignatarios(*g_db)
        , declarantes(config, QStringLiteral("NORVA"))
        , fuentes{config, transportistas, consignatarios, declarantes}
        , conn(alias)
    {
        // The model's DSs write the messages; their rows are read and written
        // back by the floor itself.
        for (const QString &numero : g_numeros) {
            auto c = std::make_unique<model::ds_cabezal>(*g_db);
            c->Cargo(c->doy_id_por_numero(numero));
            dss.push_back(std::move(c));
        }
        key = claveCruda(g_keyFile, g_certFile);
        url = (g_relay->baseUrl() + QStringLiteral("/soap/asMS.exe")).toUtf8();
        curl = curl_easy_init();
        cabeceras = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabeceras);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardoRespuesta);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &respuesta);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    ~PisoEnvio()
    {
        curl_easy_cleanup(curl);
        curl_slist_free_all(cabeceras);
        xmlSecKeyDestroy(key);
    }

    void operator()()
    {
        encolo_respuestas();
        for (const auto &ds : dss) {
            std::vector<TablaCruda> filas = cargoCrudo(conn, ds->Id);
            const QByteArray texto = ds->DAE_Ms(4, kRuc, kLugar, fuentes).toUtf8();
            QByteArray cuerpo;
            // The relay reads ISO-8859-1; the message holds nothing beyond it.
            if (!firmoCrudo(key, texto,
                            [&cuerpo](QByteArrayView firmado) { cuerpo = QString::fromUtf8(firmado).toLatin1() + "\r\n"; }))
                fallaBench("xmlsec cannot sign");

            curl_mime *form = curl_mime_init(curl);
            curl_mimepart *campo = curl_mime_addpart(form);
            curl_mime_name(campo, "upload");
            curl_mime_data(campo, "Upload", CURL_ZERO_TERMINATED);
            curl_mimepart *archivo = curl_mime_addpart(form);
            curl_mime_name(archivo, "upload=Upload");
            curl_mime_filename(archivo, "MS.xml");
            curl_mime_data(archivo, cuerpo.constData(), size_t(cuerpo.size()));
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            respuesta.clear();
            if (curl_easy_perform(curl) != CURLE_OK)
                fallaBench("the post failed");
            curl_mime_free(form);
            salvoCrudo(conn, filas, ds->Id);
        }
    }

    model::config_ds config;
    model::empresa_transportista transportistas;
    model::consignatario consignatarios;
    model::ds_declarantes declarantes;
    const model::ds_mensaje_fuentes fuentes;
    std::vector<std::unique_ptr<model::ds_cabezal>> dss;
    raw::Connection conn;
    xmlSecKeyPtr key = nullptr;
    QByteArray url;
    CURL *curl = nullptr;
    curl_slist *cabeceras = nullptr;
    std::string respuesta;
};

// The DSs: numbered and with a transaction number, so neither path draws a counter.
bool guardo_dss()
{
    model::ds_cabezal &c = *g_objetos->ds_cabezal;
    for (int i = 0; i < kDss; ++i) {
        llenar(c);
        while (c.lineas.Count() > kLineasPorDs)
            c.lineas.Delete(c.lineas.Count() - 1);
        c.numero = QStringLiteral("BENCH-%1").arg(i + 1);
        c.NombreDcl = kDeclarante;
        c.CodAdu = 1;
        c.ds = 1000 + i;
        c.AnoEnv = 2026;
        c.NroEnv = 500 + i;
        c.estado = 1;
        c.TpoRgC = QStringLiteral("M");
        c.idtransaccion = QStringLiteral("0123%1").arg(i + 1, 10, 10, QLatin1Char('0'));
        c.Salvo();
        g_numeros << c.numero;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    SqliteBenchEnvironment bench(argv[0]);
    if (!bench.ok())
        return 1;
    exchange::LibraryGuard libraries;
    test::ScopedPassPhrase prompt(QStringLiteral("bench"));
    test::clearProxyEnvironment();
    g_db = bench.env().connect();
    test::TestEnvironment::dropAllTables(*g_db);
    common::setProgramName(QStringLiteral("NORVA"));
    model::loadReferenceData(*g_db, model::referenceDataDir());
    g_objetos = ui::crear_objetos(*g_db, *g_db);
    ui::creo_esquema_ds(*g_objetos, *g_db);
    common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                            QLatin1String(model::ds_mensaje::claveNamespace), QStringLiteral("urn:norva:bench:dae"));
    model::config_ds &config = *g_objetos->config_ds;
    config.cargo();
    config.ruc = kRuc;
    config.nombre = kDeclarante;
    config.idlugar = kLugar;
    config.salvo();

    QTemporaryDir dir;
    test::TestPki pki;
    test::CertSpec spec;
    spec.subject = {{"C", "UY"}, {"serialNumber", "RUC" + kRuc}, {"CN", "Bench"}};
    const test::TestCertificate cert = pki.issue(spec);
    const QString caFile = dir.filePath(QStringLiteral("ca.pem"));
    g_keyFile = dir.filePath(QStringLiteral("key.pem"));
    g_certFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString p12 = dir.filePath(QStringLiteral("bench.p12"));
    if (!test::TestPki::writeFile(caFile, pki.authority().pem()) || !test::TestPki::writeFile(g_keyFile, cert.key.pem())
        || !test::TestPki::writeFile(g_certFile, cert.pem())
        || !test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "bench", "Bench", false))) {
        std::fprintf(stderr, "send_bench: cannot write the test key\n");
        return 1;
    }
    exchange::CertificateStore().importPkcs12(p12, QStringLiteral("bench"));
    common::WriteUserSetting(QStringLiteral("CERT") + kRuc, QStringLiteral("Bench"));
    g_relay = std::make_unique<test::FakeRelay>(caFile);
    common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"), g_relay->baseUrl());
    guardo_dss();

    {
        Envio camino(*g_objetos);
        PisoEnvio piso(bench.env().alias().toStdString());
        comparo({"send 20 DSs of 50 lines", [&] { piso(); }, [&] { camino(); }, 2.0}, repeticiones(9));
    }
    // The relay checked each post's signature.
    const QList<test::RelayRequest> posts = g_relay->requests();
    int malas = 0;
    for (const test::RelayRequest &r : posts)
        malas += r.signatureValid ? 0 : 1;
    std::printf("posts %lld, with a bad signature %d\n", static_cast<long long>(posts.size()), malas);
    g_relay.reset();
    g_objetos.reset();
    g_db.reset();
    return malas == 0 ? 0 : 1;
}
