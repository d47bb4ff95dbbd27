#pragma once

#include "common/NetworkModule.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <vector>

class QTcpSocket;

// The loopback end of the browser sign-in's redirect. The browser starts at a one-time
// address ("/start/<token>") that sets a cookie and sends it on to the authorize page; only
// a GET to "/" with the sign-in's state and that cookie can end the wait, so an answer from
// anyone who merely read the address does not. Each connection gets one second and a
// bounded size to send its request line and headers.
class RedirectServer final : public NetworkModule::RedirectEnd
{
public:
    using RedirectAnswer = NetworkModule::RedirectAnswer;

    RedirectServer(NetworkModule::RedirectSetUp setUp, std::function<void()> onAnswer);
    ~RedirectServer() override;
    RedirectServer(const RedirectServer &) = delete;
    RedirectServer &operator=(const RedirectServer &) = delete;

    bool listen(int port) override;
    void offerStart(const QByteArray &token) override;
    QString errorString() const override { return m_server.errorString(); }
    const RedirectAnswer &answer() const override { return m_answer; }
    // Ends the connections that took too long to send their request.
    void dropStale() override;
    void close() override;

private:
    struct Pending
    {
        QTcpSocket *socket;
        QByteArray request;
        QElapsedTimer clock;
    };
    struct Start
    {
        QByteArray token;
        bool used = false;
    };

    void accept();
    void forget(QTcpSocket *socket);
    void read(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &request);
    void start(QTcpSocket *socket, const QByteArray &token);
    bool carriesCookie(const QList<QByteArray> &lines) const;
    void finish(QTcpSocket *socket, RedirectAnswer::Kind kind, const QString &value,
                const char *status, const char *page);
    static void reply(QTcpSocket *socket, const char *status, const char *line,
                      const QByteArray &headers = QByteArray());

    QTcpServer m_server;
    NetworkModule::RedirectSetUp m_setUp;
    std::vector<Start> m_starts; // the last one is the one on offer
    std::vector<Pending> m_pending;
    RedirectAnswer m_answer;
    std::function<void()> m_onAnswer;
    // The receiver of every connection, gone before the server takes its sockets down,
    // so no handler runs on a half-destroyed listener.
    QObject m_context;
};
