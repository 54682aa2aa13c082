#pragma once

#include <QWidget>

#include <optional>

#include "core/models/printer_health.h"

namespace vireo {

class VireoBadge;

// A printer's last answer about itself as a small badge; empty (and taking
// no room) until there is an answer.
class PrinterHealthChip final : public QWidget {
    Q_OBJECT

public:
    explicit PrinterHealthChip(QWidget* parent = nullptr);
    ~PrinterHealthChip() override;

    void setHealth(std::optional<PrinterHealth> health);
    std::optional<PrinterHealth> health() const { return m_health; }
    // The text shown, empty when nothing is shown.
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    std::optional<PrinterHealth> m_health;
    VireoBadge* m_badge = nullptr;
};

}  // namespace vireo
