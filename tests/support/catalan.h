#pragma once

#include <QCoreApplication>
#include <QTranslator>

namespace vireo::test {

// Installs the built-in Catalan texts for the life of the object.
class Catalan {
public:
    Catalan() { m_loaded = m_translator.load(QStringLiteral(":/i18n/vireo_ca.qm")) && QCoreApplication::installTranslator(&m_translator); }
    ~Catalan() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

}  // namespace vireo::test
