#pragma once

#include <QString>

// One running instance per user: an exclusive lock on a file in the user's private runtime
// folder, held for the object's whole life.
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
    int m_fd = -1;
};
