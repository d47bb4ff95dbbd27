#pragma once

#include <QString>

// One running instance per user's data: exclusive locks on a file in the user's private
// runtime folder and on one beside the data (the settings' folder), held for the object's
// whole life. Two starts with one home but two runtime folders (two logins, a second seat)
// would otherwise both run, and the later exit would write its histories over the other's.
class StartupGuard
{
public:
    StartupGuard();
    ~StartupGuard();
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;

    // True lets the start go on. A lock that cannot be made at all does not stop the
    // program: refusing to run would be worse than a second window. dataFolder may be
    // empty; it is made when missing.
    bool startCheck(const QString &appGuid, const QString &dataFolder = QString());

    static QString lockFilePath(const QString &appGuid);
    static QString dataLockFilePath(const QString &dataFolder);

private:
    int m_fd = -1;
    int m_dataFd = -1;
};
