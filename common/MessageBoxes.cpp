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

QString pathMessage(const QString &path, const QString &text)
{
    return txRemoveBackslash(path) + QStringLiteral("\r\n\r\n") + text;
}

QString MessageBoxes::withRunNotes(const QString &text) const
{
    if (m_notes.isEmpty())
        return text;
    return text + QStringLiteral("\r\n\r\n") + m_notes.join(QStringLiteral("\r\n"));
}
