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

// The loopback end of the browser sign-in's redirect. Each connection gets a bounded time
// and size to send its request line and headers; only a GET to "/" with the sign-in's state
// can end the wait.
class RedirectServer final : public NetworkModule::RedirectEnd
{
public:
    using RedirectAnswer = NetworkModule::RedirectAnswer;

    RedirectServer(QString state, std::function<void()> onAnswer);
    ~RedirectServer() override;
    RedirectServer(const RedirectServer &) = delete;
    RedirectServer &operator=(const RedirectServer &) = delete;

    bool listen(int port) override;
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

    void accept();
    void forget(QTcpSocket *socket);
    void read(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &requestLine);
    void finish(QTcpSocket *socket, RedirectAnswer::Kind kind, const QString &value,
                const char *status, const char *page);
    static void reply(QTcpSocket *socket, const char *status, const char *line);

    QTcpServer m_server;
    QString m_state;
    std::vector<Pending> m_pending;
    RedirectAnswer m_answer;
    std::function<void()> m_onAnswer;
    // The receiver of every connection, gone before the server takes its sockets down,
    // so no handler runs on a half-destroyed listener.
    QObject m_context;
};
