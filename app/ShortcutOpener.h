#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class IUserInterface;

// What the user is told about a shortcut that opens nothing; each follows the file's path.
namespace ShortcutMessages {
inline QString NoFile()
{
    return QCoreApplication::translate("ShortcutMessages", "Can't find this shortcut file.");
}
inline QString Unreadable()
{
    return QCoreApplication::translate("ShortcutMessages", "Can't read this shortcut file.");
}
inline QString NoLink()
{
    return QCoreApplication::translate("ShortcutMessages",
                                       "This shortcut has no link (URL=) to open.");
}
inline QString NotWeb()
{
    return QCoreApplication::translate(
        "ShortcutMessages",
        "This shortcut's link is not a web address (http or https, with a site), so it is not "
        "opened.");
}
inline QString OpenFailed()
{
    return QCoreApplication::translate("ShortcutMessages", "Can't open the link in your browser.");
}
} // namespace ShortcutMessages

// Opens the link of each Internet Shortcut file in turn in the user's default browser, for
// a double-click in a file manager. Only http and https links are opened; every other file
// gets an error box that names it. Returns the exit code: 0 when every file was opened,
// 1 otherwise.
int OpenShortcuts(const QStringList &paths, IUserInterface &ui);
