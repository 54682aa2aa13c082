/*
 * Shows a list of options as chips, marks the one whose value equals the current value, and emits
 * `chosen` on a click without changing the mark itself; the owner answers with setValue().
 */
#include "features/settings/chip_choice.h"

#include "widgets/flow_layout.h"
#include "widgets/vireo_chip.h"

namespace vireo {

ChipChoice::ChipChoice(QString namePrefix, QWidget* parent) : QWidget(parent), m_namePrefix(std::move(namePrefix)) {
    auto* layout = new FlowLayout(this, 8);
    layout->setContentsMargins(0, 0, 0, 0);
}

ChipChoice::~ChipChoice() = default;

void ChipChoice::setOptions(const QList<Option>& options) {
    // With an equal count the chips are kept, so the values must be the same and in the same
    // order: names and click handlers hold those from the build.
    if (m_chips.size() == options.size()) {
        for (int i = 0; i < options.size(); ++i) m_chips[i]->setText(options[i].label);
        m_options = options;
        return;
    }
    qDeleteAll(m_chips);
    m_chips.clear();
    m_options = options;
    for (const Option& option : options) {
        auto* chip = new VireoChip(option.label, option.value == m_value, this);
        chip->setObjectName(m_namePrefix + QLatin1Char('-') + option.value);
        const QString value = option.value;
        connect(chip, &VireoChip::clicked, this, [this, value] { Q_EMIT chosen(value); });
        layout()->addWidget(chip);
        m_chips.append(chip);
    }
}

void ChipChoice::setValue(const QString& value) {
    m_value = value;
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setSelected(m_options[i].value == value);
}

}  // namespace vireo
