#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running instance per user: a lock file held for the object's whole life.
class StartupGuard
{
public:
    StartupGuard();
    ~StartupGuard();
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;

    // True lets the start go on. A lock that cannot be made at all does not stop the
    // program: refusing to run would be worse than a second window.
    bool startCheck(const QString &appGuid);

    static QString lockFilePath(const QString &appGuid);

private:
    std::unique_ptr<QLockFile> m_lock;
};
