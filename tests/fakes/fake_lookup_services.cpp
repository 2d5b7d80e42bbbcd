/*
 * Builds the XML answers of the lookup services and serves them to tests through cpp-httplib. The
 * answer structs turn their flags and texts into bytes, which a test puts into a LookupAnswer and
 * queues or sets as a default. A GET is split into a LookupRequest on a library thread, recorded
 * and matched to an answer under m_mutex, then held back for its delay and sent. The test's thread
 * shares the records and the queue through the same mutex. For https the certificate files must
 * exist before the server is constructed.
 */
#include "fake_lookup_services.h"

#include "test_pki.h"

#include <common/http/https_client.h>
#include <common/settings.h>

#include <stdexcept>

#include <httplib.h>

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <chrono>

namespace norva::test {

namespace {

QByteArray escaped(const QString &text)
{
    // Escaping keeps the document well formed: "A&B" goes out as "A&amp;B".
    return text.toHtmlEscaped().toUtf8();
}

QByteArray element(const QString &name, const QString &text)
{
    return "<" + name.toUtf8() + ">" + escaped(text) + "</" + name.toUtf8() + ">";
}

QByteArray values(const QList<XmlValue> &list)
{
    QByteArray xml;
    for (const XmlValue &v : list)
        xml += element(v.first, v.second);
    return xml;
}

// The content goes in unescaped, so callers pass finished markup. Empty content gives a root
// element without children, which start() uses for the defaults.
QByteArray document(const QByteArray &root, const QByteArray &content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + content + "</" + root + ">";
}

LookupService serviceOf(const QString &path)
{
    if (path == QLatin1String("/ws/wsConoc.exe"))
        return LookupService::Conoc;
    if (path == QLatin1String("/ws/wsMovStock.exe"))
        return LookupService::MovStock;
    if (path == QLatin1String("/ws/wsnorva.exe"))
        return LookupService::Norva;
    if (path == QLatin1String("/ws/afMicXml.exe"))
        return LookupService::AfMic;
    return LookupService::Other;
}

QString decoded(const QByteArray &part)
{
    // A plus sign stays as it is: "a%20b+c" becomes "a b+c".
    return QUrl::fromPercentEncoding(part);
}

} // namespace

// A parameter sent without "=" also gives a null string here; names() tells it from an absent one.
QString LookupRequest::value(const QString &name) const
{
    for (const auto &[key, v] : query)
        if (key == name)
            return v;
    return QString();
}

QStringList LookupRequest::names() const
{
    QStringList list;
    for (const auto &[key, v] : query)
        list << key;
    return list;
}

// Splitting before decoding keeps an encoded comma inside its field: "a%2Cb,c" gives "a,b" and
// "c". An empty query gives one empty field.
QStringList LookupRequest::fields() const
{
    QStringList list;
    for (const QByteArray &part : rawQuery.split(','))
        list << decoded(part);
    return list;
}

// Works from the inside out: the line, then the bill around it, then the manifest. A flag that is
// off drops what was built below it, while hasLineRow off with hasLine on leaves an empty
// LINEA_CONOCIMIENTO.
QByteArray BillLineAnswer::xml() const
{
    QByteArray content;
    if (hasChildren) {
        if (!hasManifest) {
            // The root still gets a child here, unlike with hasChildren off, so a reader meets a
            // filled answer without a manifest.
            content = element(QStringLiteral("OTRA_FILA"), QStringLiteral("x"));
        } else if (manifestEmpty) {
            // The manifest's own values, manifestExtra and manifestRaw are all left out; rootExtra
            // still follows.
            content = "<FILA_MANIFIESTO></FILA_MANIFIESTO>";
        } else {
            QByteArray line;
            if (hasLineRow)
                line = "<FILA_LINEA_CONOCIMIENTO>" + element(QStringLiteral("CGLinEst"), lineState)
                       + element(QStringLiteral("CGLinTotBul"), total) + element(QStringLiteral("CGLinBulUsa"), used)
                       + values(lineExtra) + lineRaw + "</FILA_LINEA_CONOCIMIENTO>";
            QByteArray bill;
            if (hasBillRow) {
                bill = "<FILA_CONOCIMIENTO>" + element(QStringLiteral("CGConEst"), billState) + values(billExtra);
                if (hasLine)
                    bill += "<LINEA_CONOCIMIENTO>" + line + "</LINEA_CONOCIMIENTO>";
                bill += "</FILA_CONOCIMIENTO>";
            }
            content = "<FILA_MANIFIESTO>" + element(QStringLiteral("CGMICEst"), manifestState)
                      + element(QStringLiteral("CGFchNum"), numbered) + values(manifestExtra);
            if (hasBill)
                content += "<CONOCIMIENTO>" + bill + "</CONOCIMIENTO>";
            content += manifestRaw + "</FILA_MANIFIESTO>";
        }
        content += rootExtra;
    }
    return document("MANIFIESTO", content);
}

QByteArray StockAnswer::xml() const
{
    QByteArray content;
    if (hasChildren)
        content = element(QStringLiteral("TOTAL_BULTO"), total) + element(QStringLiteral("USADOS"), used)
                  + element(QStringLiteral("ESTADO"), state) + values(extra) + rawExtra;
    return document("MOVIMIENTO_STOCK", content);
}

QByteArray DstStateAnswer::xml() const
{
    QByteArray content;
    if (hasRow) {
        QByteArray header;
        // NRO_DST stays when hasState is off, so the header is then present and filled but has no
        // state.
        if (hasHeader)
            header = "<ROW_CABEZAL>" + (hasState ? element(QStringLiteral("ESTADO_CABEZAL"), state) : QByteArray())
                     + element(QStringLiteral("NRO_DST"), QStringLiteral("1")) + "</ROW_CABEZAL>";
        content = "<ROW>" + header + "</ROW>";
    }
    return document("DST", content);
}

// The flag hasRowset controls the wrapper alone: when it is off, rows that were given stand
// directly in ROW_CABEZAL. With it on and no rows, the wrapper is empty.
QByteArray DstBillLinesAnswer::xml() const
{
    QByteArray content;
    for (const DstBillLine &r : rows)
        content += "<ROW>" + element(QStringLiteral("RECINTO"), QString::number(r.recinto))
                   + element(QStringLiteral("TIPO_TRANSPORTE"), QString::number(r.transportType))
                   + element(QStringLiteral("CONOCIMIENTO"), QString::number(r.bill))
                   + element(QStringLiteral("LINEA_CONOCIMIENTO"), QString::number(r.line)) + "</ROW>";
    if (hasRowset)
        content = "<ROWSET_ASOCCAB>" + content + "</ROWSET_ASOCCAB>";
    return document("DATOS", "<DST><ROW_CABEZAL>" + content + "</ROW_CABEZAL></DST>");
}

QByteArray BillLineBalanceAnswer::xml() const
{
    QByteArray line;
    if (hasLine)
        line = "<LINEA_CONOCIMIENTO><FILA>" + element(QStringLiteral("CGLinTotBul"), total)
               + element(QStringLiteral("CGLinBulUsa"), used) + "</FILA></LINEA_CONOCIMIENTO>";
    return document("MANIFIESTO", "<FILA_MANIFIESTO><CONOCIMIENTO><FILA>" + line
                                      + "</FILA></CONOCIMIENTO></FILA_MANIFIESTO>");
}

FakeLookupServices::FakeLookupServices()
    : m_server(std::make_unique<httplib::Server>())
{
    start();
}

FakeLookupServices::FakeLookupServices(const QString &certPemFile, const QString &keyPemFile)
    : m_server(std::make_unique<httplib::SSLServer>(certPemFile.toLocal8Bit().constData(),
                                                    keyPemFile.toLocal8Bit().constData()))
    , m_tls(true)
{
    start();
}

// Defaults and handler are set before the thread starts, so they need no lock here.
void FakeLookupServices::start()
{
    m_conocDefault.body = document("MANIFIESTO", QByteArray());
    m_movStockDefault.body = document("MOVIMIENTO_STOCK", QByteArray());
    m_norvaDefault.body = document("DST", QByteArray());
    m_afMicDefault.body = document("MANIFIESTO", QByteArray());
    // Without it every kept-alive answer waits for the delayed ACK.
    m_server->set_tcp_nodelay(true);
    // The pattern matches any path, so requests to unknown services are recorded too before they
    // get their 404.
    m_server->Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        LookupRequest request;
        request.path = QString::fromStdString(req.path);
        request.service = serviceOf(request.path);
        // The target still has its percent escapes, which rawQuery must keep.
        const QByteArray target = QByteArray::fromStdString(req.target);
        const qsizetype mark = target.indexOf('?');
        if (mark >= 0) {
            request.rawQuery = target.mid(mark + 1);
            // Pairs are split first and decoded afterwards, so an encoded "&" or "=" stays inside
            // its value. The first "=" divides: "a=1&b&c=x=y" gives a with "1", b with a null
            // value and c with "x=y".
            for (const QByteArray &pair : request.rawQuery.split('&')) {
                const qsizetype equals = pair.indexOf('=');
                request.query.append(equals < 0 ? std::pair{decoded(pair), QString()}
                                                : std::pair{decoded(pair.left(equals)), decoded(pair.mid(equals + 1))});
            }
        }
        const LookupAnswer reply = answer(request);
        // The request is already recorded at this point, so a test can see it while the answer is
        // still held back.
        wait(reply.delayMs);
        res.status = reply.status;
        res.set_content(reply.body.toStdString(), "text/xml");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    // A failed bind leaves port 0, which isRunning() reports as false, and no thread is started.
    if (m_port <= 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    QElapsedTimer timer;
    timer.start();
    // Gives the listener up to 5 seconds to come up, so that the constructor normally hands over a
    // server that is already running.
    while (!m_server->is_running() && timer.elapsed() < 5000)
        QThread::msleep(1);
}

FakeLookupServices::~FakeLookupServices()
{
    {
        // The flag changes under the mutex that wait() holds while testing it; otherwise the
        // notification could fall between that test and the sleep and be lost.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // A slow answer still waiting ends now, so the test does not wait for it.
    m_stopped.notify_all();
    // Ends listen_after_bind(), without which the join would block. The thread uses this object,
    // so it must finish before the members go.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeLookupServices::wait(int delayMs)
{
    if (delayMs <= 0)
        return;
    std::unique_lock lock(m_mutex);
    // The mutex is released during the sleep, so other requests and the test's calls go on. The
    // predicate ignores spurious wake-ups and returns at once when stopping has already begun.
    m_stopped.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return m_stopping; });
}

QString FakeLookupServices::baseUrl(const QString &host) const
{
    return QStringLiteral("%1://%2:%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host).arg(m_port);
}

// An answer queued for Other is never taken, because answer() returns the 404 before it looks at
// the queue.
void FakeLookupServices::enqueue(LookupService service, const LookupAnswer &answer)
{
    std::lock_guard lock(m_mutex);
    m_queue.append({service, answer});
}

void FakeLookupServices::setDefaultAnswer(LookupService service, const LookupAnswer &answer)
{
    std::lock_guard lock(m_mutex);
    switch (service) {
    case LookupService::Conoc:
        m_conocDefault = answer;
        break;
    case LookupService::MovStock:
        m_movStockDefault = answer;
        break;
    case LookupService::Norva:
        m_norvaDefault = answer;
        break;
    case LookupService::AfMic:
        m_afMicDefault = answer;
        break;
    case LookupService::Other:
        break;
    }
}

QList<LookupRequest> FakeLookupServices::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<LookupRequest> FakeLookupServices::requests(LookupService service) const
{
    std::lock_guard lock(m_mutex);
    QList<LookupRequest> list;
    for (const LookupRequest &r : m_requests)
        if (r.service == service)
            list.append(r);
    return list;
}

// The default answers stay as they were set.
void FakeLookupServices::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_queue.clear();
}

LookupAnswer FakeLookupServices::answer(const LookupRequest &request)
{
    std::lock_guard lock(m_mutex);
    m_requests.append(request);
    if (request.service == LookupService::Other)
        return LookupAnswer{404, "no such service", 0};
    // Takes the oldest entry of this service and leaves the others in place: with Conoc A, Norva B
    // and Conoc C queued, a Norva request takes B, and A and C remain in order.
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).first == request.service)
            return m_queue.takeAt(i).second;
    }
    switch (request.service) {
    case LookupService::Conoc:
        return m_conocDefault;
    case LookupService::MovStock:
        return m_movStockDefault;
    case LookupService::AfMic:
        return m_afMicDefault;
    // Only Norva gets here, since Other has returned above; a new service without its own case
    // would get Norva's default.
    default:
        return m_norvaDefault;
    }
}

namespace detail {

TestTlsFiles::TestTlsFiles()
{
    TestPki pki;
    CertSpec spec;
    spec.subject = {{QStringLiteral("CN"), QStringLiteral("localhost")}};
    spec.dnsNames = {QStringLiteral("localhost")};
    spec.ipAddresses = {QStringLiteral("127.0.0.1")};
    const TestCertificate issued = pki.issue(spec);
    cert = dir.filePath(QStringLiteral("server.pem"));
    key = dir.filePath(QStringLiteral("server.key"));
    ca = dir.filePath(QStringLiteral("ca.pem"));
    if (!dir.isValid() || !TestPki::writeFile(cert, issued.pem()) || !TestPki::writeFile(key, issued.key.pem())
        || !TestPki::writeFile(ca, pki.authority().pem()))
        throw std::runtime_error("cannot write the test certificate files");
}

} // namespace detail

// TestTlsFiles comes first in the base list, so cert and key are filled before the server reads
// them. Destruction runs the other way: the server stops before the folder is removed.
HttpsLookupServices::HttpsLookupServices()
    : FakeLookupServices(cert, key)
{
}

void HttpsLookupServices::use() const
{
    common::setTrustedRootsFile(ca);
    common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"), baseUrl());
}

} // namespace norva::test
