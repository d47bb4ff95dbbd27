#include "platform/StartupGuard.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a folder that no other user can write keeps a lock that no other user can plant.
bool isPrivateFolder(const QString &path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           !(info.st_mode & (S_IWGRP | S_IWOTH));
}

enum class Lock { Taken, Held, Unusable };

// The kernel holds the lock for the open file and drops it when the process ends, however
// it ends: a lock is never stale, and taking it writes and syncs nothing. Only a regular
// file of our own counts: one another user planted cannot hold us back.
Lock takeLock(const QString &path, int &fd)
{
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                S_IRUSR | S_IWUSR);
    struct stat info = {};
    Lock result = Lock::Unusable;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Lock::Taken;
        if (errno == EWOULDBLOCK)
            result = Lock::Held;
    }
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    return result;
}

} // namespace

StartupGuard::StartupGuard() = default;

StartupGuard::~StartupGuard()
{
    for (const int fd : {m_fd, m_dataFd})
        if (fd >= 0)
            ::close(fd);
}

QString StartupGuard::lockFilePath(const QString &appGuid)
{
    // Without XDG_RUNTIME_DIR, Qt makes a runtime folder of mode 0700 for this user (and
    // refuses one that another user made); a shared folder such as /tmp is never used.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!isPrivateFolder(folder))
        return QString();
    return QDir(folder).filePath(appGuid + QStringLiteral(".lock"));
}

QString StartupGuard::dataLockFilePath(const QString &dataFolder)
{
    return dataFolder.isEmpty()
               ? QString()
               : QDir(dataFolder).filePath(QStringLiteral("Linkwright.instance.lock"));
}

// The runtime folder's lock first: a second start in the same session then touches nothing
// of the data.
bool StartupGuard::startCheck(const QString &appGuid, const QString &dataFolder)
{
    const QString path = lockFilePath(appGuid);
    // No place for a lock there: a second window is better than none.
    if (!path.isEmpty() && takeLock(path, m_fd) == Lock::Held)
        return false;
    if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
        return true;
    if (takeLock(dataLockFilePath(dataFolder), m_dataFd) == Lock::Held) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}
