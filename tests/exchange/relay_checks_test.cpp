/*
 * Runs TSoapDNA against a real database connection, generated certificates, a settable clock and
 * loopback HTTP servers, and checks what it returns, writes and sends. A signed message goes in as
 * base64 through GetXmlStatus, which yields a status number and fills fields of the object;
 * XmlError turns a status into the answer, SignDae passes the message on or signs it again, and
 * the salvo_archivo methods register and store it. The certificates are made once in initTestCase,
 * while settings, folder and tables are rebuilt in init before each test row, so a row may change
 * them freely. The other tests cover helpers that need no message: pass phrase protection,
 * exchange numbers, SOAP text handling and the choice of account.
 */
#include <common/settings.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>
#include <exchange/library_guard.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_signer.h>

#include "fakes/fake_http_server.h"
#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/fixed_clock.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"

#include <common/http/https_client.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norva;
using namespace norva::exchange;

namespace {

// Holds letters outside ASCII and an escaped ampersand, so a mix-up between Latin-1 and UTF-8 or a
// lost escape breaks the signature or a text comparison. The lower-case "ms" has to match the row
// 'MS'. It has no XML declaration, which is why sign() can parse it as UTF-8 and base64Of() can
// send it as Latin-1.
const QString kMessage = QStringLiteral(
    "<DAE><TipoDocumento>4</TipoDocumento><IdDocumento>211234560018</IdDocumento>"
    "<CodigoIntercambio>ms</CodigoIntercambio><Datos>Año ñandú &amp; cía</Datos></DAE>");

// Requests travel as base64 over Latin-1 bytes, one byte a character; "ñ" becomes the single byte
// F1, not the two bytes of UTF-8.
QString base64Of(const QString &text)
{
    return QString::fromLatin1(text.toLatin1().toBase64());
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers compare
// with content that isn't empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the answer's element.
QString answerValue(const QString &answer, const char *name)
{
    // The answers declare ISO-8859-1, so the parser must be given Latin-1 bytes or accented text
    // would be misread.
    common::XmlDocPtr doc = common::parseXml(answer.toLatin1(), QStringLiteral("answer"));
    // Goes down two levels from the root, DAERespuesta to Respuestas to Respuesta, whose direct
    // children are the values looked up.
    const xmlNode *respuesta = common::XmlFirstChildElement(common::XmlFirstChildElement(xmlDocGetRootElement(doc.get())));
    for (const xmlNode *child = respuesta ? respuesta->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return common::XmlNodeText(child);
    // A marker instead of an empty string, so that an element that is absent can be told from one
    // that is present and empty; status() relies on this for SerialDec.
    return QStringLiteral("(missing)");
}

} // namespace

// The relay's checks of an incoming message against its own database (alias
// "WS"), the answers, the registration and archive of messages.
class RelayChecksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the class. What is made here is shared by all rows and must not be changed by
    // them: the connection, the certificates and the two authority files in m_dir.
    void initTestCase()
    {
        common::setProgramName("NORVA");
        m_guard = std::make_unique<LibraryGuard>();
        QVERIFY(m_dir.isValid());
        test::TestEnvironment::instance().createDataSource(QStringLiteral("WS"));
        m_db = test::TestEnvironment::instance().connect(QStringLiteral("WS"));

        m_pki = std::make_unique<test::TestPki>();
        // The serials matter: init stores 0A as the declarant's and 0B and 0C as the clients'.
        // Only 0D asks for a key of its own, which the "otra clave" row needs in order to have a
        // signature that doesn't fit the declarant's certificate.
        m_declarante = issue(*m_pki, "0A", "Declarante", false);
        m_cliente = issue(*m_pki, "0B", "Cliente", false);
        m_otroCliente = issue(*m_pki, "0C", "Otro Cliente", false);
        m_atacante = issue(*m_pki, "0D", "Atacante", true);
        // This authority lives only during this method; its certificates and its PEM text in
        // two-ca.pem are all that later tests need of it.
        test::TestPki foreign({{"O", "Otra CA"}, {"CN", "Otra Raiz"}});
        // The client's and the declarant's serials under another authority.
        m_ajeno = issue(foreign, "0B", "Cliente", false);
        // Same serial and subject name as m_declarante, so only the issuer tells the two apart.
        m_ajenoDeclarante = issue(foreign, "0A", "Declarante", false);

        m_caFile = m_dir.filePath("ca.pem");
        QVERIFY(test::TestPki::writeFile(m_caFile, m_pki->authority().pem()));
        // Both authorities in one file. With ca.pem the foreign certificates fail as untrusted
        // (-20); with this file they pass that check and must be told apart by issuer.
        m_twoCaFile = m_dir.filePath("two-ca.pem");
        QVERIFY(test::TestPki::writeFile(m_twoCaFile, m_pki->authority().pem() + foreign.authority().pem()));
    }

    // Qt Test calls this before every test function and again before each of its data rows, so
    // each row starts from the same tables, settings and clock.
    void init()
    {
        // The clock stands still at the real time, within the validity of the certificates just
        // issued, so steps of one row can't straddle a second or a midnight. Rows that need
        // another moment call m_clock->set.
        m_clock = std::make_unique<test::ScopedFixedClock>(QDateTime::currentDateTime());
        m_root = std::make_unique<QTemporaryDir>();
        common::WriteIniSetting(QString(), "SOAPDNA", "CARPETA", m_root->path());
        common::WriteIniSetting(QString(), "SOAPDNA", "CERTIFICADOS", QString());
        common::WriteIniSetting(QString(), "SOAPDNA", "CA", m_caFile);
        // Must be set before the setDeclarante call at the end of init, because protectPfxPass
        // works with this phrase and what it stores can be revealed only under the same one.
        common::WriteIniSetting(QString(), "SOAPDNA", "PFXPASS", "llave de prueba");
        QDir().mkpath(m_root->filePath("cert"));
        const QByteArray pfx = test::TestPki::pkcs12(m_declarante, m_declarante.key, "secreto", "D", false);
        QVERIFY(test::TestPki::writeFile(m_root->filePath("cert/decla.pfx"), pfx));
        // A second copy one level above "cert". The row "ruta pfx" asks for "../decla.pfx", which
        // therefore names a file that exists and opens with the right pass phrase; its -14 is due
        // to the path, not to a missing file.
        QVERIFY(test::TestPki::writeFile(m_root->filePath("decla.pfx"), pfx));

        // The tables are dropped rather than emptied because signerByIssuerAndSerial adds a column
        // to two of them, which must not remain for the next row.
        for (const char *table : {"wsintercambio", "wsdeclarantes", "wsclientes", "wsautorizaciones", "mensajes"})
            test::exec(*m_db, QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
        // PostgreSQL gives a plain integer primary key no value by itself, so id is declared
        // serial there and rows of mensajes are numbered from 1 again after each drop.
        const bool pg = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        // The rows carry the status cases. Declarant 1 is enabled for exchange 1 (MS) but not 2
        // (MANIF), which gives -10; declarant 2, document 999, has an empty serial, which gives
        // -11; client 1 (0B) is authorized for declarant 1, while client 2 (0C) has no
        // authorization and gives -12. The tipo_firmado of 0 is changed by signDae.
        test::execAll(*m_db, {
            "create table wsintercambio (id integer primary key, nombre varchar(20))",
            "create table wsdeclarantes (id integer primary key, tipo_doc integer, nro_doc varchar(20),"
            " intercambio integer, certserial varchar(64), pfxfile varchar(100), pfxpass varchar(200),"
            " vencimiento varchar(8))",
            "create table wsclientes (id integer primary key, certserial varchar(64), vencimiento varchar(8))",
            "create table wsautorizaciones (iddeclarante integer, idcliente integer, intercambio integer,"
            " tipo_firmado integer)",
            QString(pg ? "create table mensajes (id serial primary key," : "create table mensajes (id integer primary key,")
                + " hash varchar(40), fecha varchar(14), declarante integer, cliente integer, intercambio integer,"
                  " userdna varchar(50))",
            "insert into wsintercambio values (1, 'MS')",
            "insert into wsintercambio values (2, 'MANIF')",
            "insert into wsdeclarantes values (2, 4, '999', 1, '', '', '', '')",
            "insert into wsclientes values (1, '0B', '')",
            "insert into wsclientes values (2, '0C', '')",
            "insert into wsautorizaciones values (1, 1, 1, 0)",
        });
        // Declarant 1 is inserted here and not in the list above, since its pass phrase is stored
        // in protected form, which differs from run to run.
        setDeclarante("decla.pfx", TSoapDNA::protectPfxPass("secreto"));
    }

    // Both objects go before the next init. Assigning a new make_unique result over a living one
    // would build the new object first and destroy the old one after it, so the two clocks would
    // overlap.
    void cleanup()
    {
        m_clock.reset();
        m_root.reset();
    }

    // The kind selects the branch in status() and the number is what GetXmlStatus must return.
    // Several kinds share a status: the client answered -1 can't tell broken base64 from broken
    // XML, a DTD or an oversized request.
    void status_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("signed by the declarant") << "declarante" << 0;
        QTest::newRow("signed by an authorized client") << "cliente" << 0;
        QTest::newRow("client without authorization") << "otro cliente" << -12;
        QTest::newRow("declarant not enabled for the exchange") << "manif" << -10;
        QTest::newRow("exchange code without a row") << "xyz" << -10;
        QTest::newRow("declarant without serial") << "sin serial" << -11;
        QTest::newRow("stored pass phrase of another phrase") << "clave pfx" << -14;
        QTest::newRow("pass phrase not in protected form") << "clave en claro" << -14;
        QTest::newRow("PKCS#12 name with a path") << "ruta pfx" << -14;
        QTest::newRow("content changed after signing") << "alterado" << -18;
        QTest::newRow("declarant's certificate, another key") << "otra clave" << -18;
        QTest::newRow("certificate expired at the check") << "vencido" << -19;
        QTest::newRow("certificate not yet valid") << "no vigente aun" << -19;
        QTest::newRow("certificate of another authority") << "ca ajena" << -20;
        QTest::newRow("no authority configured") << "sin ca" << -20;
        QTest::newRow("no signature") << "sin firma" << -9;
        QTest::newRow("no exchange code") << "sin codigo" << -3;
        QTest::newRow("empty exchange code") << "codigo vacio" << -4;
        QTest::newRow("no document type") << "sin tipo" << -6;
        QTest::newRow("document type not a number") << "tipo texto" << -6;
        QTest::newRow("no document number") << "sin numero" << -7;
        QTest::newRow("not XML") << "no xml" << -1;
        QTest::newRow("DTD with an entity") << "dtd" << -1;
        QTest::newRow("not base64") << "no base64" << -1;
        QTest::newRow("oversized") << "enorme" << -1;
    }

    // Works in two steps: the first chain picks the signer and alters the message, the tables, the
    // settings or the clock; the second builds the request from them. A kind named in neither
    // chain, such as "declarante", is the plain message signed by the declarant.
    void status()
    {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        QString message = kMessage;
        const test::TestCertificate *signer = &m_declarante;
        QString req;
        if (kind == "cliente") {
            signer = &m_cliente;
        } else if (kind == "otro cliente") {
            signer = &m_otroCliente;
        } else if (kind == "manif") {
            message.replace(">ms<", ">MANIF<");
        } else if (kind == "xyz") {
            message.replace(">ms<", ">XYZ<");
        } else if (kind == "sin serial") {
            message.replace(">211234560018<", ">999<");
        } else if (kind == "clave pfx" || kind == "clave en claro" || kind == "ruta pfx") {
            // The client signs here because, with tipo_firmado 0, it is the client's message that
            // the declarant's key signs again (see signDae). That is when the declarant's PKCS#12
            // file and pass phrase have to be usable.
            signer = &m_cliente;
            if (kind == "clave pfx")
                setDeclarante("decla.pfx", TSoapDNA::protectPfxPass("otra"));
            else if (kind == "clave en claro")
                setDeclarante("decla.pfx", "secreto");
            else
                setDeclarante("../decla.pfx", TSoapDNA::protectPfxPass("secreto"));
        } else if (kind == "ca ajena") {
            // Carries the serial 0B of an authorized client, so a check by serial alone would let
            // it through; the authority must be judged first to give -20.
            signer = &m_ajeno;
        } else if (kind == "sin ca") {
            common::WriteIniSetting(QString(), "SOAPDNA", "CA", QString());
        } else if (kind == "vencido") {
            // Two years ahead is past the certificate's end, and the day before, in the next
            // branch, is ahead of its start. Only the clock moves; the certificate and the
            // signature stay good.
            m_clock->set(QDateTime::currentDateTime().addYears(2));
        } else if (kind == "no vigente aun") {
            m_clock->set(QDateTime::currentDateTime().addDays(-1));
        }

        if (kind == "alterado") {
            // The accent is removed after signing, so the text stays well-formed and complete and
            // only the digest no longer fits. SignXml writes "cía" as plain characters, otherwise
            // the replacement would find nothing.
            req = base64Of(sign(message, *signer).replace("cía", "cia"));
        } else if (kind == "otra clave") {
            // The attacker's signature, with the declarant's certificate put in KeyInfo.
            QString text = sign(message, m_atacante);
            // derText must match the signer's line breaks exactly. If it didn't, nothing would be
            // replaced and the message would remain correctly signed by m_atacante, which can't
            // give -18.
            text.replace(derText(m_atacante), derText(m_declarante));
            req = base64Of(text);
        } else if (kind == "sin firma") {
            req = base64Of(message);
        } else if (kind == "sin codigo" || kind == "codigo vacio" || kind == "sin tipo" || kind == "tipo texto"
                   || kind == "sin numero") {
            // These alterations come before signing, so the signature holds and the status can
            // only come from the field. A missing code (-3) and an empty one (-4) are told apart.
            if (kind == "sin codigo")
                message.replace("<CodigoIntercambio>ms</CodigoIntercambio>", "");
            if (kind == "codigo vacio")
                message.replace("<CodigoIntercambio>ms</CodigoIntercambio>", "<CodigoIntercambio/>");
            if (kind == "sin tipo")
                message.replace("<TipoDocumento>4</TipoDocumento>", "");
            if (kind == "tipo texto")
                message.replace("<TipoDocumento>4</TipoDocumento>", "<TipoDocumento>cuatro</TipoDocumento>");
            if (kind == "sin numero")
                message.replace("<IdDocumento>211234560018</IdDocumento>", "");
            req = base64Of(sign(message, *signer));
        } else if (kind == "no xml") {
            req = base64Of("esto no es <XML");
        } else if (kind == "dtd") {
            // With the entity expanded the message would read like the normal one. It is also
            // unsigned, so a parser that accepted the DTD would lead to some status other than -1,
            // as the "sin firma" row shows.
            req = base64Of("<!DOCTYPE DAE [<!ENTITY x \"211234560018\">]>" + QString(kMessage).replace(">211234560018<", ">&x;<"));
        } else if (kind == "no base64") {
            req = "PERA@@@";
        } else if (kind == "enorme") {
            // Four characters, one base64 group, beyond the largest request accepted.
            req = QString(TSoapDNA::kMaxRequest + 4, u'A');
        } else {
            req = base64Of(sign(message, *signer));
        }

        TSoapDNA soap;
        QString dae;
        QCOMPARE(soap.GetXmlStatus(req, dae), expected);

        // Statuses 0, -11, -12 and -14 may be reached with an accepted signature, so an end date
        // may already be stored then. For every other status both tables must still have the empty
        // vencimiento that init gave them.
        const bool writesDates = expected == 0 || expected == -11 || expected == -12 || expected == -14;
        if (!writesDates) {
            // Nothing the message says was written before its signature held.
            QCOMPARE(test::integerOf(*m_db, "select count(*) from wsclientes where vencimiento <> ''"), 0);
            QCOMPARE(test::integerOf(*m_db, "select count(*) from wsdeclarantes where vencimiento <> ''"), 0);
        }
        if (expected == 0) {
            // Only the declarant and client 0B sign messages that reach status 0, so the signer's
            // serial is one of these two.
            const QString end = QString::fromLatin1("%1").arg(signer == &m_cliente ? "0B" : "0A");
            QCOMPARE(soap.sn_mensaje, end);
            QCOMPARE(soap.sn_decla, QStringLiteral("0A"));
            QCOMPARE(soap.coddecla, 1);
            QCOMPARE(soap.codintercambio, 1);
            QCOMPARE(soap.Intercambio, QStringLiteral("MS"));
            QCOMPARE(soap.tipo_doc, 4);
            QCOMPARE(soap.nro_doc, QStringLiteral("211234560018"));
            TX509Certificate declarante;
            declarante.LoadFromBase64(QString::fromLatin1(m_declarante.der().toBase64()));
            // The stored end date is the local calendar day as eight digits. Near midnight it can
            // differ from the day in UTC, in which the certificate states it.
            const QString vence = declarante.ValidTo().toLocalTime().toString("yyyyMMdd");
            QCOMPARE(test::textOf(*m_db, "select vencimiento from wsdeclarantes where id = 1"), vence);
            QCOMPARE(soap.log.size(), 8);
            QVERIFY(soap.log.first().startsWith("remplazo caracteres "));
            QVERIFY(soap.log.last().startsWith("paso 7 "));
            // When a client signed, the answer adds the declarant's serial; when the declarant
            // signed, the element is still there but empty, since answerValue would otherwise
            // return "(missing)". CN names the signer in both cases.
            QCOMPARE(answerValue(soap.XmlError(0), "SerialDec"), QString(signer == &m_cliente ? "0A" : ""));
            QCOMPARE(answerValue(soap.XmlError(0), "CN"), QString(signer == &m_cliente ? "Cliente" : "Declarante"));
        }
        // Every refusal needs an answer with text. Status -1 is left out here, as answerEscapes
        // covers its answer.
        if (expected < 0 && expected != -1)
            QVERIFY(!soap.XmlError(expected).isEmpty());
    }

    // Signatures that hold but leave part of the message out are refused.
    void partialSignature_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("transforms");
        const QString enveloped =
            QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>");
        // The signature covers just the Datos element, so document type, number and exchange code
        // could be changed without breaking it.
        QTest::newRow("reference to one element") << "#d" << enveloped;
        // The reference takes in the whole document, but the filter drops TipoDocumento before the
        // digest is made, so that field alone is left unprotected.
        QTest::newRow("XPath filter leaves out the document type")
            << "" << enveloped + "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">"
                                 "<XPath>not(ancestor-or-self::TipoDocumento)</XPath></Transform>";
    }

