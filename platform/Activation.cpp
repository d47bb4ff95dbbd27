#include "platform/Activation.h"

#include "platform/SessionBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
const QString kActivationToken = QStringLiteral("activation-token");
const QString kStartupId = QStringLiteral("desktop-startup-id");
// Ours: whether the window is the active one after an Activate, as far as it can tell.
const QString kForwardInterface = QStringLiteral("com.corvantis.Linkwright.Activation");
constexpr int kForwardWaitMs = 1000;

QString pendingToken;

QString tokenOf(const QVariantMap &platformData)
{
    const QString token = platformData.value(kActivationToken).toString();
    return token.isEmpty() ? platformData.value(kStartupId).toString() : token;
}

// The object path that org.freedesktop.Application derives from the id.
QString objectPath(const QString &appId)
{
    QString path = QLatin1Char('/') + appId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

// org.freedesktop.Application, as the desktop's launchers call it.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Once the window has closed for good, a request that comes late must not bring it
    // back: the program is ending.
    ApplicationAdaptor(QObject *parent, QWidget *window)
        : QDBusAbstractAdaptor(parent), m_window(window)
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

// A second start asks after its Activate whether the window came forward, so that it
// says only what is known. The answer waits a bounded time for the platform.
class ForwardAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.corvantis.Linkwright.Activation")

public:
    ForwardAdaptor(QObject *parent, QWidget *window)
        : QDBusAbstractAdaptor(parent), m_window(window)
    {
    }

public slots:
    bool IsForward(const QDBusMessage &message)
    {
        message.setDelayedReply(true);
        auto *poll = new QTimer(this);
        const QDeadlineTimer deadline(kForwardWaitMs);
        const QDBusMessage reply = message;
        connect(poll, &QTimer::timeout, this, [this, poll, deadline, reply] {
            const bool active = m_window && m_window->isActiveWindow();
            if (!active && !deadline.hasExpired())
                return;
            poll->deleteLater();
            QDBusConnection(QStringLiteral("linkwright-activation"))
                .send(reply.createReply(active));
        });
        poll->start(20);
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

QString takeActivationToken()
{
    return std::exchange(pendingToken, QString());
}

QVariantMap ActivationPlatformData()
{
    QVariantMap data;
    const QString xdg = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!xdg.isEmpty())
        data.insert(kActivationToken, xdg);
    if (!startup.isEmpty())
        data.insert(kStartupId, startup);
    pendingToken = tokenOf(data);
    return data;
}

Activation RequestActivation(const QString &appId, const QVariantMap &platformData)
{
    const QString name = QStringLiteral("linkwright-activation-request");
    Activation result = Activation::NoAnswer;
    if (std::optional<QDBusConnection> connection = connectSessionBus(name)) {
        QDBusMessage message = QDBusMessage::createMethodCall(appId, objectPath(appId), kInterface,
                                                              QStringLiteral("Activate"));
        message.setArguments({platformData});
        // A first instance that hangs must not hang us: wait briefly, then give up.
        if (connection->call(message, QDBus::Block, 1500).type() == QDBusMessage::ReplyMessage) {
            result = Activation::Asked;
            const QDBusMessage forward = connection->call(
                QDBusMessage::createMethodCall(appId, objectPath(appId), kForwardInterface,
                                               QStringLiteral("IsForward")),
                QDBus::Block, kForwardWaitMs + 1500);
            if (forward.type() == QDBusMessage::ReplyMessage &&
                forward.arguments().value(0).toBool())
                result = Activation::CameForward;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

void ServeActivation(const QString &appId, QWidget *window)
{
    std::optional<QDBusConnection> connection =
        connectSessionBus(QStringLiteral("linkwright-activation"));
    if (!connection)
        return;
    // A child of the window, so it leaves the bus with it.
    auto *object = new QObject(window);
    new ApplicationAdaptor(object, window);
    new ForwardAdaptor(object, window);
    connection->registerObject(objectPath(appId), object, QDBusConnection::ExportAdaptors);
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
    const QString token = tokenOf(platformData);
    pendingToken = token;
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->activateWindow();
    if (wayland && !token.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

#include "Activation.moc"
