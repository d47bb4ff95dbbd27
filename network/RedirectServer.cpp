#include "network/RedirectServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

namespace {
// What the browser sends to the redirect is one short GET; anything beyond is not it.
constexpr qsizetype kMaxRedirectRequest = 16 * 1024;
// A browser sends its request at once: a connection that has not within a second is
// dropped, so idle ones cannot keep the real answer out.
constexpr int kRedirectReadMs = 1000;
// Beyond this many unanswered connections the oldest goes, so new ones are always heard.
constexpr std::size_t kMaxRedirectConnections = 32;
constexpr char kCookieName[] = "linkwright_signin";
} // namespace

RedirectServer::RedirectServer(NetworkModule::RedirectSetUp setUp, std::function<void()> onAnswer)
    : m_setUp(std::move(setUp)), m_onAnswer(std::move(onAnswer))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
}

RedirectServer::~RedirectServer()
{
    close();
}

bool RedirectServer::listen(int port)
{
    return m_server.listen(QHostAddress::LocalHost, quint16(port));
}

void RedirectServer::offerStart(const QByteArray &token)
{
    m_starts.push_back({token, false});
}

void RedirectServer::dropStale()
{
    // Aborting emits "disconnected", which edits the list: collect first.
    QList<QTcpSocket *> stale;
    for (const Pending &pending : m_pending)
        if (pending.clock.elapsed() > kRedirectReadMs)
            stale << pending.socket;
    for (QTcpSocket *socket : stale) {
        forget(socket);
        socket->abort();
    }
}

void RedirectServer::close()
{
    m_server.close();
    // The list is emptied before the aborts: aborting emits "disconnected", whose handler calls
    // forget and would otherwise erase entries under this loop.
    const std::vector<Pending> pending = std::exchange(m_pending, {});
    for (const Pending &open : pending)
        open.socket->abort();
    // Answered sockets are children of the server: let their page reach the browser.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        // Blocks for up to half a second per socket, and only where part of the page is still
        // unsent.
        if (socket->state() != QAbstractSocket::UnconnectedState && socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(500);
        socket->disconnectFromHost();
    }
}

void RedirectServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_answer.kind != RedirectAnswer::Kind::None) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_pending.size() >= kMaxRedirectConnections) {
            QTcpSocket *oldest = m_pending.front().socket;
            forget(oldest);
            oldest->abort();
        }
        Pending pending{socket, QByteArray(), QElapsedTimer()};
        pending.clock.start();
        m_pending.push_back(std::move(pending));
        QObject::connect(socket, &QTcpSocket::readyRead, &m_context,
                         [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, &m_context, [this, socket] {
            forget(socket);
            socket->deleteLater();
        });
        read(socket);
    }
}

void RedirectServer::forget(QTcpSocket *socket)
{
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [socket](const Pending &p) { return p.socket == socket; }),
                    m_pending.end());
}

void RedirectServer::read(QTcpSocket *socket)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [socket](const Pending &p) { return p.socket == socket; });
    if (it == m_pending.end())
        return;
    it->request += socket->read(kMaxRedirectRequest + 1 - it->request.size());
    const QByteArray request = it->request;
    if (request.size() > kMaxRedirectRequest) {
        forget(socket);
        reply(socket, "431 Request Header Fields Too Large", "The request is too large.");
        return;
    }
    if (!request.contains("\r\n\r\n") && !request.contains("\n\n"))
        return;
    forget(socket);
    handle(socket, request);
}

