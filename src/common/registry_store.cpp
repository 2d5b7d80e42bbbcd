#include "registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <variant>
#include <vector>

namespace norva::common {

namespace {

// File form, one entry a line:
//   [Software\Tramacorp\NORVA]
//   "CERT123"="text with \" \\ \n escaped"
//   "DESA"=dword:00000001

using Value = std::variant<QString, qint32>;

struct Entry
{
    QString name;
    Value value;
};

struct Key
{
    QString path;
    std::vector<Entry> entries;

    Entry *find(const QString &name)
    {
        for (Entry &entry : entries)
            if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return &entry;
        return nullptr;
    }
};

struct Contents
{
    std::vector<Key> keys;

    Key *find(const QString &path)
    {
        for (Key &key : keys)
            if (key.path.compare(path, Qt::CaseInsensitive) == 0)
                return &key;
        return nullptr;
    }

    Key &findOrAdd(const QString &path)
    {
        if (Key *key = find(path))
            return *key;
        keys.push_back(Key{path, {}});
        return keys.back();
    }
};

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    out += u'"';
    return out;
}

// Reads a quoted text starting at pos; leaves pos after the closing quote.
std::optional<QString> unquoted(const QString &line, qsizetype &pos)
{
    if (pos >= line.size() || line.at(pos) != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == u'"') {
            ++pos;
            return out;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return std::nullopt;
        switch (line.at(pos).unicode()) {
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        default: out += line.at(pos);
        }
    }
    return std::nullopt;
}

std::optional<Entry> parseEntry(const QString &line)
{
    qsizetype pos = 0;
    const auto name = unquoted(line, pos);
    if (!name || pos >= line.size() || line.at(pos) != u'=')
        return std::nullopt;
    ++pos;
    if (pos < line.size() && line.at(pos) == u'"') {
        const auto text = unquoted(line, pos);
        if (!text || pos != line.size())
            return std::nullopt;
        return Entry{*name, *text};
    }
    static const QString dword = QStringLiteral("dword:");
    if (!QStringView(line).mid(pos).startsWith(dword))
        return std::nullopt;
    const QStringView digits = QStringView(line).mid(pos + dword.size());
    bool ok = false;
    const uint number = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    return Entry{*name, qint32(number)};
}

void checkKeyPath(const QString &path)
{
    if (path.isEmpty() || path.contains(u'\n') || path.contains(u'\r'))
        throw RegistryError("invalid registry key path: " + path.toStdString());
}

Contents load(const QString &filePath)
{
    Contents contents;
    QFile file(filePath);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly))
        throw RegistryError("cannot read " + filePath.toStdString() + ": "
                            + file.errorString().toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    Key *current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            current = &contents.findOrAdd(line.mid(1, line.size() - 2).toString());
        } else if (current) {
            // Lines we cannot read are left out, not guessed at.
            if (auto entry = parseEntry(line.toString()); entry && !current->find(entry->name))
                current->entries.push_back(std::move(*entry));
        }
    }
    return contents;
}

void save(const QString &filePath, const Contents &contents)
{
    // The folder is the user's alone; the file holds account settings.
    const QFileInfo folder(QFileInfo(filePath).absolutePath());
    if (!folder.exists()) {
        const QDir parent = folder.dir();
        if (!parent.mkpath(QStringLiteral("."))
            || !parent.mkdir(folder.fileName(),
                             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            throw RegistryError("cannot create " + folder.filePath().toStdString());
    }

    QString text;
    for (const Key &key : contents.keys) {
        text += u'[' + key.path + QStringLiteral("]\n");
        for (const Entry &entry : key.entries) {
            text += quoted(entry.name) + u'=';
            if (const auto *s = std::get_if<QString>(&entry.value))
                text += quoted(*s);
            else
                text += QStringLiteral("dword:%1")
                            .arg(quint32(std::get<qint32>(entry.value)), 8, 16, QChar(u'0'));
            text += u'\n';
        }
        text += u'\n';
    }

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(text.toUtf8()) < 0 || !file.commit())
        throw RegistryError("cannot write " + filePath.toStdString() + ": "
                            + file.errorString().toStdString());
}

} // namespace

RegistryStore::RegistryStore()
    : m_filePath(defaultFilePath())
{
}

RegistryStore::RegistryStore(const QString &filePath)
    : m_filePath(filePath)
{
}

QString RegistryStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tramacorp/registry.ini");
}

bool RegistryStore::keyExists(const QString &keyPath) const
{
    const QString below = keyPath + u'\\';
    for (const Key &key : load(m_filePath).keys)
        if (key.path.compare(keyPath, Qt::CaseInsensitive) == 0
            || key.path.startsWith(below, Qt::CaseInsensitive))
            return true;
    return false;
}

void RegistryStore::createKey(const QString &keyPath)
{
    checkKeyPath(keyPath);
    Contents contents = load(m_filePath);
    if (contents.find(keyPath))
        return;
    contents.findOrAdd(keyPath);
    save(m_filePath, contents);
}

std::optional<QString> RegistryStore::readString(const QString &keyPath, const QString &name) const
{
    Contents contents = load(m_filePath);
    if (Key *key = contents.find(keyPath))
        if (Entry *entry = key->find(name))
            if (const auto *s = std::get_if<QString>(&entry->value))
                return *s;
    return std::nullopt;
}

std::optional<qint32> RegistryStore::readInt(const QString &keyPath, const QString &name) const
{
    Contents contents = load(m_filePath);
    if (Key *key = contents.find(keyPath))
        if (Entry *entry = key->find(name))
            if (const auto *i = std::get_if<qint32>(&entry->value))
                return *i;
    return std::nullopt;
}

std::optional<ValueKind> RegistryStore::valueKind(const QString &keyPath, const QString &name) const
{
    Contents contents = load(m_filePath);
    if (Key *key = contents.find(keyPath))
        if (Entry *entry = key->find(name))
            return std::holds_alternative<QString>(entry->value) ? ValueKind::Text
                                                                  : ValueKind::Integer;
    return std::nullopt;
}

QStringList RegistryStore::valueNames(const QString &keyPath) const
{
    QStringList names;
    Contents contents = load(m_filePath);
    if (Key *key = contents.find(keyPath))
        for (const Entry &entry : key->entries)
            names << entry.name;
    return names;
}

static void writeValue(const QString &filePath, const QString &keyPath, const QString &name,
                       Value value)
{
    checkKeyPath(keyPath);
    Contents contents = load(filePath);
    Key &key = contents.findOrAdd(keyPath);
    if (Entry *entry = key.find(name))
        entry->value = std::move(value);
    else
        key.entries.push_back(Entry{name, std::move(value)});
    save(filePath, contents);
}

void RegistryStore::writeString(const QString &keyPath, const QString &name, const QString &value)
{
    writeValue(m_filePath, keyPath, name, value);
}

void RegistryStore::writeInt(const QString &keyPath, const QString &name, qint32 value)
{
    writeValue(m_filePath, keyPath, name, value);
}

void RegistryStore::deleteValue(const QString &keyPath, const QString &name)
{
    Contents contents = load(m_filePath);
    Key *key = contents.find(keyPath);
    if (!key)
        return;
    const auto before = key->entries.size();
    std::erase_if(key->entries, [&](const Entry &entry) {
        return entry.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (key->entries.size() != before)
        save(m_filePath, contents);
}

} // namespace norva::common
