#pragma once

#include <QString>
#include <QStringList>

class IUserInterface;

// What the user is told about a shortcut that opens nothing; each follows the file's path.
namespace ShortcutMessages {
inline const QString NoFile = QStringLiteral("Can't find this shortcut file.");
inline const QString Unreadable = QStringLiteral("Can't read this shortcut file.");
inline const QString NoLink = QStringLiteral("This shortcut has no link (URL=) to open.");
inline const QString NotWeb = QStringLiteral(
    "This shortcut's link is not a web address (http or https, with a site), so it is not "
    "opened.");
inline const QString OpenFailed = QStringLiteral("Can't open the link in your browser.");
} // namespace ShortcutMessages

// Opens the link of each Internet Shortcut file in turn in the user's default browser, for
// a double-click in a file manager. Only http and https links are opened; every other file
// gets an error box that names it. Returns the exit code: 0 when every file was opened,
// 1 otherwise.
int OpenShortcuts(const QStringList &paths, IUserInterface &ui);
