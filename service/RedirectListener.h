#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <vector>

class QTcpSocket;

struct RedirectAnswer
{
    enum class Kind { None, Code, Denied, Failed };
    Kind kind = Kind::None;
    QString value; // the code, or the service's error
};

// The loopback end of the browser sign-in's redirect. Each connection gets a bounded time
// and size to send its request line and headers; only a GET to "/" with the sign-in's state
// can end the wait.
class RedirectListener
{
public:
    explicit RedirectListener(QString state);
    ~RedirectListener();
    RedirectListener(const RedirectListener &) = delete;
    RedirectListener &operator=(const RedirectListener &) = delete;

    bool listen(int port);
    QString errorString() const { return m_server.errorString(); }
    const RedirectAnswer &answer() const { return m_answer; }
    std::function<void()> onAnswer;

    // Ends the connections that took too long to send their request.
    void dropStale();
    void close();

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
    // The receiver of every connection, gone before the server takes its sockets down,
    // so no handler runs on a half-destroyed listener.
    QObject m_context;
};
