#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "core/models/drafts.h"

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace vireo {

class TemplateTextField;
class VireoButton;
class VireoChip;

// The card in which the operator edits a ticket template: its name, document
// type, paper width and the two header and two footer lines. It reports each
// change as the draft shown with that one value changed; the screen holds the
// draft and hands it back with showDraft so that the chips follow it.
class TemplateFormCard final : public QWidget {
    Q_OBJECT

public:
    explicit TemplateFormCard(QWidget* parent = nullptr);
    ~TemplateFormCard() override;

    // Selects the draft's chips; with fillTexts, the five text fields also
    // take the draft's texts (an absent line as empty text).
    void showDraft(const TemplateDraft& draft, bool fillTexts);
    // Checks the name, shows its message, and answers whether it passed.
    bool validateAll();
    void setSaving(bool saving);
    // The two chip groups stand one above the other when compact.
    void setCompact(bool compact);

    QLineEdit* nameEdit() const { return m_name; }
    TemplateTextField* header1() const { return m_header1; }
    TemplateTextField* header2() const { return m_header2; }
    TemplateTextField* footer1() const { return m_footer1; }
    TemplateTextField* footer2() const { return m_footer2; }
    VireoButton* saveButton() const { return m_save; }

Q_SIGNALS:
    void changed(const vireo::TemplateDraft& draft);
    void saveRequested();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ChipBinding {
        VireoChip* chip = nullptr;
        std::function<bool(const TemplateDraft&)> holds = {};
    };
    QWidget* chipGroup(QLabel* label, const std::vector<VireoChip*>& chips);
    VireoChip* chip(const QString& name, std::function<bool(const TemplateDraft&)> holds,
                    std::function<void(TemplateDraft&)> apply);
    // Emits the draft shown with `edit` applied.
    void emitEdited(const std::function<void(TemplateDraft&)>& edit);
    void checkName();
    void retranslate();
    void placeGroups();

    TemplateDraft m_shown;
    bool m_saving = false;
    bool m_nameTouched = false;
    bool m_compact = false;
    QBoxLayout* m_groups;
    QWidget* m_typeGroup;
    QWidget* m_mediaGroup;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QLabel* m_typeLabel;
    QLabel* m_mediaLabel;
    VireoChip* m_ticket;
    VireoChip* m_receipt;
    std::vector<ChipBinding> m_chips;
    TemplateTextField* m_header1;
    TemplateTextField* m_header2;
    TemplateTextField* m_footer1;
    TemplateTextField* m_footer2;
    VireoButton* m_save;
};

}  // namespace vireo
