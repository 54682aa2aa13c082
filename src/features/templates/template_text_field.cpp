#include "features/templates/template_text_field.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "theme/theme.h"

namespace vireo {

namespace {
constexpr int kMinLines = 2;
constexpr int kMaxLines = 4;
constexpr int kInset = 8;
}  // namespace

TemplateTextField::TemplateTextField(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_edit(new QPlainTextEdit(this)), m_count(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_label->setWordWrap(true);
    typography::label().applyTo(m_label);
    layout->addWidget(m_label);
    m_edit->setTabChangesFocus(true);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inset is the document's margin, so that the height of n lines is
    // known without asking the style sheet.
    m_edit->document()->setDocumentMargin(kInset);
    typography::body(14).applyTo(m_edit);
    layout->addWidget(m_edit);
    m_count->setAlignment(Qt::AlignRight);
    typography::body(11.5, 400, colors::textMuted).applyTo(m_count);
    layout->addWidget(m_count);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &TemplateTextField::onTextChanged);
    connect(m_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &TemplateTextField::fitHeight);
    m_count->setText(QStringLiteral("0/%1").arg(kMaxLength));
    fitHeight();
}

TemplateTextField::~TemplateTextField() = default;

void TemplateTextField::setLabel(const QString& label) {
    m_label->setText(label);
    m_edit->setAccessibleName(label);  // a text box has no buddy label to be named by
}

void TemplateTextField::setText(const QString& text) {
    if (text == m_edit->toPlainText()) return;
    m_settingText = true;
    m_edit->setPlainText(text.left(kMaxLength));
    m_settingText = false;
}

QString TemplateTextField::text() const { return m_edit->toPlainText(); }

void TemplateTextField::onTextChanged() {
    QString text = m_edit->toPlainText();
    if (text.size() > kMaxLength) {
        // Typed or pasted past the limit: what fits stays, the rest is dropped.
        const int cursor = std::min(m_edit->textCursor().position(), kMaxLength);
        text.truncate(kMaxLength);
        const QSignalBlocker quiet(m_edit);
        m_edit->setPlainText(text);
        QTextCursor at = m_edit->textCursor();
        at.setPosition(cursor);
        m_edit->setTextCursor(at);
    }
    m_count->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
    if (!m_settingText) Q_EMIT edited(text);
}

void TemplateTextField::fitHeight() {
    // A plain-text layout measures its height in lines as laid out at the
    // current width, wrapped lines included.
    const int lines = static_cast<int>(m_edit->document()->documentLayout()->documentSize().height());
    const int shown = std::clamp(lines, kMinLines, kMaxLines);
    const int lineHeight = m_edit->fontMetrics().lineSpacing();
    m_edit->setFixedHeight(shown * lineHeight + 2 * kInset + 2 * m_edit->frameWidth() + 2);
}

}  // namespace vireo
