#pragma once

#include <QLabel>

namespace vireo {

// A one-line label that may be narrower than its text: the text is drawn
// cut with an ellipsis, while text() keeps it whole.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    ~ElidedLabel() override;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vireo
