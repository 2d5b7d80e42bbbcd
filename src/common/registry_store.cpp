/*
 * Keeps registry-like keys with typed values in one text file that several programs may use at
 * once. A read goes through snapshot() to load(), which hands out an immutable parsed copy, taken
 * from the cache while the file is unchanged. A write becomes a Change that modify() either
 * applies at once, under a lock file and by replacing the whole store, or holds back while a
 * RegistryWriteBatch covers that path. Two mutexes guard the shared state; heldMutex is taken
 * before cacheMutex, never the other way round.
 */
#include "registry_store.h"

#include "file_descriptor.h"
#include "folders.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

namespace {

// File form, one entry a line:
//   [Software\Tramacorp\NORVA]
//   "CERT123"="text with \" \\ \n escaped"
//   "DESA"=dword:00000001

using Value = std::variant<QString, qint32>;

// Holds a text or a 32-bit number. The name keeps the spelling of its first write, as a later
// write changes the value alone.
struct Entry
{
    QString name;
    Value value;
};

// Names compare without case: the indexes hold the case-folded names.
struct Key
{
    QString path;
    // In file order. The index maps each folded name to its position here, so the two must change
    // together.
    std::vector<Entry> entries;
    QHash<QString, qsizetype> index;

    // The result points into entries and lasts only until the next add() or remove().
    const Entry *find(const QString &name) const
    {
        const auto it = index.constFind(name.toCaseFolded());
        return it == index.cend() ? nullptr : &entries[size_t(*it)];
    }

    Entry *find(const QString &name)
    {
        return const_cast<Entry *>(std::as_const(*this).find(name));
    }

    // The name must not be there yet: a second entry would take over the index while the first
    // stayed in the list and in the file.
    void add(Entry entry)
    {
        index.insert(entry.name.toCaseFolded(), qsizetype(entries.size()));
        entries.push_back(std::move(entry));
    }

    bool remove(const QString &name)
    {
        const auto it = index.constFind(name.toCaseFolded());
        if (it == index.cend())
            return false;
        entries.erase(entries.begin() + *it);
        // Erasing moves the later entries down, so the positions are counted anew: without B, the
        // C of A, B, C goes from 2 to 1.
        index.clear();
        for (size_t i = 0; i < entries.size(); ++i)
            index.insert(entries[i].name.toCaseFolded(), qsizetype(i));
        return true;
    }
};

struct Contents
{
    std::vector<Key> keys;
    QHash<QString, qsizetype> index;

    const Key *find(const QString &path) const
    {
        const auto it = index.constFind(path.toCaseFolded());
        return it == index.cend() ? nullptr : &keys[size_t(*it)];
    }

    Key *find(const QString &path)
    {
        return const_cast<Key *>(std::as_const(*this).find(path));
    }

    // Keeps the spelling under which the key was first added. The reference lasts until another
    // key is added, which may move the vector's storage.
    Key &findOrAdd(const QString &path)
    {
        const QString folded = path.toCaseFolded();
        if (const auto it = index.constFind(folded); it != index.cend())
            return keys[size_t(*it)];
        index.insert(folded, qsizetype(keys.size()));
        keys.push_back(Key{path, {}, {}});
        return keys.back();
    }
};

using Snapshot = std::shared_ptr<const Contents>;

Snapshot emptyContents()
{
    // One shared object for each missing file or folder, so heldView(), which compares pointers,
    // sees that nothing has changed.
    static const Snapshot empty = std::make_shared<const Contents>();
    return empty;
}

[[noreturn]] void fail(const QString &what)
{
    throw RegistryError(what.toStdString());
}

[[noreturn]] void failErrno(const QString &what, int error)
{
    fail(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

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
std::optional<QString> unquoted(QStringView line, qsizetype &pos)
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
        // A backslash at the end of the line has nothing to escape, and the text is unclosed.
        if (++pos >= line.size())
            return std::nullopt;
        switch (line.at(pos).unicode()) {
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        // Any other escaped character stands for itself, which covers the quote and the backslash.
        default: out += line.at(pos);
        }
    }
    return std::nullopt;
}

// The line must match from end to end: a blank around the "=" or anything after the closing quote
// makes it unreadable.
std::optional<Entry> parseEntry(QStringView line)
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
    if (!line.mid(pos).startsWith(dword))
        return std::nullopt;
    const QStringView digits = line.mid(pos + dword.size());
    bool ok = false;
    const uint number = digits.toUInt(&ok, 16);
    // More than eight digits are refused even where the number would fit, as in "000000001".
    if (!ok || digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    // The 32 bits are taken over as a signed number: "dword:ffffffff" reads as -1.
    return Entry{*name, qint32(number)};
}

// Entries ahead of the first key header are dropped, and of two entries with the same name under
// one key the first counts. Since serialize() writes only what was parsed, lines left out here are
// gone from the file after the next save.
Contents parse(const QByteArray &bytes)
{
    Contents contents;
    const QString text = QString::fromUtf8(bytes);
    Key *current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            // Adding a key can move the others in memory; current stays good because it is set
            // anew at each header. A header met a second time goes on filling the first key.
            current = &contents.findOrAdd(line.mid(1, line.size() - 2).toString());
        } else if (current) {
            // Lines we cannot read are left out, not guessed at.
            if (auto entry = parseEntry(line); entry && !current->find(entry->name))
                current->add(std::move(*entry));
        }
    }
    return contents;
}

