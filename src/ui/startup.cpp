#include "startup.h"

#include "principal.h"

#include <QApplication>

#include <common/nth_field.h>
#include <common/presenter.h>
#include <common/settings.h>

namespace norva::ui {

StartupAliases parseCommandLine(const QStringList &arguments)
{
    StartupAliases aliases;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            break;
        const QString upper = argument.toUpper();
        const QString key = common::NthField(upper, 1, QLatin1Char('='), true);
        if (key == QLatin1String("/ALIAS"))
            aliases.ds = common::NthField(upper, 2, QLatin1Char('='), true);
        else if (key == QLatin1String("/ALIAS_ADUANA"))
            aliases.aduana = common::NthField(upper, 2, QLatin1Char('='), true);
    }
    if (aliases.aduana.isEmpty())
        aliases.aduana = aliases.ds;
    return aliases;
}

void readCustomsAccountSettings()
{
    common::ReadIniSetting(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("USER"));
    common::ReadIniSetting(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("PASS"));
}

std::optional<StartupConnections> openDatabases(const QStringList &arguments)
{
    const StartupAliases aliases = parseCommandLine(arguments);

    common::TDBParameters request;
    request.Alias = aliases.ds;
    request.Username = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("USER"));
    request.Password = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("PASS"));

    StartupConnections connections;
    connections.ds = std::make_unique<common::DBConn>();
    if (!connections.ds->Connect(request)) {
        common::ShowError(QStringLiteral("No se pudo Conectar a base de datos DS"));
        return std::nullopt;
    }
    request.Alias = aliases.aduana;
    connections.aduana = std::make_unique<common::DBConn>();
    if (!connections.aduana->Connect(request)) {
        common::ShowError(QStringLiteral("No se pudo Conectar a base de datos Aduana"));
        return std::nullopt;
    }
    return connections;
}

int runProgram(const QStringList &arguments)
{
    readCustomsAccountSettings();
    TPrincipal principal;
    auto connections = openDatabases(arguments);
    if (!connections)
        return 1; // a failed start is never reported as success
    principal.show();
    return QApplication::exec();
}

} // namespace norva::ui
