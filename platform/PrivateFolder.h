#pragma once

#include <QString>

// Makes path a folder of the user's alone (mode 0700), with the folder above it of mode 0700
// too when this makes it, and the folders above those as needed. A folder there already
// must be a real folder of the user's, not a link; its mode is narrowed to 0700. False when
// it cannot be had so.
bool makePrivateFolder(const QString &path);
