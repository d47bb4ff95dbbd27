#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class FolderHandle;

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
// The same for name inside a folder held open: nothing there is opened through a link.
void writeShortcutFile(const FolderHandle &folder, const QString &name, const QString &url);

// Reads a key the way txWriteStringToINI finds it: the first section of that name, names
// compared without regard to case, CR LF or LF, a UTF-8 byte-order mark. The value is
// trimmed; nothing when the section or the key is missing.
std::optional<QString> iniValue(const QByteArray &data, const QString &section, const QString &key);

// The URL= of an Internet Shortcut file's [InternetShortcut] section; nothing when it has
// none. A file beyond 64 KiB is no shortcut and is refused unread, and so is a device or
// a pipe, so none can stall the caller. A missing or unreadable file throws ReadFileError.
std::optional<QString> readShortcutUrl(const QString &path);
