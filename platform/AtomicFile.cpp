#include "platform/AtomicFile.h"

#include "platform/PlatformError.h"
#include "platform/SharedFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failWrite(const QString &path, const QString &why)
{
    throw PlatformError(cannotWriteMessage(path, why));
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// No write bit at all counts as read-only even for root, who could write anyway: the
// user has marked the file as one to keep.
bool isReadOnly(const QFileInfo &info)
{
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

// Closes a descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArray temporaryName(const QByteArray &name)
{
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
           ".tmp";
}

// What a killed writer of ours left beside the target: our pattern, a regular file of our
// own, and held by no writer that is still at work.
void removeStaleTemporaries(int folder, const QByteArray &name)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    const QByteArray prefix = '.' + name + '.';
    QList<QByteArray> stale;
    while (const struct dirent *entry = ::readdir(entries)) {
        const QByteArray candidate(entry->d_name);
        if (!candidate.startsWith(prefix) || !candidate.endsWith(".tmp"))
            continue;
        const QByteArray middle =
            candidate.mid(prefix.size(), candidate.size() - prefix.size() - 4);
        bool base36 = !middle.isEmpty();
        for (const char c : middle)
            base36 = base36 && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
        if (base36)
            stale << candidate;
    }
    ::closedir(entries);
    for (const QByteArray &candidate : stale) {
        Descriptor file;
        file.fd = ::openat(folder, candidate.constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info = {};
        struct stat named = {};
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file we looked at, not one that took the name meanwhile.
        if (::fstatat(folder, candidate.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == info.st_dev && named.st_ino == info.st_ino)
            ::unlinkat(folder, candidate.constData(), 0);
    }
}

// Replaces name in the folder as one step: the bytes go into a new file beside it, are on
// the disk before anything else happens, and the new file is then renamed over the name.
// Where another user may plant a name, a symlink or another user's file at the name is
// refused; the rename never writes through a planted link.
void replaceAtomically(const QString &path, int folder, bool shared, const QByteArray &name,
                       const FileBytes &bytes, bool ownerOnly,
                       const std::function<void()> &beforeReplace = {})
{
    struct stat existing = {};
    mode_t mode = 0;
    if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (shared && S_ISLNK(existing.st_mode))
            failWrite(path, QCoreApplication::translate(
                                "FileErrors", "it is a symbolic link in a folder that other users "
                                              "can write to"));
        if (shared && existing.st_uid != ::geteuid())
            failWrite(path, QCoreApplication::translate(
                                "FileErrors", "it belongs to another user, in a folder that other "
                                              "users can write to"));
        // A device or a FIFO is not ours to replace, whoever asks: as root, /dev/null would
        // become a plain file.
        if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
            failWrite(path,
                      S_ISDIR(existing.st_mode)
                          ? QCoreApplication::translate("FileErrors", "it is a folder")
                          : QCoreApplication::translate("FileErrors", "it is not a regular file"));
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (ownerOnly)
        mode = S_IRUSR | S_IWUSR;

    removeStaleTemporaries(folder, name);

    // Unnamed where the file system allows it, so that a kill leaves nothing behind; it gets
    // a name only once it is whole.
    QByteArray temporary;
    Descriptor out;
    out.fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const bool unnamed = out.fd >= 0;
    for (int attempt = 0; out.fd < 0; ++attempt) {
        temporary = temporaryName(name);
        out.fd = ::openat(folder, temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (out.fd < 0 && (errno != EEXIST || attempt > 16))
            failWrite(path, lastError());
    }
    // Held while we write: a later writer removes only temporaries nobody holds.
    if (!unnamed)
        ::flock(out.fd, LOCK_EX | LOCK_NB);
    const auto unlinkTemporary = [&] {
        if (!temporary.isEmpty())
            ::unlinkat(folder, temporary.constData(), 0);
    };
    const auto discard = [&](const QString &why) {
        unlinkTemporary();
        failWrite(path, why);
    };
    // Every write is checked: a full disk or a size limit (SIGXFSZ is ignored) fails here,
    // while the old file is still whole.
    const auto put = [&](const char *data, qsizetype size) {
        for (qsizetype done = 0; done < size;) {
            const ssize_t n = ::write(out.fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                discard(lastError());
            done += n;
        }
    };
    try {
        bytes(put);
        if (::fdatasync(out.fd) != 0 || ::fchmod(out.fd, mode) != 0)
            discard(lastError());
        if (beforeReplace)
            beforeReplace();
    } catch (...) {
        // Whatever stopped the making of the bytes, the half-written copy goes.
        unlinkTemporary();
        throw;
    }
    if (unnamed) {
        // A name of its own first: a link cannot replace a name that is taken.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.fd);
        for (int attempt = 0; temporary.isEmpty(); ++attempt) {
            temporary = temporaryName(name);
            if (::linkat(AT_FDCWD, self.constData(), folder, temporary.constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                break;
            // Without /proc the descriptor itself, where the kernel lets us.
            if (errno != EEXIST &&
                ::linkat(out.fd, "", folder, temporary.constData(), AT_EMPTY_PATH) == 0)
                break;
            const int error = errno;
            temporary.clear();
            if (error != EEXIST || attempt > 16) {
                errno = error;
                failWrite(path, lastError());
            }
        }
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        discard(lastError());
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        discard(lastError());
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly)
{
    writeFileAtomically(
        path, [&data](const auto &put) { put(data.constData(), data.size()); }, ownerOnly);
}

void writeFileAtomically(const QString &path, const FileBytes &bytes, bool ownerOnly,
                         const std::function<void()> &beforeReplace)
{
    if (path.isEmpty())
        failWrite(path, QCoreApplication::translate("FileErrors", "no file name given"));
    const QFileInfo info(path);
    if (info.isDir())
        failWrite(path, QCoreApplication::translate("FileErrors", "it is a folder"));
    if (info.exists() && isReadOnly(info))
        failWrite(path, QCoreApplication::translate("FileErrors", "the file is read-only"));

    // Outside shared folders a symlink is the user's own: the file it names is replaced.
    QFileInfo target = info;
    Descriptor folder;
    struct stat folderInfo = {};
    for (int depth = 0;; ++depth) {
        folder.fd = ::open(QFile::encodeName(target.absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder.fd < 0 || ::fstat(folder.fd, &folderInfo) != 0)
            failWrite(path, lastError());
        if (isSharedFolder(folderInfo) || !target.isSymLink())
            break;
        if (depth > 16)
            failWrite(path, QCoreApplication::translate("FileErrors",
                                                        "too many levels of symbolic links"));
        target = QFileInfo(target.symLinkTarget());
        ::close(folder.fd);
        folder.fd = -1;
    }
    replaceAtomically(path, folder.fd, isSharedFolder(folderInfo), QFile::encodeName(target.fileName()),
                      bytes, ownerOnly, beforeReplace);
}

void replaceFileInFolder(int folder, const QString &path, const QByteArray &name,
                         const QByteArray &data)
{
    replaceAtomically(
        path, folder, true, name, [&data](const auto &put) { put(data.constData(), data.size()); },
        false);
}

bool renameWithoutReplacing(int folder, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without the flag: the same, with a look first.
    struct stat there = {};
    if (::fstatat(folder, to.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
}
