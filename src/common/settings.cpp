#include "settings.h"

#include "cp1252.h"
#include "file_descriptor.h"
#include "folders.h"
#include "nth_field.h"
#include "pending_file.h"
#include "registry_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

namespace {

QString &injectedProgramName()
{
    static QString name;
    return name;
}

QString userKey()
{
    return QStringLiteral("Software\\Tramacorp\\") + programName();
}

QString iniCacheKey(const QString &file, const QString &section)
{
    const QString base = file.isEmpty() ? programName() : QFileInfo(file).completeBaseName();
    return QStringLiteral("Software\\Tramacorp\\") + base + QStringLiteral("\\Ini\\") + section;
}

// Text values only: an integer where text is expected is a fault of the store.
std::optional<QString> readText(const RegistryStore &store, const QString &keyPath,
                                const QString &name)
{
    if (store.valueKind(keyPath, name) == ValueKind::Integer)
        throw RegistryError("registry value " + name.toStdString() + " under "
                            + keyPath.toStdString() + " is not text");
    return store.readString(keyPath, name);
}

// Passwords are never kept in the cache.
bool isPassword(const QString &key)
{
    return key.endsWith(QStringLiteral("PASS"), Qt::CaseInsensitive);
}

// The entry of dir named name without regard to case.
QString findNoCase(const QDir &dir, const QString &name)
{
    if (name.isEmpty())
        return {};
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString locateIniFile(const QString &file)
{
    const QFileInfo named(file.isEmpty() ? programName() + QStringLiteral(".ini") : file);
    QString path = findNoCase(QDir(named.absolutePath()), named.fileName());
    if (path.isEmpty())
        path = findNoCase(QDir(WindowsDirectory()), named.fileName());
    return path;
}

// INI files are text of the Windows code page. A file that reads as UTF-8
// throughout was written by an editor of this system and is read so. A
// byte-order mark is dropped: a UTF-16 one names the encoding of the rest; after
// the UTF-8 one the rest is read by the same rule as a file without it.
QString decodeIni(QByteArray bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromCp1252(bytes);
}

// The octets of an INI file; std::nullopt when it went missing. The file is
// opened without waiting, so a pipe in its place cannot hold the program, and
// read no further than the bound, so a huge file costs nothing.
std::optional<QByteArray> readIniBytes(const QString &path)
{
    const auto failure = [&path](const QString &why) {
        return IniFileError("cannot read " + path.toStdString() + ": " + why.toStdString());
    };
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        throw failure(QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw failure(QStringLiteral("it is not a regular file"));
    const QString tooLarge =
        QStringLiteral("it is larger than %1 octets, the limit of an INI file").arg(kMaxIniFileSize);
    if (st.st_size > kMaxIniFileSize)
        throw failure(tooLarge);
    QByteArray bytes;
    if (!readToEnd(fd.get(), kMaxIniFileSize, bytes))
        throw failure(errno == EFBIG ? tooLarge : QString::fromLocal8Bit(std::strerror(errno)));
    return bytes;
}

// With trusted, a file that others could change is refused.
std::optional<QString> findInIniFile(const QString &file, const QString &section,
                                     const QString &key, bool trusted)
{
    const QString path = locateIniFile(file);
    if (path.isEmpty())
        return std::nullopt;
    if (trusted) {
        if (const auto why = othersCanChange(path))
            throw UntrustedIniFileError(path, *why);
    }
    const auto bytes = readIniBytes(path);
    if (!bytes)
        return std::nullopt;
    const QString text = decodeIni(*bytes);

    const QString header = u'[' + section + u']';
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A NUL ends the line, as it ends the text of every reader of INI
        // files: what follows it is no part of the value.
        if (const qsizetype nul = line.indexOf(QChar(0)); nul >= 0)
            line.truncate(nul);
        if (!inSection) {
            inSection = line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        // The search runs to the end of the file, past later section headers,
        // and the value starts right after key + "=" as the key is spelled.
        if (NthField(line.toString(), 1, u'=', true).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(key.size() + 1).toString();
    }
    return std::nullopt;
}

QString readIniSetting(const QString &file, const QString &section, const QString &key, bool trusted)
{
    RegistryStore store;
    const QString cacheKey = iniCacheKey(file, section);
    const auto cached = readText(store, cacheKey, key);
    if (!cached)
        store.writeString(cacheKey, key, QString());
    else if (!cached->isEmpty())
        return *cached;

    const auto found = findInIniFile(file, section, key, trusted);
    if (!found)
        return {};
    if (!isPassword(key))
        store.writeString(cacheKey, key.toUpper(), *found);
    return *found;
}

} // namespace

QString programName()
{
    if (!injectedProgramName().isEmpty())
        return injectedProgramName();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper();
}

void setProgramName(const QString &name)
{
    injectedProgramName() = name;
}

void WriteUserSetting(const QString &name, const QString &value)
{
    RegistryStore().writeString(userKey(), name, value);
}

void WriteUserSettingInt(const QString &name, int value)
{
    RegistryStore().writeInt(userKey(), name, value);
}

QString ReadUserSetting(const QString &name)
{
    const RegistryStore store;
    return readText(store, userKey(), name).value_or(QString());
}

int ReadUserSettingInt(const QString &name)
{
    RegistryStore store;
    const QString key = userKey();
    if (!store.keyExists(key))
        return 0;
    if (const auto value = store.readInt(key, name))
        return *value;
    store.writeInt(key, name, 0);
    return 0;
}

bool IsTestEnvironment()
{
    return ReadUserSettingInt(QStringLiteral("DESA")) == 1;
}

UntrustedIniFileError::UntrustedIniFileError(const QString &file, const QString &reason)
    : IniFileError("untrusted " + file.toStdString() + ": " + reason.toStdString())
    , file(file)
    , reason(reason)
{
}

QString ReadIniSetting(const QString &file, const QString &section, const QString &key)
{
    return readIniSetting(file, section, key, false);
}

QString ReadTrustedIniSetting(const QString &file, const QString &section, const QString &key)
{
    return readIniSetting(file, section, key, true);
}

void WriteIniSetting(const QString &file, const QString &section, const QString &key,
                     const QString &value)
{
    RegistryStore().writeString(iniCacheKey(file, section), key, value);
}

QString ReadIniFile(const QString &file, const QString &section, const QString &key)
{
    return findInIniFile(file, section, key, false).value_or(QString());
}

QString ProgramVersion(int n)
{
    if (n <= 0)
        return {};
    return QStringLiteral(NORVA_VERSION).split(u'.').mid(0, n).join(u'.');
}

} // namespace norva::common
