#pragma once

#include <QString>

// The trash of a volume other than the home's, by the freedesktop rules, for the user alone.

// The user's trash folder on the volume whose top folder is topDir: $topdir/.Trash/$uid
// when $topdir/.Trash is a real sticky folder and $uid in it is the user's own real folder;
// else $topdir/.Trash-$uid when it is the user's own real folder of mode 0700. Either is
// made when missing. Throws PlatformError with the reason when neither can be used.
QString volumeTrashFolder(const QString &topDir);

// Moves path, which lies on the volume of topDir, into that volume's trash folder of the
// user (its info file first, then the item into files/), and gives where it landed.
// Throws PlatformError with the reason; the item is then where it was.
QString moveToVolumeTrash(const QString &path, const QString &topDir);
