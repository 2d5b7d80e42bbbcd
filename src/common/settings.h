#pragma once

#include <QString>

#include <stdexcept>

namespace norva::common {

// An INI file that is there but cannot be read: not a regular file, or refused.
class IniFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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

QString ProgramVersion(int n);

} // namespace norva::common
