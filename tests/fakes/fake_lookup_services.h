#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace httplib {
class Server;
}

namespace norva::test {

// The lookup services the program asks, under one base address.
enum class LookupService {
    Conoc,    // manifest bill lines, /ws/wsConoc.exe
    MovStock, // stock movements, /ws/wsMovStock.exe
    Norva,    // DST data, /ws/wsnorva.exe
    Other,    // any other path: answered 404
    AfMic,    // manifest data (bill line balances), /ws/afMicXml.exe

};

// One request as it came.
struct LookupRequest
{
    LookupService service = LookupService::Other;
    QString path;
    QByteArray rawQuery; // after the "?", exactly as received
    QList<std::pair<QString, QString>> query; // decoded, in order

    // The decoded value of the first parameter with that name; null when none.
    QString value(const QString &name) const;
    QStringList names() const;
    // A query of values without keys, split at its commas, each decoded.
    QStringList fields() const;
};

struct LookupAnswer
{
    int status = 200;
    QByteArray body;
    int delayMs = 0; // the answer waits this long (less when the server stops)
};

// A value element: its name and text.
using XmlValue = std::pair<QString, QString>;

// The manifest bill line answer. Each "has" flag off leaves out that element
// and everything below it.
struct BillLineAnswer
{
    bool hasChildren = true;      // off: the root element is empty
    bool hasManifest = true;      // FILA_MANIFIESTO (off: the root holds another element)
    bool manifestEmpty = false;   // FILA_MANIFIESTO without children
    QString manifestState = QStringLiteral("ACT"); // CGMICEst
    QString numbered = QStringLiteral("20240105"); // CGFchNum
    bool hasBill = true;          // CONOCIMIENTO
    bool hasBillRow = true;       // CONOCIMIENTO/FILA_CONOCIMIENTO
    QString billState = QStringLiteral("ACT"); // CGConEst
    bool hasLine = true;          // LINEA_CONOCIMIENTO
    bool hasLineRow = true;       // LINEA_CONOCIMIENTO/FILA_LINEA_CONOCIMIENTO
    QString lineState = QStringLiteral("ACT"); // CGLinEst
    QString total = QStringLiteral("10");      // CGLinTotBul
    QString used = QStringLiteral("0");        // CGLinBulUsa
    // Further values at each level, after the ones above.
    QList<XmlValue> manifestExtra;
    QList<XmlValue> billExtra;
    QList<XmlValue> lineExtra;
    QByteArray rootExtra; // raw XML after FILA_MANIFIESTO (CONTENEDOR ...)
    QByteArray manifestRaw; // raw XML at the end of FILA_MANIFIESTO (ORIGEN_DEST ...)
    QByteArray lineRaw;     // raw XML at the end of FILA_LINEA_CONOCIMIENTO (LINEA_CONTENEDORES ...)

    QByteArray xml() const;
};

// The stock movement answer.
struct StockAnswer
{
    bool hasChildren = true; // off: the root element is empty
    QString total = QStringLiteral("10"); // TOTAL_BULTO
    QString used = QStringLiteral("0");   // USADOS
    QString state = QStringLiteral("ACT"); // ESTADO
    QList<XmlValue> extra;
    QByteArray rawExtra;

    QByteArray xml() const;
};

// The DST state answer: root / one row element / ROW_CABEZAL / ESTADO_CABEZAL.
// Each "has" flag off leaves out that element and everything below it.
struct DstStateAnswer
{
    bool hasRow = true;        // the root's child element
    bool hasHeader = true;     // ROW_CABEZAL
    bool hasState = true;      // ESTADO_CABEZAL
    QString state = QStringLiteral("ARC");

    QByteArray xml() const;
};

// The DST data answer that lists the bill lines associated with a DST's
// header: root / DST / ROW_CABEZAL / ROWSET_ASOCCAB / one ROW per bill line.
struct DstBillLine
{
    int recinto = 0;        // RECINTO
    int transportType = 0;  // TIPO_TRANSPORTE
    int bill = 0;           // CONOCIMIENTO
    int line = 0;           // LINEA_CONOCIMIENTO
};

struct DstBillLinesAnswer
{
    bool hasRowset = true; // off: ROW_CABEZAL without ROWSET_ASOCCAB
    QList<DstBillLine> rows;

    QByteArray xml() const;
};

// The manifest data answer with the balance of one bill line: root /
// FILA_MANIFIESTO / CONOCIMIENTO / FILA / LINEA_CONOCIMIENTO / FILA.
struct BillLineBalanceAnswer
{
    bool hasLine = true; // off: CONOCIMIENTO/FILA without LINEA_CONOCIMIENTO
    QString total = QStringLiteral("10"); // CGLinTotBul
    QString used = QStringLiteral("0");   // CGLinBulUsa

    QByteArray xml() const;
};

// The manifest, stock and DST lookup services on 127.0.0.1 (https given a
// certificate and key in PEM files), on their own thread. Each service
// records its requests and answers from its script: queued answers in order,
// then its default (200 with an empty root element).
class FakeLookupServices
{
public:
    FakeLookupServices();
    FakeLookupServices(const QString &certPemFile, const QString &keyPemFile);
    ~FakeLookupServices();
    FakeLookupServices(const FakeLookupServices &) = delete;
    FakeLookupServices &operator=(const FakeLookupServices &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // The base address the program's SERVIDOR setting names, with host.
    QString baseUrl(const QString &host = QStringLiteral("127.0.0.1")) const;

    void enqueue(LookupService service, const LookupAnswer &answer);
    void setDefaultAnswer(LookupService service, const LookupAnswer &answer);
    // Every request, in the order they came; or those of one service.
    QList<LookupRequest> requests() const;
    QList<LookupRequest> requests(LookupService service) const;
    void clear();

private:
    void start();
    LookupAnswer answer(const LookupRequest &request);
    void wait(int delayMs);

    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    QList<LookupRequest> m_requests;
    QList<std::pair<LookupService, LookupAnswer>> m_queue;
    LookupAnswer m_conocDefault;
    LookupAnswer m_movStockDefault;
    LookupAnswer m_norvaDefault;
    LookupAnswer m_afMicDefault;
};

namespace detail {
// A server certificate for localhost from a new test CA, in PEM files of a
// folder of their own.
struct TestTlsFiles
{
    TestTlsFiles();
    QTemporaryDir dir;
    QString cert;
    QString key;
    QString ca;
};
} // namespace detail

// The lookup services over https with a certificate of a new test CA.
class HttpsLookupServices : private detail::TestTlsFiles, public FakeLookupServices
{
public:
    HttpsLookupServices();
    // Points the program's lookups here: the test CA trusted, SERVIDOR naming this server.
    void use() const;
};

} // namespace norva::test
