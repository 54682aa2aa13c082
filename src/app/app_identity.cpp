/*
 * Sets Qt's process-wide organisation, program name and version, the version being the string
 * literal that VIREO_VERSION expands to.
 */
#include "app/app_identity.h"

#include <QCoreApplication>
#include <QString>

namespace vireo {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Vireo"));
    QCoreApplication::setApplicationName(QStringLiteral("vireo-agent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
}

}  // namespace vireo
