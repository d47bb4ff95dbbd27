/*
 * Works on a folder through an open descriptor, so that its files and sub-folders are made, read,
 * replaced and removed in that very folder even if its path comes to mean something else. The path
 * is kept beside the descriptor for messages and for reaching the parent, where renaming and
 * removal first compare device and inode with the descriptor. Creating, reading and renaming throw
 * PlatformError on failure, while cleaning up passes over what it cannot remove. Removals may run
 * on background threads, held in one process-wide list until they are joined.
 */
#include "platform/FolderHandle.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"
#include "platform/SharedFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Reads errno, so call it before anything else that may change it, such as the unlink of a
// half-written file.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whole sentences, each "%1" the path and "%2" the reason, so that a translation can order them.
const char *const kCannotRead = QT_TRANSLATE_NOOP("FileErrors", "Cannot read \"%1\": %2");
const char *const kCannotOpenFolder =
    QT_TRANSLATE_NOOP("FileErrors", "Cannot open folder \"%1\": %2");
const char *const kCannotCreateFolder =
    QT_TRANSLATE_NOOP("FileErrors", "Cannot create folder \"%1\": %2");

[[noreturn]] void fail(const char *what, const QString &path, const QString &why)
{
    // Both values go in with one arg call, so a "%2" inside the path is not taken for the place of
    // the reason.
    throw PlatformError(QCoreApplication::translate("FileErrors", what).arg(path, why));
}

[[noreturn]] void failWrite(const QString &path, const QString &why)
{
    throw PlatformError(cannotWriteMessage(path, why));
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// A name inside the folder, never a path: a slash or a dot name would leave it.
void checkName(const QString &path, const QString &name)
{
    // A NUL is refused because the system call would end the name there: "a", NUL, "b" would act
    // on "a".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        failWrite(path, QCoreApplication::translate("FileErrors", "not a name inside the folder"));
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Gives up ownership: the destructor then closes nothing, and closing is up to whoever takes
    // the number.
    int release()
    {
        const int held = fd;
        fd = -1;
        return held;
    }
};

// Opens a folder we have just made, and only that: a link, another user's folder or
// anything else that took its name in the meantime is refused.
int openOwnFolder(int parent, const QByteArray &name, const QString &path)
{
    Descriptor folder;
    folder.fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder.fd < 0)
        fail(kCannotOpenFolder, path, lastError());
    struct stat info = {};
    // Asks the descriptor and not the name, so what is checked is exactly what is returned.
    // openFolder comes through here too, so a sub-folder of another user is refused there as well.
    if (::fstat(folder.fd, &info) != 0)
        fail(kCannotOpenFolder, path, lastError());
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        fail(kCannotOpenFolder, path,
             QCoreApplication::translate("FileErrors", "another user's folder took its place"));
    return folder.release();
}

// Reads a regular file from an open descriptor, at most maxBytes.
QByteArray readBounded(int fd, const QString &path, qint64 maxBytes)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        fail(kCannotRead, path, lastError());
    if (S_ISDIR(info.st_mode))
        fail(kCannotRead, path, QCoreApplication::translate("FileErrors", "it is a folder"));
    if (!S_ISREG(info.st_mode))
        fail(kCannotRead, path,
             QCoreApplication::translate("FileErrors", "it is not a regular file"));
    // The descriptor was opened without waiting; a regular file reads the same either way.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray data;
    // The size is taken once and capped: a file of 3000 bytes read with maxBytes 1000 gives its
    // first 1000 without an error, and bytes appended meanwhile are not read.
    data.resize(qsizetype(qMin<qint64>(maxBytes, qMax<qint64>(info.st_size, 0))));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(kCannotRead, path, lastError());
        // The file became shorter since fstat; truncate below drops the part of the buffer that
        // was never filled.
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

// The names in an open folder, without "." and "..".
QList<QByteArray> entryNames(int folder)
{
    QList<QByteArray> names;
    // Opened anew because closedir closes the descriptor it was given; the caller's stays open,
    // and its read position is not moved. A folder that cannot be listed looks like an empty one.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return names;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return names;
    }
    while (const struct dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(entries);
    return names;
}

