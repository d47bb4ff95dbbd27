#include "platform/VolumeTrash.h"

#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct Descriptor
{
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int held) : fd(held) {}
    Descriptor(Descriptor &&other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void refuse(const QString &trash, const QString &why)
{
    throw PlatformError(QCoreApplication::translate("Shell", "the trash folder \"%1\" of its "
                                                             "volume cannot be used: %2")
                            .arg(trash, why));
}

// The folder name inside parent, opened without following a link, made (mode 0700) when
// missing. An empty descriptor with why set when it is not a folder of the user's.
Descriptor openOwnFolder(int parent, const QByteArray &name, bool ownerOnly, QString &why)
{
    const bool made = ::mkdirat(parent, name.constData(), 0700) == 0;
    if (!made && errno != EEXIST) {
        why = lastError();
        return {};
    }
    Descriptor folder(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    if (folder.fd < 0) {
        struct stat entry = {};
        if (::fstatat(parent, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            why = S_ISLNK(entry.st_mode)
                      ? QCoreApplication::translate("Shell", "it is a symbolic link")
                      : QCoreApplication::translate("Shell", "it is not a folder");
        else
            why = lastError();
        return {};
    }
    if (::fstat(folder.fd, &info) != 0) {
        why = lastError();
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        why = QCoreApplication::translate("Shell", "it belongs to another user");
        return {};
    }
    // Ours from the start: the mode the umask left is set as the rules want it.
    if (made && ownerOnly)
        ::fchmod(folder.fd, 0700);
    else if (ownerOnly && (info.st_mode & 0777) != 0700) {
        why = QCoreApplication::translate("Shell", "its mode is %1, not 0700")
                  .arg(QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
        return {};
    }
    return folder;
}

// The user's trash folder of the volume, open, and its path.
Descriptor openVolumeTrash(const QString &topDir, QString &path)
{
    Descriptor top(
        ::open(QFile::encodeName(topDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.fd < 0)
        refuse(topDir, lastError());
    const QByteArray uid = QByteArray::number(::geteuid());

    // An administrator's $topdir/.Trash counts only as a real, sticky folder; in it the
    // user's own $uid.
    Descriptor shared(::openat(top.fd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sharedInfo = {};
    if (shared.fd >= 0 && ::fstat(shared.fd, &sharedInfo) == 0 && (sharedInfo.st_mode & S_ISVTX)) {
        QString why;
        Descriptor own = openOwnFolder(shared.fd, uid, false, why);
        if (own.fd >= 0) {
            path = QDir(topDir).filePath(QStringLiteral(".Trash/") + QString::fromLatin1(uid));
            return own;
        }
    }

    const QByteArray name = ".Trash-" + uid;
    path = QDir(topDir).filePath(QString::fromLatin1(name));
    QString why;
    Descriptor own = openOwnFolder(top.fd, name, true, why);
    if (own.fd < 0)
        refuse(path, why);
    return own;
}

Descriptor openPart(int trash, const char *name, const QString &trashPath)
{
    QString why;
    Descriptor part = openOwnFolder(trash, name, false, why);
    if (part.fd < 0)
        refuse(QDir(trashPath).filePath(QLatin1String(name)), why);
    return part;
}

bool writeAll(int fd, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The item goes to a name that was free in a folder of the user's alone, and is never put
// over anything that came there since; a file system that cannot promise that (NFS) gets
// the plain move.
bool moveInto(const QByteArray &source, int folder, const QByteArray &name)
{
    if (::renameat2(AT_FDCWD, source.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    return ::renameat(AT_FDCWD, source.constData(), folder, name.constData()) == 0;
}

} // namespace

QString volumeTrashFolder(const QString &topDir)
{
    QString path;
    openVolumeTrash(topDir, path);
    return path;
}

QString moveToVolumeTrash(const QString &path, const QString &topDir)
{
    QString trashPath;
    const Descriptor trash = openVolumeTrash(topDir, trashPath);
    const Descriptor files = openPart(trash.fd, "files", trashPath);
    const Descriptor info = openPart(trash.fd, "info", trashPath);

    const QString original = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray source = QFile::encodeName(original);
    const QByteArray base = QFile::encodeName(QFileInfo(original).fileName());
    // Paths in a volume's trash are relative to its top folder.
    const QByteArray entry =
        "[Trash Info]\nPath=" +
        QUrl::toPercentEncoding(QDir(topDir).relativeFilePath(original), "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        '\n';

    // The info file comes first and claims the name, as the rules ask.
    for (int attempt = 0;; ++attempt) {
        const QByteArray name = attempt == 0 ? base : base + '.' + QByteArray::number(attempt);
        const QByteArray infoName = name + ".trashinfo";
        const int fd = ::openat(info.fd, infoName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 1000)
                continue;
            refuse(trashPath, lastError());
        }
        struct stat taken = {};
        if (::fstatat(files.fd, name.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            ::close(fd);
            ::unlinkat(info.fd, infoName.constData(), 0);
            if (attempt < 1000)
                continue;
            errno = EEXIST;
            refuse(trashPath, lastError());
        }
        const bool written = writeAll(fd, entry) && ::fsync(fd) == 0;
        const int saved = errno;
        if (::close(fd) != 0 || !written) {
            ::unlinkat(info.fd, infoName.constData(), 0);
            errno = saved;
            refuse(trashPath, lastError());
        }
        if (!moveInto(source, files.fd, name)) {
            const int why = errno;
            ::unlinkat(info.fd, infoName.constData(), 0);
            errno = why;
            refuse(trashPath, lastError());
        }
        return QDir(trashPath).filePath(QStringLiteral("files/") + QFile::decodeName(name));
    }
}
