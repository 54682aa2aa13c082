#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class QTranslator;

namespace vireo {

class LocaleStore;

// The interface language, "es" (default) or "ca". Changing it installs the
// agent's and Qt's own texts for that language at once; every visible widget
// retranslates on the LanguageChange event that follows.
class LocaleController final : public QObject {
    Q_OBJECT

public:
    // Starts reading the stored choice at once (nothing waits for it).
    explicit LocaleController(LocaleStore& store, QObject* parent = nullptr);
    ~LocaleController() override;

    const QString& state() const { return m_locale; }
    // Whether the stored choice has been read (and applied); `loaded` says
    // when. A command run with no window waits for it before it prints.
    bool isLoaded() const { return m_loaded; }
    static bool isSupported(const QString& code);

    // Applies "es" or "ca" at once, then stores it; any other code is ignored.
    QCoro::Task<void> setLocale(QString code);

Q_SIGNALS:
    void stateChanged();
    void loaded();

private:
    QCoro::Task<void> load();
    void apply(const QString& code);

    LocaleStore& m_store;
    QString m_locale = QStringLiteral("es");
    bool m_loaded = false;
    std::unique_ptr<QTranslator> m_appTexts;
    std::unique_ptr<QTranslator> m_qtTexts;
};

}  // namespace vireo
