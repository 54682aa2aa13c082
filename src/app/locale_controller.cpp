#include "app/locale_controller.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/storage/locale_store.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

QCoro::Task<std::optional<QString>> storedLocale(LocaleStore& store) {
    try {
        co_return co_await store.read();
    } catch (...) {
        // A store that cannot be read leaves the interface in Spanish.
    }
    co_return std::nullopt;
}

}  // namespace

LocaleController::LocaleController(LocaleStore& store, QObject* parent) : QObject(parent), m_store(store) {
    apply(m_locale);
    spawn(load(), QStringLiteral("LocaleController.load"));
}

LocaleController::~LocaleController() {
    if (m_appTexts) QCoreApplication::removeTranslator(m_appTexts.get());
    if (m_qtTexts) QCoreApplication::removeTranslator(m_qtTexts.get());
}

bool LocaleController::isSupported(const QString& code) {
    // Only the language counts: "ca_ES" is Catalan.
    const QString language = code.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return language == QLatin1String("es") || language == QLatin1String("ca");
}

QCoro::Task<void> LocaleController::load() {
    return finishFor(this, storedLocale(m_store), [this](const std::optional<QString>& stored) {
        if (stored && (*stored == QLatin1String("es") || *stored == QLatin1String("ca"))) apply(*stored);
        m_loaded = true;
        Q_EMIT loaded();
    });
}

QCoro::Task<void> LocaleController::setLocale(QString code) {
    if (code != QLatin1String("es") && code != QLatin1String("ca")) co_return;
    apply(code);
    co_await m_store.save(code);
}

void LocaleController::apply(const QString& code) {
    if (m_appTexts) QCoreApplication::removeTranslator(m_appTexts.get());
    if (m_qtTexts) QCoreApplication::removeTranslator(m_qtTexts.get());
    m_appTexts = std::make_unique<QTranslator>();
    m_qtTexts = std::make_unique<QTranslator>();
    // Spanish is the source language of the agent's texts (its file adds the
    // singular and plural of the texts with a count); Catalan comes from the
    // translation built into the program. Qt's dialogs follow either way.
    if (m_appTexts->load(QStringLiteral(":/i18n/vireo_%1.qm").arg(code))) {
        QCoreApplication::installTranslator(m_appTexts.get());
    }
    if (m_qtTexts->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(m_qtTexts.get());
    }
    QLocale::setDefault(QLocale(code));
    m_locale = code;
    Q_EMIT stateChanged();
}

}  // namespace vireo
