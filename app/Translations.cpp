/*
 * Installs up to two translators for one locale and removes them on destruction, so the object
 * belongs within the lifetime of the QCoreApplication.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

ProgramTranslations::ProgramTranslations(const QLocale &locale)
{
    if (m_qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qt);
    // Built into the program (lrelease, at build time).
    if (m_own.load(locale, QStringLiteral("linkwright"), QStringLiteral("_"),
                   QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&m_own);
}

ProgramTranslations::~ProgramTranslations()
{
    // Removing a translator that was not installed, because its file did not load, has no effect.
    QCoreApplication::removeTranslator(&m_own);
    QCoreApplication::removeTranslator(&m_qt);
}
