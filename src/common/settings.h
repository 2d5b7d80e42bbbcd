#pragma once

#include <QString>

#include <stdexcept>

namespace norva::common {

// An INI file that is there but cannot be read: not a regular file, larger
// than kMaxIniFileSize, or refused.
class IniFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An INI file that someone other than this program's user or root could have
// written (the file, or a folder on its way), asked for a value that decides
// what the program trusts.
class UntrustedIniFileError : public IniFileError
{
public:
    UntrustedIniFileError(const QString &file, const QString &reason);
    QString file;
    QString reason;
};

// No real INI file comes near it; a larger one is refused unread.
inline constexpr qint64 kMaxIniFileSize = 1 << 20;

// Upper-cased base name of the running program ("NORVA"); tests inject theirs.
QString programName();
void setProgramName(const QString &name);

// Per-user values under "Software\Tramacorp\" + program name.
void WriteUserSetting(const QString &name, const QString &value);
void WriteUserSettingInt(const QString &name, int value);
QString ReadUserSetting(const QString &name);
int ReadUserSettingInt(const QString &name);
bool IsTestEnvironment();

// INI values through the per-user cache; an empty file means the program's own INI file.
QString ReadIniSetting(const QString &file, const QString &section, const QString &key);
void WriteIniSetting(const QString &file, const QString &section, const QString &key,
                     const QString &value);
QString ReadIniFile(const QString &file, const QString &section, const QString &key);

// ReadIniSetting for a value that decides what the program trusts: a value not
// cached yet is taken only from an INI file that nobody but this program's
// user and root can change, else UntrustedIniFileError.
QString ReadTrustedIniSetting(const QString &file, const QString &section, const QString &key);

QString ProgramVersion(int n);

} // namespace norva::common
