#include "folders.h"

#include <QDir>
#include <QStandardPaths>

namespace norva::common {

QString WindowsDirectory()
{
    const QString dir = qEnvironmentVariable("NORVA_SYSCONF_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/norva") : dir;
}

QString TempFolder()
{
    for (const char *name : {"TEMP", "TMPDIR"}) {
        const QString dir = qEnvironmentVariable(name);
        if (!dir.isEmpty())
            return dir;
    }
    return QDir::tempPath();
}

QString ProgramDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/norva");
}

} // namespace norva::common
