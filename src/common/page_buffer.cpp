#include "page_buffer.h"

#include "desktop_services.h"
#include "folders.h"
#include "settings.h"
#include "http/https_client.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QUrl>

#include <stdexcept>

namespace norva::common {

namespace {

// Windows-1252 at 0x80..0x9F; the five unassigned octets map to themselves,
// as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeAnsi(const QByteArray &bytes)
{
    // A file with a UTF-8 byte-order mark is read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto octet = static_cast<unsigned char>(c);
        *out++ = (octet >= 0x80 && octet <= 0x9F) ? QChar(kCp1252High[octet - 0x80]) : QChar(octet);
    }
    return text;
}

QByteArray encodeAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char octet = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            octet = static_cast<char>(u);
        } else {
            for (int i = 0; i < 32; ++i) {
                if (kCp1252High[i] == u) {
                    octet = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        bytes.append(octet);
    }
    return bytes;
}

// Lines broken at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Blanks and control characters off both ends.
QString trimBlanks(const QString &value)
{
    qsizetype first = 0;
    qsizetype last = value.size();
    while (first < last && value.at(first).unicode() <= u' ')
        ++first;
    while (last > first && value.at(last - 1).unicode() <= u' ')
        --last;
    return value.mid(first, last - first);
}

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()).toStdString());
    }
}

void writeLines(const QString &fileName, const QString &text)
{
    QByteArray bytes;
    for (const QString &line : splitLines(text))
        bytes += encodeAnsi(line) + "\r\n";
    writeBytes(fileName, bytes);
}

} // namespace

QString TempDirectory()
{
    return TempFolder();
}

QString TempFileWithExt(const QString &Ext)
{
    QTemporaryFile reserved(TempDirectory() + QStringLiteral("/GESXXXXXX.tmp"));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        throw std::runtime_error(
            QStringLiteral("cannot create a temporary file in %1: %2")
                .arg(TempDirectory(), reserved.errorString())
                .toStdString());
    const QString name = reserved.fileName();
    reserved.close();
    return name + Ext;
}

bool TPageBuffer::SourceFromFile(const QString &FileName)
{
    m_bufSource.clear();
    m_varDelimStart = QStringLiteral("<#");
    m_varDelimEnd = QStringLiteral(">");
    if (loadFile(FileName))
        return true;
    download(FileName);
    return loadFile(FileName);
}

bool TPageBuffer::loadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_bufSource = splitLines(decodeAnsi(file.readAll()));
    return true;
}

// Fetches the template from the web server; an answer of any status becomes
// the file. Errors of the request leave the file missing.
void TPageBuffer::download(const QString &fileName) const
{
    const QString name = QFileInfo(fileName).fileName();
    // Only a plain file name goes to the server.
    if (name.isEmpty() || name == u"." || name == u"..")
        return;
    const QString base = ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"));
    if (base.isEmpty())
        return;
    const QString url = base + QStringLiteral("/html/")
                        + QString::fromLatin1(QUrl::toPercentEncoding(programName())) + u'/'
                        + QString::fromLatin1(QUrl::toPercentEncoding(name));
    THttpsClient client;
    if (client.Get(url).isEmpty())
        return;
    writeBytes(fileName, client.OutputStream() + "\r\n");
}

void TPageBuffer::SourceFromStream(QIODevice &Stream)
{
    SourceFromStream(Stream.readAll());
}

void TPageBuffer::SourceFromStream(const QByteArray &Stream)
{
    m_bufSource = splitLines(decodeAnsi(Stream));
    m_varDelimStart = QStringLiteral("<#");
    m_varDelimEnd = QStringLiteral(">");
}

void TPageBuffer::SourceFromString(const QString &Str)
{
    SourceFromStream(encodeAnsi(Str));
}

void TPageBuffer::AddEndSource(const QString &Source)
{
    m_bufSource.append(Source);
}

int TPageBuffer::pairIndex(const QString &name) const
{
    for (int i = 0; i < m_bufPairs.size(); ++i) {
        const QString &pair = m_bufPairs.at(i);
        const qsizetype eq = pair.indexOf(u'=');
        if (eq >= 0 && QStringView(pair).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TPageBuffer::SetVarVal(const QString &VarKey, const QString &VarVal)
{
    const QString pair = VarKey + u'=' + (VarVal.isEmpty() ? QStringLiteral(" ") : VarVal);
    const int i = pairIndex(VarKey);
    if (i >= 0)
        m_bufPairs[i] = pair;
    else
        m_bufPairs.append(pair);
}

QString TPageBuffer::GetVarVal(const QString &VarKey) const
{
    const int i = pairIndex(VarKey);
    if (i < 0)
        return QString();
    const QString &pair = m_bufPairs.at(i);
    return pair.mid(pair.indexOf(u'=') + 1);
}

void TPageBuffer::ResetVarVals()
{
    m_bufPairs.clear();
}

QString TPageBuffer::Content() const
{
    QString text;
    for (const QString &line : m_bufSource)
        text += line + QStringLiteral("\r\n");
    for (const QString &pair : m_bufPairs) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0)
            continue;
        QString value = trimBlanks(pair.mid(eq + 1));
        if (value.isEmpty() && !m_valNull.isEmpty())
            value = trimBlanks(m_valNull);
        // Values go in as they are: the prints pass HTML in them.
        text.replace(m_varDelimStart + pair.left(eq) + m_varDelimEnd, value, Qt::CaseInsensitive);
    }
    return text;
}

void TPageBuffer::ViewContent(const QString &Ext) const
{
    desktopOpener().open(SaveContent(Ext));
}

QString TPageBuffer::SaveContent(const QString &Ext) const
{
    const QString fileName = TempFileWithExt(Ext);
    SaveContentInFile(fileName);
    return fileName;
}

void TPageBuffer::SaveContentInFile(const QString &FileName) const
{
    writeLines(FileName, Content());
}

QString TPageBuffer::Content2JS() const
{
    QStringList lines = splitLines(Content());
    for (QString &line : lines)
        line = u'\'' + QString(line).replace(u'\'', QStringLiteral("''")) + QStringLiteral("'+");
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace norva::common
