#include "platform/StartupGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <unistd.h>

StartupGuard::StartupGuard() = default;
StartupGuard::~StartupGuard() = default;

QString StartupGuard::lockFilePath(const QString &appGuid)
{
    // QStandardPaths would create and complain about a missing runtime folder; the
    // temp folder is shared between users, so the name carries the user there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(appGuid + QStringLiteral(".lock"));
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("%1-%2.lock").arg(appGuid).arg(::getuid()));
}

bool StartupGuard::startCheck(const QString &appGuid)
{
    m_lock = std::make_unique<QLockFile>(lockFilePath(appGuid));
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
