#pragma once

#include <QWidget>

class QLabel;

namespace vireo {

class StatusDot;

// One figure of the dashboard in a card: a label of at most two lines (after
// an optional status dot), the value below it and an optional caption.
class StatCard final : public QWidget {
    Q_OBJECT

public:
    explicit StatCard(bool withDot = false, QWidget* parent = nullptr);
    ~StatCard() override;

    void setLabel(const QString& label);
    void setValue(const QString& value);
    // An empty caption hides it.
    void setCaption(const QString& caption);
    // None unless built with a dot.
    StatusDot* dot() const { return m_dot; }

private:
    QLabel* m_label;
    QLabel* m_value;
    QLabel* m_caption;
    StatusDot* m_dot = nullptr;
};

}  // namespace vireo
