#pragma once

#include <QToolButton>

namespace vireo {

// A round-cornered button showing one glyph of the icon font, with a tooltip
// for what it does (also its accessible name). The danger tone is for
// destructive actions.
class IconButton final : public QToolButton {
    Q_OBJECT

public:
    enum class Tone { normal, danger };
    explicit IconButton(QChar glyph, Tone tone = Tone::normal, QWidget* parent = nullptr, int size = 20);
    ~IconButton() override;

protected:
    bool event(QEvent* event) override;
};

}  // namespace vireo
