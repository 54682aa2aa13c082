/*
 * Builds the template form and turns the operator's edits into changed signals. Text fields and
 * chips all end in emitEdited, which copies the draft last given to showDraft, alters one value
 * and emits the copy; the stored draft stays as it was. The receiver therefore has to hand the new
 * draft back through showDraft before the next edit, or that edit starts from old values and drops
 * the previous one. Captions are created empty and filled by retranslate, which also runs on a
 * language change and when saving starts or ends.
 */
#include "features/templates/template_form_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/templates/template_text_field.h"
#include "theme/theme.h"
#include "widgets/scroll_page.h"
#include "widgets/divider.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_chip.h"

namespace vireo {

namespace {

// Used for the card's padding and again in placeGroups to work out the room inside it, so both
// must share this value.
constexpr int kCardPadding = 22;

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* caption(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    typography::label().applyTo(label);
    return label;
}

// Two fields side by side with equal widths.
QWidget* pair(QWidget* first, QWidget* second, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    first->setParent(row);
    second->setParent(row);
    layout->addWidget(first, 1, Qt::AlignTop);
    layout->addWidget(second, 1, Qt::AlignTop);
    return row;
}

}  // namespace

TemplateFormCard::TemplateFormCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("templateForm"));
    auto* outer = column(this, 0);
    auto* card = new VireoCard(this, kCardPadding);
    outer->addWidget(card);
    QVBoxLayout* form = card->body();
    form->setSpacing(16);

    auto* nameBox = new QWidget(card);
    auto* nameColumn = column(nameBox, 6);
    m_nameLabel = caption(nameBox);
    nameColumn->addWidget(m_nameLabel);
    m_name = new QLineEdit(nameBox);
    m_name->setObjectName(QStringLiteral("templateName"));
    m_nameLabel->setBuddy(m_name);  // names the field for a screen reader
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        // The save button is disabled during a save, but Enter in this field is not, so it needs
        // its own check.
        if (!m_saving) Q_EMIT saveRequested();
    });
    nameColumn->addWidget(m_name);
    m_nameError = new QLabel(nameBox);
    m_nameError->setObjectName(QStringLiteral("templateNameError"));
    m_nameError->setWordWrap(true);
    typography::body(12, 400, colors::danger).applyTo(m_nameError);
    // Hidden explicitly, because validateAll reads isHidden as the sign that the name passed.
    m_nameError->hide();
    nameColumn->addWidget(m_nameError);
    form->addWidget(nameBox);
    // textEdited fires only for the operator's typing, not for setText, so showDraft can fill the
    // name without marking it touched or emitting changed.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Set before checkName, which does nothing until the name has been touched.
        m_nameTouched = true;
        checkName();
        emitEdited([&text](TemplateDraft& d) { d.name = text; });
    });

    auto* groups = new QWidget(card);
    m_groups = new QBoxLayout(QBoxLayout::LeftToRight, groups);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(14);
    m_typeLabel = caption(groups);
    m_ticket = chip(QStringLiteral("chip-document-ticket"),
                    [](const TemplateDraft& d) { return d.documentType == TemplateDocumentType::ticket; },
                    [](TemplateDraft& d) { d.documentType = TemplateDocumentType::ticket; });
    m_receipt = chip(QStringLiteral("chip-document-receipt"),
                     [](const TemplateDraft& d) { return d.documentType == TemplateDocumentType::receipt; },
                     [](TemplateDraft& d) { d.documentType = TemplateDocumentType::receipt; });
    m_typeGroup = chipGroup(m_typeLabel, {m_ticket, m_receipt});
    m_groups->addWidget(m_typeGroup, 1);
    m_mediaLabel = caption(groups);
    std::vector<VireoChip*> widths;
    // Each pair holds the draft's value and the number for the chip's name and text: 58 yields
    // chip-media-58 and "58 mm".
    for (const auto& [media, mm] : {std::pair{TemplateMedia::thermal50, 50}, std::pair{TemplateMedia::thermal58, 58},
                                    std::pair{TemplateMedia::thermal80, 80}}) {
        VireoChip* width = chip(QStringLiteral("chip-media-%1").arg(mm),
                                [media](const TemplateDraft& d) { return d.media == media; },
                                [media](TemplateDraft& d) { d.media = media; });
        width->setText(QStringLiteral("%1 mm").arg(mm));  // l10n: a measure, the same in both
        widths.push_back(width);
    }
    m_mediaGroup = chipGroup(m_mediaLabel, widths);
    m_groups->addWidget(m_mediaGroup, 1);
    form->addWidget(groups);

    form->addWidget(new Divider(Divider::Tone::light, card));

    // Fills the given member with a new field and connects it. `change` is copied into the
    // connection because it is called long after this lambda has returned.
    auto line = [this](TemplateTextField*& field, const QString& name, auto change) {
        field = new TemplateTextField(this);
        field->setObjectName(name);
        connect(field, &TemplateTextField::edited, this, [this, change](const QString& text) {
            emitEdited([&](TemplateDraft& d) { change(d, text); });
        });
    };
    line(m_header1, QStringLiteral("templateHeader1"),
         [](TemplateDraft& d, const QString& t) { d.header1 = t; });
    line(m_header2, QStringLiteral("templateHeader2"),
         [](TemplateDraft& d, const QString& t) { d.header2 = t; });
    line(m_footer1, QStringLiteral("templateFooter1"),
         [](TemplateDraft& d, const QString& t) { d.footer1 = t; });
    line(m_footer2, QStringLiteral("templateFooter2"),
         [](TemplateDraft& d, const QString& t) { d.footer2 = t; });
    form->addWidget(pair(m_header1, m_header2, card));
    form->addWidget(pair(m_footer1, m_footer2, card));

    m_save = new VireoButton(QString(), VireoButton::Variant::primary, {}, card);
    m_save->setObjectName(QStringLiteral("templateSave"));
    m_save->setAction([this] { Q_EMIT saveRequested(); });
    form->addWidget(m_save);

    // Has to come after the widgets are made: it sets their texts through member pointers that are
    // unset until then.
    retranslate();
}

