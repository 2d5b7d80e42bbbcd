/*
 * Posts one customs message to the relay path of its type and returns the answer, optionally
 * keeping a copy of both on disk. RequestSoapDna drives the rest: it decides whether an account
 * may travel, archives the lines, encodes them, zips them for some types, posts through pag and
 * archives the answer. A fixed table maps each type to its path and zipping. The outcome of the
 * latest call stays in members such as httpRes, url and transportError, so they must be read
 * before the next call. The cursor shown meanwhile lives in one slot for the process.
 */
#include "soap_dna.h"

#include "private_files.h"

#include <common/text_routines.h>
#include <common/clock.h>
#include <common/cp1252.h>
#include <common/folders.h>
#include <common/presenter.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/slot.h>
#include <common/zip/zip_buffer.h>


namespace norva::exchange {

namespace {

struct RelayType
{
    const char *tipo;
    const char *path;
    bool zipped;
};

// findType compares names with case, so entries must be upper case and callers upper-case the type
// first. MANIF, TELEDESP and DSCA are the types whose body is zipped before posting.
constexpr RelayType kRelayTypes[] = {
    {"VIAJES", "/soap/asviajes.exe", false},
    {"STOCK", "/soap/AsStock.exe", false},
    {"FACTURAS", "/soap/asDoc.exe", false},
    {"SOBRE", "/soap/asSobre.exe", false},
    {"RELIQUIDACION", "/soap/asReliquidacion.exe", false},
    {"ORIGEN", "/soap/asOrigen.exe", false},
    {"MS", "/soap/asMS.exe", false},
    {"MANIF", "/soap/asManif.exe", true},
    {"IMAGEN", "/soap/asImagen.exe", false},
    {"CONSOLIDA", "/soap/asConsolida.exe", false},
    {"CONVALIDADA", "/soap/asconvalida.exe", false},
    {"DECRETO", "/soap/asdecreto.exe", false},
    {"COURIER", "/soap/ascourier.exe", false},
    {"AMPARO", "/soap/asamparo.exe", false},
    {"DERIVADO", "/soap/asDerivado.exe", false},
    {"TELEDESP", "/soap/asteledespX.exe", true},
    {"DAS", "/soap/asdas.exe", false},
    {"TRAMITE", "/soap/astramite.exe", false},
    {"CORREL", "/soap/asCorrel.exe", false},
    {"FORMDUA", "/soap/asFormDua.exe", false},
    {"CEDULA", "/soap/asDocIdent.exe", false},
    {"DEX", "/soap/asDex.exe", false},
    {"ASODUACERT", "/soap/AsAsoDuaCert.exe", false},
    {"DERIVADO_IMG", "/soap/asDerivadoImg.exe", false},
    {"DSCA", "/soap/asDsca.exe", true},
    {"NOTIFICA", "/soap/asnotifica.exe", false},
};

const RelayType *findType(const QString &tipo)
{
    for (const RelayType &type : kRelayTypes)
        if (tipo == QLatin1String(type.tipo))
            return &type;
    return nullptr;
}

// A run without windows has no cursor to change.
class NoCursor : public PostingCursor
{
public:
    void begin() override {}
    void end() override {}
};

// The local static is built at first use, so the slot is ready whichever of setPostingCursor and
// CursorScope reaches it first.
common::Slot<PostingCursor, NoCursor> &cursorSlot()
{
    static common::Slot<PostingCursor, NoCursor> slot;
    return slot;
}

// The cursor is put back however the call ends.
class CursorScope
{
public:
    // The cursor is looked up once, so begin and end reach the same object even if another one is
    // installed during the post.
    CursorScope()
        : m_cursor(cursorSlot().get())
    {
        m_cursor.begin();
    }
    ~CursorScope() { m_cursor.end(); }

private:
    PostingCursor &m_cursor;
};

// The relay reads ISO-8859-1: every line followed by CR LF, one octet per
// character, a character beyond as a character reference (the same character
// to a parser, so a signature over the text still holds).
QByteArray linesAsLatin1(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t c = line.at(i).unicode();
            // Markup characters pass unchanged too: the lines are taken as finished XML, not as
            // text still to be escaped.
            if (c <= 0xFF) {
                text += char(c);
                continue;
            }
            char32_t code = c;
            // A surrogate pair is one character and gets one reference: D83D DE00 is written with
            // the number 128512, and ++i steps over its second half. A lone half stands for no
            // character and becomes U+FFFD, number 65533.
            if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
                code = QChar::surrogateToUcs4(c, line.at(++i).unicode());
            else if (QChar::isSurrogate(c))
                code = 0xFFFD;
            text += "&#" + QByteArray::number(uint(code)) + ';';
        }
        text += "\r\n";
    }
    return text;
}

