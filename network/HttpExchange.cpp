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

#include <cstring>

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
    explicit Exchange(const NetworkModule::Exchange &request);
    HttpResult run();

    // The cap is inclusive: a reply of exactly kMaxReplyBytes is whole.
    static bool exceedsCap(qint64 held, qint64 more) { return held + more > kMaxReplyBytes; }

private:
    enum class Stop { None, Cancelled, TimedOut, TooLarge };
    static constexpr qint64 kMaxReplyBytes = HttpRequest::kMaxReplyBytes;

    void setUpProxy();
    QNetworkRequest makeRequest() const;
    void offerProxyCredentials(QAuthenticator *authenticator);
    void stopWith(Stop why);
    void drain();
    void askToStop();
    void dataArrived();
    void headersArrived();
    void finish();

    const NetworkModule::Exchange &m_request;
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

Exchange::Exchange(const NetworkModule::Exchange &request)
    : m_request(request), m_upload(request.body)
{
    setUpProxy();
    m_manager.setCookieJar(nullptr);
    // The time-out is a time without data: a slow line that keeps sending is read to its
    // end (the reply cap bounds it), a silent one is given up. A trickle cannot hold the
    // window for ever, since the user's cancel acts at once.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(request.timeoutMs);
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
    QObject::connect(&m_tick, &QTimer::timeout, &m_loop, [this] { askToStop(); });
    QObject::connect(&m_deadline, &QTimer::timeout, &m_loop, [this] { stopWith(Stop::TimedOut); });
    QObject::connect(m_reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);

    if (!m_reply->isFinished()) {
        m_deadline.start();
        m_tick.start();
        // Every event, input included: the window must see Exit, Esc and the close box, which
        // an input-excluding loop parks in the platform's queue.
        m_loop.exec();
    }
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
                .arg(kMaxReplyBytes / (1024 * 1024));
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
