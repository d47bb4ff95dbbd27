/*
 * Sends a run's progress as D-Bus signals over one connection shared by the whole process.
 * setProgress limits the rate and remembers that a bar is shown, clear and the destructor withdraw
 * it, and both paths go through send, which gives false without a desktop file or a bus.
 */
#include "platform/TaskbarProgress.h"

#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QVariantMap>

#include <optional>

namespace {

constexpr int kMinIntervalMs = 100;
const QString kConnection = QStringLiteral("linkwright-taskbar");

// One connection for the process's life: a signal queued on it must not be dropped by a
// disconnect before Qt's thread has sent it.
std::optional<QDBusConnection> &connection()
{
    // Tried once, at the first send that needs it: a failed connection stays empty for the rest of
    // the process.
    static std::optional<QDBusConnection> bus = connectSessionBus(kConnection);
    return bus;
}

} // namespace

TaskbarProgress::TaskbarProgress(const QString &desktopFileName)
{
    if (!desktopFileName.isEmpty())
        m_appUri = QStringLiteral("application://") + desktopFileName + QStringLiteral(".desktop");
}

TaskbarProgress::~TaskbarProgress()
{
    clear();
}

void TaskbarProgress::setProgress(double fraction)
{
    fraction = qBound(0.0, fraction, 1.0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A bar not yet shown and a full one skip the wait. After a send at 1000 ms, 0.5 at 1050 is
    // dropped and at 1100 goes out.
    if (m_visible && fraction < 1.0 && now - m_sentAt < kMinIntervalMs)
        return;
    if (send(fraction, true)) {
        m_sentAt = now;
        m_visible = true;
    }
}

void TaskbarProgress::clear()
{
    // Nothing is sent when no bar was shown, so clearing twice sends one signal.
    if (m_visible)
        send(0.0, false);
    m_visible = false;
}

bool TaskbarProgress::send(double fraction, bool visible)
{
    if (m_appUri.isEmpty())
        return false;
    std::optional<QDBusConnection> &bus = connection();
    if (!bus)
        return false;
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/com/corvantis/Linkwright/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update.setArguments({m_appUri, QVariantMap{{QStringLiteral("progress"), fraction},
                                               {QStringLiteral("progress-visible"), visible}}});
    return bus->send(update);
}
