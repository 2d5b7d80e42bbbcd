#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace norva::test {

// Accounts and groups that the C library finds after the machine's own files,
// as it finds those of a directory service (LDAP, sssd): look-ups by name and
// id, and a user's groups, answer them; listing them (getpwent, getgrent)
// returns only the lines marked with a leading '+', as a directory that does
// not enumerate, sssd's default. Lines are in the form of /etc/passwd and
// /etc/group. The directory is empty again once the object is gone.
class AccountDirectory
{
public:
    AccountDirectory();
    ~AccountDirectory();
    AccountDirectory(const AccountDirectory &) = delete;
    AccountDirectory &operator=(const AccountDirectory &) = delete;

    // Empty when the stand-in serves; otherwise why not.
    QString failure() const { return m_failure; }

    // Replaces what the directory holds and forgets the listings counted.
    bool hold(const QStringList &accounts, const QStringList &groups);

    // How many listings of the database ("passwd" or "group") began since.
    int listings(const QString &database) const;

private:
    QTemporaryDir m_folder;
    QString m_failure;
};

} // namespace norva::test
