/*
 * Reads a whole regular file into memory up to a size bound, and reports failures as a
 * ReadFileError whose kind tells them apart. Both entry points open the file and hand its
 * descriptor to readOpened, which checks type, owner and size on that descriptor before it reads.
 * readOwnFile first follows symbolic links one at a time, judging the folder each name is in, and
 * passes on whether the last folder counts as shared. The reason for a failed system call travels
 * in errno, so the message must be built before another call can change it.
 */
#include "platform/ReadFile.h"

#include "platform/SharedFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(ReadFileError::Kind kind, const QString &path, const QString &why)
{
    throw ReadFileError(
        kind, QCoreApplication::translate("FileErrors", "Cannot read \"%1\": %2").arg(path, why));
}

// Takes the largest unit that divides the number evenly, so the message never rounds: 1048576
// gives 1 MiB, 2048 gives 2 KiB and 1536 stays 1536 bytes.
QString sizeText(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    if (bytes >= kib * kib && bytes % (kib * kib) == 0)
        return QCoreApplication::translate("FileErrors", "%1 MiB").arg(bytes / (kib * kib));
    if (bytes >= kib && bytes % kib == 0)
        return QCoreApplication::translate("FileErrors", "%1 KiB").arg(bytes / kib);
    return QCoreApplication::translate("FileErrors", "%1 bytes").arg(bytes);
}

// Closes the file on every way out, a throw from fail() included. Pass it by reference: a copy
// would close the same number a second time.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

namespace {

using Kind = ReadFileError::Kind;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file opened as in, checked by what was opened, so nothing can be swapped in between.
QByteArray readOpened(const Descriptor &in, const QString &path, qint64 maxBytes,
                      bool othersMayPlant)
{
    const QString tooLarge = QCoreApplication::translate("FileErrors", "the file is larger than %1")
                                 .arg(sizeText(maxBytes));
    struct stat info = {};
    if (::fstat(in.fd, &info) != 0)
        fail(Kind::Failed, path, lastError());
    if (S_ISDIR(info.st_mode))
        fail(Kind::Folder, path, QCoreApplication::translate("FileErrors", "it is a folder"));
    if (!S_ISREG(info.st_mode))
        fail(Kind::NotRegular, path,
             QCoreApplication::translate("FileErrors", "it is not a regular file"));
    if (othersMayPlant && info.st_uid != ::geteuid())
        fail(Kind::NotOwn, path,
             QCoreApplication::translate("FileErrors", "it belongs to another user, in a folder "
                                                       "that other users can write to"));
    if (info.st_size > maxBytes)
        fail(Kind::TooLarge, path, tooLarge);

    // One byte beyond the bound tells a file that grew since the check.
    QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        // A full buffer means more bytes came than st_size told. With a bound of 10000 and a size
        // of 100, the buffer grows from 101 to 4298 and then to 10001; filling that last byte
        // proves the file too large.
        if (done == data.size()) {
            if (done > maxBytes)
                fail(Kind::TooLarge, path, tooLarge);
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(done) * 2 + 4096)));
        }
        // There is always room left in the buffer here, so a result of 0 can only mean the end of
        // the file.
        const ssize_t n = ::read(in.fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(Kind::Failed, path, lastError());
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        fail(Kind::TooLarge, path, tooLarge);
    data.truncate(done);
    return data;
}

// Non-blocking, so a pipe without a writer cannot hold the open.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

[[noreturn]] void failOpen(const QString &path)
{
    if (errno == ENOENT)
        fail(Kind::Missing, path, QCoreApplication::translate("FileErrors", "no such file"));
    fail(Kind::Failed, path, lastError());
}

} // namespace

QByteArray readFile(const QString &path, qint64 maxBytes)
{
    Descriptor in;
    in.fd = ::open(QFile::encodeName(path).constData(), kReadFlags);
    if (in.fd < 0)
        failOpen(path);
    return readOpened(in, path, maxBytes, false);
}

QByteArray readOwnFile(const QString &path, qint64 maxBytes)
{
    // As for a bookmark target: outside shared folders a symlink is the user's own and is
    // followed; in a shared folder the name must be the user's own file, not a link.
    QFileInfo target(path);
    Descriptor folder;
    struct stat folderInfo = {};
    bool shared = false;
    // Each turn judges the folder of the current name before its link is followed, so a link
    // inside a shared folder ends the walk and is refused at the open below.
    for (int depth = 0;; ++depth) {
        folder.fd = ::open(QFile::encodeName(target.absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder.fd < 0)
            failOpen(path);
        if (::fstat(folder.fd, &folderInfo) != 0)
            fail(Kind::Failed, path, lastError());
        // A folder of root's that nobody else may write (the installed examples) plants
        // nothing: root can change any file anyway.
        shared = isSharedFolder(folderInfo) &&
                 !(folderInfo.st_uid == 0 && !(folderInfo.st_mode & (S_IWGRP | S_IWOTH)));
        if (shared || !target.isSymLink())
            break;
        // Ends a circle of links: 17 are followed, the next one fails.
        if (depth > 16)
            fail(Kind::Failed, path,
                 QCoreApplication::translate("FileErrors", "too many levels of symbolic links"));
        target = QFileInfo(target.symLinkTarget());
        ::close(folder.fd);
        folder.fd = -1;
    }
    Descriptor in;
    // Opened relative to the folder descriptor just judged, so renaming or replacing that folder's
    // path meanwhile cannot lead elsewhere.
    in.fd = ::openat(folder.fd, QFile::encodeName(target.fileName()).constData(),
                     kReadFlags | (shared ? O_NOFOLLOW : 0));
    // With O_NOFOLLOW, ELOOP is how the kernel reports that the name itself is a link.
    if (in.fd < 0 && shared && errno == ELOOP)
        fail(Kind::NotOwn, path,
             QCoreApplication::translate(
                 "FileErrors", "it is a symbolic link in a folder that other users can write to"));
    if (in.fd < 0)
        failOpen(path);
    return readOpened(in, path, maxBytes, shared);
}
