#pragma once

#include <QLabel>

namespace vireo {

// A pill-shaped label in the given colours.
class VireoBadge final : public QLabel {
    Q_OBJECT

public:
    VireoBadge(const QString& label, const QColor& color, const QColor& background, QWidget* parent = nullptr);
    ~VireoBadge() override;
};

}  // namespace vireo