    // The signatures are mathematically correct and made with the declarant's own key and
    // certificate. Verifying the value is therefore not enough: the relay has to look at what the
    // reference and its transforms cover.
    void partialSignature()
    {
        QFETCH(QString, uri);
        QFETCH(QString, transforms);
        const QString ds = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
        // DigestValue, SignatureValue and X509Certificate are empty places that xmlsec1 fills in.
        // The text is plain ASCII, so it has the same bytes in UTF-8 and in Latin-1.
        const QString tmpl =
            "<DAE><TipoDocumento>4</TipoDocumento><IdDocumento>211234560018</IdDocumento>"
            "<CodigoIntercambio>ms</CodigoIntercambio><Datos Id=\"d\">x</Datos>"
            "<Signature xmlns=\"" + ds + "\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"" + ds + "rsa-sha1\"/><Reference URI=\"" + uri + "\"><Transforms>"
            + transforms + "</Transforms><DigestMethod Algorithm=\"" + ds + "sha1\"/><DigestValue/></Reference>"
            "</SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature></DAE>";
        QVERIFY(test::TestPki::writeFile(m_dir.filePath("tmpl.xml"), tmpl.toUtf8()));
        QVERIFY(test::TestPki::writeFile(m_dir.filePath("key.pem"), m_declarante.key.pem()));
        QVERIFY(test::TestPki::writeFile(m_dir.filePath("cert.pem"), m_declarante.pem()));
        // Signed by an independent signer, which takes the template as given.
        QProcess xmlsec1;
        xmlsec1.setProcessChannelMode(QProcess::MergedChannels);
        // The id-attr option declares Id on Datos as an identifier; with no DTD, xmlsec1 could not
        // resolve the reference "#d" otherwise. The certificate follows the key after a comma so
        // that it goes into KeyInfo.
        xmlsec1.start("xmlsec1", {"--sign", "--id-attr:Id", "Datos", "--privkey-pem",
                                  m_dir.filePath("key.pem") + "," + m_dir.filePath("cert.pem"), "--output",
                                  m_dir.filePath("signed.xml"), m_dir.filePath("tmpl.xml")});
        // Also false when the program could not be started, so a machine without xmlsec1 fails
        // here and not with a misleading status.
        QVERIFY(xmlsec1.waitForFinished(60000));
        QVERIFY2(xmlsec1.exitCode() == 0, xmlsec1.readAll().constData());
        const QString signedText = RemoveXmlDeclaration(QString::fromUtf8(readFile(m_dir.filePath("signed.xml"))));
        // Makes sure that signing took place. An unfilled template would be refused too, but for
        // the wrong reason.
        QVERIFY(!signedText.contains(QStringLiteral("<SignatureValue/>")));

        TSoapDNA soap;
        QString dae;
        QCOMPARE(soap.GetXmlStatus(base64Of(signedText.trimmed()), dae), TSoapDNA::kFirmaInvalida);
    }

