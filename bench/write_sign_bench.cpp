// Writing and signing the message of the 1,000-line DS, as the send dialog
// does (the message written, parsed, signed, the signed text returned), timed
// interleaved with its floor: libxml2 building the same elements (its parser reading the
// message text, written once outside the timing) and xmlsec signing them in
// process with the key loaded, the signed document dumped in canonical form.
#include "escritor_ds.h"
#include "interleaved.h"
#include "piso_firma.h"
#include "sqlite_bench_environment.h"

#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"

#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/ds_mensaje.h>

#include <common/settings.h>
#include <common/xml/xml_doc.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace norva;
using namespace norva::model;
using namespace norva::bench;

namespace {

// Held at namespace scope, yet main resets both g_db and g_certificate itself, because the
// environment and the library guard they were made under are locals of main and end before any
// global does.
std::unique_ptr<common::DBConn> g_db;
std::unique_ptr<exchange::TX509Certificate> g_certificate;
QString g_keyFile;
QString g_certFile;

} // namespace

int main(int argc, char **argv)
{
    SqliteBenchEnvironment bench(argv[0]);
    if (!bench.ok())
        return 1;
    // Declared ahead of the certificate and the signer, so it is still alive when both are
    // released at the end.
    exchange::LibraryGuard libraries;
    test::ScopedPassPhrase prompt(QStringLiteral("bench"));
    g_db = bench.env().connect();
    // The tables are created afresh after the drop, so rows left by an earlier run cannot change
    // what is timed.
    test::TestEnvironment::dropAllTables(*g_db);
    empresa_transportista(*g_db).Crear_Tablas();
    consignatario(*g_db).crear_tabla();
    common::WriteIniSetting(QString(), QLatin1String(ds_mensaje::seccionNamespace),
                            QLatin1String(ds_mensaje::claveNamespace), QStringLiteral("urn:norva:bench:dae"));

    QTemporaryDir dir;
    test::TestPki pki;
    test::CertSpec spec;
    // The CN given here is the name LoadByCommonName looks up below; the two must change together.
    spec.subject = {{"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", "Bench"}};
    const test::TestCertificate cert = pki.issue(spec);
    g_keyFile = dir.filePath(QStringLiteral("key.pem"));
    g_certFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString p12 = dir.filePath(QStringLiteral("bench.p12"));
    // One key goes out in two forms: PEM files for the floor, PKCS#12 for the program's
    // certificate store. Both sides therefore sign with the same key, and the times differ only by
    // the work around it.
    if (!test::TestPki::writeFile(g_keyFile, cert.key.pem()) || !test::TestPki::writeFile(g_certFile, cert.pem())
        || !test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "bench", "Bench", false))) {
        std::fprintf(stderr, "write_sign_bench: cannot write the test key\n");
        return 1;
    }
    // The import has to come before the lookup by common name, which searches for the certificate
    // just stored.
    exchange::CertificateStore().importPkcs12(p12, QStringLiteral("bench"));
    g_certificate = std::make_unique<exchange::TX509Certificate>();
    if (!g_certificate->LoadByCommonName(QStringLiteral("Bench"))) {
        std::fprintf(stderr, "write_sign_bench: the test certificate did not load\n");
        return 1;
    }

    {
        // The inner block ends the writer, which uses *g_db, and the signer, which was given
        // *g_certificate, before those two are reset.
        Escritor e(*g_db);
        exchange::TX509Signer signer;
        signer.AssignX509Certificate(*g_certificate, true, false);
        const PisoFirma piso(e.mensaje().toUtf8(), g_keyFile, g_certFile);
        qsizetype octetos = 0;
        comparo({"write and sign, 1,000 lines",
                 [&] {
                     // A floor that signs nothing would give a meaningless time, so a zero result
                     // ends the run with exit code 1.
                     if (piso() == 0) {
                         std::fprintf(stderr, "FAIL: xmlsec cannot sign\n");
                         std::exit(1);
                     }
                 },
                 [&] {
                     // The message is written and parsed again in each call, so both steps count
                     // in the time and SignXml starts from an unsigned document.
                     common::XmlDocPtr doc = common::parseXml(e.mensaje().toUtf8());
                     octetos += signer.SignXml(doc).size();
                 },
                 2.0},
                repeticiones(15));
    }
    g_certificate.reset();
    g_db.reset();
    return 0;
}
