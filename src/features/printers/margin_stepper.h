#pragma once

#include <QWidget>

class QLabel;

namespace vireo {
class IconButton;
}

namespace vireo::printers {

// A printer margin in dots, stepped by half a millimetre between 0 and 72 mm
// and shown in millimetres. It asks for a new value through valueRequested;
// the owner answers with setValue.
class MarginStepper final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kStep = 4;       // 0.5 mm at 8 dots per millimetre
    static constexpr qint64 kHighest = 576;  // 72 mm

    // `name` names the stepper; its buttons and value are `name` + "Minus",
    // "Plus" and "Value".
    explicit MarginStepper(const QString& name, qint64 dots, QWidget* parent = nullptr);
    ~MarginStepper() override;

    void setValue(qint64 dots);
    qint64 value() const { return m_dots; }
    // "0.5 mm": one decimal, a full stop in every language.
    static QString millimetres(qint64 dots);

Q_SIGNALS:
    void valueRequested(qint64 dots);

private:
    void step(qint64 delta);

    qint64 m_dots = -1;
    IconButton* m_minus;
    QLabel* m_box;
    IconButton* m_plus;
};

}  // namespace vireo::printers
