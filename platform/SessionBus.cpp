#include "platform/SessionBus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

bool &probedAbsent()
{
    static bool absent = false;
    return absent;
}

// A bus that works answers its Hello within milliseconds.
constexpr int kHelloMs = 500;

std::atomic<bool> g_abandoned{false};

// DBUS_SESSION_BUS_ADDRESS as we were started with it, once the probe has replaced it.
std::optional<QByteArray> &startAddress()
{
    static std::optional<QByteArray> address;
    return address;
}
bool g_startAddressSet = false;

// From now on no bus: for us, and for Qt and GIO, whose waits on a bus have no bound.
void giveUpBus()
{
    probedAbsent() = true;
    if (!g_startAddressSet) {
        g_startAddressSet = true;
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            startAddress() = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress);
}

QString environmentAddress()
{
    // Resolve the address ourselves: left to libdbus or GIO, a missing address may
    // autolaunch a bus through X11, which blocks.
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // An address that is set wins, even when the runtime folder also has a socket.
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString socket = QDir(runtime).filePath(QStringLiteral("bus"));
        if (QFileInfo(socket).exists())
            return QStringLiteral("unix:path=") + socket;
    }
    return QString();
}

// The socket of a "unix:" address, in sockaddr form; false for other transports.
bool unixSocketOf(const QString &address, sockaddr_un &where, socklen_t &length)
{
    // Several addresses may be given; the first unix one is the one libdbus tries first.
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:")))
            continue;
        // The part after "unix:" is a list of key=value pairs. Pairs with other keys, or without
        // an equals sign, are passed over.
        for (const QString &pair : entry.mid(5).split(QLatin1Char(','))) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(eq);
            // D-Bus addresses percent-encode special bytes, so the value is decoded before it is
            // used as a socket name.
            const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
            const bool abstract = key == QLatin1String("abstract");
            if (eq < 0 || (key != QLatin1String("path") && !abstract))
                continue;
            // Leaves room for one zero byte beside the name: the leading one of an abstract name
            // or the end of a path.
            if (value.isEmpty() || value.size() + 1 >= qsizetype(sizeof where.sun_path))
                return false;
            std::memset(&where, 0, sizeof where);
            where.sun_family = AF_UNIX;
            // An abstract name starts after a zero byte, which the memset left there. Its length
            // must be exact, because the kernel counts all bytes given as part of the name: "abc"
            // takes the offset of sun_path plus 4.
            std::memcpy(where.sun_path + (abstract ? 1 : 0), value.constData(), value.size());
            length = socklen_t(offsetof(sockaddr_un, sun_path) + value.size() + (abstract ? 1 : 0));
            return true;
        }
    }
    return false;
}

// org.freedesktop.DBus.Hello as a little-endian method call, serial 1, no body.
QByteArray helloMessage()
{
    QByteArray fields;
    const auto align = [&fields](int to) {
        // Alignment counts from the start of the message, and the fields begin after 16 bytes of
        // header.
        while ((16 + fields.size()) % to)
            fields += '\0';
    };
    const auto field = [&](char code, char type, const QByteArray &text) {
        align(8);
        fields += code;
        fields += '\1';
        fields += type;
        fields += '\0';
        align(4);
        const quint32 size = quint32(text.size());
        fields += QByteArray(reinterpret_cast<const char *>(&size), 4); // the host is LE here
        fields += text;
        fields += '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    // The size is taken before the last padding, which the format does not count. Here the fields
    // take 110 bytes; the padding brings them to 112, and the whole message to 128.
    const quint32 fieldsSize = quint32(fields.size());
    align(8);
    // The length is given because the literal contains a zero byte, which would otherwise end it.
    QByteArray message("l\1\0\1", 4);
    const quint32 bodySize = 0;
    const quint32 serial = 1;
    message += QByteArray(reinterpret_cast<const char *>(&bodySize), 4);
    message += QByteArray(reinterpret_cast<const char *>(&serial), 4);
    message += QByteArray(reinterpret_cast<const char *>(&fieldsSize), 4);
    return message + fields;
}

// One conversation with the bus over a non-blocking socket. The clock starts at construction and
// all waits draw on the same limit, so a bus that answers each step slowly cannot stretch the
// total.
class Probe
{
public:
    explicit Probe(int timeoutMs) : m_timeoutMs(timeoutMs) { m_clock.start(); }
    ~Probe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool run(const sockaddr_un &where, socklen_t length)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&where), length) != 0) {
            if (errno != EINPROGRESS && errno != EAGAIN)
                return false;
            if (!waitFor(POLLOUT))
                return false;
            // A writable socket only says that the connection attempt is over; SO_ERROR says
            // whether it succeeded.
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return false;
        }
        // EXTERNAL authentication sends the user id as the hex of its decimal digits: 1000 becomes
        // 31303030.
        const QByteArray uid = QByteArray::number(qulonglong(::getuid())).toHex();
        // The protocol opens with a zero byte, so the length, 15, is given explicitly.
        if (!sendAll(QByteArray("\0AUTH EXTERNAL ", 15) + uid + "\r\n"))
            return false;
        QByteArray answer;
        while (!answer.contains("\r\n"))
            if (!receive(answer))
                return false;
        if (!answer.startsWith("OK "))
            return false;
        // BEGIN has no answer of its own, so the Hello follows in the same send.
        if (!sendAll("BEGIN\r\n" + helloMessage()))
            return false;
        // Any message back (the reply, or an error) is a bus that answers.
        QByteArray reply;
        while (reply.size() < 16)
            if (!receive(reply))
                return false;
        // A D-Bus message starts with its byte order, l for little-endian or B for big-endian.
        return reply.at(0) == 'l' || reply.at(0) == 'B';
    }

