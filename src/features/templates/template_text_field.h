#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace vireo {

// A labelled header or footer line of a ticket template: two to four lines
// high (growing with the text, then scrolling), at most kMaxLength
// characters, with the count below.
class TemplateTextField final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 2000;

    explicit TemplateTextField(QWidget* parent = nullptr);
    ~TemplateTextField() override;

    void setLabel(const QString& label);
    // Replaces the text without reporting it as the operator's change.
    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* editor() const { return m_edit; }

Q_SIGNALS:
    // The operator changed the text.
    void edited(const QString& text);

private:
    void onTextChanged();
    void fitHeight();

    QLabel* m_label;
    QPlainTextEdit* m_edit;
    QLabel* m_count;
    bool m_settingText = false;
};

}  // namespace vireo
