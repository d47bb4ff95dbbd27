#pragma once

#include "common/ProxySettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

struct AppIdentity;
namespace NetworkModule {
struct Exchange;
}

// The request-fields object: named text fields in the order they were added.
class RequestFields
{
public:
    void add(const QString &name, const QString &value);

    // application/x-www-form-urlencoded, UTF-8.
    QByteArray body() const;
    QString contentType() const;

private:
    QList<QPair<QString, QString>> m_fields;
};

// Asked while a request or a wait runs, after the events that came meanwhile have run
// (input included): true stops it.
using ShouldStop = std::function<bool()>;

// Runs the pending events, then asks: a press waiting in the queue stops this very tick.
// An empty check never stops.
inline bool askShouldStop(const ShouldStop &shouldStop)
{
    if (!shouldStop)
        return false;
    QCoreApplication::processEvents();
    return shouldStop();
}

// What one exchange came to.
struct HttpResult
{
    enum class Outcome {
        Replied,   // a complete reply, whatever its status
        Failed,    // none: network, TLS, time-out, too large, a refused second send
        Cancelled, // the should-stop check asked for it
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    QByteArray body; // empty unless Replied
    QString detail;  // why no reply came
    QByteArray charset;
    QList<QPair<QByteArray, QByteArray>> headers; // the reply's, as they came

    // The first value of the reply's header name (any case), or empty.
    QByteArray header(const QByteArray &name) const;

    // The body in the reply's charset; UTF-8 where it names none or one unknown here.
    QString text() const;
};

// The HTTP request object: one blocking exchange on QNetworkAccessManager, in the network
// library (loaded at the first send). Redirects are never followed and TLS errors never
// ignored.
class HttpRequest
{
public:
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

    // "<title>/<version> (<company>)"
    static QString identificationText(const AppIdentity &identity);

    // timeoutMs is the longest time without data.
    HttpRequest(QUrl url, int timeoutMs) : m_url(std::move(url)), m_timeoutMs(timeoutMs) {}

    // None means no proxy.
    void setProxySettings(const ProxySettings &settings) { m_proxy = settings; }
    void setUserAgent(const QString &userAgent) { m_userAgent = userAgent; }
    QString userAgent() const { return m_userAgent; }
    const QUrl &url() const { return m_url; }
    // The same set-up for another address (a redirect's), without the extra headers.
    HttpRequest withUrl(const QUrl &url) const
    {
        HttpRequest other(*this);
        other.m_url = url;
        other.m_headers.clear();
        return other;
    }

    // A smaller cap than kMaxReplyBytes, for replies that are small by nature.
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    // Extra request headers, such as "Authorization". They never replace the headers this
    // object sets itself.
    void setHeader(const QByteArray &name, const QByteArray &value);

    // Runs a local event loop, user input included, until the exchange ends. An empty
    // contentType sends none. shouldStop is asked on every progress signal and every 20 ms;
    // true aborts, and the result says Cancelled.
    HttpResult send(const QByteArray &method, const QByteArray &body, const QString &contentType,
                    const ShouldStop &shouldStop) const;

    // GET requests side by side, up to atOnce at a time, in one local event loop that keeps
    // every rule of send: the cap, the time-out without data, the cancel. next gives the
    // next request and the caller's id for it, or none when none waits (done may queue
    // more); done gets each result. shouldStop is asked every 20 ms and stops them all:
    // false then.
    using Next = std::function<std::optional<std::pair<int, HttpRequest>>()>;
    using Done = std::function<void(int id, HttpResult result)>;
    static bool sendBatch(int atOnce, const Next &next, const Done &done,
                          const ShouldStop &shouldStop);

private:
    NetworkModule::Exchange exchange(const QByteArray &method, const QByteArray &body,
                                     const QString &contentType,
                                     const ShouldStop &shouldStop) const;

    QUrl m_url;
    int m_timeoutMs;
    std::optional<ProxySettings> m_proxy;
    QString m_userAgent;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_maxReplyBytes = 0;
};
