#pragma once

#include <QCoreApplication>
#include <QTranslator>

namespace vireo::test {

// Installs the built-in texts of a language for the life of the object:
// Catalan, or Spanish (the source language, whose file adds the forms of
// texts with a count). The last installed is looked up first.
class Language {
public:
    explicit Language(const char* code) {
        m_loaded = m_translator.load(QStringLiteral(":/i18n/vireo_%1.qm").arg(QLatin1String(code))) &&
                   QCoreApplication::installTranslator(&m_translator);
    }
    ~Language() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

class Catalan final : public Language {
public:
    Catalan() : Language("ca") {}
};

class Spanish final : public Language {
public:
    Spanish() : Language("es") {}
};

}  // namespace vireo::test
