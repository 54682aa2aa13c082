#pragma once

#include <QWidget>

class QLabel;

namespace vireo {

// Stands for a screen that is not built yet: it names the screen, nothing more.
class PlaceholderScreen final : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderScreen(QWidget* parent = nullptr);
    ~PlaceholderScreen() override;
    void setName(const QString& name);

private:
    QLabel* m_name;
};

}  // namespace vireo
