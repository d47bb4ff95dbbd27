#include "platform/Activation.h"

#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QWidget>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
const QString kActivationToken = QStringLiteral("activation-token");
const QString kStartupId = QStringLiteral("desktop-startup-id");

// The object path that org.freedesktop.Application derives from the id.
QString objectPath(const QString &appId)
{
    QString path = QLatin1Char('/') + appId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

class ApplicationObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // A child of the window, so it leaves the bus with it. Once the window has closed for
    // good, a request that comes late must not bring it back: the program is ending.
    explicit ApplicationObject(QWidget *window) : QObject(window), m_window(window)
    {
        connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { m_closed = true; });
    }

public slots:
    void Activate(const QVariantMap &platformData)
    {
        if (!m_closed)
            BringForward(m_window, platformData);
    }

private:
    QWidget *m_window;
    bool m_closed = false;
};

} // namespace

QVariantMap ActivationPlatformData()
{
    QVariantMap data;
    const QString xdg = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!xdg.isEmpty())
        data.insert(kActivationToken, xdg);
    if (!startup.isEmpty())
        data.insert(kStartupId, startup);
    return data;
}

bool RequestActivation(const QString &appId, const QVariantMap &platformData)
{
    const QString name = QStringLiteral("linkwright-activation-request");
    std::optional<QDBusConnection> connection = connectSessionBus(name);
    if (!connection)
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(appId, objectPath(appId), kInterface,
                                                          QStringLiteral("Activate"));
    message.setArguments({platformData});
    // A first instance that hangs must not hang us: wait briefly, then give up.
    const bool answered =
        connection->call(message, QDBus::Block, 1500).type() == QDBusMessage::ReplyMessage;
    QDBusConnection::disconnectFromBus(name);
    return answered;
}

void ServeActivation(const QString &appId, QWidget *window)
{
    std::optional<QDBusConnection> connection =
        connectSessionBus(QStringLiteral("linkwright-activation"));
    if (!connection)
        return;
    connection->registerObject(objectPath(appId), new ApplicationObject(window),
                               QDBusConnection::ExportAllSlots);
    // Asked for without waiting: start-up goes on whatever the bus answers. Not queued, so
    // a name that is taken stays with its owner.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request.setArguments({appId, quint32(4) /* DBUS_NAME_FLAG_DO_NOT_QUEUE */});
    connection->send(request);
}

void BringForward(QWidget *window, const QVariantMap &platformData)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    // Wayland's xdg-activation takes the token from the environment when the window asks
    // for activation; it must not stay there for the programs that we start later.
    // X11 has no public way in Qt 6 to hand a startup id to a running instance, so there
    // the window manager's focus rules decide.
    const QString token = platformData.value(kActivationToken).toString();
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->activateWindow();
    if (wayland && !token.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

#include "Activation.moc"