QByteArray serialize(const Contents &contents)
{
    QString text;
    for (const Key &key : contents.keys) {
        text += u'[' + key.path + QStringLiteral("]\n");
        for (const Entry &entry : key.entries) {
            text += quoted(entry.name) + u'=';
            // Numbers are written as eight hexadecimal digits of their unsigned form, the reverse
            // of parseEntry(): 1 gives "dword:00000001" and -1 gives "dword:ffffffff".
            if (const auto *s = std::get_if<QString>(&entry.value))
                text += quoted(*s);
            else
                text += QStringLiteral("dword:%1")
                            .arg(quint32(std::get<qint32>(entry.value)), 8, 16, QChar(u'0'));
            text += u'\n';
        }
        text += u'\n';
    }
    return text.toUtf8();
}

// The path goes between the brackets unescaped, so a line break in it would split the header.
// Names and values are quoted and need no such check.
void checkKeyPath(const QString &path)
{
    if (path.isEmpty() || path.contains(u'\n') || path.contains(u'\r'))
        throw RegistryError("invalid registry key path: " + path.toStdString());
}

// The folder and the file hold account settings: they are the user's alone.
// A wider mode on what the user owns is narrowed; what another user owns is refused.
void checkPrivate(int fd, const struct stat &st, const QString &path, mode_t mode)
{
    if (st.st_uid != ::geteuid())
        fail(QStringLiteral("%1 belongs to another user (uid %2); the settings store must be the "
                            "user's own")
                 .arg(path)
                 .arg(st.st_uid));
    // Only the bits of group and others count: 0640 is narrowed to the given mode, while 0400 is
    // left as it is.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, mode) != 0)
        failErrno(QStringLiteral("%1 can be changed by other users and its mode cannot be set to %2")
                      .arg(path)
                      .arg(mode, 0, 8),
                  errno);
}

struct Location
{
    QString filePath;
    QString folder;
    QByteArray name; // of the file inside the folder
};

// The folder is made absolute, but filePath stays as the caller wrote it. It serves as the cache
// key, so two spellings of one path are two cache entries.
Location locate(const QString &filePath)
{
    const QFileInfo info(filePath);
    return Location{filePath, info.absolutePath(), QFile::encodeName(info.fileName())};
}

// The store's folder, checked; empty when it does not exist and create is false.
FileDescriptor openFolder(const Location &at, bool create)
{
    const QByteArray path = QFile::encodeName(at.folder);
    // Something other than a folder in the way is said below, as the open finds it.
    if (create && !makeOwnFolder(at.folder) && errno != ENOTDIR)
        failErrno(QStringLiteral("cannot create %1").arg(at.folder), errno);
    FileDescriptor dir(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        const int error = errno;
        // For a reader a missing folder is an empty store and no error; the empty descriptor says
        // so.
        if (error == ENOENT && !create)
            return dir;
        if (error == ENOTDIR)
            fail(QStringLiteral("%1 is not a folder").arg(at.folder));
        failErrno(QStringLiteral("cannot open %1").arg(at.folder), error);
    }
    struct stat st {};
    // Owner and mode are read from the open descriptor, the same one through which the files are
    // opened later, so a folder swapped in under that path cannot come between.
    if (::fstat(dir.get(), &st) != 0)
        failErrno(QStringLiteral("cannot open %1").arg(at.folder), errno);
    checkPrivate(dir.get(), st, at.folder, 0700);
    return dir;
}

