#pragma once

#include <QString>

// Sets the icon GNOME's file manager shows for folder (GIO's metadata::custom-icon) to the
// image file at iconPath. False when it could not be set: no session bus, no metadata
// daemon, or no such folder. Never asks for a bus to be started.
bool setFolderCustomIcon(const QString &folder, const QString &iconPath);
