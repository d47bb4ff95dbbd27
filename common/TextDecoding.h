#pragma once

#include <QByteArray>
#include <QString>

// Text from the Windows program is in its ANSI code page, ours is UTF-8: bytes that are
// valid UTF-8 read as UTF-8, any others as Windows-1252 (the Western code page). A
// leading byte-order mark is kept as the character U+FEFF.
QString fromUtf8OrWindows1252(const QByteArray &bytes);
