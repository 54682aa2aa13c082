#pragma once

#include <QWidget>

#include "app/session_state.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace vireo {

class ErrorBanner;
class LocaleController;
class SessionController;
class Spinner;
class VireoButton;

// What the window shows without a working session: the pairing form, then
// the progress of pairing and of the first configuration load. One instance
// across those statuses, so what the operator typed survives a failed try;
// a session that ends (unpairing, a server that forgot the agent) brings
// back the empty form.
class PairingScreen final : public QWidget {
    Q_OBJECT

public:
    // With a locale controller the screen offers the "ES · CA" switch.
    PairingScreen(SessionController& session, LocaleController* locale, QWidget* parent = nullptr);
    ~PairingScreen() override;

    bool canSubmit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void retranslate();
    void submit();
    void clearForm();
    QWidget* buildLocaleSwitch(QWidget* parent);

    SessionController& m_session;
    LocaleController* m_locale;
    SessionStatus m_lastStatus;
    QWidget* m_form;
    QWidget* m_progress;
    QLabel* m_formTitle;
    QLabel* m_formText;
    ErrorBanner* m_error;
    QLabel* m_addressLabel;
    QLabel* m_codeLabel;
    QLabel* m_nameLabel;
    QLineEdit* m_address;
    QLineEdit* m_code;
    QLineEdit* m_name;
    VireoButton* m_submit;
    Spinner* m_spinner;
    QLabel* m_successMark;
    QLabel* m_progressTitle;
    QLabel* m_progressText;
    QToolButton* m_spanish = nullptr;
    QToolButton* m_catalan = nullptr;
};

}  // namespace vireo
