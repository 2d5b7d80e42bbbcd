#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace norva::common {

// The TEMP folder (see TempFolder()).
QString TempDirectory();
// A new empty "GES*.tmp" file made in the temporary folder, its name followed
// by Ext. The reserving file stays.
QString TempFileWithExt(const QString &Ext);

// A text template with variables written VarDelimStart + name + VarDelimEnd,
// used for the HTML prints. Files are read and written in the ANSI code page
// (Windows-1252), lines ended by CR LF. Failing writes throw std::runtime_error.
class TPageBuffer
{
public:
    TPageBuffer() = default;

    // Loads the template; a missing file is fetched once from the web server
    // and stored under FileName. False when no template could be had.
    bool SourceFromFile(const QString &FileName);
    // Reads the device from its current position to its end.
    void SourceFromStream(QIODevice &Stream);
    void SourceFromStream(const QByteArray &Stream);
    void SourceFromString(const QString &Str);
    void AddEndSource(const QString &Source);

    // An empty value is kept as one blank, so the variable stays listed.
    void SetVarVal(const QString &VarKey, const QString &VarVal);
    QString GetVarVal(const QString &VarKey) const;
    void ResetVarVals();

    QString Content() const;
    // Saves the content to a temporary file and opens it with the desktop's
    // default program; whether that worked is not followed.
    void ViewContent(const QString &Ext) const;
    // Saves the content to a temporary file for printing. The desktop's
    // default program stands in for the print verb (its print dialog is the
    // user's); an opener that cannot be started shows error 31, "no program
    // for the file", as the shell reports it.
    void PrintContent(const QString &Ext) const;
    QString SaveContent(const QString &Ext) const;
    void SaveContentInFile(const QString &FileName) const;
    QString Content2JS() const;

    // "name=value" items in the order the names were first set.
    const QStringList &BufPairs() const { return m_bufPairs; }
    void setBufPairs(const QStringList &pairs) { m_bufPairs = pairs; }
    const QString &VarDelimStart() const { return m_varDelimStart; }
    void setVarDelimStart(const QString &delim) { m_varDelimStart = delim; }
    const QString &VarDelimEnd() const { return m_varDelimEnd; }
    void setVarDelimEnd(const QString &delim) { m_varDelimEnd = delim; }
    const QString &ValNull() const { return m_valNull; }
    void setValNull(const QString &value) { m_valNull = value; }

private:
    int pairIndex(const QString &name) const;
    bool loadFile(const QString &fileName);
    void download(const QString &fileName) const;

    QStringList m_bufSource;
    QStringList m_bufPairs;
    QString m_varDelimStart;
    QString m_varDelimEnd;
    QString m_valNull;
};

} // namespace norva::common