    // The answers' exact layout, and every value escaped in them.
    void answerLayout()
    {
        TSoapDNA soap;
        QCOMPARE(soap.XmlError(-2),
                 QStringLiteral("<?xml version = \"1.0\" encoding = \"ISO-8859-1\"?>\r\n<DAERespuesta>\r\n<Respuestas>\r\n"
                                "<Respuesta>\r\n<Tipo>S</Tipo>\r\n<Codigo>I002</Codigo>\r\n"
                                "<Descripcion>No hay Root</Descripcion>\r\n</Respuesta>\r\n</Respuestas>\r\n"
                                "</DAERespuesta>\r\n"));
        // Numbers that have no answer, such as -17 and 1, give an empty string instead of a
        // generic answer. The code in the others is "I" and the status without its sign in three
        // digits: -2 gives I002, -18 gives I018 and 0 gives I000.
        QVERIFY(soap.XmlError(-17).isEmpty());
        QVERIFY(soap.XmlError(1).isEmpty());
        QCOMPARE(answerValue(soap.XmlError(-18), "Codigo"), QStringLiteral("I018"));
        QCOMPARE(answerValue(soap.XmlError(0), "Codigo"), QStringLiteral("I000"));
    }

    void answerEscapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("value");
        QTest::newRow("message that is no XML") << -1 << "Descripcion1" << "a & b <c> \"d\"";
        // Intercambio is set to text that would close Descripcion early. Unescaped, the element
        // would end after "habilitado para "; escaped, the whole sentence reads back, with 4 and
        // "1&2" at its end.
        QTest::newRow("exchange code") << -10 << "Descripcion"
                                       << "Declarante No habilitado para </Descripcion><X> o no vigente. 4 - 1&2";
        // The value already contains an entity. It must be escaped once more, as &amp;amp;, so
        // that a reader gets back the five characters &amp; and not a bare ampersand.
        QTest::newRow("web service data") << -5 << "Wsdl" << "<x>&amp;";
    }

    // Each status takes its text from a different place: -1 from the message itself, -10 from
    // three fields of the object, -5 from Datos.wsdl. In all of them the value parsed out of the
    // answer must equal the one put in.
    void answerEscapes()
    {
        QFETCH(int, status);
        QFETCH(QString, element);
        QFETCH(QString, value);
        TSoapDNA soap;
        if (status == -1) {
            QString dae;
            QCOMPARE(soap.GetXmlStatus(base64Of(value), dae), -1);
            // The text handed back in dae has only its angle brackets replaced; ampersand and
            // quotes stay. The answer made afterwards must still read back as the original
            // message.
            QCOMPARE(dae, QStringLiteral("a & b &lt;c&gt; \"d\""));
        } else if (status == -10) {
            soap.Intercambio = "</Descripcion><X>";
            soap.tipo_doc = 4;
            soap.nro_doc = "1&2";
        } else {
            soap.Datos.wsdl = value;
        }
        QCOMPARE(answerValue(soap.XmlError(status), element.toLatin1().constData()), value);
    }

    // Follows one message through registration and the archive. salvo_archivo_in sets id_mensaje,
    // and the later calls on the same object use that number for their file names, so it has to
    // come first.
    void registrationAndArchive()
    {
        m_clock->set(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)));
        TSoapDNA soap;
        soap.coddecla = 1;
        soap.codcliente = 2;
        soap.userdna = "usuario";
        const QString text = QStringLiteral("<DAE>Año</DAE>");
        // Each '>' is sent as the byte FF. The hash and the stored file are those of the text with
        // '>' back in place, so the replacement is undone before either is made.
        soap.salvo_archivo_in(base64Of(QString(text).replace('>', QChar(0xFF))), "ms");
        QCOMPARE(soap.id_mensaje, 1);
        // fecha is the clock as fourteen digits, from year to second. The exchange is stored as 7,
        // the number doy_nro_intercambio gives for "ms", and not as the id 1 that the row 'MS' has
        // in wsintercambio.
        QCOMPARE(test::rows(*m_db, "select id, hash, fecha, declarante, cliente, intercambio, userdna from mensajes"),
                 QStringList{"1|" + TX509Signer::Sha1Base64(text) + "|20260307140509|1|2|7|usuario"});
        // The folder is the type in upper case, though "ms" was passed, and then the first eight
        // digits of the time. File names are IN or OU and the id padded to fourteen digits.
        const QString day = m_root->filePath("MS/20260307/");
        QCOMPARE(readFile(day + "IN00000000000001.xml"), text.toLatin1());
        // Masks the two read bits and expects none: other accounts on the machine must not be able
        // to read archived messages.
        QCOMPARE(QFile::permissions(day + "IN00000000000001.xml")
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        soap.salvo_archivo_out("<R>ñ</R>", "MS");
        QCOMPARE(readFile(day + "OU00000000000001.xml"), QStringLiteral("<R>ñ</R>").toLatin1());
        // Writes to the same IN file, since id_mensaje is still 1, and replaces its content. Each
        // line gets CR LF, the last one included.
        soap.salvo_archivo_in_DNA({"<a>", "</a>"}, "MS");
        QCOMPARE(readFile(day + "IN00000000000001.xml"), QByteArray("<a>\r\n</a>\r\n"));

        // The same message again in the same second is another row.
        soap.salvo_archivo_in(base64Of(text), "MS");
        QCOMPARE(soap.id_mensaje, 2);
        QVERIFY(QFile::exists(day + "IN00000000000002.xml"));

        // Only the clock moves on, to a day on which no message was registered. The call must then
        // throw and not carry on silently.
        m_clock->set(QDateTime(QDate(2026, 3, 8), QTime(9, 0)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, soap.salvo_archivo_in_DNA({"<a/>"}, "MS"));
    }

    // The type becomes a folder name, so it must be one of the exchanges with a number. "DSCA" is
    // harmless as a name but has number 0, as exchangeNumbers shows, and is refused as well.
    void archiveRefusesOtherTypes_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("parent folder") << "../MS";
        QTest::newRow("absolute path") << "/tmp/x";
        QTest::newRow("relay type without exchange number") << "DSCA";
        QTest::newRow("empty") << "";
    }

    void archiveRefusesOtherTypes()
    {
        QFETCH(QString, tipo);
        TSoapDNA soap;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, soap.salvo_archivo_in(base64Of("<DAE/>"), tipo));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, soap.salvo_archivo_out("<DAE/>", tipo));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, soap.salvo_archivo_in_DNA({"<DAE/>"}, tipo));
        // The refusal must come before any side effect: no row is registered, and the folder holds
        // just the two entries that init made.
        QCOMPARE(test::count(*m_db, "mensajes"), 0);
        QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"cert", "decla.pfx"}));
    }

    // With two trusted authorities a serial alone names no certificate: the
    // declarant's certificate and the clients' are told by issuer and serial
    // where the tables keep the issuer (column certemisor, as RFC 2253 text),
    // and a row without one names nothing. Another authority's certificate of
    // the same serial is neither the declarant nor the client, and its end
    // date is written to no row.
    void signerByIssuerAndSerial_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<bool>("issuersKept");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("cliente");
        QTest::newRow("the declarant") << "declarante" << true << 0 << 0;
        QTest::newRow("an authorized client") << "cliente" << true << 0 << 1;
        QTest::newRow("the declarant's serial from the other authority") << "ajeno declarante" << true << -12 << 0;
        QTest::newRow("the client's serial from the other authority") << "ajeno cliente" << true << -12 << 0;
        QTest::newRow("no issuers kept: the declarant's serial from the other authority")
            << "ajeno declarante" << false << -12 << 0;
        QTest::newRow("no issuers kept: the client's serial from the other authority")
            << "ajeno cliente" << false << -12 << 0;
        QTest::newRow("no issuers kept: not even the declarant is told") << "declarante" << false << -12 << 0;
    }

    // With both authorities trusted, all four signatures hold and reach the lookup of the signer.
    // A foreign certificate therefore ends as an unknown signer (-12) and not as an untrusted one
    // (-20).
    void signerByIssuerAndSerial()
    {
        QFETCH(QString, signer);
        QFETCH(bool, issuersKept);
        QFETCH(int, expected);
        QFETCH(int, cliente);
        common::WriteIniSetting(QString(), "SOAPDNA", "CA", m_twoCaFile);
        if (issuersKept) {
            // One issuer text serves both tables, because the declarant and the clients were
            // issued by the same authority.
            const QString issuer = issuerOf(m_declarante);
            QVERIFY(!issuer.isEmpty());
            for (const char *table : {"wsdeclarantes", "wsclientes"}) {
                test::exec(*m_db, QStringLiteral("alter table %1 add certemisor varchar(200)").arg(QLatin1String(table)));
                common::TKorQuery q(*m_db);
                q.SQL = QStringList{QStringLiteral("update %1 set certemisor = :emisor where 1=1").arg(QLatin1String(table))};
                q.ParamByName("emisor", issuer);
                q.ExecSQL();
            }
        }
        const test::TestCertificate *certificate = signer == "declarante" ? &m_declarante
                                                   : signer == "cliente"  ? &m_cliente
                                                   : signer == "ajeno cliente" ? &m_ajeno
                                                                               : &m_ajenoDeclarante;
        TSoapDNA soap;
        QString dae;
        QCOMPARE(soap.GetXmlStatus(base64Of(sign(kMessage, *certificate)), dae), expected);
        // codcliente is the id of the client who signed, 1 for serial 0B. It stays 0 when the
        // declarant signed and in the refused cases.
        QCOMPARE(soap.codcliente, cliente);
        if (expected == 0)
            QCOMPARE(soap.coddecla, 1);
        // Covers both foreign certificates. Their dates must not land in the rows that have the
        // same serial.
        if (signer.startsWith("ajeno")) {
            QCOMPARE(test::integerOf(*m_db, "select count(*) from wsclientes where vencimiento <> ''"), 0);
            QCOMPARE(test::integerOf(*m_db, "select count(*) from wsdeclarantes where vencimiento <> ''"), 0);
        }
    }

    // tipo_firmado decides only about messages signed by a client: 0 has the declarant sign after,
    // 1 leaves the client's signature. A message the declarant signed goes on unchanged even with
    // 0.
    void signDae_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<int>("tipoFirmado");
        QTest::addColumn<bool>("resigned");
        QTest::newRow("client, declarant signs after") << "cliente" << 0 << true;
        QTest::newRow("client's signature goes on") << "cliente" << 1 << false;
        QTest::newRow("declarant signed") << "declarante" << 0 << false;
    }

    void signDae()
    {
        QFETCH(QString, signer);
        QFETCH(int, tipoFirmado);
        QFETCH(bool, resigned);
        test::exec(*m_db, QStringLiteral("update wsautorizaciones set tipo_firmado = %1 where iddeclarante = 1").arg(tipoFirmado));
        const QString signedText = sign(kMessage, signer == "cliente" ? m_cliente : m_declarante);
        TSoapDNA soap;
        QString dae;
        // SignDae is called on the object that has just accepted this message, as the relay would
        // do it; the status must be 0 before the result means anything.
        QCOMPARE(soap.GetXmlStatus(base64Of(signedText), dae), 0);
        const QString out = soap.SignDae(base64Of(signedText));
        if (!resigned) {
            // Compared character by character, since any rewriting of the text, even of white
            // space, could break the signature it carries.
            QCOMPARE(out, signedText);
            return;
        }
        QVERIFY(out != signedText);
        const test::SignatureCheck check = test::verifySignature(out.toUtf8(), m_caFile);
        QVERIFY2(check.valid, qPrintable(check.detail));
        common::XmlDocPtr doc = common::parseXml(out.toUtf8());
        TX509Signer reader;
        // A valid signature is not proof enough, as the client's was valid too. The certificate in
        // the document must now be the declarant's, 0A, and no longer 0B.
        QCOMPARE(reader.X509CertOnXml(xmlDocGetRootElement(doc.get()))->SerialNumber(), QStringLiteral("0A"));
        QVERIFY(out.contains(QStringLiteral("Año ñandú &amp; cía")));
    }

    // Protecting the same text twice gives different results, so stored values can't be compared
    // with each other, only after revealing them. Text that was never protected, or was protected
    // under another phrase, throws instead of coming back as it is; status() sees both cases as
    // -14.
    void pfxPassProtection()
    {
        const QString stored = TSoapDNA::protectPfxPass("secreto");
        QVERIFY(!stored.contains("secreto"));
        QVERIFY(stored != TSoapDNA::protectPfxPass("secreto"));
        QCOMPARE(TSoapDNA::revealPfxPass(stored), QStringLiteral("secreto"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TSoapDNA::revealPfxPass("secreto"));
        common::WriteIniSetting(QString(), "SOAPDNA", "PFXPASS", "otra llave");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TSoapDNA::revealPfxPass(stored));
        common::WriteIniSetting(QString(), "SOAPDNA", "PFXPASS", QString());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TSoapDNA::protectPfxPass("secreto"));
    }

    // A number that isn't found leaves both output arguments as they were, hence the "antes"
    // values, so a caller has to set them beforehand. The pass phrase comes back in its protected
    // form and needs revealPfxPass.
    void certificateData()
    {
        TSoapDNA soap;
        QString file = "antes";
        QString pass = "antes";
        soap.Get_Certificate_Data("000000000000", file, pass);
        QCOMPARE(file, QStringLiteral("antes"));
        QCOMPARE(pass, QStringLiteral("antes"));
        soap.Get_Certificate_Data("211234560018", file, pass);
        QCOMPARE(file, QStringLiteral("decla.pfx"));
        QCOMPARE(TSoapDNA::revealPfxPass(pass), QStringLiteral("secreto"));
        // A RUT that would change the statement finds nothing.
        soap.Get_Certificate_Data("' or '1'='1", file, pass);
        QCOMPARE(file, QStringLiteral("decla.pfx"));
    }

    // Names match without regard to case but otherwise in full: "CONVALIDA" is 11 and the longer
    // "CONVALIDADA" is 0. Zero means no number, and the archive refuses such types.
    void exchangeNumbers_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("numero");
        QTest::newRow("lower case") << "ms" << 7;
        QTest::newRow("first") << "VIAJES" << 1;
        QTest::newRow("spelled as the relay does") << "CONVALIDA" << 11;
        QTest::newRow("spelled as the client does") << "CONVALIDADA" << 0;
        QTest::newRow("last") << "Amparo" << 15;
        QTest::newRow("client type without number") << "DSCA" << 0;
    }

    void exchangeNumbers()
    {
        QFETCH(QString, tipo);
        QFETCH(int, numero);
        QCOMPARE(TSoapDNA::doy_nro_intercambio(tipo), numero);
    }

    // The result is the text of the element inside the first child of Body, with entities resolved
    // and white space before Body ignored. No Body gives an empty string; text that doesn't parse
    // gives the word "error", and a DTD is treated the same way, so the file named by its entity
    // is never part of the result.
    void extractResponse_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("payload");
        const QString env = QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">");
        QTest::newRow("payload") << env + "\r\n\t<SOAP-ENV:Body><m:R xmlns:m=\"u\"><m:Out>texto &amp; mas</m:Out></m:R>"
                                          "</SOAP-ENV:Body></SOAP-ENV:Envelope>"
                                 << "texto & mas";
        QTest::newRow("no body") << env + "<SOAP-ENV:Header/></SOAP-ENV:Envelope>" << "";
        QTest::newRow("not XML") << "<a><b></a>" << "error";
        QTest::newRow("DTD") << "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>" << "error";
    }

    void extractResponse()
    {
        QFETCH(QString, source);
        QFETCH(QString, payload);
        QCOMPARE(TSoapDNA::ExtractResponse(source), payload);
    }

    // The buffer is rewritten in place. Execute gets the service name and the prefix m, bound to
    // the namespace it had as default; In_ loses its trailing underscore; the old line breaks go.
    // The expected spaces, eight before the request and twelve before the parameter, are part of
    // the result.
    void configRequest()
    {
        QByteArray request = "<Execute xmlns=\"urn:a\">\r\n<In_>x</In_>\r\n</Execute>";
        TSoapDNA::ConfigRequest("WsDae", request);
        QCOMPARE(request, QByteArray("        <m:WsDae.Execute xmlns:m=\"urn:a\">            <m:In>x</m:In></m:WsDae.Execute>\r\n"));
    }

    void testFile()
    {
        const QString path = m_root->filePath("t.xml");
        QVERIFY(test::TestPki::writeFile(path, "a\nb\r\nc\n"));
        // LF and CR LF both become CR LF and the final line break is dropped, so "a", "b" and "c"
        // are joined by two breaks. A file that doesn't exist throws.
        QCOMPARE(TSoapDNA::GetTestFile(path), QString::fromLatin1(QByteArray("a\r\nb\r\nc").toBase64()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TSoapDNA::GetTestFile(m_root->filePath("none")));
    }

    void customsAccount_data()
    {
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("probed");
        // The password contains a colon itself. The pair must be split at the first one, giving
        // "ana" and "cla:ve".
        const QString basic = "Basic " + QString::fromLatin1(QByteArray("ana:cla:ve").toBase64());
        QTest::newRow("request's account over https") << basic << true << "ana" << "cla:ve" << true;
        QTest::newRow("settings' account over https") << "" << true << "relay" << "clave relay" << true;
        QTest::newRow("other scheme than Basic") << "Bearer abc" << true << "relay" << "clave relay" << true;
        QTest::newRow("no account over http") << basic << false << "ana" << "cla:ve" << false;
    }

    // The account comes from the request's Basic header when there is one and from the settings
    // otherwise. It is then tried against the service, but only over https; over http it is chosen
    // and handed to the caller while userok stays false.
    void customsAccount()
    {
        QFETCH(QString, authorization);
        QFETCH(bool, tls);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, probed);
        common::WriteIniSetting("aduana.ini", "CONFIGSOAP", "USER", "relay");
        common::WriteIniSetting("aduana.ini", "CONFIGSOAP", "PASS", "clave relay");
        test::CertSpec spec;
        spec.subject = {{"CN", "127.0.0.1"}};
        // The URL names the server by its loopback address, so the certificate has to list that
        // address for the client's host check to succeed.
        spec.ipAddresses = {"127.0.0.1"};
        const test::TestCertificate server = m_pki->issue(spec);
        QVERIFY(test::TestPki::writeFile(m_dir.filePath("server.pem"), server.pem()));
        QVERIFY(test::TestPki::writeFile(m_dir.filePath("server.key"), server.key.pem()));
        // The fake server's certificate comes from the test authority, which the client trusts
        // only through this setting, so it must be in place before setSoapuserPass connects.
        common::setTrustedRootsFile(m_caFile);
        std::unique_ptr<test::FakeHttpServer> wsdl = tls ? std::make_unique<test::FakeHttpServer>(
                                                               m_dir.filePath("server.pem"), m_dir.filePath("server.key"))
                                                         : std::make_unique<test::FakeHttpServer>();
        wsdl->setDefaultAnswer({200, "<SOAP-ENV:Envelope/>", "text/xml", 0});

        TSoapDNA soap;
        TSoapCaller caller;
        caller.WSDLLocation = wsdl->baseUrl() + "/ws/aws?wsdl";
        const QMap<QString, QString> headers{{"authorization", authorization}};
        soap.setSoapuserPass(caller, authorization.isEmpty() ? nullptr : &headers);
        // Undone before the comparisons, because a failing QCOMPARE leaves the function at once
        // and the setting would stay for the tests that follow.
        common::setTrustedRootsFile(QString());

        QCOMPARE(soap.userdna, user);
        QCOMPARE(soap.passdna, pass);
        QCOMPARE(caller.UserName, user);
        QCOMPARE(caller.Password, pass);
        QCOMPARE(soap.userok, probed);
        QCOMPARE(wsdl->requests().size(), probed ? 1 : 0);
        if (probed) {
            QCOMPARE(wsdl->requests().first().path, QStringLiteral("/ws/aws"));
            // There is exactly one request and it already carries the account, so the client sends
            // it at once and doesn't wait to be asked for it.
            QCOMPARE(wsdl->requests().first().header("authorization"),
                     "Basic " + QString::fromLatin1((user + ':' + pass).toUtf8().toBase64()));
        }
    }

    // The account chosen for the transport is not posted to a relay in clear.
    void accountNotPostedInClear()
    {
        test::FakeHttpServer relay;
        relay.setDefaultAnswer({200, "OK", "text/xml", 0});
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", relay.baseUrl());
        common::WriteIniSetting("aduana.ini", "CONFIGSOAP", "USER", "relay");
        common::WriteIniSetting("aduana.ini", "CONFIGSOAP", "PASS", "clave relay");
        test::ScopedRecordingPresenter presenter;
        TSoapDNA soap;
        TSoapCaller caller;
        caller.WSDLLocation = relay.baseUrl() + "/ws?wsdl";
        soap.setSoapuserPass(caller, nullptr);
        QCOMPARE(soap.RequestSoapDna("MS", {"<a/>"}, QString(), QString(), false), QString());
        // The server is a plain http one and serves as both the web service and the relay, so the
        // zero covers the account check as well as the posting. The refusal shows as an empty
        // result and one error to the presenter.
        QCOMPARE(relay.requests().size(), 0);
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error).size(), 1);
    }

