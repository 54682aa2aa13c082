#include "core/utils/installation_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace vireo {

QString InstallationSettings::defaultIniPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/vireo-agent.ini");
}

InstallationSettings InstallationSettings::load(const QString& iniPath, const QProcessEnvironment& env) {
    const QSettings ini(iniPath, QSettings::IniFormat);
    auto pick = [&](const char* variable, const char* key) {
        const QString name = QString::fromLatin1(variable);
        if (env.contains(name)) return env.value(name);
        return ini.value(QString::fromLatin1(key)).toString();
    };
    InstallationSettings settings;
    settings.errorDsn = pick("VIREO_ERROR_DSN", "error_reporting/dsn");
    settings.updateOrigin = pick("VIREO_UPDATE_ORIGIN", "update/origin");
    settings.updateUser = pick("VIREO_UPDATE_USER", "update/user");
    settings.updatePassword = pick("VIREO_UPDATE_PASSWORD", "update/password");
    settings.updateCaFile = pick("VIREO_UPDATE_CA_FILE", "update/ca_file");
    static const QStringList off{QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("off"),
                                 QStringLiteral("no")};
    settings.burstDrain = !off.contains(pick("VIREO_BURST_DRAIN", "job/burst_drain").trimmed().toLower());
    settings.bridgeAllow = pick("VIREO_BRIDGE_ALLOW", "bridge/allow");
    return settings;
}

}  // namespace vireo
