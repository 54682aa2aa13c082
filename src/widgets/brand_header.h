#pragma once

#include <QWidget>

class QLabel;

namespace vireo {

// The brand block: the logo beside "VIREO" over the small capitals of the
// agent's subtitle, on a light card or on the dark chrome. Retranslates
// itself.
class BrandHeader final : public QWidget {
    Q_OBJECT

public:
    enum class Tone { light, dark };
    explicit BrandHeader(Tone tone = Tone::light, QWidget* parent = nullptr);
    ~BrandHeader() override;


protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_subtitle;
};

}  // namespace vireo
