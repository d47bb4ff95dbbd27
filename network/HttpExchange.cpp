#include "network/HttpExchange.h"

#include "network/ProxyChoice.h"
#include "platform/UserWait.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Errors Qt derives from the HTTP status: a complete reply came, only not a 2xx one.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// A request body that goes out once. When a connection closes before the answer, Qt sends
// the request again on a fresh one and rewinds the body for it; every body here holds a
// password, a one-time code or a refresh token, which must not reach the server twice
// (RFC 6749 has the server revoke every token of a code used twice). Refusing the rewind
// makes Qt fail the exchange instead. Only a proxy's request for credentials, a complete
// answer from the proxy, lets the body go again, once.
class SendOnceBody : public QIODevice
{
public:
    explicit SendOnceBody(QByteArray data) : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    // Qt may rewind more than once before it sends again; the next read ends the grant.
    bool reset() override { return m_mayRewind && QIODevice::reset(); }
    void allowOneRewind() { m_mayRewind = true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        m_mayRewind = false;
        const qint64 at = pos();
        const qint64 n = qBound<qint64>(0, m_data.size() - at, maxSize);
        std::memcpy(data, m_data.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_mayRewind = false;
};

QByteArray charsetOf(const QString &contentType)
{
    for (const QString &part : contentType.split(QLatin1Char(';'))) {
        const QString item = part.trimmed();
        if (item.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString value = item.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            return value.toLatin1();
        }
    }
    return QByteArray();
}
// One exchange and the rules it keeps, each a member of its own: the reply cap, the
// time-out without data, the body sent once, the cancel and the proxy's credentials.
class Exchange
{
public:
    explicit Exchange(NetworkModule::Exchange request);
    // Alone, in a local event loop of its own.
    HttpResult run();

    // Started, for a loop that runs several: onFinished runs once the reply is done, and
    // take() then gives its result.
    void start(std::function<void()> onFinished);
    HttpResult take();
    void cancel() { stopWith(Stop::Cancelled); }

    // The cap is inclusive: a reply of exactly the cap is whole.
    bool exceedsCap(qint64 held, qint64 more) const { return held + more > m_maxBytes; }

private:
    enum class Stop { None, Cancelled, TimedOut, TooLarge };

    void setUpProxy();
    QNetworkRequest makeRequest() const;
    void offerProxyCredentials(QAuthenticator *authenticator);
    void stopWith(Stop why);
    void drain();
    void askToStop();
    void dataArrived();
    void headersArrived();
    void finish();

    const NetworkModule::Exchange m_request;
    const qint64 m_maxBytes;
    HttpResult m_result;
    QNetworkAccessManager m_manager;
    QString m_proxyUser;
    QString m_proxyPassword;
    int m_proxyAsked = 0;
    // Declared before the reply, which reads it until it is deleted.
    SendOnceBody m_upload;
    QNetworkReply *m_reply = nullptr;
    QEventLoop m_loop;
    QTimer m_deadline;
    QTimer m_tick;
    Stop m_stop = Stop::None;
    qint64 m_sentBytes = 0;
    bool m_asking = false;
};

Exchange::Exchange(NetworkModule::Exchange request)
    : m_request(std::move(request)),
      m_maxBytes(m_request.maxReplyBytes > 0 ? m_request.maxReplyBytes
                                             : HttpRequest::kMaxReplyBytes),
      m_upload(m_request.body)
{
    setUpProxy();
    m_manager.setCookieJar(nullptr);
    // The time-out is a time without data: a slow line that keeps sending is read to its
    // end (the reply cap bounds it), a silent one is given up. A trickle cannot hold the
    // window for ever, since the user's cancel acts at once.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(m_request.timeoutMs);
    m_tick.setInterval(UserWait::kTickMs);
}

void Exchange::setUpProxy()
{
    QNetworkProxy proxy = m_request.proxy ? proxyFor(*m_request.proxy, m_request.url)
                                          : QNetworkProxy(QNetworkProxy::NoProxy);
    // The credentials go to the proxy only when it asks, so its asking is seen here: that
    // is when the body may go out again.
    m_proxyUser = proxy.user();
    m_proxyPassword = proxy.password();
    proxy.setUser(QString());
    proxy.setPassword(QString());
    m_manager.setProxy(proxy);
    QObject::connect(&m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, &m_manager,
                     [this](const QNetworkProxy &, QAuthenticator *authenticator) {
                         offerProxyCredentials(authenticator);
                     });
}

void Exchange::offerProxyCredentials(QAuthenticator *authenticator)
{
    // Once: credentials it refused are not offered again.
    if (m_proxyUser.isEmpty() || ++m_proxyAsked > 1)
        return;
    authenticator->setUser(m_proxyUser);
    authenticator->setPassword(m_proxyPassword);
    m_upload.allowOneRewind();
}

QNetworkRequest Exchange::makeRequest() const
{
    QNetworkRequest request(m_request.url);
    // A redirect must never carry the credentials elsewhere: a 3xx is just a status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only: nothing else is offered, not even through ALPN.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The caller's headers first, so the fixed ones below win over a clash.
    for (const auto &[name, value] : m_request.headers)
        request.setRawHeader(name, value);
    if (!m_request.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, m_request.contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_request.userAgent);
    if (!m_request.body.isEmpty())
        request.setHeader(QNetworkRequest::ContentLengthHeader, m_request.body.size());
    return request;
}

void Exchange::stopWith(Stop why)
{
    if (m_stop != Stop::None || m_reply->isFinished())
        return;
    m_stop = why;
    m_reply->abort();
}

void Exchange::drain()
{
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (exceedsCap(m_result.body.size(), available)) {
        stopWith(Stop::TooLarge);
        return;
    }
    m_result.body += m_reply->read(available);
}

// The check sees no text of either way: the sent body holds the password, a reply may
// hold tokens.
void Exchange::askToStop()
{
    if (!m_request.shouldStop || m_asking || m_stop != Stop::None || m_reply->isFinished())
        return;
    m_asking = true;
    const bool cancel = askShouldStop(m_request.shouldStop);
    m_asking = false;
    if (cancel)
        stopWith(Stop::Cancelled);
}

void Exchange::dataArrived()
{
    if (m_stop == Stop::None)
        m_deadline.start();
}

void Exchange::headersArrived()
{
    dataArrived();
    bool ok = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && exceedsCap(0, length))
        stopWith(Stop::TooLarge);
    // A body that grows by doubling holds its old and its new buffer at once, and ends up
    // to half again larger than itself: a large reply gets its room once.
    else if (ok && length > m_result.body.size())
        m_result.body.reserve(length);
}

HttpResult Exchange::run()
{
    start([this] { m_loop.quit(); });
    if (!m_reply->isFinished()) {
        QObject::connect(&m_tick, &QTimer::timeout, &m_loop, [this] { askToStop(); });
        m_tick.start();
        // Every event, input included: the window must see Exit, Esc and the close box, which
        // an input-excluding loop parks in the platform's queue.
        m_loop.exec();
    }
    return take();
}

void Exchange::start(std::function<void()> onFinished)
{
    const QNetworkRequest request = makeRequest();
    m_reply = m_request.body.isEmpty()
                  ? m_manager.sendCustomRequest(request, m_request.method, m_request.body)
                  : m_manager.sendCustomRequest(request, m_request.method, &m_upload);
    // Bounded buffering inside Qt; we drain it on every readyRead.
    m_reply->setReadBufferSize(256 * 1024);

    QObject::connect(m_reply, &QNetworkReply::uploadProgress, &m_loop, [this](qint64 sent, qint64) {
        if (sent > m_sentBytes)
            dataArrived();
        m_sentBytes = sent;
        askToStop();
    });
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_loop,
                     [this] { headersArrived(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, &m_loop, [this] {
        dataArrived();
        drain();
    });
    QObject::connect(m_reply, &QNetworkReply::downloadProgress, &m_loop,
                     [this](qint64, qint64) { askToStop(); });
    QObject::connect(&m_deadline, &QTimer::timeout, &m_loop, [this] { stopWith(Stop::TimedOut); });
    QObject::connect(m_reply, &QNetworkReply::finished, &m_loop, std::move(onFinished));
    if (!m_reply->isFinished())
        m_deadline.start();
}

HttpResult Exchange::take()
{
    m_tick.stop();
    m_deadline.stop();
    if (m_stop == Stop::None)
        drain();
    finish();
    delete m_reply;
    m_reply = nullptr;
    return std::move(m_result);
}

void Exchange::finish()
{
    m_result.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_result.charset = charsetOf(m_reply->header(QNetworkRequest::ContentTypeHeader).toString());
    for (const auto &[name, value] : m_reply->rawHeaderPairs())
        m_result.headers.append({name, value});
    const QNetworkReply::NetworkError error = m_reply->error();

    switch (m_stop) {
    case Stop::Cancelled:
        m_result.detail = QCoreApplication::translate("HttpRequest", "The transfer was cancelled.");
        break;
    case Stop::TimedOut:
        m_result.detail = QCoreApplication::translate(
                              "HttpRequest", "The server did not answer within %1 seconds.")
                              .arg(QString::number(m_deadline.interval() / 1000.0));
        break;
    case Stop::TooLarge:
        m_result.detail =
            QCoreApplication::translate(
                "HttpRequest", "The reply is larger than %1 MiB; the transfer was stopped.")
                .arg(m_maxBytes >= 1024 * 1024 ? QString::number(m_maxBytes / (1024 * 1024))
                                               : QString::number(m_maxBytes / (1024.0 * 1024)));
        break;
    case Stop::None:
        // Qt's own text for a refused second send is "Unknown error".
        if (error == QNetworkReply::ContentReSendError)
            m_result.detail = QCoreApplication::translate(
                "HttpRequest", "The connection closed before the answer came; the "
                               "request is not sent a second time.");
        else if (error != QNetworkReply::NoError && !(m_result.status > 0 && isStatusError(error)))
            m_result.detail = m_reply->errorString();
        break;
    }
    if (m_stop == Stop::Cancelled)
        m_result.outcome = HttpResult::Outcome::Cancelled;
    else
        m_result.outcome =
            m_result.detail.isEmpty() ? HttpResult::Outcome::Replied : HttpResult::Outcome::Failed;
    if (m_result.outcome != HttpResult::Outcome::Replied)
        m_result.body.clear();
}
} // namespace

HttpResult exchange(const NetworkModule::Exchange &request)
{
    return Exchange(request).run();
}

namespace {

// Up to atOnce exchanges in one local event loop, each keeping every rule of a single one;
// the should-stop check is asked once a tick for them all.
class Batch
{
public:
    explicit Batch(const NetworkModule::Batch &batch)
        : m_batch(batch), m_atOnce(qMax(1, batch.atOnce))
    {
        m_tick.setInterval(UserWait::kTickMs);
        QObject::connect(&m_tick, &QTimer::timeout, &m_loop, [this] { askToStop(); });
    }

