#pragma once

#include <QString>

class QUrl;

// Shell operations: the trash, and the nearest Linux form of file attributes.

// Moves a file or folder tree to the freedesktop trash. Throws PlatformError with a
// readable reason when the item did not end up in a trash folder; it is then where it was.
void moveToTrash(const QString &path);

// Deletes a file, or a folder with everything in it, for good. Throws PlatformError.
void deleteTree(const QString &path);

// Read-only for everyone (0444): the stand-in for the read-only attribute. Throws
// PlatformError when the mode cannot be set.
void setReadOnly(const QString &path);

// Hands a web address to the desktop's own opener (xdg-open), which starts the user's
// default browser, and does not wait for it. For where Qt's platform cannot open URLs
// (offscreen, no display). False when xdg-open cannot be started.
bool openWithDesktop(const QUrl &url);

// Runs xdg-open on url and judges it by how it ended: true when it ended with status 0, or
// still runs after waitMs (it then waits on the program it started). Qt's own "open" calls
// every start of xdg-open a success, even one that finds no program.
bool runDesktopOpener(const QUrl &url, int waitMs = 3000);

// Opens an output as the desktop opens it: a folder in the file manager
// (org.freedesktop.FileManager1.ShowFolders on the session bus, within a bound, else
// runDesktopOpener on the folder), a file with runDesktopOpener. False when nothing worked.
bool openInDesktop(const QString &path);
