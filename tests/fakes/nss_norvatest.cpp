// A stand-in for a directory service of accounts (LDAP, sssd), loaded by the
// C library's name service switch as service "norvatest". It answers look-ups
// of accounts and groups by name and id, and a user's groups, from the files
// "passwd" and "group" (lines as in /etc) of the folder NORVA_TEST_ACCOUNTS
// names; listing (getpwent, getgrent) returns only the lines marked with a
// leading '+', as a directory that does not enumerate (sssd's default) beside
// local files. Each listing begun is counted as a line of the file "listings".
// The files are read again on every call, so a test may change them at will.

#include <nss.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>

namespace {

struct Line
{
    bool listed = false;
    std::vector<std::string> fields;
};

// An unset variable reads as an empty name, on which readLines gives no lines and countListing
// writes nothing.
std::string folder()
{
    const char *value = std::getenv("NORVA_TEST_ACCOUNTS");
    return value ? value : "";
}

// Keeps empty parts, since the fields go by position: "a::b" gives "a", "" and "b". An empty text
// gives one empty part, not none.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// A file that cannot be opened gives no lines. A line such as
// "+ana:x:1000:1000::/home/ana:/bin/sh" is kept as listed, with the name "ana" and an empty fifth
// field.
std::vector<Line> readLines(const char *name, std::size_t fieldCount)
{
    std::vector<Line> lines;
    if (folder().empty())
        return lines;
    std::ifstream file(folder() + '/' + name);
    std::string text;
    while (std::getline(file, text)) {
        Line line;
        line.listed = !text.empty() && text.front() == '+';
        line.fields = split(line.listed ? text.substr(1) : text, ':');
        // Lines with another number of fields, blank ones among them, are dropped here, so the
        // code below can index the fields without checking.
        if (line.fields.size() == fieldCount)
            lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Line> accounts() { return readLines("passwd", 7); }
std::vector<Line> groups() { return readLines("group", 4); }

void countListing(const char *database)
{
    if (!folder().empty())
        std::ofstream(folder() + "/listings", std::ios::app) << database << '\n';
}

unsigned long number(const std::string &text)
{
    return std::strtoul(text.c_str(), nullptr, 10);
}

// Lays strings and pointer arrays out in the caller's buffer.
class Buffer
{
public:
    Buffer(char *data, std::size_t size) : m_at(data), m_left(size) {}

    // Needs one byte more than the text for the closing NUL: "root" takes 5. When that does not
    // fit, nothing is written and m_full stays set, even if a shorter text fits later.
    char *text(const std::string &value)
    {
        if (value.size() + 1 > m_left) {
            m_full = true;
            return nullptr;
        }
        char *placed = m_at;
        std::memcpy(placed, value.c_str(), value.size() + 1);
        m_at += value.size() + 1;
        m_left -= value.size() + 1;
        return placed;
    }

    char **list(const std::vector<std::string> &values)
    {
        // The next free byte may be at any address, but the pointers must be aligned. With 8-byte
        // pointers an address 5 past a multiple of 8 gets 8 - 5 = 3 bytes of padding; an aligned
        // one gets 8 % 8 = 0.
        const std::size_t pad = (alignof(char *) - reinterpret_cast<std::uintptr_t>(m_at) % alignof(char *))
                                % alignof(char *);
        // One pointer more than there are values, for the null that ends the list. The table is
        // reserved before the texts are placed, so they follow it.
        const std::size_t bytes = pad + (values.size() + 1) * sizeof(char *);
        if (bytes > m_left) {
            m_full = true;
            return nullptr;
        }
        char **placed = reinterpret_cast<char **>(m_at + pad);
        m_at += bytes;
        m_left -= bytes;
        for (std::size_t i = 0; i < values.size(); ++i)
            placed[i] = text(values[i]);
        placed[values.size()] = nullptr;
        return placed;
    }

    bool full() const { return m_full; }

private:
    char *m_at;
    std::size_t m_left;
    bool m_full = false;
};

// TRYAGAIN with ERANGE tells the C library that the buffer was too small, so that the call can be
// repeated with a larger one.
nss_status tooSmall(int *errnop)
{
    *errnop = ERANGE;
    return NSS_STATUS_TRYAGAIN;
}

nss_status notFound(int *errnop)
{
    *errnop = ENOENT;
    return NSS_STATUS_NOTFOUND;
}

// The texts are placed without checking each one; full() at the end decides, and the entry is
// valid only on success.
nss_status fill(const Line &line, passwd *pw, char *data, std::size_t size, int *errnop)
{
    Buffer buffer(data, size);
    const auto &f = line.fields;
    pw->pw_name = buffer.text(f[0]);
    pw->pw_passwd = buffer.text(f[1]);
    pw->pw_uid = uid_t(number(f[2]));
    pw->pw_gid = gid_t(number(f[3]));
    pw->pw_gecos = buffer.text(f[4]);
    pw->pw_dir = buffer.text(f[5]);
    pw->pw_shell = buffer.text(f[6]);
    return buffer.full() ? tooSmall(errnop) : NSS_STATUS_SUCCESS;
}

nss_status fill(const Line &line, group *gr, char *data, std::size_t size, int *errnop)
{
    Buffer buffer(data, size);
    const auto &f = line.fields;
    gr->gr_name = buffer.text(f[0]);
    gr->gr_passwd = buffer.text(f[1]);
    gr->gr_gid = gid_t(number(f[2]));
    std::vector<std::string> members;
    // split would turn an empty field into one member with an empty name.
    if (!f[3].empty())
        members = split(f[3], ',');
    gr->gr_mem = buffer.list(members);
    return buffer.full() ? tooSmall(errnop) : NSS_STATUS_SUCCESS;
}

template<typename Entry, typename Match>
nss_status lookUp(const std::vector<Line> &lines, Match match, Entry *entry, char *data, std::size_t size,
                  int *errnop)
{
    // The first matching line wins, marked with '+' or not. The type of entry chooses which fill
    // is called.
    for (const Line &line : lines) {
        if (match(line.fields))
            return fill(line, entry, data, size, errnop);
    }
    return notFound(errnop);
}

// The listing under way: the marked lines, read when it began.
struct Listing
{
    std::vector<Line> lines;
    std::size_t next = 0;

    void begin(std::vector<Line> all)
    {
        lines.clear();
        for (Line &line : all) {
            if (line.listed)
                lines.push_back(std::move(line));
        }
        next = 0;
    }

    template<typename Entry>
    nss_status step(Entry *entry, char *data, std::size_t size, int *errnop)
    {
        if (next >= lines.size())
            return notFound(errnop);
        // The position moves on only after success: when the buffer was too small, the repeated
        // call gets the same entry instead of skipping it.
        const nss_status status = fill(lines[next], entry, data, size, errnop);
        if (status == NSS_STATUS_SUCCESS)
            ++next;
        return status;
    }
};

// Kept between calls, as each step hands out one entry. Both start empty, so a step before any
// begin answers not found.
Listing accountListing;
Listing groupListing;

} // namespace

extern "C" {

// The C library finds these functions by name, made of _nss_, the service and the function, hence
// the C linkage.
nss_status _nss_norvatest_getpwnam_r(const char *name, passwd *pw, char *data, size_t size, int *errnop)
{
    return lookUp(accounts(), [name](const auto &f) { return f[0] == name; }, pw, data, size, errnop);
}

nss_status _nss_norvatest_getpwuid_r(uid_t uid, passwd *pw, char *data, size_t size, int *errnop)
{
    return lookUp(accounts(), [uid](const auto &f) { return number(f[2]) == uid; }, pw, data, size, errnop);
}

nss_status _nss_norvatest_getgrnam_r(const char *name, group *gr, char *data, size_t size, int *errnop)
{
    return lookUp(groups(), [name](const auto &f) { return f[0] == name; }, gr, data, size, errnop);
}

nss_status _nss_norvatest_getgrgid_r(gid_t gid, group *gr, char *data, size_t size, int *errnop)
{
    return lookUp(groups(), [gid](const auto &f) { return number(f[2]) == gid; }, gr, data, size, errnop);
}

nss_status _nss_norvatest_setpwent(int)
{
    countListing("passwd");
    accountListing.begin(accounts());
    return NSS_STATUS_SUCCESS;
}

nss_status _nss_norvatest_getpwent_r(passwd *pw, char *data, size_t size, int *errnop)
{
    return accountListing.step(pw, data, size, errnop);
}

nss_status _nss_norvatest_endpwent()
{
    // Empties the list, so a further getpwent_r answers not found until the next setpwent.
    accountListing.begin({});
    return NSS_STATUS_SUCCESS;
}

nss_status _nss_norvatest_setgrent(int)
{
    countListing("group");
    groupListing.begin(groups());
    return NSS_STATUS_SUCCESS;
}

nss_status _nss_norvatest_getgrent_r(group *gr, char *data, size_t size, int *errnop)
{
    return groupListing.step(gr, data, size, errnop);
}

nss_status _nss_norvatest_endgrent()
{
    groupListing.begin({});
    return NSS_STATUS_SUCCESS;
}

// A user's groups, listed or not, as a directory answers them at login.
nss_status _nss_norvatest_initgroups_dyn(const char *user, gid_t primary, long *start, long *size,
                                         gid_t **groupsp, long limit, int *)
{
    for (const Line &line : groups()) {
        const gid_t gid = gid_t(number(line.fields[2]));
        bool member = false;
        for (const std::string &name : split(line.fields[3], ','))
            member = member || name == user;
        // The caller handles the primary group itself, so it is not added again.
        if (!member || gid == primary)
            continue;
        // start counts the groups filled in, size is the room in the array. A full array doubles,
        // but not past a positive limit: 16 with limit 20 grows to 20, not 32. At the limit the
        // remaining groups are left out and the call still succeeds.
        if (*start == *size) {
            if (limit > 0 && *size >= limit)
                break;
            long grown = *size * 2;
            if (limit > 0 && grown > limit)
                grown = limit;
            // On failure realloc leaves the old array in place, so the caller's pointer and size
            // change only after success.
            auto *more = static_cast<gid_t *>(std::realloc(*groupsp, std::size_t(grown) * sizeof(gid_t)));
            if (!more)
                break;
            *groupsp = more;
            *size = grown;
        }
        (*groupsp)[(*start)++] = gid;
    }
    return NSS_STATUS_SUCCESS;
}

} // extern "C"