private:
    static test::TestCertificate issue(const test::TestPki &pki, const char *serial, const char *name, bool newKey)
    {
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"CN", QString::fromLatin1(name)}};
        spec.serialHex = QString::fromLatin1(serial);
        spec.newKey = newKey;
        return pki.issue(spec);
    }

    // The certificate's issuer as RFC 2253 text, as the openssl command prints it.
    static QString issuerOf(const test::TestCertificate &certificate)
    {
        // The issuer is taken from the openssl command and not from the project's own code, so
        // both sides of the comparison can't share a mistake. The option -esc_msb leaves letters
        // outside ASCII unescaped. A failure gives an empty string, which the caller checks.
        QProcess openssl;
        openssl.start("openssl", {"x509", "-noout", "-issuer", "-nameopt", "RFC2253,-esc_msb"});
        openssl.write(certificate.pem());
        openssl.closeWriteChannel();
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return {};
        return QString::fromUtf8(openssl.readAllStandardOutput()).trimmed().remove(QRegularExpression("^issuer="));
    }

    // The certificate as the signer writes it in KeyInfo.
    static QString derText(const test::TestCertificate &certificate)
    {
        const QByteArray base64 = certificate.der().toBase64();
        QString out = "\n";
        // Lines of 64 characters with a break before the first and after each: 100 characters give
        // a break, 64, a break, 36 and a break. A length that is an exact multiple of 64 adds no
        // empty line.
        for (qsizetype i = 0; i < base64.size(); i += 64)
            out += QString::fromLatin1(base64.mid(i, 64)) + '\n';
        return out;
    }

    // The message signed with the certificate's key, as the client posts it.
    QString sign(const QString &message, const test::TestCertificate &certificate)
    {
        // Goes through a PKCS#12 file because the certificate is loaded together with its key that
        // way. The file is overwritten by each call. An empty result means that writing or loading
        // failed.
        const QString pfx = m_dir.filePath("signer.pfx");
        if (!test::TestPki::writeFile(pfx, test::TestPki::pkcs12(certificate, certificate.key, "x", "S", false)))
            return {};
        TX509Certificate loaded;
        if (!loaded.LoadFromPfx(pfx, "x"))
            return {};
        TX509Signer signer;
        signer.AssignX509Certificate(loaded, true, false);
        common::XmlDocPtr doc = common::parseXml(message.toUtf8());
        return signer.SignXml(doc);
    }

    void setDeclarante(const QString &pfxFile, const QString &pfxPass)
    {
        // Removes row 1 first, so it can be called again after init to change just the file or the
        // pass phrase. The insert goes by position and fits the eight columns that init creates,
        // so call it before a column is added.
        test::exec(*m_db, "delete from wsdeclarantes where id = 1");
        common::TKorQuery q(*m_db);
        q.SQL = QStringList{"insert into wsdeclarantes values (1, 4, '211234560018', 1, '0A', :file, :pass, '')"};
        q.ParamByName("file", pfxFile);
        q.ParamByName("pass", pfxPass);
        q.ExecSQL();
    }

    // Created first in initTestCase and declared first here. Members are destroyed in reverse
    // order, so it outlives the connection and the certificates below.
    std::unique_ptr<LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    std::unique_ptr<common::DBConn> m_db;
    std::unique_ptr<test::ScopedFixedClock> m_clock;
    // New for each row and removed with its content in cleanup, unlike m_dir, which lasts as long
    // as the class and holds the authority files.
    std::unique_ptr<QTemporaryDir> m_root;
    QTemporaryDir m_dir;
    QString m_caFile;
    QString m_twoCaFile;
    test::TestCertificate m_declarante;
    test::TestCertificate m_cliente;
    test::TestCertificate m_otroCliente;
    test::TestCertificate m_atacante;
    test::TestCertificate m_ajeno;
    test::TestCertificate m_ajenoDeclarante;
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included after it.
NORVA_DB_TEST_MAIN(RelayChecksTest)
#include "relay_checks_test.moc"
