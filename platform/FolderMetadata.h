#pragma once

#include <QString>

// Sets the icon GNOME's file manager shows for folder (GIO's metadata::custom-icon) to the
// image file at iconPath. False when it could not be set: no session bus, no metadata
// daemon, or no such folder. Never asks for a bus to be started.
bool setFolderCustomIcon(const QString &folder, const QString &iconPath);

// GIO keeps the icon by path, and the trash's plain rename leaves it behind, naming an
// icon that is gone. take reads folder's icon and clears it, while the folder is still
// there; give sets it on the folder's new place, pointing into it when the icon was inside
// from. Both do nothing without a session bus.
QByteArray takeFolderCustomIcon(const QString &folder);
void giveFolderCustomIcon(const QString &from, const QString &to, const QByteArray &uri);