// Empties an open folder, descending into real folders only.
void removeContents(int folder, int depth = 0)
{
    // The names are collected before the first unlink, so the listing is not disturbed by the
    // deletions.
    for (const QByteArray &name : entryNames(folder)) {
        struct stat info = {};
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Each level holds a descriptor open, so the depth is bounded; a folder found 64 levels
        // down stays, and with it the ones above it. A symlink is not S_ISDIR here, so the link
        // itself is unlinked and its target left alone.
        if (S_ISDIR(info.st_mode) && depth < 64) {
            Descriptor sub;
            sub.fd =
                ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub.fd < 0)
                continue;
            removeContents(sub.fd, depth + 1);
            ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folder, name.constData(), 0);
        }
    }
}

// The removals under way; joined at the end of the program at the latest.
struct Removals
{
    // Guards threads, which is filled by removeInBackground and emptied by joinAll.
    std::mutex lock;
    std::vector<std::thread> threads;
    void joinAll()
    {
        std::vector<std::thread> running;
        {
            // The list is swapped out under the lock and joined outside it, so a new removal can
            // be registered during the wait. One registered after the swap is left for the next
            // joinAll.
            const std::lock_guard<std::mutex> hold(lock);
            running.swap(threads);
        }
        for (std::thread &thread : running)
            thread.join();
    }
    ~Removals() { joinAll(); }
};

Removals &removals()
{
    // Built on first use and destroyed at exit, where the destructor joins; destroying a
    // std::thread that is still joinable would terminate the program.
    static Removals all;
    return all;
}

// An inode number is unique only within its file system, so the device is compared too. While the
// descriptor is open the inode cannot be given to another file.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

