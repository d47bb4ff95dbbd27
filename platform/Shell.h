#pragma once

#include <QString>
#include <QStringList>

// Shell operations: the trash, and the nearest Linux form of file attributes.

// Moves a file or folder tree to the freedesktop trash. False, with a readable reason in
// detail, when the item did not end up in a trash folder; it is then where it was.
bool moveToTrash(const QString &path, QString *detail);

// Read-only for everyone (0444): the stand-in for the read-only attribute.
bool setReadOnly(const QString &path);

// The names listed in folder/.hidden, which file managers leave out of their views.
QStringList hiddenNames(const QString &folder);
// Adds names to folder/.hidden (one per line, LF), keeping the names already there.
bool addHiddenNames(const QString &folder, const QStringList &names);
