#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;

namespace vireo {

class UpdateController;
class VireoButton;
class VireoCardHeader;

// The operator's own look for a newer version. A finding is published by the
// update controller, and the window's update dialog follows from there; the
// card says when there is nothing new or the check failed, and what became
// of the update the previous run started.
class UpdateCheckCard final : public QWidget {
    Q_OBJECT

public:
    explicit UpdateCheckCard(UpdateController& updates, QWidget* parent = nullptr);
    ~UpdateCheckCard() override;

    bool isChecking() const { return m_checking; }
    QCoro::Task<void> check();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    UpdateController& m_updates;
    bool m_checking = false;
    VireoCardHeader* m_header;
    VireoButton* m_check;
    QLabel* m_lastUpdate;
};

}  // namespace vireo
