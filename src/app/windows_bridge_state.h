#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vireo {

// One snapshot of the USB printer bridge (a plain value), as the bridge card shows it.
struct WindowsBridgeState {
    // The installed printers, as last listed.
    QStringList availablePrinters;
    // Both absent while idle.
    std::optional<QString> servingPrinter;
    std::optional<int> port;
    std::optional<QString> errorMessage;

    bool operator==(const WindowsBridgeState&) const = default;
};

}  // namespace vireo
