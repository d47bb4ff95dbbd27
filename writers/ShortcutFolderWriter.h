#pragma once

#include "links/CLinkGroup.h"
#include "platform/FolderHandle.h"

#include <QString>
#include <QStringList>
#include <functional>

class MessageBoxes;

// The folder output of Create: folder name inside createFolderIn, one folder per blog
// group, one Internet Shortcut file per link, then the folder icon and the offer to open
// it. Talks to the user itself. True when the folder was written whole (whether or not it
// was opened). A failing shortcut write throws PlatformError to the caller.
// The folder is made under a hidden partial name beside its place (partialFolderName) and
// renamed into place only when whole; an old folder there goes to the trash just before.
// A stop (shouldStop, asked between the files and before the swap), a failure or a kill
// before the swap leaves the old folder as it was; the partial one is removed, and so are
// those a killed run left, at the next write of the same folder.
bool WriteShortcutFolder(const CLinkGroup &root, const QString &createFolderIn,
                         const QString &folderName, const MessageBoxes &boxes,
                         const std::function<bool()> &shouldStop = {});

// ".NAME.<random>.partial": the hidden name a new folder NAME is written under.
QString partialFolderName(const QString &topName);
// True when name is one partialFolderName gives for topName.
bool isPartialFolderName(const QString &name, const QString &topName);

// Creates path as a new folder (with every missing level above it) and holds it open,
// asking Retry/Cancel on failure (about shownPath, when given); a name that is taken
// already fails. Not open when the user gives up.
FolderHandle CreateTopFolder(const QString &path, const MessageBoxes &boxes,
                             const QString &shownPath = {});

// Creates the group's folder (one level) in parentPath and fills it. When the folder
// cannot be made, or its name is not usableGroupFolderName against takenNames, the user is
// asked for another name; false when the user gives up. withIcon tells whether the folder
// shows the blog's picture.
bool CreateGroupFolder(const CLinkGroup &group, const FolderHandle &parent,
                       const MessageBoxes &boxes, const QStringList &takenNames = {},
                       QString *madeName = nullptr, bool *withIcon = nullptr);

// One Internet Shortcut file per link of the group, named after its title.
void WriteShortcutFiles(const CLinkGroup &group, const FolderHandle &folder);

// Removes path; recycleBin sends it to the trash instead of deleting it. True when path may
// be taken as gone (always with ignoreFailure). A failure offers Retry/Cancel.
bool DeleteFolder(const QString &path, bool ignoreFailure, bool recycleBin,
                  const MessageBoxes &boxes);

// A blog title made fit for a folder name: < > : " / \ | * ?, controls (a tab, a line
// break) and text-direction controls each become "-"; trailing dots and blanks go (a name of
// nothing else is "-"), and a Windows device name (CON, COM1, …) gets a "-" after it.
QString groupFolderName(const QString &title);

// True when path lies strictly below folder: the folder itself, anything outside it and
// empty texts are not. Compares cleaned absolute paths; symlinks are not followed.
bool liesStrictlyInside(const QString &path, const QString &folder);

// True when folderName makes a top folder strictly inside createFolderIn; otherwise tells
// the user with an error box and returns false.
bool checkFolderName(const QString &createFolderIn, const QString &folderName,
                     const MessageBoxes &boxes);

// The names of the files the writer puts into the top folder: the root's shortcut files,
// the icon file, Desktop.INI and .hidden.
QStringList topFolderFileNames(const CLinkGroup &root);

// True when name can be one folder level beside takenNames: not empty, not "." or "..",
// no separator, none of what groupFolderName takes out, no device name, and none of
// takenNames in any case (a copy may end up on Windows).
bool usableGroupFolderName(const QString &name, const QStringList &takenNames);
