#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Replaces the file at path with data as one step: the bytes go into a new file beside
// it, every write is checked and the data is on the disk before the new file is renamed
// over the name, so a crash, a full disk or a size limit leaves the old file whole. A
// symlink in a folder of the user's is followed; in a folder another user can write
// (/tmp, a 0777 folder, a group's project folder, another user's folder) a symlink or
// another user's file at path is refused. A read-only target is refused
// rather than replaced, and so is one that is not a regular file (a device, a FIFO). ownerOnly
// gives the file mode 0600; otherwise an existing file keeps its mode. Throws PlatformError with a
// readable detail.
void writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly);

// Hands over the file's bytes piece by piece, in order, to put.
using FileBytes = std::function<void(const std::function<void(const char *, qsizetype)> &put)>;

// The same with the bytes made while they are written, so a large file needs no copy of
// itself in memory. beforeReplace runs once the bytes are on the disk and before the file
// takes the name; whatever it throws (or the bytes throw) leaves the old file and no copy.
// The new file has no name until it is whole where the file system allows (O_TMPFILE);
// elsewhere it is a hidden ".NAME.<random>.tmp", and such copies that a killed writer of
// ours left are removed by the next write of the same target.
void writeFileAtomically(const QString &path, const FileBytes &bytes, bool ownerOnly,
                         const std::function<void()> &beforeReplace = {});

// The same for name inside the open folder descriptor: a symlink or another user's file at
// name is always refused.
void replaceFileInFolder(int folder, const QString &path, const QByteArray &name,
                         const QByteArray &data);

// Renames from to to inside the open folder descriptor, never over anything that has the
// name to (renameat2 with RENAME_NOREPLACE). False with errno set otherwise.
bool renameWithoutReplacing(int folder, const QByteArray &from, const QByteArray &to);
