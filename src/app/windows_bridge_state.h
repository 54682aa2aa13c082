#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vireo {

// One immutable snapshot of the USB printer bridge, as the bridge card shows it.
struct WindowsBridgeState {
    // The installed printers, as last listed.
    QStringList availablePrinters;
    // Both absent while idle.
    std::optional<QString> servingPrinter;
    std::optional<int> port;
    std::optional<QString> errorMessage;

    // Absent fields keep the old value, except the error: it is never carried
    // over, so every change of state drops a shown error unless it sets a new
    // one. clearServing wins over a printer or port given in the same change.
    struct Changes {
        std::optional<QStringList> availablePrinters = std::nullopt;
        std::optional<QString> servingPrinter = std::nullopt;
        std::optional<int> port = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        bool clearServing = false;
        bool clearError = false;
    };
    WindowsBridgeState copyWith(Changes changes) const;

    bool operator==(const WindowsBridgeState&) const = default;
};

}  // namespace vireo