// The archive files are text files of the code page, lines ended by CR LF.
QByteArray linesAsCp1252(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += common::toCp1252(line) + "\r\n";
    return text;
}

// Text split into lines at CR LF, CR or LF, as a list of lines takes it.
QStringList splitLines(const QString &text)
{
    QString normal = text;
    // CR LF goes first: replacing single CRs before it would turn each CR LF into two breaks and
    // add blank lines.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normal.split(u'\n');
    // A final break closes the last line and opens no new one: "a\r\nb\r\n" splits into a, b and
    // an empty piece, which is dropped. Empty text gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString userKey()
{
    return QStringLiteral("Software\\Tramacorp\\") + common::programName();
}

} // namespace

std::shared_ptr<PostingCursor> setPostingCursor(std::shared_ptr<PostingCursor> cursor)
{
    return cursorSlot().set(std::move(cursor));
}

TSoapDNA::TSoapDNA()
{
    common::TDBParameters parameters;
    parameters.Alias = QStringLiteral("WS");
    parameters.Username = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("USER"));
    parameters.Password = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("PASS"));
    // Connect may return false or throw; in both cases Cons stays null and wsConnected() reports
    // false.
    try {
        if (base.Connect(parameters))
            Cons = std::make_unique<common::TKorQuery>(base);
    } catch (const std::exception &) {
        // Without its database the relay client still posts.
    }
}

// Members are destroyed in reverse order of declaration, so Cons, which was made on base, goes
// before base does.
TSoapDNA::~TSoapDNA() = default;

QString TSoapDNA::relayPath(const QString &tipo)
{
    const RelayType *type = findType(tipo.toUpper());
    return type ? QString::fromLatin1(type->path) : QString();
}

