#pragma once

#include <QFrame>

namespace vireo {

// A 1-px line between groups, on a light surface or on the dark chrome.
class Divider final : public QFrame {
    Q_OBJECT

public:
    enum class Tone { light, dark };
    explicit Divider(Tone tone = Tone::light, QWidget* parent = nullptr);
    ~Divider() override;
};

}  // namespace vireo
