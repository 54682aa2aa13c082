#pragma once

#include <QWidget>

#include <filesystem>

#include "core/platform/autostart.h"

class QLabel;

namespace vireo {

class AppLogger;
class VireoSwitch;

// Whether logging in to this computer starts the agent, in the notification
// area without its window. A change applies at once; the switch shows what
// the system's entry says, read back after every change.
class StartAtLoginCard final : public QWidget {
    Q_OBJECT

public:
    // `program` is what the entry starts: this running program unless given.
    StartAtLoginCard(AppLogger& logger, AutostartPlaces places, QWidget* parent = nullptr,
                     std::filesystem::path program = {});
    ~StartAtLoginCard() override;

    // Turns starting at login on or off; a failure is shown, never raised.
    void change(bool enabled);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void readBack();

    AppLogger& m_logger;
    AutostartPlaces m_places;
    std::filesystem::path m_program;
    QLabel* m_label;
    QLabel* m_note;
    VireoSwitch* m_switch;
};

}  // namespace vireo