QString TSoapDNA::RequestSoapDna(const QString &tipo, const QStringList &Dae, const QString &username,
                                 const QString &password, bool Desa)
{
    CursorScope cursor;
    url.clear();
    transportFailure = common::TransportFailure::None;
    transportError.clear();
    archiveError.clear();
    // The test environment can only switch Desa on; a caller that passes true keeps it everywhere.
    if (!Desa)
        Desa = common::IsTestEnvironment();

    const QString user = common::TrimControls(username);
    const QString pass = common::TrimControls(password);
    // Half an account counts as none: with the user or the password empty after trimming, the post
    // goes out under the plain user agent.
    const bool withAccount = !user.isEmpty() && !pass.isEmpty();
    const QString server = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"));
    // The user agent carries the customs password readable by anyone on the
    // path, and so does the account the relay side chose for the transport.
    if ((withAccount || !pag.UserName.isEmpty()) && !server.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // Results of an earlier call are cleared, so that they are not taken for the answer to
        // this message.
        ResponseStream.clear();
        httpRes = 0;
        common::ShowError(QStringLiteral("El usuario y la clave de Aduana solo se envian por https y el servidor es \"")
                          + server + QStringLiteral("\": no se envio el mensaje."));
        transportFailure = common::TransportFailure::Other;
        transportError = QStringLiteral("not sent: the customs account travels only over https");
        return QString();
    }
    // pag lives as long as this object, so both branches set the user agent; without the second,
    // the account of an earlier call would go out again. User "u" with password "p" gives "BASIC
    // dTpw".
    if (withAccount)
        pag.UserAgent = QStringLiteral("BASIC ") + QString::fromLatin1((user + u':' + pass).toUtf8().toBase64());
    else
        pag.UserAgent = QStringLiteral("Tramacorp");

    const QString type = tipo.toUpper();
    try {
        // This runs before the type is looked up, so a message of an unknown type is archived as
        // well, though it is posted nowhere.
        salvo_intercambio(QStringLiteral("OU"), type, Dae);
    } catch (const std::exception &e) {
        // A post the archive does not hold is not made.
        ResponseStream.clear();
        httpRes = 0;
        throw ArchiveError(e.what());
    }

    const RelayType *known = findType(type);
    QByteArray body = linesAsLatin1(Dae);
    // The text is encoded first and zipped afterwards, so the single entry, for example MANIF.xml,
    // holds the ISO-8859-1 octets.
    if (known && known->zipped)
        body = common::zipSingleEntry(type + QStringLiteral(".xml"), body, common::now());

    pag.ContentType = QStringLiteral("text/xml;charset=ISO-8859-1");
    QString answer;
    if (known) {
        // For STOCK with Desa set, the address is SERVIDOR followed by /soap/AsStock.exe/desa. url
        // stays empty on the paths that post nothing.
        url = server + QString::fromLatin1(known->path);
        if (Desa)
            url += QStringLiteral("/desa");
        answer = pag.PostFile(url, body, type + QStringLiteral(".xml"));
        ResponseStream = pag.OutputStream();
        httpRes = pag.httpRes;
        transportFailure = pag.failure();
        transportError = pag.errorText();
    } else {
        // A type without a path posts nowhere.
        ResponseStream.clear();
        httpRes = 0;
        transportFailure = common::TransportFailure::Other;
        transportError = QStringLiteral("no relay path for the message type ") + type;
    }

    try {
        // An empty answer is archived too, as a file without lines.
        salvo_intercambio(QStringLiteral("IN"), type, splitLines(answer));
    } catch (const std::exception &e) {
        // The answer is what customs decided: it is returned all the same.
        archiveError = QString::fromUtf8(e.what());
    }
    return answer;
}

bool TSoapDNA::guardo_intercambio_activo()
{
    try {
        common::RegistryStore store;
        const QString key = userKey();
        const QString name = QStringLiteral("SAVEREQUESTWS");
        store.createKey(key);
        // On the first run the value is created as 0, so it exists to be edited and archiving
        // starts switched off. Only 1 switches it on; a registry error counts as off.
        if (!store.valueKind(key, name)) {
            store.writeInt(key, name, 0);
            return false;
        }
        return store.readInt(key, name) == 1;
    } catch (const common::RegistryError &) {
        return false;
    }
}

QString TSoapDNA::intercambioFolder()
{
    return common::ProgramDataFolder() + QStringLiteral("/Intercambio");
}

// The file name depends only on type and kind, so STOCK requests share STOCK_OU.xml. An exception
// from the write is left to the caller: RequestSoapDna cancels the post for a request but only
// notes it for an answer.
void TSoapDNA::salvo_intercambio(const QString &kind, const QString &tipo, const QStringList &lines)
{
    if (!guardo_intercambio_activo())
        return;
    const QString folder = intercambioFolder();
    // A folder that cannot be made is reported to the user and not thrown, so the post still goes
    // ahead without its copy.
    if (!makePrivateFolder(folder)) {
        common::ShowError(QStringLiteral("Se establecio guardar archivos de Intercambio y no se pudo crear ") + folder);
        return;
    }
    // The archive holds signed messages and the authority's answers: for the user alone.
    writePrivateFile(folder + u'/' + tipo + u'_' + kind + QStringLiteral(".xml"), linesAsCp1252(lines));
}

} // namespace norva::exchange