void RedirectServer::handle(QTcpSocket *socket, const QByteArray &request)
{
    // The request line and the headers, up to the blank line.
    QList<QByteArray> lines;
    for (const QByteArray &line : request.split('\n')) {
        if (line.trimmed().isEmpty())
            break;
        lines << line.trimmed();
    }
    const QList<QByteArray> parts = lines.value(0).split(' ');
    if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/")) {
        reply(socket, "400 Bad Request", "Bad request.");
        return;
    }
    if (parts.at(0) != "GET") {
        reply(socket, "405 Method Not Allowed", "Not allowed.");
        return;
    }
    const QByteArray &target = parts.at(1);
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    if (path.startsWith("/start/")) {
        start(socket, path.mid(7));
        return;
    }
    if (path != "/") {
        // A favicon and the like: not the answer, and no reason to stop waiting.
        reply(socket, "404 Not Found", "Not found.");
        return;
    }
    const QUrlQuery query(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    const auto item = [&query](const char *name) {
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    const bool ourState = query.hasQueryItem(QStringLiteral("state")) &&
                          item("state") == m_setUp.state && !m_setUp.state.isEmpty();
    const QString error = item("error");
    // The service's own words, where it gives them, for a next step that only they name.
    const QString description = item("error_description");
    const QString code = item("code");

    // Any local process or web page can reach this port: only an answer that carries our
    // state ends the wait, and only from the browser that opened the start address, as a
    // state can be read wherever the address showed; anything else is refused and the
    // wait goes on.
    if (!ourState) {
        reply(socket, "400 Bad Request",
              "This answer does not belong to the sign-in Linkwright started.");
    } else if (!carriesCookie(lines)) {
        reply(socket, "403 Forbidden",
              "This answer did not come from the browser that Linkwright opened for the "
              "sign-in, so it was not used.");
    } else if (!error.isEmpty()) {
        const bool denied = error == QLatin1String("access_denied");
        finish(socket, denied ? RedirectAnswer::Kind::Denied : RedirectAnswer::Kind::Failed,
               description.isEmpty() ? error : error + QStringLiteral(": ") + description, "200 OK",
               denied ? "The sign-in was denied. You can return to Linkwright."
                      : "The sign-in failed. You can return to Linkwright.");
    } else if (code.isEmpty()) {
        finish(socket, RedirectAnswer::Kind::Failed, QString(), "400 Bad Request",
               "The answer holds no code. You can return to Linkwright.");
    } else {
        finish(socket, RedirectAnswer::Kind::Code, code, "200 OK",
               "You can return to Linkwright now.");
    }
}

void RedirectServer::start(QTcpSocket *socket, const QByteArray &token)
{
    const auto it = std::find_if(m_starts.begin(), m_starts.end(),
                                 [&token](const Start &s) { return s.token == token; });
    if (token.isEmpty() || it == m_starts.end()) {
        reply(socket, "404 Not Found", "Not found.");
        return;
    }
    // Twice means someone else may hold the cookie too: the sign-in cannot go on safely.
    if (it->used) {
        finish(socket, RedirectAnswer::Kind::Reused, QString(), "403 Forbidden",
               "This sign-in address was already used, so Linkwright stopped the sign-in. "
               "Please start it again.");
        return;
    }
    it->used = true;
    if (std::next(it) != m_starts.end()) {
        reply(socket, "410 Gone",
              "This sign-in address was replaced by a newer one. Please use the address "
              "Linkwright shows now.");
        return;
    }
    const QByteArray location = m_setUp.authorizeUrl.toEncoded(QUrl::FullyEncoded);
    reply(socket, "303 See Other", "On to the sign-in page.",
          "Location: " + location + "\r\nSet-Cookie: " + kCookieName + '=' + m_setUp.cookie +
              "; Path=/; HttpOnly; SameSite=Lax\r\n");
}

bool RedirectServer::carriesCookie(const QList<QByteArray> &lines) const
{
    if (m_setUp.cookie.isEmpty())
        return false;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray &line = lines.at(n);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "cookie")
            continue;
        for (const QByteArray &pair : line.mid(colon + 1).split(';')) {
            const QByteArray item = pair.trimmed();
            const qsizetype equals = item.indexOf('=');
            if (equals > 0 && item.left(equals) == kCookieName &&
                item.mid(equals + 1) == m_setUp.cookie)
                return true;
        }
    }
    return false;
}

void RedirectServer::finish(QTcpSocket *socket, RedirectAnswer::Kind kind, const QString &value,
                            const char *status, const char *page)
{
    // The cookie has served: the browser need not keep it.
    reply(socket, status, page,
          QByteArray("Set-Cookie: ") + kCookieName +
              "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax\r\n");
    m_answer = {kind, value};
    m_server.close();
    if (m_onAnswer)
        m_onAnswer();
}

void RedirectServer::reply(QTcpSocket *socket, const char *status, const char *line,
                           const QByteArray &headers)
{
    const QByteArray body = QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                       "<title>Linkwright</title></head>\n<body><p>") +
                            line + "</p></body></html>\n";
    socket->write(QByteArray("HTTP/1.1 ") + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n" + headers + "\r\n" + body);
    socket->flush();
    socket->disconnectFromHost();
}
