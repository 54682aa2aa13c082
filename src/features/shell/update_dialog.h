#pragma once


#include "app/update_controller.h"
#include "widgets/kit_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vireo {

class ErrorBanner;
class VireoButton;

// Offers the update the controller found and follows its installation,
// drawn from the update state alone. A mandatory update cannot be closed.
class UpdateDialog final : public KitDialog {
    Q_OBJECT

public:
    explicit UpdateDialog(UpdateController& controller, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    static QString errorText(UpdateInstallError error);
    // Progress clamped to 0–1, as a whole percentage.
    static QString percentText(double progress);

public Q_SLOTS:
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    bool mandatory() const;

    UpdateController& m_controller;
    QLabel* m_notes;
    ErrorBanner* m_error;
    QProgressBar* m_progress;
    QLabel* m_percent;
    QPushButton* m_later;
    VireoButton* m_install;
};

}  // namespace vireo