FolderHandle::FolderHandle(FolderHandle &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    // Leaves one owner: the moved-from handle counts as closed and its destructor does nothing.
    other.m_fd = -1;
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    // Without this test a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle FolderHandle::createNew(const QString &path)
{
    // cleanPath drops a trailing slash: "/home/a/New/" would otherwise have an empty file name,
    // and gives "New" this way. For "/" the name stays empty and is refused below.
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString parentPath = info.absolutePath();
    const QByteArray name = encoded(info.fileName());
    if (name.isEmpty())
        fail(kCannotCreateFolder, path,
             QCoreApplication::translate("FileErrors", "no folder name"));
    // The folders above are the user's own choice of destination, but not another user's
    // link to somewhere else.
    refuseForeignLinkOnTheWay(info.absoluteFilePath());
    // A parent that exists already is fine. Parents made here stay even when a later step fails.
    if (!QDir().mkpath(parentPath))
        fail(kCannotCreateFolder, parentPath,
             QCoreApplication::translate("FileErrors", "not created"));
    Descriptor parent;
    parent.fd = ::open(encoded(parentPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent.fd < 0)
        fail(kCannotCreateFolder, path, lastError());
    // Fails when anything has the name already, so an existing folder is never taken over. The
    // umask narrows the 0777.
    if (::mkdirat(parent.fd, name.constData(), 0777) != 0)
        fail(kCannotCreateFolder, path, lastError());
    return FolderHandle(openOwnFolder(parent.fd, name, path), info.absoluteFilePath());
}

// Unlike openFolder this follows a symlink and takes a folder of any owner: the path is the
// caller's choice.
FolderHandle FolderHandle::open(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(kCannotOpenFolder, path, lastError());
    return FolderHandle(fd, QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString FolderHandle::filePath(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

FolderHandle FolderHandle::createFolder(const QString &name) const
{
    const QString path = filePath(name);
    checkName(path, name);
    const QByteArray raw = encoded(name);
    if (::mkdirat(m_fd, raw.constData(), 0777) != 0)
        fail(kCannotCreateFolder, path, lastError());
    return FolderHandle(openOwnFolder(m_fd, raw, path), path);
}

FolderHandle FolderHandle::openFolder(const QString &name) const
{
    const QString path = filePath(name);
    checkName(path, name);
    return FolderHandle(openOwnFolder(m_fd, encoded(name), path), path);
}

// Returns false when the name is taken, by a dangling symlink too, and leaves what is there
// untouched; other failures throw. The write goes straight to the final name, so on an error
// discard removes the incomplete file.
bool FolderHandle::createFile(const QString &name, const QByteArray &data, bool readOnly) const
{
    const QString path = filePath(name);
    checkName(path, name);
    const QByteArray raw = encoded(name);
    Descriptor out;
    out.fd = ::openat(m_fd, raw.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (out.fd < 0) {
        if (errno == EEXIST)
            return false;
        failWrite(path, lastError());
    }
    // The reason arrives as a finished text, made before unlinkat can change errno.
    const auto discard = [&](const QString &why) {
        ::unlinkat(m_fd, raw.constData(), 0);
        failWrite(path, why);
    };
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(out.fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            discard(lastError());
        done += n;
    }
    // Set only after the writing and through the descriptor; fchmod is not subject to the umask,
    // so the mode is 0444 exactly.
    if (readOnly && ::fchmod(out.fd, 0444) != 0)
        discard(lastError());
    // Some file systems report a failed write only at close. release comes first so that the
    // destructor does not close the number again, which another thread may have been given by
    // then.
    if (::close(out.release()) != 0)
        discard(lastError());
    return true;
}

QByteArray FolderHandle::readFile(const QString &name, qint64 maxBytes) const
{
    const QString path = filePath(name);
    checkName(path, name);
    Descriptor in;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; readBounded then refuses
    // it as not a regular file. With O_NOFOLLOW a symlink fails with ELOOP, which gets its own
    // wording below.
    in.fd = ::openat(m_fd, encoded(name).constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in.fd < 0)
        fail(kCannotRead, path,
             errno == ELOOP ? QCoreApplication::translate("FileErrors", "it is a symbolic link")
                            : lastError());
    return readBounded(in.fd, path, maxBytes);
}

void FolderHandle::replaceFile(const QString &name, const QByteArray &data) const
{
    const QString path = filePath(name);
    checkName(path, name);
    // A file marked read-only is one to keep, as everywhere else.
    struct stat info = {};
    if (::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && !(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        failWrite(path, QCoreApplication::translate("FileErrors", "the file is read-only"));
    // A symlink is not S_ISREG and so passes the test above; this call is what refuses it.
    replaceFileInFolder(m_fd, path, encoded(name), data);
}

void FolderHandle::setReadOnly(const QString &name) const
{
    const QString path = filePath(name);
    checkName(path, name);
    Descriptor file;
    file.fd = ::openat(m_fd, encoded(name).constData(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The type is checked and the mode changed on the same descriptor, so a file put at the name
    // in between is not touched.
    struct stat info = {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fchmod(file.fd, 0444) != 0)
        throw PlatformError(
            QCoreApplication::translate("Shell", "\"%1\" cannot be made read-only.").arg(path));
}

// A symlink counts as no file, even when it leads to one, and so does a name that cannot be looked
// up.
bool FolderHandle::hasFile(const QString &name) const
{
    struct stat info = {};
    return ::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

// The lock belongs to the open descriptor: it lasts through renameTo and ends when the handle is
// closed or the process dies. removeStaleFolders tries for the same lock and passes over a folder
// where it is held.
void FolderHandle::holdAsWriter() const
{
    ::flock(m_fd, LOCK_EX | LOCK_NB);
}

bool FolderHandle::isAt(const QString &path) const
{
    struct stat mine = {};
    struct stat there = {};
    // lstat, so a symlink at the path that leads to this folder does not count as the folder.
    return m_fd >= 0 && ::fstat(m_fd, &mine) == 0 &&
           ::lstat(encoded(path).constData(), &there) == 0 && sameFile(mine, there);
}

void FolderHandle::removeWithContents()
{
    // The handle is closed at the end, so a second call does nothing.
    if (m_fd < 0)
        return;
    // The contents go through the descriptor, wherever the folder is now; only its own entry needs
    // the parent and the name. If something inside could not be removed, AT_REMOVEDIR fails on the
    // folder that is not empty and it stays.
    removeContents(m_fd);
    struct stat mine = {};
    struct stat there = {};
    Descriptor parent;
    parent.fd = ::open(encoded(parentOf(m_path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray name = encoded(QFileInfo(m_path).fileName());
    // Only ours: another process may have put something else at the name meanwhile.
    if (parent.fd >= 0 && ::fstat(m_fd, &mine) == 0 &&
        ::fstatat(parent.fd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(mine, there))
        ::unlinkat(parent.fd, name.constData(), AT_REMOVEDIR);
    ::close(m_fd);
    m_fd = -1;
}

// Takes the handle by value: the caller moves it in and no longer owns the folder.
void FolderHandle::removeInBackground(FolderHandle folder)
{
    if (!folder.isOpen())
        return;
    Removals &all = removals();
    const std::lock_guard<std::mutex> hold(all.lock);
    // mutable because removeWithContents changes the captured handle. The thread stays in the list
    // after it has finished, until joinAll takes it.
    all.threads.emplace_back([held = std::move(folder)]() mutable { held.removeWithContents(); });
}

void FolderHandle::waitForRemovals()
{
    removals().joinAll();
}

void FolderHandle::renameTo(const QString &newName)
{
    const QString parentPath = parentOf(m_path);
    // The folder stays in its parent: a handle at "/a/x" renamed to "y" is then at "/a/y".
    const QString newPath = parentPath + QLatin1Char('/') + newName;
    checkName(newPath, newName);
    const QByteArray from = encoded(QFileInfo(m_path).fileName());
    const QByteArray to = encoded(newName);
    Descriptor parent;
    parent.fd = ::open(encoded(parentPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent.fd < 0)
        fail(kCannotCreateFolder, newPath, lastError());
    const QString movedAway =
        QCoreApplication::translate("FileErrors", "another program moved it away meanwhile");
    struct stat mine = {};
    struct stat there = {};
    if (::fstat(m_fd, &mine) != 0)
        fail(kCannotCreateFolder, newPath, lastError());
    // The old name must still mean this folder, or the rename would move whatever took its place.
    if (::fstatat(parent.fd, from.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(mine, there))
        fail(kCannotCreateFolder, newPath, movedAway);
    // An existing entry at the new name makes this fail rather than be replaced. ENOENT means that
    // the old name vanished after the check above.
    if (!renameWithoutReplacing(parent.fd, from, to))
        fail(kCannotCreateFolder, newPath, errno == ENOENT ? movedAway : lastError());
    // Changed only after success, so after a failed rename the handle still carries the old path.
    // The descriptor needs no change, since it follows the folder.
    m_path = newPath;
}

void FolderHandle::removeStaleFolders(const QString &parentPath,
                                      const std::function<bool(const QString &)> &matches)
{
    Descriptor parent;
    parent.fd = ::open(encoded(parentPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent.fd < 0)
        return;
    for (const QByteArray &name : entryNames(parent.fd)) {
        // The caller's test sees the bare name, and nothing is opened unless it agrees.
        if (!matches(QFile::decodeName(name)))
            continue;
        Descriptor folder;
        folder.fd =
            ::openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info = {};
        // A lock that cannot be had means a writer still holds the folder through holdAsWriter, or
        // another clean-up is at it.
        if (folder.fd < 0 || ::fstat(folder.fd, &info) != 0 || info.st_uid != ::geteuid() ||
            ::flock(folder.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // The descriptor moves over together with its lock, which is therefore held until the
        // removal is done.
        FolderHandle stale(folder.release(),
                           parentPath + QLatin1Char('/') + QFile::decodeName(name));
        stale.removeWithContents();
    }
}
