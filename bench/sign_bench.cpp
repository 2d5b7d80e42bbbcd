// Signing the message of a 1,000-line DS (about 1 MiB) with TX509Signer: the
// text parsed and signed, timed interleaved with its floor, libxml2 and xmlsec
// doing the same in process with the key loaded. Before the timing, the
// xmlsec1 command signs the same document with the same key and must give the
// same SignatureValue.
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>

#include "fakes/scripted_pass_phrase.h"
#include "fakes/signature_check.h"
#include "fakes/test_pki.h"

#include "interleaved.h"
#include "piso_firma.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Setting up checks correctness before anything is timed: it issues a certificate in a temporary
// folder, signs the message once with TX509Signer and turns that result into the template xmlsec1
// signs. Only if both SignatureValues agree and the signature verifies against the CA does main go
// on to the interleaved timing. The two stages share their state through the global fixture, which
// setUp allocates and main deletes at the end.
extern char **environ;

using namespace norva;
using namespace norva::exchange;

namespace {

constexpr int kLineas = 1000;

// Members are destroyed in reverse order of declaration: the certificate goes first, then the
// prompt and the guard, and the temporary folder with the files in it last. Keep that order when
// adding a member that relies on an earlier one.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<LibraryGuard> guard;
    std::unique_ptr<test::ScopedPassPhrase> prompt;
    std::unique_ptr<TX509Certificate> certificate; // after the store's folder is set
    QByteArray message;
    QString keyFile;
    QString certFile;
    QString caFile;
    QString templateFile;
    QString outputFile;
};

Fixture *g = nullptr;

// The text mixes CRLF line ends, a numeric character reference, raw accented letters, an escaped
// ampersand, padded values and empty elements, so parsing and canonicalisation have conversions to
// do rather than plain bytes to copy.
QByteArray linea(int n)
{
    // Padding to four digits keeps every line the same length for 1 to 1000: 7 gives "0007" and
    // 1000 stays "1000". A longer number would not be cut, only make its line longer.
    const QByteArray nro = QByteArray::number(n).rightJustified(4, '0');
    return "<LINEA>\r\n<NRO_LINEA>" + nro + "</NRO_LINEA>\r\n"
           "<PUERTO_EMBARQUE>UY MVD</PUERTO_EMBARQUE>\r\n<PUERTO_DESTINO>BR RIG</PUERTO_DESTINO>\r\n"
           "<MARCAS_NUMEROS>S/M L&#205;NEA " + nro + "</MARCAS_NUMEROS>\r\n"
           "<MERCADERIA>Mercadería de la línea " + nro + " &amp; accesorios</MERCADERIA>\r\n"
           "<TIPO_BULTO>CT</TIPO_BULTO>\r\n<CANTIDAD_BULTOS>         10.000</CANTIDAD_BULTOS>\r\n"
           "<PESO_BRUTO>       1234.500</PESO_BRUTO>\r\n<TIPO_DOC_CONSIGNATARIO>  4</TIPO_DOC_CONSIGNATARIO>\r\n"
           "<NRO_DOC_CONSIGNATARIO>210000000019</NRO_DOC_CONSIGNATARIO>\r\n"
           "<NOMBRE_CONSIGNATARIO>Consignatario S.A.</NOMBRE_CONSIGNATARIO>\r\n"
           "<TIPO_REGISTRO>A</TIPO_REGISTRO>\r\n<YMDDPARARA>84713000</YMDDPARARA>\r\n"
           "<MONEDA_FACTURA>2225</MONEDA_FACTURA>\r\n<VALOR_FACTURA>        99.50</VALOR_FACTURA>\r\n"
           "<PAIS_DESTINO></PAIS_DESTINO>\r\n<PUERTO_DESCARGA></PUERTO_DESCARGA>\r\n<ASOCIACIONES>\r\n"
           "<ASOCIACION>\r\n<NRO_ASOCIACION>01</NRO_ASOCIACION>\r\n<TIPO_REGISTRO>A</TIPO_REGISTRO>\r\n"
           "<DOC_CARGA>30</DOC_CARGA>\r\n<TIPO_TRANSPORTE>  1</TIPO_TRANSPORTE>\r\n"
           "<TIPO_MANIFIESTO>1</TIPO_MANIFIESTO>\r\n<MANIFIESTO>M1234</MANIFIESTO>\r\n"
           "<RECINTO>0912</RECINTO>\r\n<FECHA_ARRIBO>20240301</FECHA_ARRIBO>\r\n"
           "<CONOCIMIENTO>BL-" + nro + "</CONOCIMIENTO>\r\n<LINEA_CONOCIMIENTO>   1</LINEA_CONOCIMIENTO>\r\n"
           "<DEPOSITO></DEPOSITO>\r\n<ANO_MOV_ENTRADA></ANO_MOV_ENTRADA>\r\n<NRO_MOV_ENTRADA></NRO_MOV_ENTRADA>\r\n"
           "<CANTIDAD_BULTOS>          5.000</CANTIDAD_BULTOS>\r\n<PESO_BRUTO>        617.250</PESO_BRUTO>\r\n"
           "<CONTENEDOR_ASOCIACION></CONTENEDOR_ASOCIACION>\r\n</ASOCIACION>\r\n</ASOCIACIONES>\r\n</LINEA>\r\n";
}

