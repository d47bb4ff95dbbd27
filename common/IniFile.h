#pragma once

#include <QByteArray>
#include <QString>

// Our own INI writer, in the way Windows' profile functions treat a file: section and key
// names compare without regard to case, every line we do not touch stays byte for byte,
// new lines end with CR LF and text is UTF-8. CR, LF and NUL in a section, key or value
// become spaces, so no value can forge a further key. flags is kept for the callers' form
// and is not used. A failure throws PlatformError.
void txWriteStringToINI(const QString &section, const QString &key, const QString &value,
                        const QString &filePath, int flags = 0);

// The four lines of a fresh Internet Shortcut file: [Default] BaseURL and
// [InternetShortcut] URL, both with url.
QByteArray shortcutFileBytes(const QString &url);

// Sets both keys of an Internet Shortcut file. A new file is written once with its four
// lines; an existing one (the same link title twice in a folder) gets the two key writes.
// A failure throws PlatformError.
void writeShortcutFile(const QString &path, const QString &url);