// The store's file, never through a link and never waiting on a pipe; empty when missing.
FileDescriptor openFile(int dirFd, const Location &at, struct stat &st)
{
    FileDescriptor file(
        ::openat(dirFd, at.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        const int error = errno;
        if (error == ENOENT)
            return file;
        // ELOOP is how O_NOFOLLOW reports a link in the file's place.
        if (error == ELOOP)
            fail(QStringLiteral("%1 is a symbolic link; the settings store is never used through a "
                                "link")
                     .arg(at.filePath));
        failErrno(QStringLiteral("cannot read %1").arg(at.filePath), error);
    }
    if (::fstat(file.get(), &st) != 0)
        failErrno(QStringLiteral("cannot read %1").arg(at.filePath), errno);
    if (S_ISDIR(st.st_mode))
        fail(QStringLiteral("cannot read %1: it is a folder, not a file").arg(at.filePath));
    if (!S_ISREG(st.st_mode))
        fail(QStringLiteral("cannot read %1: it is not a regular file").arg(at.filePath));
    // The stat was taken before this call. Narrowing the mode moves the file's change time, so the
    // identity remembered from st is then out of date and the file is read again next time.
    checkPrivate(file.get(), st, at.filePath, 0600);
    return file;
}

QByteArray readAll(int fd, const Location &at, off_t sizeHint)
{
    QByteArray bytes;
    // The size is only a hint for the allocation; reading goes on to the real end of the file.
    bytes.reserve(qsizetype(sizeHint) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failErrno(QStringLiteral("cannot read %1").arg(at.filePath), errno);
        }
        bytes.append(buffer, qsizetype(n));
    }
}

void writeAll(int fd, const QByteArray &bytes, const QString &what)
{
    if (!writeFully(fd, bytes.constData(), bytes.size()))
        failErrno(what, errno);
}

// Parsed contents are kept between calls while the file stays the same file.
// Time stamps are coarse: a file changed within the last moments of its time
// stamp could change again without a new one, so until its time stamp is well
// in the past its octets are compared as well.
struct FileIdentity
{
    dev_t device = 0;
    // save() puts a new file under the name, so its inode differs from that of the file it
    // replaces, whatever size and times say.
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    // Also moves when a program writes the file and then sets its modification time back.
    qint64 ctimeNs = 0;

    bool operator==(const FileIdentity &) const = default;
};

constexpr qint64 kSettledNs = 2'000'000'000;

qint64 nanoseconds(const struct timespec &ts)
{
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

qint64 nowNs()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return nanoseconds(ts);
}

FileIdentity identityOf(const struct stat &st)
{
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim)};
}

struct CacheEntry
{
    FileIdentity identity;
    // The octets as read, to compare with while the time stamp is still too young to be relied on.
    QByteArray bytes;
    Snapshot contents;
    bool settled = false;
};

QMutex cacheMutex;
QHash<QString, CacheEntry> &cache()
{
    static QHash<QString, CacheEntry> entries;
    return entries;
}

// An entry is settled when the file was already more than two seconds old as it was looked at:
// changed at 10.0 s and seen at 11.5 s it is not, seen at 12.5 s it is. A time stamp in the future
// never settles, which costs a read each time but gives no stale contents.
void remember(const QString &filePath, const FileIdentity &identity, qint64 seenAt,
              QByteArray bytes, Snapshot contents)
{
    const QMutexLocker locker(&cacheMutex);
    // A seventeenth path empties the whole cache. That costs a new read and parse; snapshots
    // already handed out live on through their shared pointers.
    if (cache().size() >= 16 && !cache().contains(filePath))
        cache().clear();
    cache().insert(filePath, CacheEntry{identity, std::move(bytes), std::move(contents),
                                        seenAt - identity.mtimeNs > kSettledNs});
}