QByteArray dsMessage()
{
    QByteArray text = "<DAE xmlns=\"urn:norva:test:dae\">\r\n<TipoDocumento>4</TipoDocumento>\r\n"
                      "<IdDocumento>211234560018</IdDocumento>\r\n"
                      "<CodigoIntercambio>WS_MENSIMP</CodigoIntercambio>\r\n<Objeto>\r\n<LINEAS>\r\n";
    for (int i = 1; i <= kLineas; ++i)
        text += linea(i);
    text += "</LINEAS>\r\n<CONTENEDORES>\r\n</CONTENEDORES>\r\n<DOCUMENTOS>\r\n</DOCUMENTOS>\r\n</Objeto>\r\n</DAE>\r\n";
    return text;
}

// Runs a command found through PATH, waits for it and answers its exit status. A command that
// cannot be started or that ends by a signal gives -1, so a caller need only compare with 0.
int run(const QStringList &arguments)
{
    // Owns the bytes that argv points into, so it has to live, unchanged, until the spawn has
    // returned.
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    // The spawn call finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the command's standard output is discarded; its standard error is still inherited, so
    // its messages reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // The error comes back as the return value, not in errno, and pid is meaningful only when that
    // value is 0.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool setUp()
{
    g = new Fixture;
    if (!g->dir.isValid())
        return false;
    // Both variables must be set before the certificate store is first used, so that the import
    // and the later lookup work inside the temporary folder.
    qputenv("XDG_DATA_HOME", g->dir.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", g->dir.filePath("config").toLocal8Bit());
    g->guard = std::make_unique<LibraryGuard>();
    g->prompt = std::make_unique<test::ScopedPassPhrase>(QStringLiteral("bench"));

    test::TestPki pki;
    test::CertSpec spec;
    // The CN given here is the name LoadByCommonName looks for below; change both together.
    spec.subject = {{"C", "UY"}, {"serialNumber", "RUC211234560018"}, {"CN", "Bench"}};
    const test::TestCertificate cert = pki.issue(spec);
    g->keyFile = g->dir.filePath("key.pem");
    g->certFile = g->dir.filePath("cert.pem");
    g->caFile = g->dir.filePath("ca.pem");
    const QString p12 = g->dir.filePath("bench.p12");
    if (!test::TestPki::writeFile(g->keyFile, cert.key.pem()) || !test::TestPki::writeFile(g->certFile, cert.pem())
        || !test::TestPki::writeFile(g->caFile, pki.authority().pem())
        || !test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "bench", "Bench", false)))
        return false;
    CertificateStore().importPkcs12(p12, QStringLiteral("bench"));
    g->certificate = std::make_unique<TX509Certificate>();
    if (!g->certificate->LoadByCommonName(QStringLiteral("Bench")))
        return false;
    g->message = dsMessage();

    // The command's template: our own signature with its computed values taken
    // out, so both sign exactly the same document the same way.
    TX509Signer signer;
    signer.AssignX509Certificate(*g->certificate, true, false);
    common::XmlDocPtr doc = common::parseXml(g->message);
    const QString ours = signer.SignXml(doc);
    QString tmpl = ours;
    // Each pass empties one element and keeps its tags: <DigestValue>abc=</DigestValue> becomes
    // <DigestValue></DigestValue>, which xmlsec1 then fills in. The algorithms and references of
    // the signature stay as they were. The pattern expects tags without prefix or attributes, and
    // the message itself uses none of these names.
    for (const char *element : {"DigestValue", "SignatureValue", "X509Certificate"})
        tmpl.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(QLatin1String(element))),
                     QStringLiteral("<%1></%1>").arg(QLatin1String(element)));
    g->templateFile = g->dir.filePath("template.xml");
    g->outputFile = g->dir.filePath("signed-by-xmlsec1.xml");
    if (!test::TestPki::writeFile(g->templateFile, tmpl.toUtf8()))
        return false;

    // Same key, same document: the command's SignatureValue must equal ours.
    if (run({"xmlsec1", "--sign", "--privkey-pem", g->keyFile + u',' + g->certFile, "--output", g->outputFile,
             g->templateFile})
        != 0)
        return false;
    QFile out(g->outputFile);
    out.open(QIODevice::ReadOnly);
    const QString theirs = QString::fromUtf8(out.readAll());
    const QRegularExpression value(QStringLiteral("<SignatureValue>([^<]*)</SignatureValue>"));
    // Base64 may be wrapped at different widths by the two signers, so white space is dropped
    // before comparing: "AB", a line break and "CD" equals "ABCD".
    auto compact = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const bool same = compact(value.match(ours).captured(1)) == compact(value.match(theirs).captured(1));
    std::fprintf(stderr, "message: %lld octets, %d lines; signed: %lld characters; same SignatureValue as xmlsec1: %s\n",
                 static_cast<long long>(g->message.size()), kLineas, static_cast<long long>(ours.size()),
                 same ? "yes" : "NO");
    // Agreement with xmlsec1 is not enough: the signature must also verify with the CA file as its
    // trust anchor.
    return same && test::verifySignature(ours.toUtf8(), g->caFile).valid;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "sign_bench: set-up failed\n");
        return 1;
    }
    {
        // The inner block ends the signer and the floor before the fixture, whose certificate and
        // guard they were used with, is deleted.
        TX509Signer signer;
        signer.AssignX509Certificate(*g->certificate, true, false);
        signer.SetAddX509Certificate(true);
        const bench::PisoFirma piso(g->message, g->keyFile, g->certFile);
        qsizetype firmado = 0;
        // Text in, signed text out: parse, as the send dialog loads the message, then sign.
        bench::comparo({"sign, 1,000 lines",
                        [&] {
                            // The floor answers 0 when it could not sign; the run stops there,
                            // since the time of a failed signature would spoil the ratio.
                            if (piso() == 0) {
                                std::fprintf(stderr, "FAIL: xmlsec cannot sign\n");
                                std::exit(1);
                            }
                        },
                        [&] {
                            // A new tree each time keeps parsing inside the measured time and
                            // never hands SignXml a document it has already signed.
                            common::XmlDocPtr doc = common::parseXml(g->message);
                            firmado += signer.SignXml(doc).size();
                        },
                        2.0},
                       bench::repeticiones(15));
    }
    delete g;
    return 0;
}
