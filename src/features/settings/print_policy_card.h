#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/models/drafts.h"
#include "core/models/hardware_config.h"

class QLabel;
class QVBoxLayout;

namespace vireo {

class ChipChoice;
class PrinterPicker;
class VireoSwitch;

// The centre's print policies as the settings screen edits them: the
// default printer and channel, a printer per cash register, the cash drawer
// and partial receipts, the ticket language — and beside it this computer's
// interface language. It only shows: what it is given to show(), and every
// change the operator makes comes back as the whole edited draft.
class PrintPolicyCard final : public QWidget {
    Q_OBJECT

public:
    explicit PrintPolicyCard(QWidget* parent = nullptr);
    ~PrintPolicyCard() override;

    // Draws `draft` against the centre's printers and registers.
    void show(const HardwareConfig& config, const PrintSettingsDraft& draft, const QString& interfaceLocale);
    void setCompact(bool compact);

Q_SIGNALS:
    void edited(const PrintSettingsDraft& draft);
    void interfaceLocaleChosen(const QString& code);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* sectionLabel(QVBoxLayout* column, const char* name);
    QWidget* buildPrintersCard();
    QWidget* buildDrawerCard();
    QWidget* buildLanguageCard();
    void retranslate();
    void redraw();
    void rebuildRegisterRows(const QList<CashRegister>& registers);
    void placeLanguages();
    void edit(const std::function<void(PrintSettingsDraft&)>& change);

    bool m_compact = false;
    // What was last shown.
    std::optional<HardwareConfig> m_config;
    std::optional<PrintSettingsDraft> m_draft;
    QString m_shownInterfaceLocale;
    QList<qint64> m_registerIds;

    QLabel* m_printersSection;
    QLabel* m_defaultLabel;
    QLabel* m_defaultNote;
    PrinterPicker* m_defaultPicker;
    QLabel* m_noPrinters;
    QLabel* m_channelLabel;
    ChipChoice* m_channel;
    QWidget* m_perRegister;
    QLabel* m_perRegisterLabel;
    QLabel* m_perRegisterNote;
    QLabel* m_noRegisters;
    QWidget* m_registerRows;
    QLabel* m_drawerSection;
    QLabel* m_cashLabel;
    VireoSwitch* m_cash;
    QLabel* m_cardLabel;
    VireoSwitch* m_card;
    QLabel* m_partialLabel;
    ChipChoice* m_partial;
    QLabel* m_languageSection;
    QWidget* m_languages;
    QWidget* m_ticketLanguage;
    QLabel* m_ticketLabel;
    QLabel* m_ticketNote;
    ChipChoice* m_ticketLocale;
    QWidget* m_interfaceLanguage;
    QLabel* m_interfaceLabel;
    QLabel* m_interfaceNote;
    ChipChoice* m_interfaceLocale;
};

}  // namespace vireo
