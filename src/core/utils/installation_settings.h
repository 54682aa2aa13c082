#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace vireo {

// Values that belong to a build or an installation, not to the centre: where
// errors are reported, where updates come from, how the job runner paces
// itself. Nothing is compiled in: they come from "vireo-agent.ini" in the
// platform's configuration location, overridden by the environment. The password is never logged.
struct InstallationSettings {
    QString errorDsn;        // VIREO_ERROR_DSN, ini "error_reporting/dsn"
    QString updateOrigin;    // VIREO_UPDATE_ORIGIN, ini "update/origin"
    QString updateUser;      // VIREO_UPDATE_USER, ini "update/user"
    QString updatePassword;  // VIREO_UPDATE_PASSWORD, ini "update/password"
    // A PEM certificate an update server's chain may end in besides the
    // system's (a private update server): VIREO_UPDATE_CA_FILE, ini "update/ca_file".
    QString updateCaFile;
    // Jobs handed over one after another print back to back instead of one
    // per tick: VIREO_BURST_DRAIN, ini "job/burst_drain" ("false", "0", "off"
    // or "no" turn it off; anything else, or nothing, leaves it on).
    bool burstDrain = true;
    // Networks besides this computer's own from which the shared USB printer
    // takes documents (a routed network of the shop): addresses or subnets
    // ("10.8.0.0/16, 192.168.50.7"), VIREO_BRIDGE_ALLOW, ini "bridge/allow".
    QString bridgeAllow;

    static QString defaultIniPath();
    static InstallationSettings load(const QString& iniPath = defaultIniPath(),
                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
};

}  // namespace vireo
