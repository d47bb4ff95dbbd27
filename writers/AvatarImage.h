#pragma once

#include <QByteArray>

// A blog's picture as the outputs show it.
inline constexpr int kAvatarIconSize = 32;
inline constexpr int kMaxAvatarPixels = 1024; // in either direction, before it is decoded

// The picture in bytes as a kAvatarIconSize square PNG, or empty: decoded by Qt's PNG, JPEG
// or GIF reader alone, the one its first bytes name, and only when it is at most
// kMaxAvatarPixels each way.
QByteArray avatarIcon(const QByteArray &bytes);
