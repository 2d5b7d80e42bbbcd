#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace norva::common {

// A store file that cannot be read, written or trusted, or a key path it cannot hold.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class ValueKind { Text, Integer };

// The per-user store standing in for the registry: one file, one section per key
// path ("Software\Tramacorp\NORVA\Ini\CONEXION"), values of kind text or integer.
// Key paths and value names compare without case and keep their first spelling.
// Every call looks at the file again, so two copies of the program (and tests
// that switch XDG_CONFIG_HOME) see the current contents; what was read is kept
// while the file stays the same. A write changes the file under a lock and
// replaces it whole, so a failed write leaves it as it was. The folder (0700)
// and the file (0600) must be the user's own; the file is never a link.
class RegistryStore
{
public:
    // The user's store: $XDG_CONFIG_HOME/Tramacorp/registry.ini.
    RegistryStore();
    explicit RegistryStore(const QString &filePath);

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // A key exists when it was created or a key below it was.
    bool keyExists(const QString &keyPath) const;
    void createKey(const QString &keyPath);

    // std::nullopt when the key or value is missing or the value is of the other kind.
    std::optional<QString> readString(const QString &keyPath, const QString &name) const;
    std::optional<qint32> readInt(const QString &keyPath, const QString &name) const;
    std::optional<ValueKind> valueKind(const QString &keyPath, const QString &name) const;
    QStringList valueNames(const QString &keyPath) const;

    // Writing creates the key; a value of the other kind is replaced.
    void writeString(const QString &keyPath, const QString &name, const QString &value);
    void writeInt(const QString &keyPath, const QString &name, qint32 value);
    void deleteValue(const QString &keyPath, const QString &name);

private:
    QString m_filePath;
};

// Holds back the writes to one store while it lives, so that a run of writes
// (the settings a start makes) changes the file once instead of once per value:
// every read of that store sees them, and write() applies them in their order,
// under the file's lock, to what the file then holds, in one replacement of it.
// One batch at a time; a second one made while the first lives holds nothing.
class RegistryWriteBatch
{
public:
    explicit RegistryWriteBatch(const QString &filePath = RegistryStore::defaultFilePath());
    // Writes what is still held; a failure then is dropped, as the run that
    // left it unwritten already ended on a failure of its own.
    ~RegistryWriteBatch() noexcept;
    RegistryWriteBatch(const RegistryWriteBatch &) = delete;
    RegistryWriteBatch &operator=(const RegistryWriteBatch &) = delete;

    // Writes what was held and stops holding: later writes go to the file at
    // once. Throws RegistryError as a single write does.
    void write();

private:
    bool m_holds = false;
};

} // namespace norva::common
