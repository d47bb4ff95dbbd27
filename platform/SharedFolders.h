#pragma once

#include <QString>

struct stat;

// A folder another user can plant a name in: not ours, writable by anybody, or writable by
// a group with other members (a setgid project folder).
bool isSharedFolder(const struct stat &folder);

// The first symbolic link on the way to path (path itself included) that another user made
// in a shared folder, as the system would follow it; empty when there is none. A link of
// ours or of root's is followed like a folder. The way ends where a name is missing.
QString foreignLinkOnTheWay(const QString &path);

// Throws PlatformError, as a folder at path that cannot be made, when foreignLinkOnTheWay
// finds a link.
void refuseForeignLinkOnTheWay(const QString &path);
