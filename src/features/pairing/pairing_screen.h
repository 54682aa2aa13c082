#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QFrame;

namespace vireo {

class SessionController;
class VireoButton;

// What the window shows without a working session: the pairing form, then
// the progress of pairing and of the first configuration load. One instance
// across those statuses, so what the operator typed survives a failed try.
class PairingScreen final : public QWidget {
    Q_OBJECT

public:
    explicit PairingScreen(SessionController& session, QWidget* parent = nullptr);
    ~PairingScreen() override;

    bool canSubmit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void submit();
    void showForm(bool form);

    SessionController& m_session;
    QWidget* m_form;
    QWidget* m_progress;
    QFrame* m_errorBox;
    QLabel* m_subtitle;
    QLabel* m_formTitle;
    QLabel* m_formText;
    QLabel* m_error;
    QLabel* m_addressLabel;
    QLabel* m_codeLabel;
    QLabel* m_nameLabel;
    QLineEdit* m_address;
    QLineEdit* m_code;
    QLineEdit* m_name;
    VireoButton* m_submit;
    QLabel* m_progressIcon;
    QLabel* m_progressTitle;
    QLabel* m_progressText;
};

}  // namespace vireo