Snapshot load(int dirFd, const Location &at)
{
    struct stat st {};
    // Taken before the file is looked at, so its age comes out too small rather than too large.
    const qint64 seenAt = nowNs();
    const FileDescriptor file = openFile(dirFd, at, st);
    if (!file)
        return emptyContents();
    const FileIdentity identity = identityOf(st);

    CacheEntry cached;
    {
        const QMutexLocker locker(&cacheMutex);
        const auto it = cache().constFind(at.filePath);
        if (it != cache().cend() && it->identity == identity) {
            if (it->settled)
                return it->contents;
            // Copied out so that the mutex is free while the file is read and parsed.
            cached = *it;
        }
    }

    QByteArray bytes = readAll(file.get(), at, st.st_size);
    // Equal octets give back the same Snapshot object, which saves the parse and lets heldView()
    // see by the pointer that nothing changed.
    Snapshot contents = cached.contents && cached.bytes == bytes
                            ? cached.contents
                            : std::make_shared<const Contents>(parse(bytes));
    remember(at.filePath, identity, seenAt, std::move(bytes), contents);
    return contents;
}

Snapshot fileSnapshot(const QString &filePath)
{
    const Location at = locate(filePath);
    // Opened without creating, so reading a store that does not exist leaves nothing on the disk.
    const FileDescriptor dir = openFolder(at, false);
    if (!dir)
        return emptyContents();
    return load(dir.get(), at);
}

// A change of the contents; true when it altered something.
using Change = std::function<bool(Contents &)>;

// The writes a RegistryWriteBatch holds back: the changes in their order, and
// the file's contents as last read with them applied.
struct HeldWrites
{
    QString filePath;
    std::vector<Change> changes;
    // The file's contents without the held changes; null until the first look at the file.
    Snapshot base;
    Snapshot view;
};

QMutex heldMutex;
// One set for the whole process, so only one batch can hold writes at a time.
std::optional<HeldWrites> &held()
{
    static std::optional<HeldWrites> writes;
    return writes;
}

// The held writes applied to what the file holds now; the caller holds heldMutex.
Snapshot heldView(HeldWrites &h)
{
    Snapshot now = fileSnapshot(h.filePath);
    // Base is null at first, so the first call always builds the view. Later the changes are
    // applied again only when the file was read anew: if another program adds X while Y is held
    // back, the view shows both.
    if (now != h.base) {
        auto contents = std::make_shared<Contents>(*now);
        for (const Change &change : h.changes)
            change(*contents);
        h.base = std::move(now);
        h.view = std::move(contents);
    }
    return h.view;
}

// What the store holds, with the writes held back for it.
Snapshot snapshot(const QString &filePath)
{
    {
        const QMutexLocker locker(&heldMutex);
        if (held() && held()->filePath == filePath)
            return heldView(*held());
    }
    return fileSnapshot(filePath);
}

