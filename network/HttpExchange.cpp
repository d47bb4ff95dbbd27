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
} // namespace

HttpResult exchange(const NetworkModule::Exchange &exchange)
{
    const QUrl &url = exchange.url;
    const QByteArray &body = exchange.body;
    const ShouldStop &shouldStop = exchange.shouldStop;
    constexpr qint64 kMaxReplyBytes = HttpRequest::kMaxReplyBytes;
    HttpResult result;

    QNetworkAccessManager manager;
    QNetworkProxy proxy =
        exchange.proxy ? proxyFor(*exchange.proxy, url) : QNetworkProxy(QNetworkProxy::NoProxy);
    // The credentials go to the proxy only when it asks, so its asking is seen here: that
    // is when the body may go out again.
    const QString proxyUser = proxy.user();
    const QString proxyPassword = proxy.password();
    proxy.setUser(QString());
    proxy.setPassword(QString());
    manager.setProxy(proxy);
    manager.setCookieJar(nullptr);

    QNetworkRequest request(url);
    // A redirect must never carry the credentials elsewhere: a 3xx is just a status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only: nothing else is offered, not even through ALPN.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The caller's headers first, so the fixed ones below win over a clash.
    for (const auto &[name, value] : exchange.headers)
        request.setRawHeader(name, value);
    if (!exchange.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, exchange.contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, exchange.userAgent);

    // Declared before the reply, which reads it until it is deleted.
    SendOnceBody upload(body);
    int proxyAsked = 0;
    QObject::connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, &manager,
                     [&](const QNetworkProxy &, QAuthenticator *authenticator) {
                         // Once: credentials it refused are not offered again.
                         if (proxyUser.isEmpty() || ++proxyAsked > 1)
                             return;
                         authenticator->setUser(proxyUser);
                         authenticator->setPassword(proxyPassword);
                         upload.allowOneRewind();
                     });
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *reply = body.isEmpty()
                               ? manager.sendCustomRequest(request, exchange.method, body)
                               : manager.sendCustomRequest(request, exchange.method, &upload);
    // Bounded buffering inside Qt; we drain it on every readyRead.
    reply->setReadBufferSize(256 * 1024);

    enum class Stop { None, Cancelled, TimedOut, TooLarge };
    Stop stop = Stop::None;
    qint64 sentBytes = 0;
    bool asking = false;

    QEventLoop loop;
    // The time-out is a time without data: a slow line that keeps sending is read to its
    // end (the reply cap bounds it), a silent one is given up. A trickle cannot hold the
    // window for ever, since the user's cancel acts at once.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(exchange.timeoutMs);
    QTimer tick;
    tick.setInterval(UserWait::kTickMs);

    const auto stopWith = [&](Stop why) {
        if (stop != Stop::None || reply->isFinished())
            return;
        stop = why;
        reply->abort();
    };

    const auto drain = [&] {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        if (result.body.size() + available > kMaxReplyBytes) {
            stopWith(Stop::TooLarge);
            return;
        }
        result.body += reply->read(available);
    };

    // The check sees no text of either way: the sent body holds the password, a reply may
    // hold tokens.
    const auto poll = [&] {
        if (!shouldStop || asking || stop != Stop::None || reply->isFinished())
            return;
        asking = true;
        const bool cancel = askShouldStop(shouldStop);
        asking = false;
        if (cancel)
            stopWith(Stop::Cancelled);
    };

    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (sent > sentBytes && stop == Stop::None)
            deadline.start();
        sentBytes = sent;
        poll();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (stop == Stop::None)
            deadline.start();
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > kMaxReplyBytes)
            stopWith(Stop::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (stop == Stop::None)
            deadline.start();
        drain();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     [&](qint64, qint64) { poll(); });
    QObject::connect(&tick, &QTimer::timeout, &loop, poll);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stopWith(Stop::TimedOut); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    if (!reply->isFinished()) {
        deadline.start();
        tick.start();
        // Every event, input included: the window must see Exit, Esc and the close box, which
        // an input-excluding loop parks in the platform's queue.
        loop.exec();
    }
    tick.stop();
    deadline.stop();
    if (stop == Stop::None)
        drain();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.charset = charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toString());
    const QNetworkReply::NetworkError error = reply->error();

    switch (stop) {
    case Stop::Cancelled:
        result.detail = QCoreApplication::translate("HttpRequest", "The transfer was cancelled.");
        break;
    case Stop::TimedOut:
        result.detail = QCoreApplication::translate("HttpRequest",
                                                    "The server did not answer within %1 seconds.")
                            .arg(QString::number(deadline.interval() / 1000.0));
        break;
    case Stop::TooLarge:
        result.detail =
            QCoreApplication::translate(
                "HttpRequest", "The reply is larger than %1 MiB; the transfer was stopped.")
                .arg(kMaxReplyBytes / (1024 * 1024));
        break;
    case Stop::None:
        // Qt's own text for a refused second send is "Unknown error".
        if (error == QNetworkReply::ContentReSendError)
            result.detail = QCoreApplication::translate(
                "HttpRequest", "The connection closed before the answer came; the "
                               "request is not sent a second time.");
        else if (error != QNetworkReply::NoError && !(result.status > 0 && isStatusError(error)))
            result.detail = reply->errorString();
        break;
    }
    if (stop == Stop::Cancelled)
        result.outcome = HttpResult::Outcome::Cancelled;
    else
        result.outcome =
            result.detail.isEmpty() ? HttpResult::Outcome::Replied : HttpResult::Outcome::Failed;
    if (result.outcome != HttpResult::Outcome::Replied)
        result.body.clear();
    delete reply;
    return result;
}
