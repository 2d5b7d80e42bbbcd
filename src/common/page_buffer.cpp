/*
 * Fills text templates for the prints. The source is held as a list of lines and the variables as
 * "name=value" items; the two meet only when Content() builds the text, so either may change
 * between two calls. Loading decodes and splits the octets into lines, saving joins them again
 * with CR LF in Windows-1252. A template missing on disk is downloaded into its place and then
 * read like any other. The loaders set the delimiters, so a caller with delimiters of its own sets
 * them after loading.
 */
#include "page_buffer.h"

#include "cp1252.h"
#include "desktop_services.h"
#include "folders.h"
#include "presenter.h"
#include "settings.h"
#include "text_routines.h"
#include "http/https_client.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QUrl>

#include <stdexcept>

namespace norva::common {

namespace {

QString decodeAnsi(const QByteArray &bytes)
{
    // A file with a UTF-8 byte-order mark is read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return fromCp1252(bytes);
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
            // Steps over the LF of a CR LF pair, so the pair counts as one break: "a\r\n\r\nb"
            // gives "a", "" and "b".
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last break is a line too. "a\r\n" arrives here with start == n and gives just
    // "a"; an empty text gives no line at all.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // The flush brings a failure of the buffered write out here, where it can still be thrown; the
    // close in the destructor would report nothing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()).toStdString());
    }
}

// Any mix of line breaks comes out as CR LF, and the last line gets one even when the text had
// none.
void writeLines(const QString &fileName, const QString &text)
{
    QByteArray bytes;
    for (const QString &line : splitLines(text))
        bytes += toCp1252(line) + "\r\n";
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
    // With Ext ".htm" a reserved "GESa1B2c3.tmp" gives "GESa1B2c3.tmp.htm"; that second file is
    // not made here, only named.
    const QString name = reserved.fileName();
    reserved.close();
    return name + Ext;
}

bool TPageBuffer::SourceFromFile(const QString &FileName)
{
    // Cleared first, so a failed load leaves an empty template and not the previous one. The
    // variables stay.
    m_bufSource.clear();
    m_varDelimStart = QStringLiteral("<#");
    m_varDelimEnd = QStringLiteral(">");
    if (loadFile(FileName))
        return true;
    // download() returns nothing; whether it worked shows when the file is opened a second time. A
    // failing write in it throws instead of giving false.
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
    // Both parts are percent-encoded on their own: a template "nota 1.htm" is asked for as
    // "nota%201.htm".
    const QString url = base + QStringLiteral("/html/")
                        + QString::fromLatin1(QUrl::toPercentEncoding(programName())) + u'/'
                        + QString::fromLatin1(QUrl::toPercentEncoding(name));
    THttpsClient client;
    if (client.Get(url).isEmpty())
        return;
    // The added CR LF ends the last line of the answer. An answer that already ends in a break
    // gains one empty line when it is loaded.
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
    SourceFromStream(toCp1252(Str));
}

// Kept as one item even with line breaks inside; Content() puts one CR LF after it. The delimiters
// are not touched here.
void TPageBuffer::AddEndSource(const QString &Source)
{
    m_bufSource.append(Source);
}

// Compares the text before the first "=" without case and gives the first match, or -1. Items
// without "=", which setBufPairs() can bring in, are skipped.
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
    // A known name is replaced where it stands, because the order of the items decides the order
    // of the substitutions in Content().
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
    // Cuts at the first "=" only, so a value may hold more of them: "link=a=b" gives "a=b".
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
    // Each item is replaced in the whole text built so far, so a value can bring in the marker of
    // a later item: with A as "<#B>" and then B as "x", "<#A>" ends as "x". With B listed before A
    // it ends as "<#B>".
    for (const QString &pair : m_bufPairs) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0)
            continue;
        QString value = TrimControls(pair.mid(eq + 1));
        // A value left empty by the trimming shows as ValNull when one is set; otherwise its
        // marker just disappears.
        if (value.isEmpty() && !m_valNull.isEmpty())
            value = TrimControls(m_valNull);
        // Values go in as they are: the prints pass HTML in them.
        text.replace(m_varDelimStart + pair.left(eq) + m_varDelimEnd, value, Qt::CaseInsensitive);
    }
    return text;
}

void TPageBuffer::ViewContent(const QString &Ext) const
{
    desktopOpener().open(SaveContent(Ext));
}

void TPageBuffer::PrintContent(const QString &Ext) const
{
    // The shell's answer for a file with no program for its verb.
    constexpr int kNoAssociation = 31;
    if (!desktopOpener().open(SaveContent(Ext)))
        ShowError(QStringLiteral("Se produjo el error ") + QString::number(kNoAssociation));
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

// Each line is quoted, its single quotes doubled, and followed by "+": it's becomes 'it''s'+. The
// last line gets its "+" as well, so the result is an expression still open at its end.
QString TPageBuffer::Content2JS() const
{
    QStringList lines = splitLines(Content());
    for (QString &line : lines)
        line = u'\'' + QString(line).replace(u'\'', QStringLiteral("''")) + QStringLiteral("'+");
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace norva::common
