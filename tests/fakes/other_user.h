#pragma once

#include <QList>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace norva::test {

// Another user of the machine (nobody): files given to it, and acts done as it.
inline constexpr uid_t kOtherUser = 65534;

// Its name, as messages show it.
QString otherUserName();

// Runs act in a child process that has become the other user (user, group and
// no supplementary groups) and answers what act answered; false when the
// child could not become it. The child is a fork of a threaded process: act
// makes system calls only, on what the parent prepared.
bool asOtherUser(const std::function<bool()> &act);

// The same as the account of that name, with the groups the account database
// gives it, as a login does; false also when no account has the name.
bool asAccount(const QString &name, const std::function<bool()> &act);

// The process acts as the user, with the group as its only one (effective
// ids), for the life of the object: for checks and commands that take the
// running user for the owner, and make their files in its group.
class ScopedEffectiveUser
{
public:
    ScopedEffectiveUser(uid_t user, gid_t group);
    ~ScopedEffectiveUser();
    ScopedEffectiveUser(const ScopedEffectiveUser &) = delete;
    ScopedEffectiveUser &operator=(const ScopedEffectiveUser &) = delete;

    bool ok() const { return m_ok; }

private:
    uid_t m_user;
    gid_t m_group;
    QList<gid_t> m_groups;
    bool m_ok;
};

// Gives path to the other user (the entry itself, not what a link points to).
bool giveToOtherUser(const QString &path);

// Gives path a group that the other user has as primary group (and others may
// have too): the group of an account shared with another.
bool giveToSharedGroup(const QString &path);

// Lets the other user (or the given one) write path through an access list
// naming it, as setfacl -m u:nobody:rwX does; the mode's group bits then show
// the list's mask, so ls reads 0775 or 0664 with the owner's own group.
bool letOtherUserWrite(const QString &path, uid_t user = kOtherUser);

} // namespace norva::test
