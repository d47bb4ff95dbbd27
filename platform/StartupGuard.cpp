#include "platform/StartupGuard.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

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
StartupGuard::~StartupGuard() = default;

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

bool StartupGuard::startCheck(const QString &appGuid)
{
    const QString path = lockFilePath(appGuid);
    if (path.isEmpty())
        return true; // no place for a lock: a second window is better than none
    m_lock = std::make_unique<QLockFile>(path);
    // Only a dead owner makes a lock stale; age alone must not, or a long-running
    // instance would lose its lock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() != QLockFile::LockFailedError)
        return true;
    // Held only counts when a running owner can be named; anything else in the lock's
    // place is not a lock.
    qint64 pid = 0;
    QString host, app;
    return !m_lock->getLockInfo(&pid, &host, &app);
}
