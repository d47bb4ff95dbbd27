#pragma once

#include <QString>

// A run's progress on the desktop's taskbar entry: the com.canonical.Unity.LauncherEntry
// signal Update, which KDE Plasma's task manager and Ubuntu's dock read, for
// application://<desktop file>. Sent on the session bus without waiting for anyone, at most
// ten times a second; without a bus, or without a desktop file, it does nothing. The
// entry is cleared when the object goes.
class TaskbarProgress
{
public:
    explicit TaskbarProgress(const QString &desktopFileName);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress &) = delete;
    TaskbarProgress &operator=(const TaskbarProgress &) = delete;

    // fraction from 0 to 1; the last one (1) always goes out.
    void setProgress(double fraction);
    // The bar goes away.
    void clear();

private:
    bool send(double fraction, bool visible);

    QString m_appUri;
    qint64 m_sentAt = 0;
    bool m_visible = false;
};
