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

} // namespace

StartupGuard::StartupGuard() = default;

StartupGuard::~StartupGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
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

// The kernel holds the lock for the open file and drops it when the process ends, however
// it ends: a lock is never stale, and taking it writes and syncs nothing.
bool StartupGuard::startCheck(const QString &appGuid)
{
    const QString path = lockFilePath(appGuid);
    if (path.isEmpty())
        return true; // no place for a lock: a second window is better than none
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
    struct stat info = {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return true; // something that is not a lock file sits in its place
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    const bool held = errno == EWOULDBLOCK;
    ::close(m_fd);
    m_fd = -1;
    return !held;
}