TemplateFormCard::~TemplateFormCard() = default;

// The click handler keeps its own copies of both functions; `holds` is moved into m_chips only
// afterwards, for showDraft to select by. Moving it first would leave the handler with an empty
// function.
VireoChip* TemplateFormCard::chip(const QString& name, std::function<bool(const TemplateDraft&)> holds,
                                  std::function<void(TemplateDraft&)> apply) {
    auto* tile = new VireoChip(QString(), false, this);
    tile->setObjectName(name);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tile, &VireoChip::clicked, this, [this, holds, apply] {
        // Choosing what the draft already holds changes nothing.
        if (!holds(m_shown)) emitEdited(apply);
    });
    m_chips.push_back({tile, std::move(holds)});
    return tile;
}

// Calls `edit` before returning, so callers may capture their text by reference. With 58 mm shown,
// choosing 80 mm emits a draft with 80 while m_shown still says 58.
void TemplateFormCard::emitEdited(const std::function<void(TemplateDraft&)>& edit) {
    TemplateDraft edited = m_shown;
    edit(edited);
    Q_EMIT changed(edited);
}

QWidget* TemplateFormCard::chipGroup(QLabel* label, const std::vector<VireoChip*>& chips) {
    auto* group = new QWidget(this);
    auto* layout = column(group, 6);
    label->setParent(group);
    layout->addWidget(label);
    auto* row = new QWidget(group);
    auto* tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    for (VireoChip* tile : chips) {
        tile->setParent(row);
        tiles->addWidget(tile, 1);
    }
    layout->addWidget(row);
    return group;
}

// The chips follow the draft on each call. Texts are filled only on request, since setting a line
// edit's text moves its cursor to the end.
void TemplateFormCard::showDraft(const TemplateDraft& draft, bool fillTexts) {
    m_shown = draft;
    for (const ChipBinding& binding : m_chips) binding.chip->setSelected(binding.holds(draft));
    if (!fillTexts) return;
    if (m_name->text() != draft.name) m_name->setText(draft.name);
    m_header1->setText(draft.header1.value_or(QString()));
    m_header2->setText(draft.header2.value_or(QString()));
    m_footer1->setText(draft.footer1.value_or(QString()));
    m_footer2->setText(draft.footer2.value_or(QString()));
}

// Counts the name as touched even if nobody typed in it, so a blank new name is reported too.
// isHidden tells whether the message itself was hidden, whatever the state of its parents;
// isVisible would depend on them.
bool TemplateFormCard::validateAll() {
    m_nameTouched = true;
    checkName();
    if (m_nameError->isHidden()) return true;
    revealAndFocus(m_name);  // the operator is taken to what stops the save
    return false;
}

void TemplateFormCard::checkName() {
    if (!m_nameTouched) return;
    const bool blank = m_name->text().trimmed().isEmpty();
    m_nameError->setText(tr("Este campo es obligatorio."));
    m_nameError->setVisible(blank);
}

// m_saving has to be set before retranslate, which picks the button's text from it.
void TemplateFormCard::setSaving(bool saving) {
    m_saving = saving;
    m_save->setEnabled(!saving);
    retranslate();
}

void TemplateFormCard::setCompact(bool compact) {
    m_compact = compact;
    placeGroups();
}

void TemplateFormCard::placeGroups() {
    // Side by side only where both fit: a card narrower than its chips would
    // push the preview out of the window.
    const int needed = m_typeGroup->minimumSizeHint().width() + m_mediaGroup->minimumSizeHint().width() +
                       m_groups->spacing();
    // At a width of 400 this is 400 - 44 - 2 = 354: groups needing 360 are stacked, groups needing
    // 350 stand side by side. With zero or less, only the compact flag decides.
    const int available = width() - 2 * kCardPadding - 2;
    const bool stacked = m_compact || (available > 0 && available < needed);
    m_groups->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void TemplateFormCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeGroups();
}

void TemplateFormCard::retranslate() {
    m_nameLabel->setText(tr("Nombre de la plantilla"));
    m_typeLabel->setText(tr("Tipo de documento"));
    m_mediaLabel->setText(tr("Ancho de papel"));
    m_ticket->setText(tr("Ticket"));
    m_receipt->setText(tr("Resguardo"));
    m_header1->setLabel(tr("Cabecera 1 (negrita)"));
    m_header2->setLabel(tr("Cabecera 2"));
    m_footer1->setLabel(tr("Pie 1"));
    m_footer2->setLabel(tr("Pie 2 (negrita)"));
    m_save->setText(m_saving ? tr("Guardando…") : tr("Guardar plantilla"));
    if (m_nameError->isVisible()) m_nameError->setText(tr("Este campo es obligatorio."));
}

void TemplateFormCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