    bool run()
    {
        refill();
        if (!m_running.empty()) {
            m_tick.start();
            // Every event, input included, as a single exchange's loop.
            m_loop.exec();
        }
        m_tick.stop();
        return !m_cancelled;
    }

private:
    void refill()
    {
        while (!m_cancelled && int(m_running.size()) < m_atOnce) {
            NetworkModule::Exchange next;
            int id = 0;
            if (!m_batch.next(next, id))
                break;
            next.shouldStop = nullptr;
            m_running.push_back({id, std::make_unique<Exchange>(std::move(next))});
            Exchange *started = m_running.back().second.get();
            started->start([this, started] { finished(started); });
        }
        if (m_running.empty())
            m_loop.quit();
    }

    // Inside the reply's own signal, which must not delete it: its result is taken from
    // the loop's next turn.
    void finished(Exchange *which)
    {
        m_finished.push_back(which);
        QMetaObject::invokeMethod(
            &m_loop, [this] { takeFinished(); }, Qt::QueuedConnection);
    }

    void takeFinished()
    {
        while (!m_finished.empty()) {
            Exchange *which = m_finished.front();
            m_finished.erase(m_finished.begin());
            const auto it =
                std::find_if(m_running.begin(), m_running.end(),
                             [which](const auto &item) { return item.second.get() == which; });
            if (it == m_running.end())
                continue;
            const int id = it->first;
            const std::unique_ptr<Exchange> done = std::move(it->second);
            m_running.erase(it);
            // Its slot is free before the caller hears of it, so a follow-up it queues (a
            // redirect) can start at once.
            m_batch.done(id, done->take());
        }
        refill();
    }

    void askToStop()
    {
        if (m_asking || m_cancelled || !m_batch.shouldStop)
            return;
        m_asking = true;
        const bool stop = askShouldStop(m_batch.shouldStop);
        m_asking = false;
        if (!stop)
            return;
        m_cancelled = true;
        std::vector<Exchange *> now;
        for (const auto &item : m_running)
            now.push_back(item.second.get());
        for (Exchange *exchange : now)
            exchange->cancel();
    }

    const NetworkModule::Batch &m_batch;
    const int m_atOnce;
    QEventLoop m_loop;
    QTimer m_tick;
    std::vector<std::pair<int, std::unique_ptr<Exchange>>> m_running;
    std::vector<Exchange *> m_finished;
    bool m_cancelled = false;
    bool m_asking = false;
};

} // namespace

bool exchangeBatch(const NetworkModule::Batch &batch)
{
    return Batch(batch).run();
}
