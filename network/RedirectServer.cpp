/*
 * Waits on the loopback address for the browser's redirect that ends a sign-in and turns its query
 * into an answer. A connection goes from accept to read, which gathers bytes until the headers
 * end, then to handle, which judges the request line. From there reply alone refuses it, while
 * finish also records the answer, stops listening and calls back. The pending list holds sockets
 * still sending; a socket leaves it before its reply, so later bytes are ignored.
 */
#include "network/RedirectServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

namespace {
// What the browser sends to the redirect is one short GET; anything beyond is not it.
constexpr qsizetype kMaxRedirectRequest = 16 * 1024;
constexpr int kRedirectReadMs = 5000;
constexpr int kMaxRedirectConnections = 8;
} // namespace

RedirectServer::RedirectServer(QString state, std::function<void()> onAnswer)
    : m_state(std::move(state)), m_onAnswer(std::move(onAnswer))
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
        // Once an answer is held, or while eight requests are still incomplete, a newcomer is
        // dropped unread. Answered sockets no longer count towards the eight.
        if (m_answer.kind != RedirectAnswer::Kind::None ||
            m_pending.size() >= kMaxRedirectConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Pending pending{socket, QByteArray(), QElapsedTimer()};
        pending.clock.start();
        m_pending.push_back(std::move(pending));
        QObject::connect(socket, &QTcpSocket::readyRead, &m_context,
                         [this, socket] { read(socket); });
        // Serves both a browser that hangs up early and the close after a reply. The deletion is
        // deferred because the socket is still emitting this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, &m_context, [this, socket] {
            forget(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and the signal is not repeated
        // for them.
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
    // Room for one byte over the limit tells a full request from one too large: with 16000 bytes
    // held, at most 385 more are read; a total of 16384 passes and 16385 is refused.
    it->request += socket->read(kMaxRedirectRequest + 1 - it->request.size());
    const QByteArray request = it->request;
    if (request.size() > kMaxRedirectRequest) {
        forget(socket);
        reply(socket, "431 Request Header Fields Too Large", "The request is too large.");
        return;
    }
    // A blank line ends the headers. Until it comes, the bytes stay in the entry and the next
    // readyRead adds to them.
    if (!request.contains("\r\n\r\n") && !request.contains("\n\n"))
        return;
    forget(socket);
    handle(socket, request.left(request.indexOf('\n')).trimmed());
}

void RedirectServer::handle(QTcpSocket *socket, const QByteArray &requestLine)
{
    const QList<QByteArray> parts = requestLine.split(' ');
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
    if (target.left(mark) != "/") {
        // A favicon and the like: not the answer, and no reason to stop waiting.
        reply(socket, "404 Not Found", "Not found.");
        return;
    }
    const QUrlQuery query(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    const auto item = [&query](const char *name) {
        // A code sent as "4%2Fab" comes out as "4/ab"; an absent item gives an empty string.
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    // The last test keeps an empty m_state from matching a bare "state=".
    const bool ourState = query.hasQueryItem(QStringLiteral("state")) && item("state") == m_state &&
                          !m_state.isEmpty();
    const QString error = item("error");
    const QString code = item("code");

    // Any local process or web page can reach this port: only an answer that carries
    // our state ends the wait, anything else is refused and the wait goes on.
    if (!ourState) {
        reply(socket, "400 Bad Request",
              "This answer does not belong to the sign-in Linkwright started.");
    } else if (!error.isEmpty()) {
        const bool denied = error == QLatin1String("access_denied");
        finish(socket, denied ? RedirectAnswer::Kind::Denied : RedirectAnswer::Kind::Failed, error,
               "200 OK",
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

void RedirectServer::finish(QTcpSocket *socket, RedirectAnswer::Kind kind, const QString &value,
                            const char *status, const char *page)
{
    reply(socket, status, page);
    // Stored before the callback runs, so that the callback can read it through answer(). Closing
    // the server then stops new connections but leaves this socket open to send its page.
    m_answer = {kind, value};
    m_server.close();
    if (m_onAnswer)
        m_onAnswer();
}

void RedirectServer::reply(QTcpSocket *socket, const char *status, const char *line)
{
    const QByteArray body = QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                       "<title>Linkwright</title></head>\n<body><p>") +
                            line + "</p></body></html>\n";
    socket->write(QByteArray("HTTP/1.1 ") + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->flush();
    // Closes only once the buffered bytes are written; abort would discard them and cut the page
    // off.
    socket->disconnectFromHost();
}
