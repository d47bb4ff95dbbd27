#include "platform/Activation.h"

#include "platform/SessionBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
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

namespace {

constexpr char kRequestHead[] = "linkwright-activate\n";
constexpr char kRequestEnd[] = "end\n";
// The head, two tokens of at most 255 characters with their keys, and the end.
constexpr qsizetype kMaxRequest = 1024;
constexpr int kMaxToken = 255;
constexpr int kRequestWaitMs = 1000;

// A token as the desktop makes them: printable ASCII without blanks.
bool isTokenText(const QByteArray &token)
{
    if (token.size() > kMaxToken)
        return false;
    for (const char c : token)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

// The folder only the user can enter, made when missing; empty when there is none.
QString privateSocketFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    const QString folder = runtime + QStringLiteral("/linkwright");
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QString();
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)))
        return QString();
    return folder;
}

bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

QByteArray requestText(const QVariantMap &platformData)
{
    QByteArray text = kRequestHead;
    for (const QString &key : {kActivationToken, kStartupId}) {
        const QByteArray token = platformData.value(key).toString().toUtf8();
        if (!token.isEmpty() && isTokenText(token))
            text += key.toLatin1() + '=' + token + '\n';
    }
    return text + kRequestEnd;
}

// The platform data of a whole request; nothing for any other text.
std::optional<QVariantMap> parseRequest(const QByteArray &text)
{
    if (!text.startsWith(kRequestHead) || !text.endsWith(kRequestEnd))
        return std::nullopt;
    const QByteArray body = text.mid(qsizetype(sizeof kRequestHead - 1),
                                     text.size() - qsizetype(sizeof kRequestHead - 1) -
                                         qsizetype(sizeof kRequestEnd - 1));
    QVariantMap data;
    for (const QByteArray &line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        const QString key = QString::fromLatin1(line.left(equals));
        const QByteArray token = line.mid(equals + 1);
        if (equals < 0 || (key != kActivationToken && key != kStartupId) || data.contains(key) ||
            token.isEmpty() || !isTokenText(token))
            return std::nullopt;
        data.insert(key, QString::fromLatin1(token));
    }
    return data;
}

// One peer's request: read within a bound, then the window comes forward and the answer
// says whether it is the active one.
class ActivationPeer : public QObject
{
public:
    // closed: the window has closed for good, and a late request must not bring it back.
    ActivationPeer(int fd, QWidget *window, std::shared_ptr<const bool> closed, QObject *parent)
        : QObject(parent), m_fd(fd), m_window(window), m_closed(std::move(closed)),
          m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readSome(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { deleteLater(); });
        m_timer.start(kRequestWaitMs);
    }
    ~ActivationPeer() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    void readSome()
    {
        char buffer[256];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0 || m_text.size() + n > kMaxRequest) {
            finish();
            return;
        }
        m_text.append(buffer, n);
        if (!m_text.endsWith(kRequestEnd))
            return;
        m_notifier.setEnabled(false);
        const std::optional<QVariantMap> data = parseRequest(m_text);
        if (!data || !m_window || *m_closed) {
            finish();
            return;
        }
        BringForward(m_window, *data);
        // The platform decides a moment later; ask until the bound, as over the bus.
        m_timer.stop();
        auto *poll = new QTimer(this);
        const QDeadlineTimer forward(kForwardWaitMs);
        connect(poll, &QTimer::timeout, this, [this, poll, forward] {
            const bool active = m_window && m_window->isActiveWindow();
            if (!active && !forward.hasExpired())
                return;
            poll->stop();
            const QByteArray answer = active ? "forward\n" : "asked\n";
            ::send(m_fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            finish();
        });
        poll->start(20);
    }
    void finish()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    QPointer<QWidget> m_window;
    std::shared_ptr<const bool> m_closed;
    QSocketNotifier m_notifier;
    QTimer m_timer;
    QByteArray m_text;
};

} // namespace

QString LocalActivationSocketPath()
{
    const QString folder = privateSocketFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/activation");
}

void ServeLocalActivation(QWidget *window)
{
    const QString path = LocalActivationSocketPath();
    sockaddr_un address;
    if (!fillAddress(path, address))
        return;
    // We hold the start-up lock, so a socket of ours left there is stale; anything else
    // there is not ours to remove.
    struct stat info = {};
    if (::lstat(address.sun_path, &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            return;
        ::unlink(address.sun_path);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    const mode_t mask = ::umask(S_IRWXG | S_IRWXO);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    // A child of the window: the socket goes with it, and its file at exit.
    auto *server = new QSocketNotifier(fd, QSocketNotifier::Read, window);
    const QByteArray file(address.sun_path);
    QObject::connect(server, &QObject::destroyed, [fd, file] {
        ::close(fd);
        ::unlink(file.constData());
    });
    auto closed = std::make_shared<bool>(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, server,
                     [closed] { *closed = true; });
    QObject::connect(server, &QSocketNotifier::activated, server, [fd, window, server, closed] {
        const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;
        ucred credentials = {};
        socklen_t size = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != ::geteuid()) {
            ::close(peer);
            return;
        }
        new ActivationPeer(peer, window, closed, server);
    });
}

Activation RequestLocalActivation(const QVariantMap &platformData)
{
    sockaddr_un address;
    if (!fillAddress(LocalActivationSocketPath(), address))
        return Activation::NoAnswer;
    struct stat info = {};
    if (::lstat(address.sun_path, &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != ::geteuid())
        return Activation::NoAnswer;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Activation::NoAnswer;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // A first instance that hangs must not hang us.
    const timeval bound{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Activation::NoAnswer;
    const QByteArray request = requestText(platformData);
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return Activation::NoAnswer;
    char answer[16] = {};
    const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
    if (n <= 0)
        return Activation::NoAnswer;
    const QByteArray text(answer, n);
    if (text == "forward\n")
        return Activation::CameForward;
    return text == "asked\n" ? Activation::Asked : Activation::NoAnswer;
}

#include "Activation.moc"
