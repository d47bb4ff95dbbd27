#include "common/MessageBoxes.h"

#include "common/AppIdentity.h"
#include "common/UserInterface.h"
#include "common/txStrings.h"

int MessageBoxes::plain(const QString &text, MsgStyles style) const
{
    return m_userInterface.showMessage(m_owner, {appIdentity().Title, text, QString(), style});
}

int MessageBoxes::error(const QString &text, const QString &detail, MsgStyles style) const
{
    return m_userInterface.showMessage(m_owner, {appIdentity().Title, text, detail, style});
}

QString MessageBoxes::runNotes() const
{
    if (m_runNotes.isEmpty())
        return QString();
    return QStringLiteral("\r\n\r\n") + m_runNotes.join(QStringLiteral("\r\n"));
}

QString pathMessage(const QString &path, const QString &text)
{
    return txRemoveBackslash(path) + QStringLiteral("\r\n\r\n") + text;
}