// Held while a change reads, alters and replaces the file, so that two
// programs writing at once both keep their values.
FileDescriptor lockStore(int dirFd, const Location &at)
{
    // The lock sits on a file of its own because save() replaces the store's file: a lock on that
    // one would stay with the old file, and the next program would lock the new one without
    // waiting.
    const QByteArray name = at.name + ".lock";
    const QString what = QStringLiteral("cannot lock %1").arg(at.filePath);
    FileDescriptor lock(::openat(dirFd, name.constData(),
                                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!lock)
        failErrno(what, errno);
    struct stat st {};
    if (::fstat(lock.get(), &st) != 0)
        failErrno(what, errno);
    if (!S_ISREG(st.st_mode))
        fail(what + QStringLiteral(": its lock file is not a regular file"));
    checkPrivate(lock.get(), st, at.filePath + QStringLiteral(".lock"), 0600);
    // Waits as long as another holder needs; a signal only restarts the wait. The lock goes when
    // the returned descriptor is closed, so the caller keeps it until the store is written.
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            failErrno(what, errno);
    return lock;
}

// The new contents go to a file of their own beside the store, reach the disk,
// and only then take the store's name: a failure at any step leaves the store
// as it was.
void save(int dirFd, const Location &at, const Contents &contents)
{
    const QByteArray bytes = serialize(contents);
    const QByteArray tempName = at.name + ".new";
    const QString what = QStringLiteral("cannot write %1").arg(at.filePath);

    // O_EXCL makes sure that the file written is a new one made here, not something already
    // standing under that name.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    FileDescriptor temp(::openat(dirFd, tempName.constData(), flags, 0600));
    if (!temp && errno == EEXIST) {
        // Left by a write that was cut short; we hold the lock, so it is nobody's.
        ::unlinkat(dirFd, tempName.constData(), 0);
        temp = FileDescriptor(::openat(dirFd, tempName.constData(), flags, 0600));
    }
    if (!temp)
        failErrno(what, errno);
    try {
        // The mode given to openat() is cut by the process's umask; this sets exactly 0600.
        if (::fchmod(temp.get(), 0600) != 0)
            failErrno(what, errno);
        writeAll(temp.get(), bytes, what);
        // Must come before the rename: otherwise a crash could leave the store's name on a file
        // whose contents never reached the disk.
        if (::fsync(temp.get()) != 0)
            failErrno(what, errno);
        if (::close(temp.release()) != 0)
            failErrno(what, errno);
        if (::renameat(dirFd, tempName.constData(), dirFd, at.name.constData()) != 0)
            failErrno(what, errno);
    } catch (...) {
        ::unlinkat(dirFd, tempName.constData(), 0);
        throw;
    }
    // The new name itself reaches the disk.
    if (::fsync(dirFd) != 0 && errno != EINVAL)
        failErrno(what, errno);

    // Puts the new contents in the cache, so the next read need not parse them. If the stat fails,
    // only that saving is lost. The file is fresh, so its octets are still compared at first.
    struct stat st {};
    if (::fstatat(dirFd, at.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        remember(at.filePath, identityOf(st), nowNs(), bytes,
                 std::make_shared<const Contents>(contents));
}

// Reads the store under its lock, applies the changes to a copy in their
// order, and writes it back when one of them altered something.
void applyChanges(const QString &filePath, const std::vector<Change> &changes)
{
    const Location at = locate(filePath);
    const FileDescriptor dir = openFolder(at, true);
    const FileDescriptor lock = lockStore(dir.get(), at);
    // Loaded only once the lock is held, so the changes go onto the latest contents. It is a copy,
    // since the snapshot is shared with readers and the cache.
    Contents contents = *load(dir.get(), at);
    bool altered = false;
    // The change stands to the left of the "||", so it runs even when an earlier one has already
    // altered something.
    for (const Change &change : changes)
        altered = change(contents) || altered;
    if (altered)
        save(dir.get(), at, contents);
}

// A change of the store: written at once, or held back with the writes of a
// RegistryWriteBatch. The change owns what it writes, so it can be applied again.
void modify(const QString &filePath, Change change)
{
    {
        const QMutexLocker locker(&heldMutex);
        if (held() && held()->filePath == filePath) {
            HeldWrites &h = *held();
            // Tried on a copy, so a change that throws leaves the view as it was. One that alters
            // nothing is not recorded.
            Contents contents = *heldView(h);
            if (change(contents)) {
                h.view = std::make_shared<const Contents>(std::move(contents));
                h.changes.push_back(std::move(change));
            }
            return;
        }
    }
    // Runs with heldMutex free, as it may wait long for another program's lock.
    applyChanges(filePath, {std::move(change)});
}

void writeValue(const QString &filePath, const QString &keyPath, const QString &name, Value value)
{
    checkKeyPath(keyPath);
    // Captures by value: a held change runs again after this call has returned, perhaps several
    // times.
    modify(filePath, [keyPath, name, value](Contents &contents) {
        Key &key = contents.findOrAdd(keyPath);
        if (Entry *entry = key.find(name))
            entry->value = value;
        else
            key.add(Entry{name, value});
        // Reports a change even when the same value was there, so each write outside a batch
        // replaces the file.
        return true;
    });
}

const Entry *findEntry(const Contents &contents, const QString &keyPath, const QString &name)
{
    const Key *key = contents.find(keyPath);
    return key ? key->find(name) : nullptr;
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
    const Snapshot contents = snapshot(m_filePath);
    if (contents->find(keyPath))
        return true;
    // A key also exists when only keys below it are stored: "Software\A\B" makes "Software\A"
    // exist. The backslash at the end keeps "Software\AB" from counting as below "Software\A".
    const QString below = keyPath + u'\\';
    for (const Key &key : contents->keys)
        if (key.path.startsWith(below, Qt::CaseInsensitive))
            return true;
    return false;
}

void RegistryStore::createKey(const QString &keyPath)
{
    checkKeyPath(keyPath);
    modify(m_filePath, [keyPath](Contents &contents) {
        // Returning false for a key already there spares the write of the file.
        if (contents.find(keyPath))
            return false;
        contents.findOrAdd(keyPath);
        return true;
    });
}

// A number under that name gives nothing, the same as a missing value; it is not converted.
// valueKind() tells the two apart.
std::optional<QString> RegistryStore::readString(const QString &keyPath, const QString &name) const
{
    const Snapshot contents = snapshot(m_filePath);
    if (const Entry *entry = findEntry(*contents, keyPath, name))
        if (const auto *s = std::get_if<QString>(&entry->value))
            return *s;
    return std::nullopt;
}

std::optional<qint32> RegistryStore::readInt(const QString &keyPath, const QString &name) const
{
    const Snapshot contents = snapshot(m_filePath);
    if (const Entry *entry = findEntry(*contents, keyPath, name))
        if (const auto *i = std::get_if<qint32>(&entry->value))
            return *i;
    return std::nullopt;
}

std::optional<ValueKind> RegistryStore::valueKind(const QString &keyPath, const QString &name) const
{
    const Snapshot contents = snapshot(m_filePath);
    if (const Entry *entry = findEntry(*contents, keyPath, name))
        return std::holds_alternative<QString>(entry->value) ? ValueKind::Text : ValueKind::Integer;
    return std::nullopt;
}

QStringList RegistryStore::valueNames(const QString &keyPath) const
{
    QStringList names;
    const Snapshot contents = snapshot(m_filePath);
    if (const Key *key = contents->find(keyPath))
        for (const Entry &entry : key->entries)
            names << entry.name;
    return names;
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
    // Nothing to delete needs no folder, no lock and no write.
    if (!findEntry(*snapshot(m_filePath), keyPath, name))
        return;
    // Looks again under the lock, since the value may have gone since the check above. A key that
    // loses its last value stays.
    modify(m_filePath, [keyPath, name](Contents &contents) {
        Key *key = contents.find(keyPath);
        return key && key->remove(name);
    });
}

RegistryWriteBatch::RegistryWriteBatch(const QString &filePath)
{
    const QMutexLocker locker(&heldMutex);
    // While another batch is active this one holds nothing: writes to that batch's file join it,
    // others go straight to their store.
    if (held())
        return;
    held().emplace(HeldWrites{filePath, {}, nullptr, nullptr});
    m_holds = true;
}

// A destructor must not throw, so a failure here is dropped; a caller who needs to know of it
// calls write() first.
RegistryWriteBatch::~RegistryWriteBatch() noexcept
{
    try {
        write();
    } catch (...) {
    }
}

void RegistryWriteBatch::write()
{
    if (!m_holds)
        return;
    // Cleared before the work, so the destructor does not try again after a failed write; the held
    // changes are then lost.
    m_holds = false;
    HeldWrites writes;
    {
        const QMutexLocker locker(&heldMutex);
        // Moved out and reset under the mutex but applied after it is released. From here on other
        // writes go straight to the file, and a new batch can start.
        writes = std::move(*held());
        held().reset();
    }
    // The changes are applied to the file as it is now, not to the view, so values written
    // meanwhile by other programs are kept. A batch without changes makes neither folder nor lock
    // file.
    if (!writes.changes.empty())
        applyChanges(writes.filePath, writes.changes);
}

} // namespace norva::common