private:
    bool waitFor(short events)
    {
        for (;;) {
            // Worked out anew on each turn, so a signal does not restart the wait: with a limit of
            // 500 and 200 gone, poll gets 300.
            const qint64 left = m_timeoutMs - m_clock.elapsed();
            if (left <= 0)
                return false;
            pollfd entry{m_fd, events, 0};
            const int ready = ::poll(&entry, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            return ready > 0 && (entry.revents & events);
        }
    }

    bool sendAll(QByteArray data)
    {
        while (!data.isEmpty()) {
            if (!waitFor(POLLOUT))
                return false;
            // MSG_NOSIGNAL turns a closed peer into an error; the default SIGPIPE would end the
            // program.
            const ssize_t sent = ::send(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (sent <= 0)
                return false;
            data.remove(0, sent);
        }
        return true;
    }

    // True means only that the connection still works, perhaps with nothing added, so callers loop
    // until they have what they need.
    bool receive(QByteArray &into)
    {
        // The cap stops a peer that sends without ever completing an answer. It is tested before
        // reading, so into can reach 4096 + 512 bytes at most.
        if (!waitFor(POLLIN) || into.size() > 4096)
            return false;
        char buffer[512];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (got <= 0)
            return false;
        into.append(buffer, got);
        return true;
    }

    int m_timeoutMs;
    QElapsedTimer m_clock;
    int m_fd = -1;
};

// Our own Hello to the bus at address within timeoutMs.
bool answers(const QString &address, int timeoutMs)
{
    if (address.isEmpty())
        return false;
    sockaddr_un where{};
    socklen_t length = 0;
    // Other transports (tcp, …) are taken as they are: we cannot ask them cheaply.
    if (!unixSocketOf(address, where, length))
        return true;
    return Probe(timeoutMs).run(where, length);
}

// A unix socket's name as the kernel reports it: with or without the closing NUL.
QByteArray socketName(const sockaddr_un &address, socklen_t length)
{
    if (address.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
        return QByteArray();
    QByteArray name(address.sun_path, qsizetype(length - offsetof(sockaddr_un, sun_path)));
    if (!name.startsWith('\0') && name.contains('\0'))
        name.truncate(name.indexOf('\0'));
    return name;
}

std::set<int> openDescriptors()
{
    std::set<int> open;
    if (DIR *folder = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(folder))
            if (entry->d_name[0] != '.')
                open.insert(std::atoi(entry->d_name));
        ::closedir(folder);
    }
    return open;
}

// Ends the connections to the bus at where that were not open before: a connect that waits
// on them then fails at once.
void cutNewConnections(const QString &address, const std::set<int> &before)
{
    sockaddr_un where{};
    socklen_t length = 0;
    if (!unixSocketOf(address, where, length))
        return;
    for (int fd : openDescriptors()) {
        if (before.count(fd))
            continue;
        sockaddr_un peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0 &&
            socketName(peer, peerLength) == socketName(where, length))
            ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace

QString sessionBusAddress()
{
    if (probedAbsent())
        return QString();
    return environmentAddress();
}

bool probeSessionBus(int timeoutMs)
{
    const bool answered = answers(environmentAddress(), timeoutMs);
    if (!answered)
        giveUpBus();
    return answered;
}

namespace {

// Runs connect, one of Qt's connects to the bus at address, within timeoutMs: first our own
// Hello, then Qt's connect on a thread of its own. False when either took too long; the bus
// then counts as none.
bool connectsInTime(const QString &address, const std::function<void()> &connect, int timeoutMs)
{
    // A bus that answered at the start may have stopped since (frozen, or a peer that only
    // pretends): our own Hello finds out within the bound, Qt's would wait for good.
    if (!answers(address, std::min(timeoutMs, kHelloMs))) {
        giveUpBus();
        return false;
    }
    // It answered a moment ago; should it stop now, Qt's connect must not hold us either.
    // Qt's D-Bus thread makes the connection, and waits in it; a connect that takes too long
    // is ended by cutting its socket, which frees that thread too.
    const std::set<int> before = openDescriptors();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> connected = done->get_future();
    std::thread([done, connect] {
        connect();
        done->set_value();
    }).detach();
    if (connected.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
        return true;
    giveUpBus();
    cutNewConnections(address, before);
    if (connected.wait_for(std::chrono::milliseconds(kHelloMs)) != std::future_status::ready)
        g_abandoned = true;
    return false;
}

} // namespace

std::optional<QDBusConnection> connectSessionBus(const QString &name, int timeoutMs)
{
    const QString address = sessionBusAddress();
    if (address.isEmpty() || g_abandoned)
        return std::nullopt;
    const bool inTime = connectsInTime(
        address, [address, name] { QDBusConnection::connectToBus(address, name); }, timeoutMs);
    if (g_abandoned)
        return std::nullopt;
    QDBusConnection connection(name);
    if (inTime && connection.isConnected())
        return connection;
    QDBusConnection::disconnectFromBus(name);
    return std::nullopt;
}

void connectQtSessionBus(int timeoutMs)
{
    const QString address = sessionBusAddress();
    if (address.isEmpty() || g_abandoned)
        return;
    connectsInTime(
        address, [] { QDBusConnection::sessionBus(); }, timeoutMs);
}

bool sessionBusConnectAbandoned()
{
    return g_abandoned;
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!g_startAddressSet)
        return environment;
    if (startAddress())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromLocal8Bit(*startAddress()));
    else
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}
