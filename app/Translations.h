#pragma once

#include <QTranslator>

class QLocale;

// The user's language for as long as it lives: Qt's own texts (standard buttons, the file
// picker) from Qt's translations, and the program's. Without a translation for the language
// the texts stay English.
class ProgramTranslations
{
public:
    explicit ProgramTranslations(const QLocale &locale);
    ~ProgramTranslations();
    ProgramTranslations(const ProgramTranslations &) = delete;
    ProgramTranslations &operator=(const ProgramTranslations &) = delete;

private:
    QTranslator m_qt;
    QTranslator m_own;
};
