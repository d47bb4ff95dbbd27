#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QString>

// Why a read failed, for a caller that treats the cases apart; the detail is for the user.
class ReadFileError : public PlatformError
{
public:
    enum class Kind { Missing, Folder, NotRegular, NotOwn, TooLarge, Failed };
    ReadFileError(Kind kind, const QString &detail) : PlatformError(detail), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The whole of a regular file of at most maxBytes. A folder, a device or a pipe is refused
// without waiting on it, and so is a larger file, without reading it. Throws ReadFileError.
QByteArray readFile(const QString &path, qint64 maxBytes);

// The same for a file whose contents steer what the program does (a link set): in a folder
// another user can write, a symbolic link or another user's file is refused, as a bookmark
// target there is. A folder of root's that only root may write counts as the user's own.
QByteArray readOwnFile(const QString &path, qint64 maxBytes);
