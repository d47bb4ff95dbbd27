#include "platform/AtomicFile.h"

#include "platform/PlatformError.h"
#include "platform/SharedFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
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

// A group the user alone is in (Debian's own group per user) shares nothing.
bool groupHasOthers(gid_t gid)
{
    const struct group *entry = ::getgrgid(gid);
    const struct passwd *self = ::getpwuid(::geteuid());
    if (!entry || !self || std::strcmp(entry->gr_name, self->pw_name) != 0 || gid != self->pw_gid)
        return true;
    for (char **member = entry->gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, self->pw_name) != 0)
            return true;
    }
    return false;
}

// Another user can plant a name there: a folder that is not ours, one anybody may write,
// or one a group with other members may write (a setgid project folder).
bool isShared(const struct stat &folder)
{
    if (folder.st_uid != ::geteuid() || (folder.st_mode & S_IWOTH))
        return true;
    return (folder.st_mode & S_IWGRP) && groupHasOthers(folder.st_gid);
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

// Replaces name in the folder as one step: the bytes go into a new file beside it, are on
// the disk before anything else happens, and the new file is then renamed over the name.
// Where another user may plant a name, a symlink or another user's file at the name is
// refused; the rename never writes through a planted link.
void replaceAtomically(const QString &path, int folder, bool shared, const QByteArray &name,
                       const FileBytes &bytes, bool ownerOnly)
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

    QByteArray temporary;
    Descriptor out;
    for (int attempt = 0; out.fd < 0; ++attempt) {
        temporary = '.' + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        out.fd = ::openat(folder, temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (out.fd < 0 && (errno != EEXIST || attempt > 16))
            failWrite(path, lastError());
    }
    const auto discard = [&](const QString &why) {
        ::unlinkat(folder, temporary.constData(), 0);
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
    } catch (...) {
        // Whatever stopped the making of the bytes, the half-written copy goes.
        ::unlinkat(folder, temporary.constData(), 0);
        throw;
    }
    if (::fdatasync(out.fd) != 0 || ::fchmod(out.fd, mode) != 0)
        discard(lastError());
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        discard(lastError());
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        discard(lastError());
}

} // namespace

bool isSharedFolder(const struct stat &folder)
{
    return isShared(folder);
}

void writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly)
{
    writeFileAtomically(
        path, [&data](const auto &put) { put(data.constData(), data.size()); }, ownerOnly);
}

void writeFileAtomically(const QString &path, const FileBytes &bytes, bool ownerOnly)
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
        if (isShared(folderInfo) || !target.isSymLink())
            break;
        if (depth > 16)
            failWrite(path, QCoreApplication::translate("FileErrors",
                                                        "too many levels of symbolic links"));
        target = QFileInfo(target.symLinkTarget());
        ::close(folder.fd);
        folder.fd = -1;
    }
    replaceAtomically(path, folder.fd, isShared(folderInfo), QFile::encodeName(target.fileName()),
                      bytes, ownerOnly);
}

void replaceFileInFolder(int folder, const QString &path, const QByteArray &name,
                         const QByteArray &data)
{
    replaceAtomically(
        path, folder, true, name, [&data](const auto &put) { put(data.constData(), data.size()); },
        false);
}
